# Sample sheet, program lookup and resource sizing for the Snakefile.
import csv
import os
import re

from snakemake.exceptions import WorkflowError

REPO = os.path.dirname(os.path.abspath(workflow.basedir))
RES = config["results"]
LOGS = config["logs"]
SUITE = ("tagwright", "paf2hits", "hitsieve", "hitsieve2", "linkprune", "patchfold")
COMPRESSED = (".gz", ".bgz", ".bz2", ".xz", ".zst")
DECOMPRESSOR = {".gz": "gzip", ".bgz": "gzip", ".bz2": "bzip2", ".xz": "xz", ".zst": "zstd"}
SAMPLE_NAME = "[A-Za-z0-9][A-Za-z0-9._-]*"
MAX_SHARDS = 9999


def fail(msg):
    raise WorkflowError(msg)


def read_sheet(path):
    """Rows of the sample sheet as dicts, checked before any job starts."""
    known = ("sample", "reference", "reads", "reads2", "read_type", "contigs", "asm_preset",
             "name", "min_len", "shards")
    try:
        with open(path, newline="") as f:
            lines = [(n, l) for n, l in enumerate(f, start=1) if l.strip() and not l.startswith("#")]
    except OSError as e:
        fail(f"sample sheet {path}: {e.strerror}")
    if not lines:
        fail(f"sample sheet {path}: no header line")
    # An editor or a copy from a web page often turns the tabs into spaces or
    # commas; the row would then read as one cell.
    for n, line in lines:
        if "\t" not in line and re.search(r"[ ,;]", line.strip()):
            fail(f"sample sheet {path}, line {n}: no tab in the line; the sheet must be "
                 "tab-separated (spaces or commas do not separate its columns)")
    rows = list(csv.reader([l for _, l in lines], delimiter="\t"))
    header = [h.strip() for h in rows[0]]
    for need in ("sample", "reference"):
        if need not in header:
            fail(f"sample sheet {path}: no '{need}' column (columns: {', '.join(known)})")
    for h in header:
        if h not in known:
            fail(f"sample sheet {path}: unknown column '{h}' (columns: {', '.join(known)})")
    samples = {}
    for n, cells in enumerate(rows[1:], start=2):
        if len(cells) > len(header):
            fail(f"sample sheet {path}, row {n}: {len(cells)} cells, the header has {len(header)}")
        s = {k: "" for k in known}
        s.update({h: c.strip() for h, c in zip(header, cells)})
        where = f"sample sheet {path}, row {n}"
        name = s["sample"]
        if not re.fullmatch(SAMPLE_NAME, name):
            fail(f"{where}: sample name '{name}' must be letters, digits, '.', '_' or '-'")
        if name in samples:
            fail(f"{where}: sample '{name}' appears twice")
        if not s["reference"]:
            fail(f"{where}: sample '{name}' has no reference")
        if s["reads2"] and not s["reads"]:
            fail(f"{where}: sample '{name}' has reads2 but no reads")
        if not s["reads"] and not s["contigs"]:
            fail(f"{where}: sample '{name}' has neither reads nor contigs")
        s["read_type"] = s["read_type"] or config["read_type"]
        if s["read_type"] not in config["read_presets"]:
            fail(f"{where}: read_type '{s['read_type']}' is none of {', '.join(config['read_presets'])}")
        s["asm_preset"] = s["asm_preset"] or config["asm_preset"]
        # tagwright takes at most 29 characters of a prefix
        s["name"] = s["name"] or name[:29]
        if len(s["name"]) > 29 or not re.fullmatch(r"\S+", s["name"]):
            fail(f"{where}: read name prefix '{s['name']}' must be 1 to 29 characters without spaces")
        # tagwright filters each file of a pair on its own: dropping a read
        # from one file and not its mate would pair every later read wrongly.
        if s["reads2"] and s["min_len"] not in ("", "0"):
            fail(f"{where}: sample '{name}' has paired reads (reads2): min_len must be empty or 0, "
                 "as a read dropped from one file and not from the other would break the pairs")
        s["min_len"] = s["min_len"] or ("0" if s["reads2"] else str(config["min_len"]))
        if not re.fullmatch(r"[0-9]+", s["min_len"]):
            fail(f"{where}: min_len '{s['min_len']}' is not a whole number")
        s["shards"] = s["shards"] or str(config["shards"])
        if not re.fullmatch(r"[0-9]+", s["shards"]) or not 1 <= int(s["shards"]) <= MAX_SHARDS:
            fail(f"{where}: shards '{s['shards']}' is not a whole number from 1 to {MAX_SHARDS}")
        s["shards"] = int(s["shards"])
        samples[name] = s
    return samples


