// Sequence-file library: FASTQ/FASTA records, the two-pass loader and the
// upper-case conversion the programs run.  The one-call loader and the other
// record utilities are part of the library interface (libapi/libapi.h).
//
// A loaded record owns none of its text: name, comment, bases and quals point
// into one text block that holds the file and is rewritten in place into the
// packed record data (name, NUL, comment, NUL, bases, quality values).
#pragma once
#include <cstdint>

#include "common/infile.h"
struct OutBuf;

struct SeqRecord {
    char *name;       // first word of the header
    char *comment;    // rest of the header after the first space (or tab), or null
    int64_t aux;      // not set by the loaders
    char *extra;      // not set by the loaders
    int32_t len;      // number of bases
    char *bases;      // len bytes, not NUL-terminated
    int8_t *quals;    // len Phred values (character - 33), null for FASTA records
    int32_t is_fasta; // 1 when read as FASTA
};

// Two-pass loader.  The caller measures the file, allocates a zero-filled block
// of length + 1 bytes, calls extractFastq for the record count, allocates a
// zero-filled array of count + 1 records and calls decodeFastq with the same
// path and block; afterwards it uses the count decodeFastq reports.  Their
// messages go to out, the run's standard output (standard output at once
// when null).
//
// What extractFastq leaves for decodeFastq is kept in a TwoPassLoad the
// caller holds, one per file loaded at a time (a fresh one to begin with):
// the count it gave and for which block and size, and whether the block
// still holds the file's text as read, and which file that was.
struct TwoPassLoad {
    const char *counted_block = nullptr;
    int64_t counted_size = 0;
    int64_t counted_records = -1;   // -1: nothing counted yet
    InFileId read_id = {};          // the file whose text is in counted_block
    int64_t read_records = 0;       // the counting walk over that text
    int read_ending = 0;
    bool read_valid = false;        // the block holds that text, unpacked
};
int extractFastq(TwoPassLoad *load, const char *path, char *block, int64_t size, OutBuf *out = nullptr);
SeqRecord *decodeFastq(TwoPassLoad *load, const char *path, int *count, int64_t *total, char *block,
                       int64_t size, SeqRecord *records, OutBuf *out = nullptr);

// The same two passes with a TwoPassLoad of the calling thread's own, for
// callers that load one file at a time.
int extractFastq(const char *path, char *block, int64_t size, OutBuf *out = nullptr);
SeqRecord *decodeFastq(const char *path, int *count, int64_t *total, char *block, int64_t size,
                       SeqRecord *records, OutBuf *out = nullptr);

// Why the last decodeFastq, decodeFastqText, decodeFastq2 or decodeFastq2Text
// of this thread refused its
// text (null returned), for the program's one refusal line; "" when it did
// not refuse one.  A text is refused when its first byte that is not white
// space is neither "@" nor ">" ("not FASTQ or FASTA: starts with ..."), when
// it holds a NUL byte, and when it is FASTQ whose last record is cut short:
// its "+" line missing, or fewer quality values than bases, with nothing but
// white space after it ("truncated: the last record (NAME) has N bases and M
// quality values").  A carriage return right before a line feed is not part
// of the line (text that is all white space is an empty input).  The one-call
// loader also prints "error decodeFastq: REASON" for these.
const char *fastLoadFailure();

void fastaUC(SeqRecord *records, int count);

// ---------------------------------------------------------------------------
// How the path operations meet a file that is not what the caller measured:
// a file longer than size - 1 bytes is refused with a message (0 or null)
// before anything is read, so nothing is written at or past block[size]; a
// file that holds more records at decodeFastq than extractFastq counted on
// the same block and size is refused too, so the caller's array of count + 1
// is never overrun.  Record counts that would not fit an int with the spare
// slot, and sequences longer than INT32_MAX bases, are refused with a
// message rather than wrapped.
//
// decodeFastq does not read the file again when extractFastq just read it
// into the same block and size and the file is still the same one, with the
// same size and times (common/infile.h, inUnchangedSince): the block then
// already holds its text, so the caller must leave the block alone between
// the two calls (decodeFastqText on that block, which packs it, ends the
// reuse for the calling thread's own TwoPassLoad only).  A file changed
// since, or touched shortly before extractFastq read it, is read again.
//
// In-memory entry points.  The path operations above read the file into the
// block through common/infile.h and then call these on the text, so tests and
// fuzzers drive exactly the code that the programs run.
//
// text holds `length` bytes of file text.  None of them reads or writes
// text[length] or beyond; the text may hold zero bytes, which are ordinary
// characters (only `length` ends it).  path is used in messages only.
//
// extractFastqText leaves the text unchanged and returns the record count
// (0 when there is none, or when the count does not fit an int with a spare
// slot).  decodeFastqText packs the text in place; records must have room for
// extractFastqText's count of the same text plus one, and at most that many
// are written.
int extractFastqText(const char *path, char *text, int64_t length);
SeqRecord *decodeFastqText(const char *path, int *count, int64_t *total, char *text, int64_t length,
                           SeqRecord *records, OutBuf *out = nullptr);

// Quality values of a short FASTQ record.
//
// decodeFastq keeps some FASTQ-mode records with fewer quality values than
// bases: a quality line cut short before a "@" line, a short or missing
// quality line on the last counted record, a record with no "+" line that is
// kept as the last one.  Such a record still gets `len` readable quality
// values, and none of them comes from another record's text: the values read
// come first, every missing position holds 0.  When the packed data leave
// room before the unread text, the zeros are written in place and `quals`
// lies in the block as for any record.  Otherwise the record's values are
// copied to a pad area owned by the library, and `quals` points there.  Pad
// areas are allocated in large chunks that never move and live until the
// process ends (or releaseQualityPads); a record whose pad cannot be
// allocated fails the load.
//
// Frees every pad area.  Only for long-lived callers that load many files and
// for fuzzers: every `quals` that pointed into a pad is invalid afterwards.
void releaseQualityPads();
