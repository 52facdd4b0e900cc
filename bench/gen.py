#!/usr/bin/env python3
"""Deterministic benchmark inputs grown from the example data.

usage: gen.py EXAMPLES_DIR OUT_DIR SCALE DATASET...

Datasets (sizes at SCALE 1):
  short   short.fq     ~1 GB FASTQ, records of 70-150 bases
  long    long.fq      ~1 GB FASTQ, records of 1-30 kb
  fasta   contigs.fa   ~1 GB FASTA, records of 0.5-100 kb, 70 bases a line
  asm     asm.fa       ~500 MB assembly in 5 chromosome-sized records,
          ref.fa       reference records the links point into,
          asm.links    ~10,000 merge links consistent with both
  chrom   chrom.fa     ~460 MB assembly of 4 records of 59-266 Mb,
          chromref.fa  the 4.6 Mb reference genome,
          chrom.links  ~10,000 merge links consistent with both
  single  one.fa       250 Mb of bases as one record,
          pieces.fa    the same bases as 50 kb contigs
  hits14  hits.14      ~5 M rows, 14-column hit table
  hits13  hits.13      ~5 M rows, 13-column hit table
  links   big.links    ~5 M rows merge-link table

Every file is written under a temporary name and renamed when complete, so a
killed run never leaves a truncated input that looks finished.  The random
stream is Python's Mersenne Twister driven only through random(), whose
sequence for a given seed is fixed across Python versions.
"""
import os
import random
import sys

COMP = bytes.maketrans(b"ACGTNacgtn", b"TGCANtgcan")
FLUSH_BYTES = 8 << 20


def read_fasta(path):
    recs, name, chunks = [], None, []
    with open(path, "rb") as f:
        for line in f:
            line = line.rstrip(b"\n")
            if line.startswith(b">"):
                if name is not None:
                    recs.append((name, b"".join(chunks).upper()))
                name, chunks = line[1:].split()[0], []
            else:
                chunks.append(line)
    if name is not None:
        recs.append((name, b"".join(chunks).upper()))
    return recs


