#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer +
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for SECONDS seconds
# on a copy of its committed seed corpus fuzz/corpus/<target>/ (the seeds and
# saved regression cases run first).  Exits non-zero when any target finds a
# crash, a hang, a leak or a sanitizer report; the input is left under
# build/fuzz/artifacts/.
#   Usage: fuzz/run.sh [SECONDS] [TARGET...]     (default 60 seconds per target;
#   FUZZ_BUILD=dir builds and runs in another folder than build/fuzz;
#   WERROR=ON makes every compiler warning an error)
set -eu
cd "$(dirname "$0")/.."
secs=${1:-60}
[ $# -gt 0 ] && shift
build=${FUZZ_BUILD:-build/fuzz}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

case ${WERROR:-OFF} in
  1|ON|on|yes) werror=ON ;;
  *) werror=OFF ;;
esac
CC=${FUZZ_CC:-clang} CXX=${FUZZ_CXX:-clang++} \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON -DWERROR=$werror >/dev/null
cmake --build "$build" --target fuzzers -j "$jobs"

targets=$*
if [ -z "$targets" ]; then
  targets=$(cd "$build/fuzz" && ls fuzz_* 2>/dev/null | sed 's/^fuzz_//')
fi
[ -n "$targets" ] || { echo "fuzz: no targets were built"; exit 1; }

mkdir -p "$build/artifacts" "$build/logs"
failed=""
for t in $targets; do
  exe=$build/fuzz/fuzz_$t
  seeds=fuzz/corpus/$t
  work=$build/corpus/$t
  log=$build/logs/$t.log
  mkdir -p "$work" "$seeds"
  # -close_fd_mask=1 silences the programs' own standard output; reports go
  # to standard error, which stays open
  if ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
     UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
     "$exe" -max_total_time="$secs" -timeout=20 -rss_limit_mb=4096 -close_fd_mask=1 \
       -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
       "$work" "$seeds" >"$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $t: ok, ${execs:-?} executions in ${secs}s"
  else
    echo "fuzz $t: FAILED (log $log)"
    grep -E 'ERROR|SUMMARY|fuzz check|Test unit written' "$log" | head -n 8
    failed="$failed $t"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz: failing targets:$failed"
  exit 1
fi
