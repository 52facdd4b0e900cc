// The merged sequence file read as a stream, one record at a time and each
// record in pieces, rather than held whole: memory stays at the stream's
// window, however long a merged record is.
//
// The first pass prints what loading the file prints, in its order, and
// takes the records' lengths, which the checks of the links need.  When the
// records cannot be written as they come (see patchfold.cpp), a second pass
// gives them again for splicing; it refuses a file whose records are no
// longer the ones the first pass measured.  A pipe, standard input or a
// compressed file is decoded once into a temporary copy by the input layer
// (common/spool.h), which the second pass reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/infile.h"
#include "fast/faststream.h"

struct OutBuf;

struct MergedLengths {
    std::vector<int32_t> len;   // bases of each record, in file order
    int count = 0;              // the count the load reports
};

struct MergedReader {
    InFile in;
    FastStream s;
    MergedLengths *fill;         // first pass: the lengths, taken as read
    const MergedLengths *expect; // second pass: the lengths to find again
    int open;
    int next;                    // records given so far
    int in_record;               // a record was started and has pieces left
    int64_t len;                 // the bases of the record that ended last
    int no_memory;               // the lengths could not grow
    int saved_stderr;            // standard error while a pass is quiet, or -1
    char why[320];               // a failed second pass: why
};

// Starts the first pass over path.  -1 after the one-line message (to out,
// the run's standard output) and the reason on standard error ("program:
// path: reason") when it cannot be opened.
int mergedOpenFirst(const char *program, const char *path, MergedReader *r, MergedLengths *fill, OutBuf *out);

// Starts the second pass (expect null: the records are not compared with
// the first pass's).  Until mergedClose, standard error is quiet: the
// first pass printed the loader's warnings for these records already.  -1
// (why set) when the file cannot be opened again.
int mergedOpenAgain(const char *path, MergedReader *r, const MergedLengths *expect);

// The next record: 1 with its name (valid until the next mergedStart, its
// position in r->next - 1); 0 after the last; -1 on a failure: of the first
// pass, mergedReport tells; of the second, why says (the file could not be
// read, or its records differ in number or length from the first pass).
// What is left of the record before is read past first.
int mergedStart(MergedReader *r, const char **name);

// The next piece of the record's bases, as read (not upper-cased), valid
// until the next call: 1; 0 after the last, with the record's length in
// r->len; -1 on a failure, as for mergedStart.
int mergedPiece(MergedReader *r, const char **bases, int64_t *n);

// After the first pass's last mergedStart: the loader's messages, to out; 0
// with the count in r->fill, or -1 after the tool's one-line message and the
// reason on standard error.
int mergedReport(const char *program, const char *path, MergedReader *r, OutBuf *out);

void mergedClose(MergedReader *r);

// The name of record m, read again from path, for a message; "" when it
// cannot be read.
void mergedName(const char *path, int m, char *buf, size_t cap);
