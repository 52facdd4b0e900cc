// FASTA output: ">name", then the bases 60 to a line.
#pragma once
#include <cstdint>

#include "common/outbuf.h"

constexpr int FASTA_LINE = 60;

// A sequence of 0 bases gives the header line alone; a length that is a
// multiple of 60 ends with its last full line, no blank line after it.
// Whole lines are copied into the output buffer in blocks; once a write has
// failed nothing more is copied (outClose reports the failure).
void writeFastaRecord(OutBuf *o, const char *name, const char *bases, int64_t len);
