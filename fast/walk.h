// The record walk both readers of the two-pass format drive: the whole-block
// loader (decodeFastq, decodeFastqText) and the streaming reader
// (fastStreamNext).  Every reading rule lives here once.
//
// Both walks work on text[0, avail) and can be fed in pieces: a walk that runs
// out of bytes before a step can be decided says so (WALK_MORE) and takes up
// where it stopped once the caller has more bytes behind avail.  The block
// loader passes the whole text with final set, so it never sees WALK_MORE.
// Only offsets are kept, so the caller may move the unread bytes (and the
// current record's packed data) as long as it shifts the offsets with them.
#pragma once
#include <climits>
#include <cstdint>

#include "fast/fast.h"

struct OutBuf;

// The caller allocates count + 1 records, so the count must leave room for
// that spare slot in an int.
constexpr int64_t MAX_RECORD_COUNT = INT_MAX - 1;

// What the counting walk found: the count, and whether the text ended in a
// way each pass reports with its own message.
struct RecordCount {
    int64_t count;
    enum { CLEAN, HEADER_AT_END, PLUS_AT_END } ending;
};

// The record count both passes agree on: a walk over four states.  Every "@"
// and ">" on a header line counts, and only a line feed moves between states.
struct CountWalk {
    int state;
    int lf_pending; // the last byte walked was a line feed; the next byte decides
    RecordCount rc;
};

void countStart(CountWalk *c);
void countBytes(CountWalk *c, const char *text, int64_t n);
void countFinish(CountWalk *c); // the text ends here
RecordCount countRecords(const char *text, int64_t length);

// The line feeds of `blocks` runs of 64 bytes, one bit mask a run (bit j of
// masks[b] for p[64 * b + j]), by plain SSE2 or, where the processor has it,
// AVX-512; the count walk uses the best available.
enum { LF_PORTABLE, LF_AVX512, LF_PATHS };
bool lineFeedPathAvailable(int path);
void lineFeedMasks(int path, const char *p, int64_t blocks, uint64_t *masks);

// The packing walk: one record per call, packed in place (the output never
// passes the reading position).
struct RecordWalk {
    int fasta;      // the whole text is read in one mode
    int line_start; // text[read_pos] begins a line
    int64_t read_pos;
    int64_t out_pos; // where the record's packed bytes go, never past read_pos
    int phase;
    // the record in progress (offsets into text)
    int64_t name_off, comment_off, bases_off, quals_off, line_begin;
    int64_t len, nquals;
    int has_quals;           // a "+" line came, so quals_off holds a zero byte
    int at_lf_before_record; // quality reading stopped at a line feed with "@" after it
    // the line being read holds no line feed before this offset: a line that
    // comes in many pieces is searched once (0 when nothing was searched)
    int64_t scanned;
};

enum WalkResult { WALK_RECORD, WALK_END, WALK_MORE, WALK_TOO_LONG };

void walkStart(RecordWalk *w, bool fasta);

// The next record of text[0, avail): WALK_RECORD with the record's offsets
// in w, WALK_END when no record start is left, WALK_MORE when the bytes run
// out before the end of the text (final unset), WALK_TOO_LONG when the
// sequence passes INT32_MAX bases (name_off holds its name).  With
// own_output each record is packed from its own start byte, not behind the
// record before it (a reader that hands out one record at a time).
WalkResult walkRecord(RecordWalk *w, char *text, int64_t avail, bool final, bool own_output);

// First offset the walk still needs: the record in progress, or the reading
// position between records.
inline int64_t walkKeepFrom(const RecordWalk *w)
{
    return w->phase == 0 ? w->read_pos : w->name_off;
}

// The record in progress has its header packed and its bases coming.
bool walkInSequence(const RecordWalk *w);

// Moves every offset back by shift, after the caller slid the text.
void walkShift(RecordWalk *w, int64_t shift);

// The record the walk just found, its pointers into text.  For a FASTQ-mode
// record quals points at its values, of which nquals were read.
void walkFill(const RecordWalk *w, char *text, SeqRecord *rec);

// Keep rules of a FASTQ-mode record.  By its qualities: a full set, or a short
// line cut before a "@" line.  By the count: the last counted record (its
// position among the kept, from 1, reaches the count of the whole text).
inline bool keptByQualities(const RecordWalk *w)
{
    return w->at_lf_before_record || w->nquals == w->len;
}
inline bool keptAsLastCounted(int64_t kept_before, int64_t counted)
{
    return kept_before + 1 >= counted;
}
// The walk stops once it has kept more records than the text counts.
inline bool pastTheCount(int64_t kept, int64_t counted)
{
    return kept > counted;
}

void warnDropped(const SeqRecord *rec, int64_t nquals);

// Messages of the two passes over a text's count, shared by the block loader
// and the streaming reader so both report alike.  The standard output lines
// go to out (see MessageOut in common/outbuf.h).
void reportFirstByte(const char *path, char first);             // extractFastq's [1]
int64_t reportExtractCount(const char *path, const RecordCount *rc, OutBuf *out = nullptr); // 0 when refused
bool reportDecodeCount(const char *path, bool first_is_record_byte, const RecordCount *rc, OutBuf *out = nullptr);

// Refusals of text that is no sequence file, or one cut short.
inline bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The first byte of p[0, n) that is not white space, or n.
int64_t firstNonBlank(const char *p, int64_t n);

// A text whose first byte that is not white space (p[0], n bytes of it in
// view, its CRs before LFs dropped) is neither "@" nor ">": true, with why
// "not FASTQ or FASTA: starts with "..."" (the first 16 bytes of that line,
// printable ones as they are, others escaped; "..." when the line goes on).
bool leadRefused(const char *p, int64_t n, char *why, int cap);

// The reason for a text holding a NUL byte at offset at.
void nulWhy(char *why, int cap, int64_t at);

// A FASTQ-mode record without its "+" line or with fewer quality values than
// bases: refused as truncated when nothing but white space follows it.
inline bool cutShort(const RecordWalk *w)
{
    return !w->fasta && (!w->has_quals || w->nquals < w->len);
}

void truncatedWhy(char *why, int cap, const char *name, int64_t len, int64_t nquals);
