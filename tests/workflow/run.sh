#!/bin/sh
# Runs the sample workflow on the example data with --cores 2 and checks that
# every result file is, byte for byte, what the programs give when run by hand
# with the same command lines; then checks that bad sample sheets and a
# missing program are refused before any job runs.
# Usage: run.sh SOURCE_DIR BUILD_DIR   (BUILD_DIR holds tools/<program>/<program>)
# Exit status 77 (skipped) when snakemake, minimap2 or zstd is not installed.
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
ex=$src/examples

for tool in snakemake minimap2 zstd; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian package '$tool'); the workflow test needs it"
    exit 77
  fi
done
for p in tagwright paf2hits hitsieve hitsieve2 linkprune patchfold; do
  [ -x "$build/tools/$p/$p" ] || { echo "FAIL: $build/tools/$p/$p has not been built"; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/workflow-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# tagwright, hitsieve and hitsieve2 print a process listing and the date
# first; silent stand-ins make both runs print the same bytes.
mkdir "$tmp/stub"
for s in ps date; do printf '#!/bin/sh\nexit 0\n' > "$tmp/stub/$s"; chmod +x "$tmp/stub/$s"; done
PATH=$tmp/stub:$PATH
export PATH

mkdir "$tmp/data"
gzip -c "$ex/bee_virus_reads_4k.fastq" > "$tmp/data/bee_reads.fastq.gz"
zstd -q -c "$ex/bee_virus_recombinants.fa" > "$tmp/data/recombinants.fa.zst"
gzip -c "$ex/bee_virus_parents.fa" > "$tmp/data/parents.fa.gz"
zstd -q -c "$ex/ecoli_mg1655_contigs.fa" > "$tmp/data/mg1655_contigs.fa.zst"
# Mates: the first 1001 reads (an odd count: the shards differ in size), and
# the same reads again as their mates.
head -n 4004 "$ex/bee_virus_reads_4k.fastq" > "$tmp/data/mates1.fastq"
gzip -c "$tmp/data/mates1.fastq" > "$tmp/data/mates2.fastq.gz"
pair=paired_sample_with_a_long_name_of_40_chars

# Short reads plain (with an assembly pair on the same reference) and
# gzip-compressed with the sheet's defaults, long reads zstd-compressed on a
# gzip-compressed reference (all read as they are), a large assembly pair
# with zstd-compressed contigs (decompressed first, for minimap2) and neither
# reads nor name column values, and paired reads mapped in 2 shards under a
# sample name longer than the 29 characters of a read name prefix.  The two
# long reads go to 3 shards: the last one is empty.
tab=$(printf '\t')
{
  echo "# test samples"
  echo "sample${tab}reference${tab}reads${tab}read_type${tab}contigs${tab}asm_preset${tab}name${tab}min_len${tab}reads2${tab}shards"
  echo "bee${tab}$ex/bee_virus_parents.fa${tab}$ex/bee_virus_reads_4k.fastq${tab}sr${tab}$ex/bee_virus_recombinants.fa${tab}asm20${tab}bee${tab}50"
  echo "bee_gz${tab}$ex/bee_virus_parents.fa${tab}$tmp/data/bee_reads.fastq.gz${tab}${tab}${tab}${tab}${tab}"
  echo "long${tab}$tmp/data/parents.fa.gz${tab}$tmp/data/recombinants.fa.zst${tab}ont${tab}${tab}${tab}rec${tab}1000${tab}${tab}3"
  echo "ecoli${tab}$ex/ecoli_dh1.fa${tab}${tab}${tab}$tmp/data/mg1655_contigs.fa.zst${tab}${tab}${tab}"
  echo "$pair${tab}$ex/bee_virus_parents.fa${tab}$tmp/data/mates1.fastq${tab}${tab}${tab}${tab}${tab}${tab}$tmp/data/mates2.fastq.gz${tab}2"
} > "$tmp/samples.tsv"

snake() {
  snakemake -s "$src/workflow/Snakefile" --profile "$src/workflow/profiles/local" --cores 2 \
    --config "samples=$tmp/samples.tsv" "bin=$build" "$@"
}

mkdir "$tmp/wf"
if ! (cd "$tmp/wf" && snake > snakemake.out 2>&1); then
  cat "$tmp/wf/snakemake.out"
  echo "FAIL: the workflow run failed"
  exit 1
fi

# The same jobs by hand, in a folder of their own with the same relative
# paths (hitsieve prints its input path).  The workflow gives minimap2
# min(threads, cores) = 2 threads.
b=$build/tools
mkdir "$tmp/direct"
cd "$tmp/direct"
reads_chain() {  # sample reference reads preset name min_len [mates]
  o=results/$1
  mkdir -p "$o"
  "$b/tagwright/tagwright" --no-listing -name "$5" -len "$6" "$3" "$o/reads.fastq.gz" > "$o/tagwright.txt"
  mates=
  if [ $# = 7 ]; then
    "$b/tagwright/tagwright" --no-listing -name "$5" -len "$6" "$7" "$o/reads2.fastq.gz" > "$o/tagwright2.txt"
    mates=$o/reads2.fastq.gz
  fi
  # shellcheck disable=SC2086 # no mates: no word
  minimap2 -c -x "$4" -t 2 "$2" "$o/reads.fastq.gz" $mates 2> /dev/null | gzip -n > "$o/reads.paf.gz"
  "$b/paf2hits/paf2hits" hits14 "$o/reads.paf.gz" > "$o/reads.hits14"
  "$b/paf2hits/paf2hits" hits13 "$o/reads.paf.gz" > "$o/reads.hits13"
  "$b/hitsieve/hitsieve" --no-listing "$o/reads.hits14" > "$o/hitsieve.txt"
  "$b/hitsieve2/hitsieve2" --no-listing "$o/reads.hits13" > "$o/hitsieve2.txt"
}
contigs_chain() {  # sample reference contigs preset
  o=results/$1
  mkdir -p "$o"
  c=$3
  case $3 in
    *.zst) zstd -q -dc "$3" > "$o/contigs.unpacked"; c=$o/contigs.unpacked ;;
  esac
  minimap2 -c -x "$4" --secondary=no -t 2 "$2" "$c" 2> /dev/null | gzip -n > "$o/contigs.paf.gz"
  "$b/paf2hits/paf2hits" links "$2" "$c" "$o/contigs.paf.gz" > "$o/contigs.links"
  "$b/linkprune/linkprune" "$o/contigs.links" > "$o/contigs.pruned.links"
  "$b/patchfold/patchfold" -agp "$o/patched.agp" "$o/contigs.pruned.links" "$2" "$c" "$o/patched.fa" > "$o/patchfold.txt"
  rm -f "$o/contigs.unpacked"
}
reads_chain bee "$ex/bee_virus_parents.fa" "$ex/bee_virus_reads_4k.fastq" sr bee 50
contigs_chain bee "$ex/bee_virus_parents.fa" "$ex/bee_virus_recombinants.fa" asm20
reads_chain bee_gz "$ex/bee_virus_parents.fa" "$tmp/data/bee_reads.fastq.gz" sr bee_gz 50
reads_chain long "$tmp/data/parents.fa.gz" "$tmp/data/recombinants.fa.zst" map-ont rec 1000
contigs_chain ecoli "$ex/ecoli_dh1.fa" "$tmp/data/mg1655_contigs.fa.zst" asm5
# paired: every read kept (min_len 0), the prefix cut to 29 characters
reads_chain $pair "$ex/bee_virus_parents.fa" "$tmp/data/mates1.fastq" sr \
  paired_sample_with_a_long_nam 0 "$tmp/data/mates2.fastq.gz"

# Every file, byte for byte, and no file on one side only (the report's
# files, which tests/workflow/report.sh checks, aside).
cd "$tmp"
diff -r -q -x report.html -x summary.tsv -x pictures -x suite_mqc.tsv -x multiqc \
  wf/results direct/results || fail "the workflow's results differ from the direct runs (above)"

# Results that say the chains did their work, so that two empty runs cannot agree.
check() {  # file grep-pattern expected-count what
  n=$(grep -c -e "$2" "wf/results/$1" || true)
  [ "$n" = "$3" ] || fail "$1: $n lines matching '$2', expected $3 ($4)"
}
check bee/tagwright.txt '^Job finished for 4000 contigs!$' 1 "every read kept"
check bee_gz/tagwright.txt '^Job finished for 4000 contigs!$' 1 "compressed reads read whole"
check long/tagwright.txt '^Job finished for 2 contigs!$' 1 "both long reads kept"
zcheck() {  # compressed file grep-pattern expected-count what
  n=$(gzip -dc "wf/results/$1" | grep -c -e "$2" || true)
  [ "$n" = "$3" ] || fail "$1: $n lines matching '$2', expected $3 ($4)"
}
zcheck bee/reads.fastq.gz '^@bee_0000' 4000 "reads renamed with the sheet's prefix"
zcheck bee_gz/reads.fastq.gz '^@bee_gz_0000' 4000 "reads renamed with the sample name"
zcheck $pair/reads2.fastq.gz '^@paired_sample_with_a_long_nam_0000' 1001 "mates renamed with the cut prefix"
# each read and its mate, the same read, aligned as a pair
zcheck $pair/reads.paf.gz 'tp:A:P' 1249 "the pairs aligned"
check $pair/tagwright2.txt '^Job finished for 1001 contigs!$' 1 "every mate kept"
check bee/hitsieve.txt '^Job finished for 2534 reads!$' 1 "every hit of the short reads"
zcheck long/reads.paf.gz 'tp:A:P' 2 "both long reads aligned"
check bee/hitsieve2.txt '^hit ' 2534 "every hit relabelled"
check bee/patched.fa '^>' 2 "both recombinants written"
check ecoli/contigs.links '' 124 "one link per alignment"
check ecoli/patched.fa '^>' 156 "every contig written"
cmp -s wf/results/bee/hitsieve2.txt wf/results/bee_gz/hitsieve2.txt &&
  fail "bee and bee_gz hit tables should differ in their read names"

# One log per job, and no scratch copy left behind.
for f in bee/tagwright bee/map_reads.1 bee/join_paf bee/hits14 bee/hits13 bee/hitsieve bee/hitsieve2 \
         bee/map_contigs bee/links bee/linkprune bee/patchfold ecoli/unpack_contigs \
         $pair/tagwright2 $pair/split_reads $pair/map_reads.1 $pair/map_reads.2 long/map_reads.3; do
  [ -f "wf/logs/$f.log" ] || fail "no log wf/logs/$f.log"
done
# gzip and zstd reads and a gzip reference go to the jobs as they are.
for f in bee_gz/unpack_reads long/unpack_reads long/unpack_reference; do
  if [ -f "wf/logs/$f.log" ]; then fail "wf/logs/$f.log: an input every job decodes was decompressed first"; fi
done
leftover=$(find wf/results -name '*.unpacked' -o -name shards -o -name parts)
[ -z "$leftover" ] || fail "scratch copies left: $leftover"

# A second run finds nothing to do.
(cd wf && snake -n > rerun.out 2>&1) || fail "dry run after the run failed"
grep -q 'Nothing to be done' wf/rerun.out || { cat wf/rerun.out; fail "a second run would redo jobs"; }

# Refusals before any job: each case is a sample sheet (or bin folder) and
# the words the refusal must contain.
refuse() {  # what sheet-body message [bin [header]]
  printf '%b\n%b' "${5:-sample\treference\treads\tcontigs}" "$2" > "$tmp/bad.tsv"
  out=$(cd "$tmp/wf" && snakemake -s "$src/workflow/Snakefile" --cores 1 -n \
        --config "samples=$tmp/bad.tsv" "bin=${4:-$build}" 2>&1) && {
    fail "$1: accepted"; return; }
  case $out in
    *"$3"*) ;;
    *) echo "$out"; fail "$1: refusal without '$3'" ;;
  esac
}
r=$ex/bee_virus_parents.fa
refuse "sample twice" "a\t$r\t$r\t\na\t$r\t$r\t\n" "sample 'a' appears twice"
refuse "neither reads nor contigs" "a\t$r\t\t\n" "sample 'a' has neither reads nor contigs"
refuse "no reference" "a\t\t$r\t\n" "sample 'a' has no reference"
refuse "path in the sample name" "x/y\t$r\t$r\t\n" "sample name 'x/y' must be"
refuse "too many cells" "a\t$r\t$r\t\tz\n" "row 2: 5 cells, the header has 4"
refuse "program missing" "a\t$r\t$r\t\n" "tagwright is not in $tmp/stub" "$tmp/stub"
refuse "spaces for tabs in a row" "a  $r  $r\n" "line 2: no tab in the line; the sheet must be tab-separated"
refuse "commas for tabs" "a,$r,$r\n" "line 1: no tab in the line; the sheet must be tab-separated" \
  "$build" "sample,reference,reads"
mates="sample\treference\treads\treads2\tmin_len\tshards"
refuse "mates without reads" "a\t$r\t\t$r\t\t\n" "sample 'a' has reads2 but no reads" "$build" "$mates"
refuse "mates with a length filter" "a\t$r\t$r\t$r\t50\t\n" "min_len must be empty or 0" "$build" "$mates"
refuse "no shards" "a\t$r\t$r\t\t\t0\n" "shards '0' is not a whole number from 1 to 9999" "$build" "$mates"
refuse "shards not a number" "a\t$r\t$r\t\t\tmany\n" "shards 'many' is not a whole number" "$build" "$mates"

[ "$fails" = 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "workflow results match the direct runs"
