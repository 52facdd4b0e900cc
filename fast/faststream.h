// Streaming FASTQ/FASTA reader: the records of an input one at a time, in one
// pass, in memory bounded by the largest record rather than by the input.
//
// It reads by exactly the rules of the two-pass loader (fast.h) and drives
// the same record walk (fast/walk.h), so a stream and the whole-block load of
// the same bytes give the same records, the same warnings and, through
// fastStreamReport, the same messages.  The two-pass loader knows the whole
// text's record count before it decides a record's fate; the stream counts
// as it reads and, where a decision needs the count, reads ahead until the
// count decides it (normally the next header), keeping what it read.
#pragma once
#include <cstdint>

#include "common/infile.h"
#include "common/window.h"
#include "fast/fast.h"
#include "fast/walk.h"

enum FastStreamFailure {
    STREAM_OK = 0,
    STREAM_READ_ERROR, // the input could not be read (inReadError says why)
    STREAM_TOO_MANY,   // more records than an int holds with a spare slot
    STREAM_TOO_LONG,   // a sequence of more than INT32_MAX bases
    STREAM_NO_MEMORY,  // the window or a record's values could not grow
    STREAM_REFUSED,    // no sequence file, or one cut short (why says which)
};

struct FastStream {
    InWindow w;
    const char *path; // for messages
    CountWalk count;  // over every byte read so far
    RecordWalk walk;
    int first;        // first byte of the input, -1 when it is empty
    int state;        // running, ended or failed
    int draining;     // reading on to the end for the count only
    int failure;      // FastStreamFailure
    char *failed_name; // the record a failure names
    int64_t kept, total;
    int8_t *pad; // quality values of a short record that has no room in the window
    int64_t pad_cap;
    int refused;   // the input is refused once read (why says why)
    char why[320]; // STREAM_REFUSED: the reason
    // a record handed out in pieces (fastStreamStart, fastStreamPiece)
    int piece_state;   // PieceState
    int piece_walk;    // what the walk last said of the record: more to come, or its end
    SeqRecord whole;   // a FASTQ-mode record, read whole
    char *name;        // the record's name, kept while its bytes move on
    int64_t name_cap;
    int64_t handed;    // bases handed out so far
    int held;          // the window's byte at bases_off stands in for held_byte
    char held_byte;
    int64_t len;       // after the last piece: the record's bases
    struct ReadAhead *ahead; // the input read on a second thread, or null
};

// Opens a stream over in (which it makes read as sequence text: see
// inSequenceText), which the caller keeps open until fastStreamClose,
// with a window of `window` bytes to begin with (it grows for a record that
// does not fit).  Reads the first bytes and, as extractFastq does, reports a
// first byte that is no record start on standard error.  -1 when the window
// cannot be allocated (nothing printed); a read error shows on the first
// fastStreamNext.
int fastStreamOpen(FastStream *s, InFile *in, const char *path, int64_t window);

// The next kept record: 1, with rec pointing into the stream's window (valid
// until the next call); 0 at the end; -1 on a failure (s->failure).  Dropped
// records draw the loader's warning on standard error as they are met.
// After 0 or -1 the input has been read to its end (unless reading failed).
int fastStreamNext(FastStream *s, SeqRecord *rec);

// The next kept record handed out in pieces, for a reader that must not hold
// a chromosome whole: fastStreamStart gives its name (valid until the next
// fastStreamStart), then each fastStreamPiece a run of its bases as read (not
// upper-cased; valid until the next call), until it returns 0 with the
// record's length in s->len.  The window keeps only the line a FASTA record
// is in, so memory stays at the window whatever the record's size.  A
// FASTQ-mode record is kept or dropped by its qualities, which come after
// its bases, so it is read whole and handed out as one piece.  Each returns
// -1 on a failure, as fastStreamNext does; fastStreamStart skips what is
// left of the record before, and returns 0 at the end.  The records, the
// warnings and fastStreamReport are those of fastStreamNext; the two ways
// are not mixed on one stream.
int fastStreamStart(FastStream *s, const char **name);
int fastStreamPiece(FastStream *s, const char **bases, int64_t *n);

// After fastStreamNext or fastStreamStart returned 0 or -1: prints on out (the run's standard
// output; standard output at once when null) what extractFastq and then
// decodeFastq print for the same input, and returns 0 with the number of
// records and their bases, or -1 when the load fails (decodeFastq would
// return null), -2 when the window could not grow to hold a record (the
// caller's own allocation failure; nothing printed).
int fastStreamReport(FastStream *s, int *count, int64_t *total, OutBuf *out = nullptr);

// Why the load failed, for a one-line message (the input's inReadError for a
// read error); "" when it did not.
const char *fastStreamWhy(const FastStream *s, char *buf, int cap);

void fastStreamClose(FastStream *s);
