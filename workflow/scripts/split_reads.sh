#!/bin/sh
# split_reads.sh N FOLDER READS [READS2]: splits the renamed reads (gzip or
# BGZF FASTQ of four lines a read, as tagwright writes them) into N shards of
# consecutive reads, FOLDER/reads.0001.fastq.gz to FOLDER/reads.NNNN.fastq.gz
# (and reads2.* from READS2, the mates, cut at the same reads), so that
# mapping the shards one after the other gives the lines of mapping the
# whole file.  Streams: no read is held in memory.  A shard beyond the last
# read is written empty.
set -eu
[ $# = 3 ] || [ $# = 4 ] || { echo "usage: $0 N FOLDER READS [READS2]" >&2; exit 2; }
n=$1
out=$2
shift 2

lines=$(gzip -dc "$1" | wc -l)
if [ $((lines % 4)) != 0 ]; then
  echo "$0: $1 has $lines lines, not four per read" >&2
  exit 1
fi
if [ $# = 2 ]; then
  lines2=$(gzip -dc "$2" | wc -l)
  if [ "$lines2" != "$lines" ]; then
    echo "$0: $2 has $((lines2 / 4)) reads and $1 has $((lines / 4)): mates must pair up one to one" >&2
    exit 1
  fi
fi
per=$(((lines / 4 + n - 1) / n))
[ "$per" -gt 0 ] || per=1

mkdir -p "$out"
base=reads
for f in "$@"; do
  gzip -dc "$f" | split -l $((per * 4)) --numeric-suffixes=1 -a 4 \
    --filter='gzip -1 > "$FILE.fastq.gz"' - "$out/$base."
  i=1
  while [ "$i" -le "$n" ]; do
    shard=$out/$base.$(printf %04d "$i").fastq.gz
    [ -f "$shard" ] || gzip -c < /dev/null > "$shard"
    i=$((i + 1))
  done
  base=reads2
done
