#!/usr/bin/env python3
"""The per-sample report of the workflow and the suite's MultiQC table.

  report.py sample NAME SUMMARY.tsv REPORT.html [key=path ...]
      numbers from the suite's outputs (keys: tagwright, reads, hits14,
      hitsieve, links, pruned, agp, contigs, patched) and pictures (keys
      ending in _svg) into SUMMARY.tsv (key, value) and a self-contained
      REPORT.html (pictures inline, no network).
  report.py multiqc OUT_mqc.tsv SUMMARY.tsv...
      one row per sample, as MultiQC custom content.

Standard library only; every input is read as a stream.
"""
import gzip
import html
import os
import re
import sys

# key, label, as MultiQC shows it
NUMBERS = [
    ("reads_in", "Reads in"),
    ("reads_kept", "Reads kept"),
    ("mapped_reads", "Mapped reads"),
    ("hit_rows", "Hit rows"),
    ("blocks", "Co-linear blocks"),
    ("indel_candidates", "Indel candidates"),
    ("links_in", "Links in"),
    ("links_kept", "Links kept"),
    ("bases_inserted", "Bases inserted"),
    ("merged_records", "Merged records"),
    ("n50_before", "N50 before patching"),
    ("patched_records", "Records after patching"),
    ("n50_after", "N50 after patching"),
]


def open_text(path):
    with open(path, "rb") as f:
        magic = f.read(2)
    if magic == b"\x1f\x8b":
        return gzip.open(path, "rt", encoding="latin-1", newline="\n")
    return open(path, "rt", encoding="latin-1", newline="\n")


def count_lines(path):
    n = 0
    with open(path, "rb") as raw:
        gz = raw.read(2) == b"\x1f\x8b"
    with (gzip.open(path, "rb") if gz else open(path, "rb")) as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            n += block.count(b"\n")
    return n


def fasta_lengths(path):
    lengths, cur = [], None
    with open_text(path) as f:
        for line in f:
            if line.startswith(">"):
                if cur is not None:
                    lengths.append(cur)
                cur = 0
            elif cur is not None:
                cur += len(line.rstrip("\n"))
    if cur is not None:
        lengths.append(cur)
    return lengths


def n50(lengths):
    total, run = sum(lengths), 0
    for n in sorted(lengths, reverse=True):
        run += n
        if 2 * run >= total:
            return n
    return 0


def numbers(files):
    v = {}
    if "tagwright" in files:
        with open(files["tagwright"], encoding="latin-1") as f:
            for line in f:
                m = re.match(r"Number of shotgun reads\s+(\d+)", line)
                if m:
                    v["reads_in"] = int(m.group(1))
    if "reads" in files:
        v["reads_kept"] = count_lines(files["reads"]) // 4
    if "hits14" in files:
        names, rows = set(), 0
        with open(files["hits14"], encoding="latin-1") as f:
            for line in f:
                rows += 1
                fields = line.split(None, 1)
                if fields:
                    names.add(fields[0])
        v["hit_rows"], v["mapped_reads"] = rows, len(names)
    if "hitsieve" in files:
        blocks = indels = 0
        with open(files["hitsieve"], encoding="latin-1") as f:
            for line in f:
                if line.startswith("www "):
                    blocks += 1
                elif line.startswith("hit:-1 ") or line.startswith("hit:-2 "):
                    indels += 1
        v["blocks"], v["indel_candidates"] = blocks, indels
    if "links" in files:
        v["links_in"] = count_lines(files["links"])
    if "pruned" in files:
        v["links_kept"] = count_lines(files["pruned"])
    if "agp" in files:
        inserted = 0
        with open(files["agp"], encoding="latin-1") as f:
            for line in f:
                c = line.rstrip("\n").split("\t")
                if len(c) >= 9 and not line.startswith("#") and c[4] == "W":
                    if not (c[5] == c[0] and c[8] == "+"):
                        inserted += int(c[7]) - int(c[6]) + 1
        v["bases_inserted"] = inserted
    if "contigs" in files:
        lengths = fasta_lengths(files["contigs"])
        v["merged_records"], v["n50_before"] = len(lengths), n50(lengths)
    if "patched" in files:
        lengths = fasta_lengths(files["patched"])
        v["patched_records"], v["n50_after"] = len(lengths), n50(lengths)
    return v


PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<title>{title}</title>
<style>
body{{font-family:sans-serif;margin:24px;color:#222;background:#fff}}
h1{{font-size:22px}} h2{{font-size:17px;margin-top:28px}}
table{{border-collapse:collapse}} td,th{{border:1px solid #bbb;padding:4px 10px}}
td.n{{text-align:right;font-variant-numeric:tabular-nums}}
figure{{margin:12px 0}} figure svg{{max-width:100%;height:auto;border:1px solid #ddd}}
</style></head>
<body>
<h1>{title}</h1>
<h2>Summary</h2>
<table><tr><th>What</th><th>Number</th></tr>
{rows}
</table>
{figures}
</body></html>
"""

PICTURES = [
    ("lengths_svg", "Read lengths (tagwright's threshold)"),
    ("coverage_svg", "Read depth on the reference, with hitsieve's blocks and indel candidates"),
    ("links_svg", "Merge links of the contigs on the reference (grey: dropped by linkprune)"),
    ("patch_svg", "Patched contigs: kept stretches and inserted reference segments"),
]


def inline_svg(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return re.sub(r"^<\?xml[^>]*\?>\s*", "", text)


def sample(name, summary, report, files):
    v = numbers(files)
    tmp = summary + ".tmp"
    with open(tmp, "w") as f:
        f.write("sample\t%s\n" % name)
        for key, _ in NUMBERS:
            if key in v:
                f.write("%s\t%d\n" % (key, v[key]))
    os.replace(tmp, summary)
    rows = "\n".join('<tr><td>%s</td><td class="n">%s</td></tr>' % (html.escape(label), "{:,}".format(v[key]))
                     for key, label in NUMBERS if key in v)
    figures = "\n".join("<h2>%s</h2>\n<figure>\n%s</figure>" % (html.escape(label), inline_svg(files[key]))
                        for key, label in PICTURES if key in files)
    tmp = report + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(PAGE.format(title=html.escape("Sample %s: assembly post-processing report" % name),
                            rows=rows, figures=figures))
    os.replace(tmp, report)


MQC_HEAD = """# id: 'assembly_postprocess'
# section_name: 'Assembly post-processing suite'
# description: 'Reads, hits, links and patched contigs per sample, from tagwright, paf2hits, hitsieve, linkprune and patchfold.'
# plot_type: 'table'
# pconfig:
#     id: 'assembly_postprocess_table'
#     namespace: 'suite'
"""


def multiqc(out, summaries):
    table = []
    for path in summaries:
        with open(path) as f:
            kv = dict(line.rstrip("\n").split("\t", 1) for line in f if "\t" in line)
        table.append(kv)
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write(MQC_HEAD)
        f.write("Sample\t" + "\t".join(label for _, label in NUMBERS) + "\n")
        for kv in table:
            f.write(kv["sample"] + "\t" + "\t".join(kv.get(key, "") for key, _ in NUMBERS) + "\n")
    os.replace(tmp, out)


def main(argv):
    if len(argv) >= 5 and argv[1] == "sample":
        files = dict(a.split("=", 1) for a in argv[5:])
        sample(argv[2], argv[3], argv[4], files)
    elif len(argv) >= 3 and argv[1] == "multiqc":
        multiqc(argv[2], argv[3:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
