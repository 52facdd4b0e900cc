#!/bin/sh
# The workflow's pictures and reports on the example data: every number of
# each sample's report.html recomputed from the tables, every SVG well-formed
# XML, a report rendered by headless Chromium to a PNG that is not blank (kept
# as BUILD_DIR/tests/report_screenshot.png), and multiqc's data file for the
# suite's section listing every sample.
# Usage: report.sh SOURCE_DIR BUILD_DIR
# Exit status 77 (skipped) when snakemake or minimap2 is not installed;
# chromium, multiqc and xmllint come with scripts/needs.sh test.
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
ex=$src/examples

for tool in snakemake minimap2; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian package '$tool')"
    exit 77
  fi
done
for tool in chromium:chromium multiqc:multiqc xmllint:libxml2-utils; do
  command -v "${tool%%:*}" >/dev/null 2>&1 ||
    { echo "FAIL: ${tool%%:*} is not installed (Debian package '${tool#*:}'; sh scripts/needs.sh test)"; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/report-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

mkdir "$tmp/stub"
for s in ps date; do printf '#!/bin/sh\nexit 0\n' > "$tmp/stub/$s"; chmod +x "$tmp/stub/$s"; done
PATH=$tmp/stub:$PATH
export PATH

# short reads with contigs, reads alone with reads dropped by the threshold
# (gzip), contigs alone
gzip -c "$ex/bee_virus_reads_4k.fastq" > "$tmp/reads.fastq.gz"
tab=$(printf '\t')
{
  echo "sample${tab}reference${tab}reads${tab}read_type${tab}contigs${tab}asm_preset${tab}name${tab}min_len"
  echo "bee${tab}$ex/bee_virus_parents.fa${tab}$ex/bee_virus_reads_4k.fastq${tab}sr${tab}$ex/bee_virus_recombinants.fa${tab}asm20${tab}bee${tab}50"
  echo "bee_73${tab}$ex/bee_virus_parents.fa${tab}$tmp/reads.fastq.gz${tab}sr${tab}${tab}${tab}b${tab}73"
  echo "ecoli${tab}$ex/ecoli_dh1.fa${tab}${tab}${tab}$ex/ecoli_mg1655_contigs.fa${tab}asm5${tab}${tab}"
} > "$tmp/samples.tsv"
mkdir "$tmp/wf"
if ! (cd "$tmp/wf" && snakemake -s "$src/workflow/Snakefile" --cores 2 \
        --config "samples=$tmp/samples.tsv" "bin=$build" > snakemake.out 2>&1); then
  cat "$tmp/wf/snakemake.out"
  echo "FAIL: the workflow run failed"
  exit 1
fi
r=$tmp/wf/results
py=python3
check() { $py "$src/tests/workflow/report_check.py" "$@" || fails=$((fails + 1)); }
check numbers "$r" bee "$ex/bee_virus_reads_4k.fastq" 50 "$ex/bee_virus_recombinants.fa"
check numbers "$r" bee_73 "$ex/bee_virus_reads_4k.fastq" 73 -
check numbers "$r" ecoli - 0 "$ex/ecoli_mg1655_contigs.fa"

svgs=$(find "$r" -name '*.svg' | sort)
[ "$(echo "$svgs" | wc -l)" = 8 ] || fail "expected 8 pictures, found: $svgs"
for f in $svgs; do
  xmllint --noout "$f" || fail "$f is not well-formed XML"
done

# headless Chromium, as root only without its sandbox
shot=$build/tests/report_screenshot.png
rm -f "$shot"
sandbox=
[ "$(id -u)" = 0 ] && sandbox=--no-sandbox
chromium --headless $sandbox --disable-gpu --hide-scrollbars --window-size=1200,1600 \
  --screenshot="$shot" "file://$r/bee/report.html" > "$tmp/chromium.out" 2>&1 ||
  { cat "$tmp/chromium.out"; fail "chromium could not render the report"; }
[ -f "$shot" ] && check png "$shot"

data=$r/multiqc/multiqc_data/multiqc_assembly_postprocess_table.txt
if [ -f "$data" ]; then
  for s in bee bee_73 ecoli; do
    grep -q "^$s$tab" "$data" || fail "multiqc's data file $data has no row for $s"
  done
  grep -q 'Assembly post-processing suite' "$r/multiqc/multiqc_report.html" ||
    fail "multiqc's report has no section for the suite"
else
  ls -R "$r/multiqc" || true
  fail "multiqc wrote no data file for the suite's section"
fi

[ "$fails" = 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "reports, pictures and the multiqc section as expected; screenshot $shot"
