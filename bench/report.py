#!/usr/bin/env python3
"""Markdown table of a benchmark run made by run.sh.

usage: report.py BENCH_DIR SCALE RUNS WARMUP [BUILD_NOTE]
Reads BENCH_DIR/raw/manifest, the hyperfine JSON and the peak-memory files
of every group, and the .meta files that gen.py writes beside the inputs.
"""
import datetime
import json
import os
import subprocess
import sys

MIB = 1 << 20
# Bytes per row of the per-row storage each table program is allowed:
# linkprune 8 int arrays; hitsieve 23 int/float arrays; hitsieve2 20 arrays
# plus 4 name rows of 61 bytes and one of 7.
ROW_BYTES = {"linkprune": 8 * 4, "hitsieve": 23 * 4, "hitsieve2": 20 * 4 + 4 * 61 + 7}
# The compressed-output writer's buffers and compressors.
STREAM_BOUND = 64 * MIB  # the streaming programs' limit, whatever the input

# group, title, input file, the plain file it was made from (its .meta
# holds the record count and uncompressed size)
GROUPS = [
    ("short", "tagwright, short-read FASTQ", "short.fq", "short.fq"),
    ("long", "tagwright, long-read FASTQ", "long.fq", "long.fq"),
    ("fasta", "tagwright, FASTA input", "contigs.fa", "contigs.fa"),
    ("single", "tagwright, one FASTA record of 250 Mb (beside the same bases as 50 kb contigs)", "one.fa", "one.fa"),
    ("chrom-fasta", "tagwright, assembly FASTA of 4 records of 59-266 Mb", "chrom.fa", "chrom.fa"),
    ("asm", "patchfold, assembly + reference + links", "asm.fa", "asm.fa"),
    ("chrom", "patchfold, assembly of 4 records of 59-266 Mb + 4.6 Mb reference + links", "chrom.fa", "chrom.fa"),
    ("links", "linkprune, merge-link table", "big.links", "big.links"),
    ("hits14", "hitsieve, 14-column hit table", "hits.14", "hits.14"),
    ("hits13", "hitsieve2, 13-column hit table", "hits.13", "hits.13"),
    ("plot-coverage", "plotwright coverage, 14-column hit table", "hits.14", "hits.14"),
    ("plot-lengths", "plotwright lengths, short-read FASTQ", "short.fq", "short.fq"),
    ("short-gz", "tagwright, short-read FASTQ, gzip-compressed", "short.fq.gz", "short.fq"),
    ("short-zst", "tagwright, short-read FASTQ, zstd-compressed", "short.fq.zst", "short.fq"),
    ("links-gz", "linkprune, merge-link table, gzip-compressed", "big.links.gz", "big.links"),
    ("hits14-gz", "hitsieve, 14-column hit table, gzip-compressed", "hits.14.gz", "hits.14"),
    ("hits13-gz", "hitsieve2, 13-column hit table, gzip-compressed", "hits.13.gz", "hits.13"),
    ("short-gzout", "tagwright, short-read FASTQ, writing gzip (BGZF) output", "short.fq", "short.fq"),
]
TABLE_GROUPS = ("links", "hits14", "hits13", "plot-coverage", "links-gz", "hits14-gz", "hits13-gz")
READ_GROUPS = ("short", "long", "fasta", "single", "chrom-fasta", "plot-lengths", "short-gz", "short-zst",
               "short-gzout")
# group, program, comparator, largest allowed ratio of medians
TIME_TARGETS = [
    ("short", "tagwright", "seqtk rename", 0.25),
    ("long", "tagwright", "seqtk rename", 0.20),
    ("fasta", "tagwright", "seqtk seq -F I", 0.25),
    ("chrom-fasta", "tagwright", "seqtk seq -F I", 0.25),
    ("single", "tagwright", "tagwright on 50 kb pieces", 1.2),
    ("short-gz", "tagwright", "seqtk rename", 0.30),
    ("asm", "patchfold", "seqtk seq -l 60", 0.20),
    ("chrom", "patchfold", "seqtk seq -l 60", 0.20),
    ("links", "linkprune", "mawk print", 0.75),
    ("hits14", "hitsieve", "mawk print", 1.25),
    ("hits13", "hitsieve2", "mawk print", 0.75),
    ("plot-coverage", "plotwright", "mawk print", 2.0),
    ("plot-lengths", "plotwright", "mawk print", 2.0),
]
# patchfold's reference and links, by its assembly
PATCH_INPUTS = {"asm": ("ref.fa", "asm.meta"), "chrom": ("chromref.fa", "chrom.meta")}


