#!/bin/sh
# Speed and peak memory of the suite's programs beside the floor (wc -l) and the
# tools a user would reach for instead (seqtk, mawk), on plain and compressed
# (gzip, zstd) input, and writing compressed output.  One command:
#
#   sh bench/run.sh            (or: make bench)
#
# Settings, all optional, from the environment:
#   BENCH_SCALE   input size factor, 1 = full size (~5.5 GB of inputs); 0.001
#                 runs everything on ~5 MB in seconds, for checking the script
#   BENCH_DIR     scratch folder for inputs and raw results (no blanks in the
#                 path), default /tmp/suite-bench; never inside the repo
#   BENCH_RUNS    timed runs per command (default 3), BENCH_WARMUP warm-up
#                 runs (default 1)
#   BENCH_RESULTS where the results table goes; default bench/results.md at
#                 full scale and $BENCH_DIR/results.md otherwise, so a small
#                 trial run never overwrites the recorded full-size results
#   BENCH_BUILD   release build folder (default build/release)
#   BENCH_GEN_ONLY  1: make the inputs and stop (no build, no timing)
#   BENCH_STRICT  1: end with status 1 when the build fails or a command
#                 fails or ends with an unexpected status (the CI smoke run);
#                 programs not built yet are only noted; timings are never
#                 judged
set -eu
cd "$(dirname "$0")/.."
scale=${BENCH_SCALE:-1}
dir=${BENCH_DIR:-/tmp/suite-bench}
runs=${BENCH_RUNS:-3}
warmup=${BENCH_WARMUP:-1}
build=${BENCH_BUILD:-build/release}
strict=${BENCH_STRICT:-0}
if awk -v s="$scale" 'BEGIN { exit !(s + 0 == 1) }'; then
  results=${BENCH_RESULTS:-bench/results.md}
else
  results=${BENCH_RESULTS:-$dir/results.md}
fi
case "$dir" in *" "*) echo "bench: BENCH_DIR must not contain blanks" >&2; exit 1 ;; esac
mkdir -p "$dir/raw"
dir=$(cd "$dir" && pwd)
case "$dir/" in "$(pwd)/"*) echo "bench: BENCH_DIR must lie outside the repository" >&2; exit 1 ;; esac

# --- tools ---------------------------------------------------------------
need=""
command -v hyperfine >/dev/null 2>&1 || need="$need hyperfine"
command -v seqtk >/dev/null 2>&1 || need="$need seqtk"
command -v mawk >/dev/null 2>&1 || need="$need mawk"
command -v zstd >/dev/null 2>&1 || need="$need zstd"
command -v igzip >/dev/null 2>&1 || need="$need isal"
command -v bgzip >/dev/null 2>&1 || need="$need tabix"
command -v python3 >/dev/null 2>&1 || need="$need python3"
[ -x /usr/bin/time ] || need="$need time"
if [ -n "$need" ]; then
  echo "== installing:$need"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need >/dev/null
fi

# --- programs --------------------------------------------------------------
build_note=""
if [ "${BENCH_GEN_ONLY:-0}" = 1 ]; then
  :
elif echo "== building release binaries" && ! make release >"$dir/raw/build.log" 2>&1; then
  # Someone's unfinished program must not hide the others: build what builds.
  cmake --build "$build" -- -k >>"$dir/raw/build.log" 2>&1 || true
  build_note="the release build failed (log: $dir/raw/build.log); programs that did build were measured"
  echo "bench: $build_note" >&2
fi
bin() { echo "$build/tools/$1/$1"; }

