#!/usr/bin/env python3
"""Checks of the workflow's report, each number recomputed from the tables
and inputs in a way of its own, not from the files the report read.

  report_check.py numbers RESULTS SAMPLE READS MIN_LEN CONTIGS
      (READS or CONTIGS "-" when the sample has none)
  report_check.py png FILE       a screenshot that is not blank
"""
import gzip
import re
import struct
import sys
import zlib


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def fastq_lengths(path):
    with open(path) as f:
        lines = f.read().split("\n")
    return [len(lines[i + 1]) for i in range(0, len(lines) - 1, 4) if lines[i].startswith("@")]


def fasta_lengths(path):
    text = open(path).read()
    return [len("".join(rec.split("\n")[1:])) for rec in text.split(">")[1:]]


def n50(lengths):
    # the length at which the sorted lengths first reach half the total
    ordered = sorted(lengths)[::-1]
    half = sum(ordered) / 2
    acc = 0
    for n in ordered:
        acc += n
        if acc >= half:
            return n
    return 0


def numbers(results, sample, reads, min_len, contigs):
    d = f"{results}/{sample}"
    want = {}
    if reads != "-":
        lengths = fasta_lengths(reads) if open(reads).read(1) == ">" else fastq_lengths(reads)
        want["reads_in"] = len(lengths)
        want["reads_kept"] = sum(1 for n in lengths if n >= int(min_len))
        paf = [l.split("\t") for l in gzip.open(f"{d}/reads.paf.gz", "rt").read().splitlines()]
        want["hit_rows"] = len(paf)
        want["mapped_reads"] = len({row[0] for row in paf})
        report = open(f"{d}/hitsieve.txt").read()
        want["blocks"] = len(re.findall(r"(?m)^www ", report))
        want["indel_candidates"] = len(re.findall(r"(?m)^hit:-[12] ", report))
    if contigs != "-":
        want["links_in"] = len(gzip.open(f"{d}/contigs.paf.gz", "rt").read().splitlines())
        kept = [l.split() for l in open(f"{d}/contigs.pruned.links").read().splitlines()]
        want["links_kept"] = len(kept)
        want["bases_inserted"] = sum(max(0, int(k[5]) - int(k[4])) for k in kept)
        before = fasta_lengths(contigs)
        after = fasta_lengths(f"{d}/patched.fa")
        want["merged_records"], want["n50_before"] = len(before), n50(before)
        want["patched_records"], want["n50_after"] = len(after), n50(after)
    got = dict(l.split("\t") for l in open(f"{d}/summary.tsv").read().splitlines())
    if got.pop("sample") != sample:
        fail(f"{d}/summary.tsv names another sample")
    got = {k: int(v) for k, v in got.items()}
    if got != want:
        fail(f"{sample}: report numbers {got}, recomputed {want}")
    page = open(f"{d}/report.html").read()
    for key, value in want.items():
        if f'<td class="n">{value:,}</td>' not in page:
            fail(f"{sample}: report.html does not show {key} {value:,}")
    if re.search(r"""(src|href)\s*=\s*["'](?!#)""", page) or "<link" in page or "<script" in page:
        fail(f"{sample}: report.html refers to another file")
    want_svgs = (2 if reads != "-" else 0) + (2 if contigs != "-" else 0)
    if page.count("<svg ") != want_svgs:
        fail(f"{sample}: report.html has {page.count('<svg ')} pictures inline, expected {want_svgs}")
    mqc = [l.split("\t") for l in open(f"{results}/suite_mqc.tsv").read().splitlines() if not l.startswith("#")]
    rows = [r for r in mqc[1:] if r[0] == sample]
    if len(rows) != 1:
        fail(f"{sample}: {len(rows)} rows in suite_mqc.tsv")
    print(f"{sample}: {len(want)} numbers as recomputed")


def png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                fail(f"{path}: a PNG of depth {depth} and colour type {ctype}")
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * bpp
    prev = bytearray(stride)
    colours, inked, total = set(), 0, 0
    for y in range(height):
        f = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                row[i] = (row[i] + a) & 255
            elif f == 2:
                row[i] = (row[i] + b) & 255
            elif f == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = row
        if y % 4 == 0:
            for x in range(0, width, 4):
                px = bytes(row[x * bpp:x * bpp + 3])
                colours.add(px)
                inked += px != b"\xff\xff\xff"
                total += 1
    share = inked / max(total, 1)
    if len(colours) < 8 or share < 0.02:
        fail(f"{path} looks blank: {len(colours)} colours, {share:.1%} of it not white")
    print(f"{path}: {width}x{height}, {len(colours)} colours, {share:.1%} not white")


if __name__ == "__main__":
    if len(sys.argv) == 7 and sys.argv[1] == "numbers":
        numbers(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "png":
        png(sys.argv[2])
    else:
        sys.exit(__doc__)