def find_program(name):
    """The suite's program, from an installed folder or a build tree."""
    folder = os.path.abspath(config["bin"] or os.path.join(REPO, "build", "release"))
    tried = [os.path.join(folder, name), os.path.join(folder, "tools", name, name)]
    for p in tried:
        if os.path.isfile(p) and os.access(p, os.X_OK):
            return p
    fail(f"{name} is not in {folder} (looked for {' and '.join(tried)}); "
         "build the suite (make release) or set bin in the config")


SAMPLES = read_sheet(config["samples"])
NEEDED = set()
for s in SAMPLES.values():
    if s["reads"]:
        NEEDED |= {"tagwright", "paf2hits", "hitsieve", "hitsieve2"}
    if s["contigs"]:
        NEEDED |= {"paf2hits", "linkprune", "patchfold"}
PROG = {name: find_program(name) for name in SUITE if name in NEEDED}


# Compressions every job reading the input takes as it is: the reads go to
# tagwright alone, which reads gzip (BGZF too) and zstd; the reference and
# the contigs go to minimap2 as well, which reads gzip but takes a zstd file
# for plain text.  bzip2 and xz are read by none of them.
READ_AS_IS = {"reads": (".gz", ".bgz", ".zst"), "reads2": (".gz", ".bgz", ".zst"),
              "reference": (".gz", ".bgz"), "contigs": (".gz", ".bgz")}


def compression(path, what):
    """The extension of an input that needs a decompressed copy, or ""."""
    ext = os.path.splitext(path)[1]
    if ext not in COMPRESSED:
        return ""
    return ext if config["unpack_compressed"] or ext not in READ_AS_IS[what] else ""


def plain(what):
    """Input function: the sample's file, or its decompressed copy."""
    def f(wc):
        path = SAMPLES[wc.sample][what]
        return f"{RES}/{wc.sample}/{what}.unpacked" if compression(path, what) else path
    return f


def sample_outputs(name):
    s = SAMPLES[name]
    out = []
    if s["reads"]:
        out += [f"{RES}/{name}/{f}" for f in ("reads.fastq.gz", "tagwright.txt", "reads.paf.gz",
                                              "hitsieve.txt", "hitsieve2.txt")]
    if s["reads2"]:
        out += [f"{RES}/{name}/{f}" for f in ("reads2.fastq.gz", "tagwright2.txt")]
    if s["contigs"]:
        out += [f"{RES}/{name}/{f}" for f in ("contigs.paf.gz", "contigs.links",
                                              "contigs.pruned.links", "patched.fa", "patchfold.txt")]
    return out


def threads(step):
    """Threads of a step, never more than the CPUs a job can be given."""
    n = config["resources"][step]["threads"]
    return min(n, MAX_THREADS) if MAX_THREADS else n


def decoded_size(path):
    """Bytes of the input once decoded: sequences and tables compress about
    four to one, and a job holds what it decodes, not the file's bytes."""
    size = os.path.getsize(path)
    return size * 4 if os.path.splitext(path)[1] in COMPRESSED else size


def mem_mb(step, sized_by=None):
    """Memory of a step: a base plus a share of its decoded input size (of
    the named inputs only, when given), times the attempt.  An input not made yet
    raises FileNotFoundError, which has Snakemake ask again once it is."""
    r = config["resources"][step]
    def f(wc, input, attempt):
        files = [input[k] for k in sized_by] if sized_by else list(input)
        mb = sum(decoded_size(p) for p in files) / 1048576
        want = int((r["mem_mb"] + r.get("mem_mb_per_input_mb", 0) * mb) * attempt)
        return min(want, MAX_MEM_MB) if MAX_MEM_MB else want
    return f


def runtime(step):
    """Minutes a step may run, times the attempt: a job ended for running
    out of time gets more on its retry."""
    minutes = config["resources"][step]["runtime"]
    return lambda wc, attempt: minutes * attempt
