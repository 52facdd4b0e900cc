#!/bin/sh
# The suite's main job on the example data: rename and filter reads, splice
# reference segments into draft contigs (with and without the overlap clean-up),
# and sieve the hit tables.  Usage: run.sh BUILD_DIR OUT_DIR
set -eu
build=${1:-build/release}
out=${2:-out}
ex=$(dirname "$0")
mkdir -p "$out"
bin() { echo "$build/tools/$1/$1"; }
step() { echo "== $*"; }

if [ -x "$(bin tagwright)" ]; then
  step "tagwright: 4,000 honey-bee sample reads, renamed, reads under 50 bases dropped"
  "$(bin tagwright)" -name bee -len 50 "$ex/bee_virus_reads_4k.fastq" "$out/bee_reads.fastq" > "$out/tagwright.log"
  tail -n 2 "$out/tagwright.log"
  step "tagwright: two virus genomes (FASTA) written as FASTQ with made-up qualities"
  "$(bin tagwright)" -num 3 "$ex/bee_virus_parents.fa" "$out/bee_parents.fastq" > "$out/tagwright_fasta.log"
  tail -n 1 "$out/tagwright_fasta.log"
fi

if [ -x "$(bin linkprune)" ]; then
  step "linkprune: E. coli MG1655 contigs on DH1, links overlapping the previous link of the same contig dropped"
  "$(bin linkprune)" "$ex/mg1655_contigs_on_dh1.links" > "$out/mg1655_on_dh1.clean.links"
  echo "$(wc -l < "$ex/mg1655_contigs_on_dh1.links") links in, $(wc -l < "$out/mg1655_on_dh1.clean.links") links out"
fi

if [ -x "$(bin patchfold)" ]; then
  links="$ex/mg1655_contigs_on_dh1.links"
  [ -f "$out/mg1655_on_dh1.clean.links" ] && links="$out/mg1655_on_dh1.clean.links"
  step "patchfold: DH1 segments spliced into the MG1655 draft contigs"
  "$(bin patchfold)" "$links" "$ex/ecoli_dh1.fa" "$ex/ecoli_mg1655_contigs.fa" "$out/mg1655_patched.fa" > "$out/patchfold.log"
  echo "$(grep -c '^>' "$out/mg1655_patched.fa") records written to $out/mg1655_patched.fa"
fi

if [ -x "$(bin hitsieve)" ]; then
  step "hitsieve: co-linear blocks and indel candidates of reads on the two virus genomes"
  "$(bin hitsieve)" "$ex/bee_reads_on_parents.hits14" > "$out/hitsieve.txt"
  echo "$(grep -c '^www ' "$out/hitsieve.txt" || true) block lines, $(grep -c '^hit:-' "$out/hitsieve.txt" || true) indel candidate lines; $(tail -n 1 "$out/hitsieve.txt")"
fi

if [ -x "$(bin hitsieve2)" ]; then
  step "hitsieve2: 13-column hits relabelled"
  "$(bin hitsieve2)" "$ex/bee_reads_on_parents.hits13" > "$out/hitsieve2.txt"
  echo "$(grep -c '^hit ' "$out/hitsieve2.txt") relabelled rows written to $out/hitsieve2.txt"
fi
echo "outputs in $out/"
