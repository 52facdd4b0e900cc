#!/bin/sh
# The suite's main job on the example data: rename and filter reads (plain and
# gzip-compressed), turn minimap2's alignments into the suite's tables, splice
# reference segments into draft contigs (with and without the overlap
# clean-up), sieve the hit tables, and draw pictures of them.  Usage: run.sh BUILD_DIR OUT_DIR
# Ends with status 1 when the compressed reads do not give the plain file's
# reads, or a table made here differs from the shipped one.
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
  step "tagwright: the same reads, gzip-compressed"
  gzip -c "$ex/bee_virus_reads_4k.fastq" > "$out/bee_virus_reads_4k.fastq.gz"
  if "$(bin tagwright)" -name bee -len 50 "$out/bee_virus_reads_4k.fastq.gz" "$out/bee_reads_gz.fastq" \
       > "$out/tagwright_gz.log" 2>&1 &&
     cmp -s "$out/bee_reads_gz.fastq" "$out/bee_reads.fastq"; then
    echo "same reads as from the plain file"
  else
    echo "FAIL: tagwright on the gzip-compressed reads did not give the reads of the plain file (log: $out/tagwright_gz.log)" >&2
    exit 1
  fi
  step "tagwright: two virus genomes (FASTA) written as FASTQ with made-up qualities"
  "$(bin tagwright)" -num 3 "$ex/bee_virus_parents.fa" "$out/bee_parents.fastq" > "$out/tagwright_fasta.log"
  tail -n 1 "$out/tagwright_fasta.log"
fi

# The tables below are paf2hits's conversions when it is built, else the shipped copies.
hits14="$ex/bee_reads_on_parents.hits14"
hits13="$ex/bee_reads_on_parents.hits13"
mglinks="$ex/mg1655_contigs_on_dh1.links"
differ=0
if [ -x "$(bin paf2hits)" ]; then
  step "paf2hits: minimap2 alignments (PAF) of reads, recombinants and contigs turned into the suite's tables"
  "$(bin paf2hits)" hits14 "$ex/bee_reads_on_parents.paf" > "$out/bee_reads_on_parents.hits14"
  "$(bin paf2hits)" hits13 "$ex/bee_reads_on_parents.paf" > "$out/bee_reads_on_parents.hits13"
  "$(bin paf2hits)" links "$ex/bee_virus_parents.fa" "$ex/bee_virus_recombinants.fa" \
    "$ex/recombinants_on_parents.paf" > "$out/recombinants_on_parents.links"
  "$(bin paf2hits)" links "$ex/ecoli_dh1.fa" "$ex/ecoli_mg1655_contigs.fa" \
    "$ex/mg1655_contigs_on_dh1.paf" > "$out/mg1655_contigs_on_dh1.links"
  for t in bee_reads_on_parents.hits14 bee_reads_on_parents.hits13 recombinants_on_parents.links \
           mg1655_contigs_on_dh1.links; do
    if cmp -s "$out/$t" "$ex/$t"; then
      echo "$(wc -l < "$out/$t") rows in $out/$t, the same as $ex/$t"
    else
      echo "$out/$t differs from $ex/$t"
      differ=1
    fi
  done
  hits14="$out/bee_reads_on_parents.hits14"
  hits13="$out/bee_reads_on_parents.hits13"
  mglinks="$out/mg1655_contigs_on_dh1.links"
fi

if [ -x "$(bin linkprune)" ]; then
  step "linkprune: E. coli MG1655 contigs on DH1, links overlapping the previous link of the same contig dropped"
  "$(bin linkprune)" "$mglinks" > "$out/mg1655_on_dh1.clean.links"
  echo "$(wc -l < "$mglinks") links in, $(wc -l < "$out/mg1655_on_dh1.clean.links") links out"
fi

if [ -x "$(bin patchfold)" ]; then
  links="$mglinks"
  [ -f "$out/mg1655_on_dh1.clean.links" ] && links="$out/mg1655_on_dh1.clean.links"
  step "patchfold: DH1 segments spliced into the MG1655 draft contigs"
  "$(bin patchfold)" -agp "$out/mg1655_patched.agp" "$links" "$ex/ecoli_dh1.fa" "$ex/ecoli_mg1655_contigs.fa" "$out/mg1655_patched.fa" > "$out/patchfold.log"
  echo "$(grep -c '^>' "$out/mg1655_patched.fa") records written to $out/mg1655_patched.fa, their AGP (where each piece came from) to $out/mg1655_patched.agp"
fi

if [ -x "$(bin hitsieve)" ]; then
  step "hitsieve: co-linear blocks and indel candidates of reads on the two virus genomes"
  "$(bin hitsieve)" "$hits14" > "$out/hitsieve.txt"
  echo "$(grep -c '^www ' "$out/hitsieve.txt" || true) block lines, $(grep -c '^hit:-' "$out/hitsieve.txt" || true) indel candidate lines; $(tail -n 1 "$out/hitsieve.txt")"
fi

if [ -x "$(bin hitsieve2)" ]; then
  step "hitsieve2: 13-column hits relabelled"
  "$(bin hitsieve2)" "$hits13" > "$out/hitsieve2.txt"
  echo "$(grep -c '^hit ' "$out/hitsieve2.txt") relabelled rows written to $out/hitsieve2.txt"
fi
if [ -x "$(bin plotwright)" ]; then
  step "plotwright: pictures of the tables above (the README shows them, from docs/)"
  "$(bin plotwright)" lengths -len 50 "$ex/bee_virus_reads_4k.fastq" "$out/lengths.svg"
  "$(bin plotwright)" coverage "$hits14" "$out/hitsieve.txt" "$out/coverage.svg"
  "$(bin plotwright)" links "$mglinks" "$out/mg1655_on_dh1.clean.links" "$out/links.svg"
  "$(bin plotwright)" patch "$out/mg1655_patched.agp" "$out/patch.svg"
  echo "$out/lengths.svg $out/coverage.svg $out/links.svg $out/patch.svg"
fi
echo "outputs in $out/"
exit $differ
