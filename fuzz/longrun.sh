#!/bin/sh
# Long fuzz run of one target, measured in CPU time rather than wall time (a
# shared machine gives a process only part of a core): the target runs until
# it has used CPU_SECONDS of processor time, then is interrupted and prints its
# final statistics.  Uses the targets that fuzz/run.sh built; the working
# corpus grows in $FUZZ_BUILD/corpus/<target>/.
#   Usage: fuzz/longrun.sh TARGET [CPU_SECONDS]        (default 600)
# Exit status 0 when the run ended without a finding, 1 otherwise.
set -eu
cd "$(dirname "$0")/.."
t=$1
cpu=${2:-600}
build=${FUZZ_BUILD:-build/fuzz}
exe=$build/fuzz/fuzz_$t
work=$build/corpus/$t
log=$build/logs/$t.long.log
mkdir -p "$work" "$build/artifacts" "$build/logs" "fuzz/corpus/$t"
[ -x "$exe" ] || { echo "longrun: $exe not built (run fuzz/run.sh first)"; exit 1; }

ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
  "$exe" -max_total_time=86400 -timeout=20 -rss_limit_mb=4096 -close_fd_mask=1 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    "$work" "fuzz/corpus/$t" >"$log" 2>&1 &
pid=$!
start=$(date +%s)
ticks=$(getconf CLK_TCK)
used=0
while kill -0 "$pid" 2>/dev/null; do
  # fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks
  # (the command name in field 2 holds no blanks for these targets)
  used=$(awk -v t="$ticks" '{ print int(($14 + $15) / t) }' "/proc/$pid/stat" 2>/dev/null || echo "$used")
  if [ "$used" -ge "$cpu" ]; then
    kill -INT "$pid" 2>/dev/null || true
    break
  fi
  sleep 5
done
status=0
wait "$pid" || status=$?
wall=$(( $(date +%s) - start ))
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
# libFuzzer exits with 72 when interrupted, which is how a complete run ends
if [ "$status" -eq 0 ] || [ "$status" -eq 72 ]; then
  echo "longrun $t: ok, ${execs:-?} executions, ${used}s CPU in ${wall}s"
  exit 0
fi
echo "longrun $t: FINDING (status $status, ${used}s CPU in ${wall}s, log $log)"
grep -E 'ERROR|SUMMARY|fuzz check|Test unit written' "$log" | head -n 8
exit 1
