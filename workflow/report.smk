# Results a person can look at, per sample: patchfold's AGP, pictures drawn
# by plotwright, results/<sample>/report.html (one self-contained file: the
# summary numbers and the pictures inline) and the suite's MultiQC table;
# when multiqc is installed, a last job runs it over the results.
import shutil
from shlex import quote as shlex_quote
import sys

PLOTWRIGHT = find_program("plotwright")
REPORT_PY = os.path.join(workflow.basedir, "scripts", "report.py")
MULTIQC = shutil.which("multiqc")


def report_outputs(name):
    return [f"{RES}/{name}/report.html", f"{RES}/{name}/summary.tsv"]


def suite_outputs():
    out = [f"{RES}/suite_mqc.tsv"]
    if MULTIQC:
        out.append(f"{RES}/multiqc/multiqc_report.html")
    return out


# Light jobs, a few seconds and a few MiB each: run where Snakemake runs
# rather than queued on the cluster.
localrules: picture_lengths, picture_coverage, picture_links, picture_patch, report, multiqc_table, multiqc


rule picture_lengths:
    input:
        plain("reads"),
    output:
        f"{RES}/{{sample}}/pictures/lengths.svg",
    log:
        f"{LOGS}/{{sample}}/picture_lengths.log",
    params:
        prog=PLOTWRIGHT,
        min_len=lambda wc: SAMPLES[wc.sample]["min_len"],
    shell:
        "{params.prog:q} lengths -len {params.min_len} {input:q} {output:q} 2> {log:q}"


rule picture_coverage:
    input:
        hits=f"{RES}/{{sample}}/reads.hits14",
        report=f"{RES}/{{sample}}/hitsieve.txt",
    output:
        f"{RES}/{{sample}}/pictures/coverage.svg",
    log:
        f"{LOGS}/{{sample}}/picture_coverage.log",
    params:
        prog=PLOTWRIGHT,
    shell:
        "{params.prog:q} coverage {input.hits:q} {input.report:q} {output:q} 2> {log:q}"


rule picture_links:
    input:
        links=f"{RES}/{{sample}}/contigs.links",
        kept=f"{RES}/{{sample}}/contigs.pruned.links",
    output:
        f"{RES}/{{sample}}/pictures/links.svg",
    log:
        f"{LOGS}/{{sample}}/picture_links.log",
    params:
        prog=PLOTWRIGHT,
    shell:
        "{params.prog:q} links {input.links:q} {input.kept:q} {output:q} 2> {log:q}"


rule picture_patch:
    input:
        f"{RES}/{{sample}}/patched.agp",
    output:
        f"{RES}/{{sample}}/pictures/patch.svg",
    log:
        f"{LOGS}/{{sample}}/picture_patch.log",
    params:
        prog=PLOTWRIGHT,
    shell:
        "{params.prog:q} patch {input:q} {output:q} 2> {log:q}"


def report_inputs(wc):
    s, r = SAMPLES[wc.sample], f"{RES}/{wc.sample}"
    files = {}
    if s["reads"]:
        files.update(tagwright=f"{r}/tagwright.txt", reads=f"{r}/reads.fastq.gz", hits14=f"{r}/reads.hits14",
                     hitsieve=f"{r}/hitsieve.txt", lengths_svg=f"{r}/pictures/lengths.svg",
                     coverage_svg=f"{r}/pictures/coverage.svg")
    if s["contigs"]:
        files.update(links=f"{r}/contigs.links", pruned=f"{r}/contigs.pruned.links", agp=f"{r}/patched.agp",
                     contigs=plain("contigs")(wc), patched=f"{r}/patched.fa",
                     links_svg=f"{r}/pictures/links.svg", patch_svg=f"{r}/pictures/patch.svg")
    return files


rule report:
    input:
        unpack(report_inputs),
    output:
        summary=f"{RES}/{{sample}}/summary.tsv",
        html=f"{RES}/{{sample}}/report.html",
    log:
        f"{LOGS}/{{sample}}/report.log",
    params:
        python=sys.executable,
        script=REPORT_PY,
        files=lambda wc, input: " ".join(f"{k}={shlex_quote(v)}" for k, v in input.items()),
    shell:
        "{params.python:q} {params.script:q} sample {wildcards.sample:q} {output.summary:q} {output.html:q}"
        " {params.files} 2> {log:q}"


rule multiqc_table:
    input:
        [f"{RES}/{name}/summary.tsv" for name in SAMPLES],
    output:
        f"{RES}/suite_mqc.tsv",
    params:
        python=sys.executable,
        script=REPORT_PY,
    shell:
        "{params.python:q} {params.script:q} multiqc {output:q} {input:q}"


# Last: MultiQC over the results, when it is installed (Debian 12 package
# multiqc); its data file lists every sample of the suite's section.  It
# is kept from looking up its latest version: cluster nodes often have no
# network.
rule multiqc:
    input:
        f"{RES}/suite_mqc.tsv",
    output:
        f"{RES}/multiqc/multiqc_report.html",
    log:
        f"{LOGS}/multiqc.log",
    params:
        multiqc=MULTIQC or "multiqc",
        outdir=f"{RES}/multiqc",
    shell:
        "{params.multiqc:q} --force --no-ansi --cl-config 'no_version_check: true' --outdir {params.outdir:q} {input:q} > {log:q} 2>&1"