def read_fastq(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    return [(lines[i][1:].split()[0], lines[i + 1], lines[i + 3])
            for i in range(0, len(lines) - 3, 4)]


class Writer:
    """Collects pieces and writes them in large blocks to OUT.tmp."""

    def __init__(self, path):
        self.path = path
        self.f = open(path + ".tmp", "wb")
        self.parts = []
        self.pending = 0
        self.total = 0
        self.records = 0
        self.longest = 0

    def put(self, piece, records=1, bases=0):
        """bases: the record's length, where the largest one matters."""
        self.records += records
        self.longest = max(self.longest, bases)
        self.parts.append(piece)
        self.pending += len(piece)
        if self.pending >= FLUSH_BYTES:
            self.flush()

    def flush(self):
        self.f.write(b"".join(self.parts))
        self.total += self.pending
        self.parts, self.pending = [], 0

    def close(self):
        self.flush()
        self.f.close()
        os.replace(self.path + ".tmp", self.path)
        with open(self.path + ".meta", "w") as f:
            f.write("records %d\nbytes %d\n" % (self.records, self.total))
            if self.longest:
                f.write("longest_record %d\n" % self.longest)


class Source:
    """Real bases and qualities to cut records from."""

    def __init__(self, ex):
        self.reads = read_fastq(os.path.join(ex, "bee_virus_reads_4k.fastq"))
        self.dh1 = read_fasta(os.path.join(ex, "ecoli_dh1.fa"))
        self.contigs = read_fasta(os.path.join(ex, "ecoli_mg1655_contigs.fa"))
        viruses = (read_fasta(os.path.join(ex, "bee_virus_parents.fa"))
                   + read_fasta(os.path.join(ex, "bee_virus_recombinants.fa")))
        base = b"".join(s for _, s in self.dh1 + self.contigs + viruses)
        # Three mutated copies besides the original, so that cut records are
        # not verbatim repeats of one another.
        self.pools = [base] + [mutate(base, random.Random(100 + v), 0.01)
                               for v in range(3)]
        q = b"".join(r[2] for r in self.reads)
        self.qpool = q * (1 + 32000 // len(q) + 1)

    def cut(self, rng, length):
        pool = self.pools[int(rng.random() * len(self.pools))]
        start = int(rng.random() * (len(pool) - length))
        s = pool[start:start + length]
        if rng.random() < 0.5:
            s = s.translate(COMP)[::-1]
        return s

    def quals(self, rng, length):
        start = int(rng.random() * (len(self.qpool) - length))
        return self.qpool[start:start + length]


def mutate(seq, rng, rate):
    b = bytearray(seq)
    n = len(b)
    for _ in range(int(n * rate)):
        b[int(rng.random() * n)] = b"ACGT"[int(rng.random() * 4)]
    # A few runs of N, as assemblies and reads carry them.
    for _ in range(int(n * rate / 100)):
        p = int(rng.random() * (n - 50))
        k = 1 + int(rng.random() * 40)
        b[p:p + k] = b"N" * k
    return bytes(b)


def wrap(seq, width):
    return b"\n".join([seq[i:i + width] for i in range(0, len(seq), width)])


def gen_stream(out, scale, name, seed, make):
    """~1 GB of records at scale 1: make(rng, n) gives record n's bytes."""
    rng = random.Random(seed)
    w = Writer(os.path.join(out, name))
    target = int(1e9 * scale)
    n = 0
    while w.total + w.pending < target:
        n += 1
        w.put(make(rng, n))
    w.close()


def gen_short(src, out, scale):
    reads = src.reads

    def make(rng, n):
        if rng.random() < 0.3:
            # A real read with one base changed.
            name, seq, qual = reads[n % len(reads)]
            p = int(rng.random() * len(seq))
            seq = seq[:p] + b"ACGT"[int(rng.random() * 4):][:1] + seq[p + 1:]
        else:
            length = 70 + int(rng.random() * 81)
            seq = src.cut(rng, length)
            qual = src.quals(rng, length)
        head = b"SRR059298.%d.%d HWUSI-EAS591:1:%d:%d:%d length=%d" % (
            n // 2 + 1, n % 2 + 1, n // 100000 + 1, n % 2000, n % 997, len(seq))
        return b"@%s\n%s\n+%s\n%s\n" % (head, seq, head, qual)

    gen_stream(out, scale, "short.fq", 1, make)


def gen_long(src, out, scale):
    def make(rng, n):
        length = 1000 + int(rng.random() * 29001)
        seq = src.cut(rng, length)
        qual = src.quals(rng, length)
        return b"@LR%08d ch=%d length=%d\n%s\n+\n%s\n" % (n, n % 512, length, seq, qual)

    gen_stream(out, scale, "long.fq", 2, make)


def gen_fasta(src, out, scale):
    def make(rng, n):
        length = 500 + int(rng.random() * 99501)
        seq = src.cut(rng, length)
        return b">contig_%d length=%d\n%s\n" % (n, length, wrap(seq, 70))

    gen_stream(out, scale, "contigs.fa", 3, make)


def chromosome(src, rng, length):
    """One record of cut pieces of 10-200 kb, length bases in all."""
    pieces, have = [], 0
    while have < length:
        piece = src.cut(rng, min(10000 + int(rng.random() * 190001), length - have))
        pieces.append(piece)
        have += len(piece)
    return b"".join(pieces)


def assembly(src, out, rng, files, lengths, refs, nlinks):
    """An assembly of len(lengths) records, the reference records refs and
    nlinks merge links consistent with both.  files: the assembly, the
    reference, the links and the meta file's names."""
    asm_name, ref_name, links_name, meta_name = files
    nchr = len(lengths)
    chroms = [chromosome(src, rng, length) for length in lengths]
    w = Writer(os.path.join(out, ref_name))
    for name, seq in refs:
        w.put(b">%s\n%s\n" % (name, wrap(seq, 70)))
    w.close()

    per_chr = nlinks // nchr
    w = Writer(os.path.join(out, links_name))
    longest = 0
    for m in range(nchr):
        chr_len = lengths[m]
        spacing = chr_len // per_chr
        prev_ms, prev_me = -1, 0
        spliced = 0
        for i in range(per_chr):
            lo = i * spacing
            if i > 0 and rng.random() < 0.1 and prev_me - 1 > prev_ms:
                # Starts inside the previous link's stretch, as real
                # assembly links often do.
                ms = max(prev_ms + 1, prev_me - 1 - int(rng.random() * 50))
            else:
                ms = max(prev_ms + 1, lo + int(rng.random() * (spacing // 4)))
            sl = 200 + int(rng.random() * min(spacing // 2, 20000))
            me = min(chr_len, ms + sl)
            r = int(rng.random() * len(refs))
            rl = len(refs[r][1])
            seglen = max(1, min(rl - 2, (me - ms) + int(rng.random() * 201) - 100))
            # Leaves room for the reverse-strand rule, which reads one base
            # past ref_end.
            rs = int(rng.random() * (rl - 1 - seglen))
            re_ = rs + seglen
            strand = 1 if rng.random() < 0.5 else 0
            w.put(b"chr%d %d %d %d %d %d %d %d 60 %d\n" % (
                m + 1, r, m, strand, rs, re_, ms, me, seglen))
            spliced += max(0, ms - prev_me) + seglen
            prev_ms, prev_me = ms, me
        spliced += max(0, chr_len - prev_me)
        longest = max(longest, spliced)
    w.close()
    w = Writer(os.path.join(out, asm_name))
    for m, seq in enumerate(chroms):
        w.put(b">chr%d assembled from the example genomes\n%s\n" % (m + 1, wrap(seq, 60)), bases=len(seq))
    w.close()
    with open(os.path.join(out, meta_name), "w") as f:
        f.write("longest_spliced %d\nlinks %d\n" % (longest, per_chr * nchr))


def gen_asm(src, out, scale):
    nchr = 5
    chr_len = max(20000, int(1e8 * scale))
    # Reference: the DH1 genome in its original and mutated forms plus the
    # MG1655 contigs, so links point into real sequence of varied length.
    dh1 = src.dh1[0][1]
    refs = [(b"dh1_v%d" % v, mutate(dh1, random.Random(200 + v), 0.01) if v else dh1)
            for v in range(4)]
    refs += src.contigs
    assembly(src, out, random.Random(4), ("asm.fa", "ref.fa", "asm.links", "asm.meta"),
             [chr_len] * nchr, refs, max(4 * nchr, int(10000 * scale)))


# Chromosome-scale records as a real assembly has them (Mb at scale 1).
CHROM_MB = (266, 77, 59, 59)


def gen_chrom(src, out, scale):
    """4 records of 59-266 Mb patched against one 4.6 Mb genome."""
    lengths = [max(20000, int(mb * 1e6 * scale)) for mb in CHROM_MB]
    refs = [(b"dh1", src.dh1[0][1])]
    assembly(src, out, random.Random(6), ("chrom.fa", "chromref.fa", "chrom.links", "chrom.meta"),
             lengths, refs, max(4 * len(lengths), int(10000 * scale)))


def gen_single(src, out, scale):
    """The same bases as one record (one.fa) and as 50 kb contigs (pieces.fa)."""
    total = max(200000, int(2.5e8 * scale))
    seq = chromosome(src, random.Random(7), total)
    for name, size in (("one.fa", total), ("pieces.fa", 50000)):
        w = Writer(os.path.join(out, name))
        for k in range(0, total, size):
            piece = seq[k:k + size]
            w.put(b">piece_%d\n%s\n" % (k // size + 1, wrap(piece, 60)), bases=len(piece))
        w.close()


def copies_for(rows, scale, per_copy):
    return max(1, -(-int(rows * scale) // per_copy))


def gen_hits14(ex, out, scale):
    rows = [l.split(b" ", 3) for l in open(os.path.join(ex, "bee_reads_on_parents.hits14"), "rb").read().splitlines()]
    rows = [(q, r, int(i), rest) for q, r, i, rest in rows]
    nq = max(i for _, _, i, _ in rows) + 1
    w = Writer(os.path.join(out, "hits.14"))
    for c in range(copies_for(5e6, scale, len(rows))):
        off = c * nq
        w.put(b"".join([b"%s.c%d %s %d %s\n" % (q, c, r, i + off, rest) for q, r, i, rest in rows]), len(rows))
    w.close()


def gen_hits13(ex, out, scale):
    rows = []
    for l in open(os.path.join(ex, "bee_reads_on_parents.hits13"), "rb").read().splitlines():
        a, b, comb, rest = l.split(b" ", 3)
        p = comb.rindex(b"_")
        rows.append((b"%s %s %s" % (a, b, comb[:p]), comb[p:] + b" " + rest))
    w = Writer(os.path.join(out, "hits.13"))
    for c in range(copies_for(5e6, scale, len(rows))):
        w.put(b"".join([b"%s.c%d%s\n" % (head, c, tail) for head, tail in rows]), len(rows))
    w.close()


def gen_links(ex, out, scale):
    rows = [l.split() for l in open(os.path.join(ex, "mg1655_contigs_on_dh1.links"), "rb").read().splitlines()]
    nmerged = sum(1 for l in open(os.path.join(ex, "ecoli_mg1655_contigs.fa"), "rb") if l.startswith(b">"))
    rows = [(int(r[2]), b" ".join(r[1:2]), b" ".join(r[3:])) for r in rows]
    w = Writer(os.path.join(out, "big.links"))
    for c in range(copies_for(5e6, scale, len(rows))):
        off = c * nmerged
        w.put(b"".join([b"seq%d %s %d %s\n" % (m + off + 1, ri, m + off, rest) for m, ri, rest in rows]), len(rows))
    w.close()


# Datasets cut from the example sequences, and tables grown from the example
# tables.
SEQUENCE_SETS = {"short": gen_short, "long": gen_long, "fasta": gen_fasta, "asm": gen_asm,
                 "chrom": gen_chrom, "single": gen_single}
TABLE_SETS = {"hits14": gen_hits14, "hits13": gen_hits13, "links": gen_links}


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    ex, out, scale = sys.argv[1], sys.argv[2], float(sys.argv[3])
    wanted = sys.argv[4:]
    os.makedirs(out, exist_ok=True)
    src = None
    for name in wanted:
        if name in SEQUENCE_SETS:
            if src is None:
                src = Source(ex)
            SEQUENCE_SETS[name](src, out, scale)
        elif name in TABLE_SETS:
            TABLE_SETS[name](ex, out, scale)
        else:
            sys.exit("gen.py: unknown dataset " + name)

if __name__ == "__main__":
    main()
