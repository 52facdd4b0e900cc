// FASTA output: ">name", then the bases 60 to a line.  A record's bases may
// come in pieces (kept stretches and reference segments of a splice), which
// are wrapped as one sequence straight into the output buffer.
#pragma once
#include <cstdint>

#include "common/outbuf.h"

constexpr int FASTA_LINE = 60;

struct FastaOut {
    OutBuf *o;
    int col;   // bases on the current line
};

// Writes ">name\n" and starts the record's sequence.
void fastaStart(FastaOut *f, OutBuf *o, const char *name);

// Appends n bases as they are.
void fastaBases(FastaOut *f, const char *bases, int64_t n);

// Appends n bases upper-cased as fastaUC does.
void fastaBasesUpper(FastaOut *f, const char *bases, int64_t n);

// Appends the complements of src[n - 1] down to src[0] (A-T, C-G; every
// other byte becomes N).
void fastaReverseComplement(FastaOut *f, const char *src, int64_t n);

// Ends the last line.  A sequence of 0 bases gives the header line alone; a
// length that is a multiple of 60 ends with its last full line, no blank
// line after it.
void fastaEnd(FastaOut *f);

// A whole record in one piece.  Once a write has failed nothing more is
// copied (outClose reports the failure).
void writeFastaRecord(OutBuf *o, const char *name, const char *bases, int64_t len);
