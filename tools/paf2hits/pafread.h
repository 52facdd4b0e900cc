// The rows of a PAF file (minimap2's pairwise mapping format), checked and
// held compactly: one fixed-size row per line, names interned once.
//
// A PAF line has at least 12 tab-separated columns: query name, query
// length, query start, query end, strand (+ or -), target name, target
// length, target start, target end, matching bases, alignment block length,
// mapping quality; spans are 0-based and half-open.  Optional tags after
// column 12 are skipped unread, however long (CIGAR strings of long
// alignments run to megabytes).
#pragma once
#include <cstdint>

#include "common/infile.h"
#include "common/window.h"
#include "tools/paf2hits/nametable.h"
#include "tools/paf2hits/refusal.h"

struct PafRow {
    int64_t qlen, qstart, qend;
    int64_t tlen, tstart, tend;
    int64_t matches, block, mapq;
    int32_t qname, tname; // ids in PafRows::names
    char strand;          // '+' or '-'
};

// Row i comes from line i + 1: every line is a row (a blank line is refused).
//
// Memory: sizeof(PafRow), 88 bytes, per row, in an array that doubles as it
// fills (so at most twice that); every distinct name's bytes once, plus
// about 40 bytes of id and hash tables per name; and the read window.  The
// hit order adds 8 bytes per row and 8 per name, the merge links 16 per row
// and the FASTA files' names and lengths.  Nothing is allocated per row.
struct PafRows {
    PafRow *rows;
    int64_t count, cap;
    NameTable names; // query and target names alike
};

void pafInit(PafRows *p);
void pafFree(PafRows *p);

// The first 12 columns of a line must fit in this many bytes.
constexpr int64_t PAF_WINDOW = 4 << 20;

// Starts w on in, for reading it whole, with a window of malloc'd memory that
// the caller frees (w->buf): the input's length when it is known and smaller
// than `most`, but at least 4096.  0, or -1 with the refusal in *why when
// memory runs out.
int windowOn(InWindow *w, InFile *in, int64_t most, const char *path, Refusal *why);

// Reads every line of in; path names it in messages.  0 on success; -1 with
// the reason in *why for the first line that is not a well-formed PAF row
// (fewer than 12 columns, an empty name or one with white space, a number
// that is not a non-negative integer up to 2147483647, a strand other than + or -, a
// block length below 1, a span outside 0 <= start < end <= length), on a
// read error and when memory runs out.
int readPaf(InFile *in, const char *path, PafRows *p, Refusal *why);
