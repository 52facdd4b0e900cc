// The merged sequence file, read as a stream in two passes rather than held
// whole: the first pass (scanMerged) takes the records' lengths and prints
// what loading the file prints; the checks of the links run on those
// lengths; the second pass (MergedReader) gives the records again, one at a
// time, for splicing.  Only the record in hand is held, so memory follows the
// largest merged record, not the file.
//
// A pipe, standard input or a compressed file is decoded once into a
// temporary copy by the input layer (common/spool.h), which the later passes
// read.  The second pass refuses a file whose records are no longer the ones
// the first pass measured.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/infile.h"
#include "fast/faststream.h"

struct MergedLengths {
    std::vector<int32_t> len;   // bases of each record, in file order
    int count = 0;
};

// First pass over path: the loader's messages for it in their order and the
// records' lengths.  Returns -1 after a one-line message when the tool cannot
// go on, with the reason on standard error ("program: path: reason").
int scanMerged(const char *program, const char *path, MergedLengths *ml);

struct MergedReader {
    InFile in;
    FastStream s;
    const MergedLengths *ml;
    int open;
    int next;            // records given so far
    int saved_stderr;    // standard error while the pass is quiet, or -1
    char why[320];       // a failed pass: why
};

// Starts the second pass.  Until mergedClose, standard error is quiet: the
// first pass has already printed the loader's warnings for these records.
// -1 (why set) when the file cannot be opened again.
int mergedOpen(MergedReader *r, const char *path, const MergedLengths *ml);

// The next record, upper-cased, valid until the next call: 1; 0 after the
// last; -1 (why set) when the file cannot be read or its record differs in
// length or number from the first pass.
int mergedNext(MergedReader *r, SeqRecord *rec);

void mergedClose(MergedReader *r);

// The name of record m, read again from path, for a message; "" when it
// cannot be read.
void mergedName(const char *path, const MergedLengths *ml, int m, char *buf, size_t cap);