# --- inputs ----------------------------------------------------------------
# A dataset is remade when its files are missing or were made by another
# generator, other example data or another scale.
key=$(cat bench/gen.py examples/*.fa examples/*.fastq examples/*.links examples/*.hits1? \
  | sha256sum | cut -c1-16)-$scale
dataset() { # name files...
  name=$1; shift
  ok=1
  [ "$(cat "$dir/$name.stamp" 2>/dev/null)" = "$key" ] || ok=0
  for f in "$@"; do [ -f "$dir/$f" ] || ok=0; done
  if [ $ok = 0 ]; then
    echo "== generating $name (scale $scale)"
    rm -f "$dir/$name.stamp"
    python3 bench/gen.py examples "$dir" "$scale" "$name"
    echo "$key" >"$dir/$name.stamp"
  fi
}
dataset short short.fq short.fq.meta
dataset long long.fq long.fq.meta
dataset fasta contigs.fa contigs.fa.meta
dataset asm asm.fa ref.fa asm.links asm.meta
dataset chrom chrom.fa chromref.fa chrom.links chrom.meta
dataset single one.fa pieces.fa
dataset hits14 hits.14 hits.14.meta
dataset hits13 hits.13 hits.13.meta
dataset links big.links big.links.meta

# Compressed copies, remade whenever their plain file is newer.  gzip at its
# default level, as most .gz files are made; zstd at its default too.
packed() { # file ext compressor...
  f=$1 ext=$2
  shift 2
  if [ ! -f "$dir/$f.$ext" ] || [ "$dir/$f" -nt "$dir/$f.$ext" ]; then
    echo "== compressing $f to .$ext"
    "$@" <"$dir/$f" >"$dir/$f.$ext.tmp"
    mv "$dir/$f.$ext.tmp" "$dir/$f.$ext"
  fi
}
packed short.fq gz gzip -c
packed short.fq zst zstd -q -c
packed big.links gz gzip -c
packed hits.14 gz gzip -c
packed hits.13 gz gzip -c
[ "${BENCH_GEN_ONLY:-0}" != 1 ] || { echo "== inputs ready in $dir"; exit 0; }

# --- which programs read compressed input ----------------------------------
# A program is timed on compressed input only once it gives the same results
# on a compressed sample as on the plain one; until then its row says so and
# the run goes on (reading the compressed bytes as text would time nonsense).
probe=$dir/raw/probe
rm -rf "$probe"
mkdir -p "$probe/bin"
for tool in ps date; do printf '#!/bin/sh\nexit 0\n' >"$probe/bin/$tool"; chmod +x "$probe/bin/$tool"; done
sample() { # name plain-file: its first lines, plain and compressed
  head -n 4000 "$dir/$2" >"$probe/$1"
  gzip -c "$probe/$1" >"$probe/$1.gz"
  zstd -q -c "$probe/$1" >"$probe/$1.zst"
}
sample sample_fq short.fq
sample sample_links big.links
sample sample_14 hits.14
sample sample_13 hits.13
run_sample() { # kind exe name [out]: status, output and output file of one run
  # sh has no locals: names of their own, so the caller's name and out stay
  rs_kind=$1 rs_exe=$2 rs_name=$3 rs_out=${4:-}
  (
    cd "$probe" || exit 1
    rm -f "out.$rs_kind"
    if [ -n "$rs_out" ]; then
      PATH="$probe/bin:$PATH" "$rs_exe" "$rs_name" "out.$rs_kind" >"stdout.$rs_kind" 2>&1
    else
      PATH="$probe/bin:$PATH" "$rs_exe" "$rs_name" >"stdout.$rs_kind" 2>&1
    fi
    echo "status $?" >>"stdout.$rs_kind"
  )
}
reads_packed() { # ext exe sample [out]
  ext=$1 exe=$2 name=$3 out=${4:-}
  case $exe in /*) ;; *) exe=$(pwd)/$exe ;; esac
  run_sample plain "$exe" "$name" "$out"
  if [ "$(tail -n 1 "$probe/stdout.plain")" != "status 0" ]; then
    # no answer: time it, and let the run show what is wrong
    echo "bench: $exe fails on the plain sample $probe/$name" >&2
    return 0
  fi
  run_sample packed "$exe" "$name.$ext" "$out"
  # the input's name may appear in the report lines
  sed "s/$name\.$ext/$name/g" "$probe/stdout.packed" >"$probe/stdout.renamed"
  cmp -s "$probe/stdout.plain" "$probe/stdout.renamed" || return 1
  [ -z "$out" ] || cmp -s "$probe/out.plain" "$probe/out.packed"
}

# --- measuring -------------------------------------------------------------
# The manifest tells report.py what was run: group, label, role and command,
# separated by tabs (labels may hold a '|').
tab=$(printf '\t')
manifest="$dir/raw/manifest"
: >"$manifest"
cut -d' ' -f1-3 /proc/loadavg >"$dir/raw/load.start"
skipped=""
unreadable=""
failed=""
group=""
start_group() { group=$1; }
add() { # role label command...
  role=$1; label=$2; shift 2
  if [ "$role" = program ] && [ ! -x "$1" ]; then
    skipped="$skipped $label"
    role=missing
  fi
  echo "$group$tab$label$tab$role$tab$*" >>"$manifest"
}
# A program on compressed input: timed when the probe says it reads it.
add_packed() { # ext sample out|- label command...
  ext=$1 name=$2 out=$3 label=$4
  shift 3
  if [ -x "$2" ] && ! reads_packed "$ext" "$2" "$name" "${out#-}"; then
    unreadable="$unreadable $label($group)"
    echo "$group$tab$label${tab}unreadable$tab$*" >>"$manifest"
    return
  fi
  add program "$@"
}
run_group() {
  grep "^$group$tab" "$manifest" | grep -v -e "${tab}missing$tab" -e "${tab}unreadable$tab" \
    >"$dir/raw/$group.cmds" || true
  [ -s "$dir/raw/$group.cmds" ] || return 0
  echo "== $group"
  i=0
  set --
  while IFS="$tab" read -r _g label _role cmd; do
    set -- "$@" -n "$label" "$cmd"
    # Peak resident memory and exit status of one run of its own.
    # shellcheck disable=SC2086
    /usr/bin/time -f '%x %M' -o "$dir/raw/$group.$i.mem" $cmd >/dev/null 2>&1 || true
    i=$((i + 1))
  done <"$dir/raw/$group.cmds"
  # Commands' output goes to /dev/null (hyperfine's default); -i keeps one
  # failing command from stopping the others (statuses are recorded above
  # and checked by report.py).
  hyperfine -N -i --style basic --warmup "$warmup" --runs "$runs" \
    --export-json "$dir/raw/$group.json" "$@" >"$dir/raw/$group.log" 2>&1 \
    || { echo "bench: hyperfine failed for $group, see $dir/raw/$group.log" >&2; failed="$failed $group"; }
}

d=$dir
reads_group() { # FASTQ file
  add floor "wc -l" wc -l "$d/$1"
  add program tagwright "$(bin tagwright)" "$d/$1" /dev/null
  add comparator "seqtk rename" seqtk rename "$d/$1" Contig_
  add comparator "seqtk seq -L 10" seqtk seq -L 10 "$d/$1"
  run_group
}
start_group short
reads_group short.fq
start_group long
reads_group long.fq

start_group fasta
add floor "wc -l" wc -l "$d/contigs.fa"
add program tagwright "$(bin tagwright)" "$d/contigs.fa" /dev/null
add comparator "seqtk seq -F I" seqtk seq -F I "$d/contigs.fa"
run_group

# Chromosome-scale records: one record of 250 Mb against the same bases as
# 50 kb contigs (time per MB alike), and an assembly of 4 records of 59-266 Mb.
start_group single
add floor "wc -l" wc -l "$d/one.fa"
add program tagwright "$(bin tagwright)" "$d/one.fa" /dev/null
add comparator "tagwright on 50 kb pieces" "$(bin tagwright)" "$d/pieces.fa" /dev/null
add comparator "seqtk seq -F I" seqtk seq -F I "$d/one.fa"
run_group

start_group chrom-fasta
add floor "wc -l" wc -l "$d/chrom.fa"
add program tagwright "$(bin tagwright)" "$d/chrom.fa" /dev/null
add comparator "seqtk seq -F I" seqtk seq -F I "$d/chrom.fa"
run_group

patch_group() { # assembly reference links
  add floor "wc -l" wc -l "$d/$1"
  add program patchfold "$(bin patchfold)" "$d/$3" "$d/$2" "$d/$1" /dev/null
  add comparator "seqtk seq -l 60" seqtk seq -l 60 "$d/$1"
  run_group
}
start_group asm
patch_group asm.fa ref.fa asm.links
start_group chrom
patch_group chrom.fa chromref.fa chrom.links

start_group links
add floor "wc -l" wc -l "$d/big.links"
add program linkprune "$(bin linkprune)" "$d/big.links"
add comparator "mawk print" mawk "{print}" "$d/big.links"
add comparator "mawk prune.awk" mawk -f bench/prune.awk "$d/big.links"
run_group

start_group hits14
add floor "wc -l" wc -l "$d/hits.14"
add program hitsieve "$(bin hitsieve)" "$d/hits.14"
add comparator "mawk print" mawk "{print}" "$d/hits.14"
add comparator "mawk sieve.awk" mawk -f bench/sieve.awk "$d/hits.14" "$d/hits.14"
run_group

start_group hits13
add floor "wc -l" wc -l "$d/hits.13"
add program hitsieve2 "$(bin hitsieve2)" "$d/hits.13"
add comparator "mawk print" mawk "{print}" "$d/hits.13"
add comparator "mawk relabel.awk" mawk -f bench/relabel.awk "$d/hits.13"
run_group

# plotwright's pictures: read depth of the hit table, lengths of the short reads.
start_group plot-coverage
add floor "wc -l" wc -l "$d/hits.14"
add program plotwright "$(bin plotwright)" coverage "$d/hits.14" /dev/null
add comparator "mawk print" mawk "{print}" "$d/hits.14"
run_group

start_group plot-lengths
add floor "wc -l" wc -l "$d/short.fq"
add program plotwright "$(bin plotwright)" lengths -len 50 "$d/short.fq" /dev/null
add comparator "mawk print" mawk "{print}" "$d/short.fq"
run_group

# Compressed input: the short reads and the tables as gzip (and zstd) files.
pipe="bash bench/pipe.sh"
start_group short-gz
add floor "zcat | wc -l" $pipe zcat "$d/short.fq.gz" :: wc -l
add floor "igzip -dc | wc -l" $pipe igzip -dc "$d/short.fq.gz" :: wc -l
add_packed gz sample_fq out tagwright "$(bin tagwright)" "$d/short.fq.gz" /dev/null
add comparator "seqtk rename" seqtk rename "$d/short.fq.gz" Contig_
run_group

start_group short-zst
add floor "zstd -dc | wc -l" $pipe zstd -dc "$d/short.fq.zst" :: wc -l
add_packed zst sample_fq out tagwright "$(bin tagwright)" "$d/short.fq.zst" /dev/null
add comparator "zstd -dc | seqtk rename" $pipe zstd -dc "$d/short.fq.zst" :: seqtk rename - Contig_
run_group

# A table program on the gzip copy of its table, against mawk behind zcat.
gz_table_group() { # file sample program
  add floor "zcat | wc -l" $pipe zcat "$d/$1.gz" :: wc -l
  add_packed gz "$2" - "$3" "$(bin "$3")" "$d/$1.gz"
  add comparator "zcat | mawk print" $pipe zcat "$d/$1.gz" :: mawk "{print}"
  run_group
}
start_group links-gz
gz_table_group big.links sample_links linkprune
start_group hits14-gz
gz_table_group hits.14 sample_14 hitsieve
start_group hits13-gz
gz_table_group hits.13 sample_13 hitsieve2

# Compressed output: tagwright writes BGZF itself; the comparators pipe
# seqtk's plain FASTQ into a compressor.
mkdir -p "$dir/out"
start_group short-gzout
add floor "wc -l" wc -l "$d/short.fq"
add program tagwright "$(bin tagwright)" "$d/short.fq" "$d/out/short.fq.gz"
add comparator "seqtk rename | gzip -1" $pipe seqtk rename "$d/short.fq" Contig_ :: gzip -1
add comparator "seqtk rename | bgzip -@2 -l 4" $pipe seqtk rename "$d/short.fq" Contig_ :: bgzip -@2 -l 4
run_group
rm -rf "$dir/out"

[ -z "$skipped" ] || echo "bench: not built, skipped:$skipped" >&2
[ -z "$unreadable" ] || echo "bench: cannot read compressed input yet, not timed:$unreadable" >&2
mkdir -p "$(dirname "$results")"
status=0
python3 bench/report.py "$dir" "$scale" "$runs" "$warmup" "$build_note" >"$results.tmp" || status=$?
mv "$results.tmp" "$results"
cat "$results"
echo "== results written to $results"
# report.py ends with 3 when a command failed or ended with an unexpected status.
if [ "$strict" = 1 ] && { [ -n "$build_note$failed" ] || [ $status != 0 ]; }; then
  echo "bench: strict run found problems (build or failed commands)" >&2
  exit 1
fi
[ $status = 0 ] || [ $status = 3 ] || exit $status