def meta(d, name):
    out = {}
    try:
        for line in open(os.path.join(d, name)):
            k, v = line.split()
            out[k] = int(v)
    except OSError:
        pass
    return out


def machine():
    cpu, mem = "unknown CPU", 0
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    for line in open("/proc/meminfo"):
        if line.startswith("MemTotal:"):
            mem = int(line.split()[1]) * 1024
    cores = os.cpu_count() or 0
    return "%s, %d cores, %.1f GiB memory" % (cpu, cores, mem / (1 << 30))


def version(cmd):
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=10)
        text = (r.stdout + r.stderr).strip().splitlines()
    except OSError:
        return "?"
    for line in text:
        if "ersion" in line or line.startswith(("hyperfine", "mawk")):
            return line.strip()
    return text[0] if text else "?"


def fmt_s(x):
    return "%.3f" % x if x < 10 else "%.2f" % x


def fmt_mb(b):
    return "%.1f" % (b / 1e6)


def cell(text):
    """Text for a markdown table cell: a '|' would end the cell."""
    return text.replace("|", "\\|")


def file_size(d, name):
    try:
        return os.path.getsize(os.path.join(d, name))
    except OSError:
        return 0


def main():
    d, scale, runs, warmup = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    build_note = sys.argv[5] if len(sys.argv) > 5 else ""
    raw = os.path.join(d, "raw")
    rows = {}  # group -> list of dicts in manifest order
    for line in open(os.path.join(raw, "manifest")):
        g, label, role, cmd = line.rstrip("\n").split("\t", 3)
        rows.setdefault(g, []).append({"label": label, "role": role, "cmd": cmd})
    for g, entries in rows.items():
        timed = [e for e in entries if e["role"] not in ("missing", "unreadable")]
        try:
            results = json.load(open(os.path.join(raw, g + ".json")))["results"]
        except (OSError, ValueError, KeyError):
            results = []
        for i, e in enumerate(timed):
            if i < len(results):
                e["median"] = results[i]["median"]
                e["stddev"] = results[i].get("stddev") or 0.0
            try:
                status, kb = open(os.path.join(raw, "%s.%d.mem" % (g, i))).read().split("\n")[-2].split()
                e["status"], e["peak"] = int(status), int(kb) * 1024
            except (OSError, ValueError, IndexError):
                pass

    out = []
    p = out.append
    head = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    p("# Benchmark results")
    p("")
    p("Made by `sh bench/run.sh` (see the README, \"Performance\"). Median wall-clock times of %s timed runs after %s warm-up run(s) with hyperfine, every command's output to /dev/null; peak resident memory from one separate run under GNU time (`%%M`). Inputs are generated from the example data at scale %s." % (runs, warmup, scale))
    p("")
    p("- Machine: %s" % machine())
    p("- Date: %s, commit %s" % (datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"), head or "?"))
    p("- Tools: %s; seqtk %s; %s" % (version(["hyperfine", "--version"]), version(["seqtk"]).replace("Version: ", ""), version(["mawk", "-W", "version"])))
    try:
        load = (open(os.path.join(raw, "load.start")).read().strip(), open("/proc/loadavg").read().split()[:3])
        p("- Load average (1, 5, 15 min) when timing began: %s; at the end: %s (other work on the machine adds noise)" % (load[0], " ".join(load[1])))
    except OSError:
        pass
    if build_note:
        p("- Note: %s" % build_note)
    missing = sorted({e["label"] for es in rows.values() for e in es if e["role"] == "missing"})
    if missing:
        p("- Not built, so not measured: %s" % ", ".join(missing))
    unreadable = sorted("%s (%s)" % (e["label"], g) for g, es in rows.items() for e in es if e["role"] == "unreadable")
    if unreadable:
        p("- Not measured, cannot read that compressed input yet (its output on a compressed sample differs from the plain one): %s" % ", ".join(unreadable))
    p("")

    p("## Targets")
    p("")
    p("| input | program | against | limit | reached | met |")
    p("|---|---|---|---|---|---|")
    for g, prog, comp, limit in TIME_TARGETS:
        es = {e["label"]: e for e in rows.get(g, [])}
        pe, ce = es.get(prog), es.get(comp)
        if not pe or "median" not in pe or not ce or "median" not in ce:
            p("| %s | %s | %s | %.2f × | not run | - |" % (g, prog, cell(comp), limit))
            continue
        r = pe["median"] / ce["median"]
        p("| %s | %s | %s | %.2f × | %.2f × | %s |" % (g, prog, cell(comp), limit, r, "yes" if r <= limit else "**no**"))
    p("")

    p("## Times and memory")
    for g, title, infile, plain in GROUPS:
        es = rows.get(g)
        if not es:
            continue
        m = meta(d, plain + ".meta")
        p("")
        p("### %s" % title)
        p("")
        unit = "rows" if g in TABLE_GROUPS else "records"
        if infile != plain:
            p("Input `%s`: %s MB compressed; %s MB and %s %s uncompressed." % (
                infile, fmt_mb(file_size(d, infile)), fmt_mb(m.get("bytes", 0)), "{:,}".format(m.get("records", 0)), unit))
        else:
            p("Input `%s`: %s MB, %s %s." % (infile, fmt_mb(m.get("bytes", 0)), "{:,}".format(m.get("records", 0)), unit))
        if g == "short-gzout":
            p("")
            p("tagwright writes its compressed file to the scratch folder; the comparators' output goes to /dev/null.")
        if any(" | " in e["label"] for e in es):
            p("")
            p("For a pipeline, peak memory is that of its largest process.")
        p("")
        prog = next((e for e in es if e["role"] in ("program", "missing", "unreadable")), None)
        pm = prog.get("median") if prog else None
        p("| command | median s | ± s | program ÷ this | peak MB | status |")
        p("|---|---|---|---|---|---|")
        for e in es:
            if e["role"] == "missing":
                p("| %s | not built | | | | |" % e["label"])
                continue
            if e["role"] == "unreadable":
                p("| %s | cannot read this input yet | | | | |" % e["label"])
                continue
            med = e.get("median")
            ratio = "%.2f" % (pm / med) if pm and med and e is not prog else ""
            status = e.get("status", "?")
            flag = "" if status == 0 else " (!)"
            p("| %s%s | %s | %s | %s | %s | %s%s |" % (
                "**%s**" % cell(e["label"]) if e is prog else cell(e["label"]),
                "" if e is prog else " (%s)" % e["role"],
                fmt_s(med) if med is not None else "failed", fmt_s(e.get("stddev", 0)), ratio,
                fmt_mb(e["peak"]) if "peak" in e else "?", status, flag))

    p("")
    p("## Peak memory against its bound")
    p("")
    p("Bounds: tagwright, linkprune, hitsieve2 and plotwright stream their input: %d MiB whatever its size or kind, and tagwright that plus the bases of the largest record; hitsieve the same plus the rows of its largest query (%d bytes a row); patchfold holds the reference and at most %d MiB more." % (
        STREAM_BOUND // MIB, ROW_BYTES["hitsieve"], STREAM_BOUND // MIB))
    p("")
    p("| input | program | peak MB | bound MB | peak ÷ uncompressed input | met |")
    p("|---|---|---|---|---|---|")
    for g, _title, _infile, plain in GROUPS:
        es = rows.get(g, [])
        prog = next((e for e in es if e["role"] == "program"), None)
        if not prog or "peak" not in prog:
            continue
        m = meta(d, plain + ".meta")
        if g in PATCH_INPUTS:
            bound = meta(d, PATCH_INPUTS[g][0] + ".meta").get("bytes", 0) + STREAM_BOUND
        elif prog["label"] == "tagwright" and g in ("single", "chrom-fasta"):
            bound = meta(d, plain + ".meta").get("longest_record", 0) + STREAM_BOUND
        elif prog["label"] == "hitsieve":
            bound = STREAM_BOUND + ROW_BYTES["hitsieve"] * meta(d, plain + ".meta").get("largest_query", 0)
        else:
            bound = STREAM_BOUND
        size = m.get("bytes", 0)
        p("| %s | %s | %s | %s | %s | %s |" % (g, prog["label"], fmt_mb(prog["peak"]), fmt_mb(bound),
                                              "%.2f" % (prog["peak"] / size) if size else "-",
                                              "yes" if prog["peak"] <= bound else "**no**"))
    print("\n".join(out))
    problems = ["%s: %s %s" % (g, e["label"], "has no timing" if "median" not in e else "ended with status %s" % e.get("status"))
                for g, es in rows.items() for e in es if e["role"] not in ("missing", "unreadable")
                and ("median" not in e or e.get("status") != 0)]
    for line in problems:
        print("bench: " + line, file=sys.stderr)
    sys.exit(3 if problems else 0)


if __name__ == "__main__":
    main()
