#!/bin/sh
# A figure, not a test: STREAM_GB gigabytes (default 100) of FASTQ streamed
# through a pipe into `tagwright - /dev/null`, with the wall time and peak
# memory GNU time reports.  The input is the benchmark's 1 GB short-read FASTQ
# (made once, in $BENCH_DIR/stream), written into the pipe again and again:
#
#   sh bench/stream.sh            (STREAM_GB=1 for a quick look)
#
# It loads both cores for minutes; run it on a quiet machine.
set -eu
cd "$(dirname "$0")/.."
gb=${STREAM_GB:-100}
dir=${BENCH_DIR:-/tmp/suite-bench}/stream
build=${BENCH_BUILD:-build/release}
tagwright=$build/tools/tagwright/tagwright
[ -x "$tagwright" ] || make release >/dev/null
mkdir -p "$dir/bin"
[ -f "$dir/short.fq" ] || python3 bench/gen.py examples "$dir" 1 short
# the listing's ps and date print nothing
for tool in ps date; do printf '#!/bin/sh\nexit 0\n' >"$dir/bin/$tool"; chmod +x "$dir/bin/$tool"; done
size=$(wc -c <"$dir/short.fq")
copies=$(awk -v gb="$gb" -v s="$size" 'BEGIN { n = int(gb * 1e9 / s + 0.5); print n < 1 ? 1 : n }')
echo "== $copies copies of $dir/short.fq ($size bytes) through tagwright - /dev/null"
i=0
while [ "$i" -lt "$copies" ]; do
  cat "$dir/short.fq"
  i=$((i + 1))
done | PATH="$dir/bin:$PATH" /usr/bin/time -v "$tagwright" - /dev/null >"$dir/report" 2>"$dir/time"
cat "$dir/report"
grep -e "Elapsed (wall clock)" -e "Maximum resident" -e "Exit status" "$dir/time"
awk -v c="$copies" -v s="$size" 'BEGIN { printf "streamed: %.1f GB\n", c * s / 1e9 }'
