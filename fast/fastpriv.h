// Pieces shared by the loaders and the record utilities of the sequence-file
// library (the one-call loader and most utilities live in libapi/).
#pragma once
#include <cstdint>
#include <cstring>

#include "common/infile.h"

// One read call moves at most this many bytes, so that files beyond 2 GiB are
// read whole in a run of calls.
constexpr int64_t READ_CHUNK = 1024000000;

// Reads exactly `length` bytes of f into block, chunk after chunk; -1 when the
// input ends early or a read fails.
int readInChunks(InFile *f, char *block, int64_t length);

// Copies whole sequence lines that start at text[*r] to text[*o], line
// feeds dropped, up to a line that begins with "+" or ">" or the end of the
// text.  *r must be at the start of a line.  The bytes may end before the
// text does (final unset): false then, with *r at the start of a line not
// yet seen and the lines before it packed.  *scanned (when given): the line
// at *r holds no line feed before it, and on a false return it is set to
// avail, so a line that arrives in many pieces is searched once, not again
// from its start on every piece.
inline bool packSequenceLines(char *text, int64_t avail, bool final, int64_t *r, int64_t *o,
                              int64_t *scanned = nullptr)
{
    int64_t rd = *r, out = *o;
    bool ended = true;
    for (;;) {
        if (rd >= avail) {
            ended = final;
            break;
        }
        if (text[rd] == '+' || text[rd] == '>')
            break;
        const int64_t from = scanned != nullptr && *scanned > rd ? *scanned : rd;
        const char *nl = (const char *)memchr(text + from, '\n', (size_t)(avail - from));
        if (nl == nullptr && !final) {
            if (scanned != nullptr)
                *scanned = avail;
            ended = false;
            break;
        }
        const int64_t end = nl ? nl - text : avail;
        // whole line runs move at once; out never passes rd, so memmove is exact
        if (out != rd)
            memmove(text + out, text + rd, (size_t)(end - rd));
        out += end - rd;
        rd = nl ? end + 1 : avail;
    }
    *r = rd;
    *o = out;
    return ended;
}

// A quality line written as numbers, taken one byte at a time: a digit adds
// to the number (only two digits count: 123 is stored as 12), any other byte
// ends a number, which is stored at out[n++] (over text already read).
struct QualityNumbers {
    int value = 0;
    bool in_number = false;
};

inline void qualityNumberByte(QualityNumbers *q, unsigned char c, char *out, int64_t *n)
{
    if (c >= '0' && c <= '9') {
        if (q->value <= 9)
            q->value = q->value * 10 + (c - '0');
        q->in_number = true;
    } else if (q->in_number) {
        out[(*n)++] = (char)q->value;
        q->value = 0;
        q->in_number = false;
    }
}

// The whole sequence of a text held in full; returns the number of bases.
inline int64_t packSequence(char *text, int64_t length, int64_t *r, int64_t *o)
{
    const int64_t start = *o;
    packSequenceLines(text, length, true, r, o);
    return *o - start;
}

// Packs the header line whose name starts at text[*r] (just after the "@" or
// ">"): the name up to a space, a tab (when tab_ends_name) or the line feed,
// a zero byte, then the comment if a separator came, and a zero byte.  The
// start byte already read keeps *o behind *r, so both zero bytes land on text
// already read even when the line has no line feed.  Leaves *r at the start
// of the next line; returns the comment's output offset, or -1.
// line_end: where the line feed is, or length without one.
inline int64_t packHeaderLine(char *text, int64_t length, int64_t line_end, int64_t *r, int64_t *o,
                              bool tab_ends_name)
{
    int64_t rd = *r, out = *o;
    int64_t name_end = line_end;
    if (const char *sp = (const char *)memchr(text + rd, ' ', (size_t)(line_end - rd)))
        name_end = sp - text;
    if (tab_ends_name)
        if (const char *tab = (const char *)memchr(text + rd, '\t', (size_t)(name_end - rd)))
            name_end = tab - text;
    memmove(text + out, text + rd, (size_t)(name_end - rd));
    out += name_end - rd;
    rd = name_end;
    const bool has_comment = rd < line_end;
    text[out++] = '\0';
    if (rd < length)
        rd++;
    int64_t comment_off = -1;
    if (has_comment) {
        comment_off = out;
        memmove(text + out, text + rd, (size_t)(line_end - rd));
        out += line_end - rd;
        rd = line_end;
        text[out++] = '\0';
        if (rd < length)
            rd++;
    }
    *r = rd;
    *o = out;
    return comment_off;
}

inline int64_t packHeader(char *text, int64_t length, int64_t *r, int64_t *o, bool tab_ends_name)
{
    const char *nl = (const char *)memchr(text + *r, '\n', (size_t)(length - *r));
    return packHeaderLine(text, length, nl ? nl - text : length, r, o, tab_ends_name);
}

// The quality form is numeric when a space lies among the 20 bytes that begin
// the quality line; the window runs on into the following lines.
inline bool numericQualities(const char *text, int64_t length, int64_t r)
{
    int64_t n = length - r < 20 ? length - r : 20;
    return n > 0 && memchr(text + r, ' ', (size_t)n) != nullptr;
}

inline bool isRecordByte(char c)
{
    return c == '@' || c == '>';
}

// Moves *r to the next "@" or ">" that begins a line.  *line_start says
// whether text[*r] begins a line: the bytes before r may already hold packed
// output, so the state is carried rather than looked up.  False when the
// bytes end first, *line_start then telling whether text[avail] begins a line.
inline bool searchRecord(const char *text, int64_t avail, int64_t *r, int *line_start)
{
    int64_t rd = *r;
    int at_line_start = *line_start;
    while (rd < avail) {
        if (at_line_start && isRecordByte(text[rd]))
            break;
        const char *nl = (const char *)memchr(text + rd, '\n', (size_t)(avail - rd));
        if (nl == nullptr) {
            rd = avail;
            at_line_start = 0;
            break;
        }
        rd = nl - text + 1;
        at_line_start = 1;
    }
    *r = rd;
    *line_start = at_line_start;
    return rd < avail;
}

inline bool findRecordStart(const char *text, int64_t length, int64_t *r, bool at_line_start)
{
    int ls = at_line_start;
    return searchRecord(text, length, r, &ls);
}

// Why the last load of this thread refused its text (fastLoadFailure).
constexpr int LOAD_FAILURE_CAP = 320;
extern thread_local char load_failure[LOAD_FAILURE_CAP];

// The refusals that need the whole text and come before any record: a text
// that is no sequence file (a NUL byte, found in the bytes as read; a first
// byte that is not white space and neither "@" nor ">").  The CR rule is
// applied here, and *length shrinks by the CRs dropped.  False, with
// load_failure set, on refusal (the text may have lost its CRs then).
bool acceptSequenceText(char *text, int64_t *length);

// A zero-filled area of n quality values that stays put until the process
// ends or releaseQualityPads; null when it cannot be allocated.
int8_t *qualityPad(int64_t n);

// The programs never change the locale, so the "C" case mapping is the ASCII
// letters only: the 26 bytes from first on move by shift.  Without a branch
// per base the loop runs over whole vector registers: a sequence of hundreds
// of megabases is converted at memory speed.
inline void shiftLetters(char *b, int64_t n, unsigned char first, int shift)
{
    for (int64_t k = 0; k < n; k++) {
        const unsigned char c = (unsigned char)b[k];
        b[k] = (char)(c + ((unsigned char)(c - first) < 26 ? shift : 0));
    }
}
