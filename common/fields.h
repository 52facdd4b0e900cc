// Whitespace-separated field reader for the suite's tables.  It converts like
// the C stream conversions the table formats are defined by ("%s", "%d",
// "%ld", "%f"), without regard to line boundaries:
//   - every conversion first skips white space (space, \t, \n, \v, \f, \r);
//   - a text field runs to the next white space;
//   - an integer is an optional sign and decimal digits, stopping at the first
//     non-digit; a value outside the field's type (32 or 64 bits) is consumed
//     whole and reported as FIELD_RANGE, never wrapped or saturated, since a
//     wrapped coordinate would pass for a real one;
//   - a real number is taken as far as glibc's "%f" takes it, however long,
//     including an exponent or prefix it cannot complete ("1e+" stores 1);
//   - a field that does not begin with a number converts nothing and stays
//     unread for the next conversion (a lone sign is consumed, and a real
//     number keeps what "%f" consumes on a failure: "-.", "0x", "infix").
// Unlike the C conversion, a text field longer than its destination is cut,
// never overrun: the whole token is consumed and its full length reported.
#pragma once
#include <cstddef>
#include <cstdint>
#include "common/infile.h"
#include "common/refusal.h"   // NumberFault, FIELD_SHOWN
#include "common/window.h"

struct TableShape;

// The one reader of the suite's tables.  Besides the conversions, it can
// tally the table's rows as the bytes come in (as the counting pass counts
// them: line pieces of at most LINE_PIECE_MAX bytes, a last line without a
// line feed included) and look at the table's shape in the same sweep, so
// that a program needs no pass of its own for either; with the rows
// tallied, a field that does not convert is also placed on its line.
struct FieldReader {
    InWindow w;
    const char *readable; // one past the last byte of buf that may be read (cap + pad)
    int err;              // errno of a failed read, 0 when none
    bool count_rows;      // the tally below is kept
    int64_t rows_read;    // pieces ended by a line feed in the bytes read so far
    int64_t line_start;   // input offset where the current line began
    int64_t line_feeds;   // line feeds in the bytes read so far
    TableShape *shape;    // fieldScanTable: the tally also looks at the table's shape
    // The last field that did not convert: FAULT_RANGE (an integer that
    // does not fit: the input offset of its sign or first digit, its first
    // bytes as written, kept as the digits pass by since a long number
    // outlives the window it began in) or FAULT_TOKEN (the input offset of
    // the token and the token as messages quote it), with its line when the
    // rows are tallied.  The reader knows no columns; its caller fills them
    // in.
    NumberFault range;
    // range.offset of the last FIELD_RANGE integer.
    int64_t range_offset;
};

// FIELD_RANGE: an integer whose digits do not fit the field's type; the
// token is consumed and nothing is stored.
enum { FIELD_END = -1, FIELD_NONE = 0, FIELD_OK = 1, FIELD_RANGE = 2 };

// buf must hold at least 4096 bytes; a line longer than cap only ever takes
// the field conversions.  With pad FIELD_PAD (buf then holds cap + FIELD_PAD
// bytes) a whole line may be mapped (common/fieldline.h); without, it never
// is.  count_rows keeps the row tally (fieldRows) and the lines of faults.
constexpr int64_t FIELD_PAD = 64;
void fieldReaderInit(FieldReader *r, InFile *in, char *buf, int64_t cap, int64_t pad = 0, bool count_rows = false);

// FIELD_END at the end of input before the field began; otherwise copies at
// most cap - 1 bytes and a terminating zero into out and returns the token's
// full length (which may exceed cap - 1).
int64_t readText(FieldReader *r, char *out, int64_t cap);

// FIELD_OK, FIELD_NONE (not a number; nothing stored, the token kept in
// range), FIELD_RANGE (kept in range) or FIELD_END.
int readInt64(FieldReader *r, int64_t *value);
int readInt32(FieldReader *r, int32_t *value);
int readFloat(FieldReader *r, float *value);

// The last field that did not convert as messages quote it, into out (at least
// FIELD_SHOWN + 4 bytes).
void rangeText(const FieldReader *r, char *out);

// Any integer text of len bytes as messages quote it, into out (at least
// FIELD_SHOWN + 4 bytes).
void shownNumber(const char *text, int64_t len, char *out);

// The reason every refusal of such a number gives, one wording for all
// tables and options: "line L: column C: "TEXT" does not fit a B-bit
// integer", without "line L: " when line is not positive and without
// "column C: " when column is not.
void rangeReason(char *buf, size_t cap, int64_t line, int column, const char *shown, int bits);

// The reason every refusal of a field that does not convert gives, one
// wording for all tables: "line L: column C: expected NAME, found "TEXT"",
// without "line L: " when line is not positive.
void fieldReason(char *buf, size_t cap, int64_t line, int column, const char *expected, const char *found);

// The reason of a table whose input ends inside a record: "truncated: the
// last record has K of its N fields".
void truncatedReason(char *buf, size_t cap, int fields, int of);

// The real-number conversion as a machine fed one piece of the input at a
// time, so that both table readers take a number the same way whatever their
// windows: glibc's "%f" takes a sign, "nan", "inf"/"infinity", "0x" and hex
// digits, digits, one ".", and an exponent character with an optional sign
// right after it, stopping before the first byte that cannot continue
// these; a byte that breaks "nan" or "inf(inity)" midway is consumed and
// fails the conversion.  What it took is then converted by strtof.
struct FloatScan {
    int state;
    bool hex, got_digit, got_dot, got_e, got_sign, failed;
    char last;          // the last byte taken, an exponent character lowered
    int64_t len;        // bytes taken
    char text[128];     // the bytes taken, while they fit
    char *longer;       // all of them, for a number that does not fit text
    size_t longer_cap;
};

void floatScanStart(FloatScan *s);

// Takes bytes of p[0, n) that continue the number; returns how many.  *done
// when the number ended within them (the byte after those taken is not part
// of it, or was the last the number could take).
int64_t floatScanFeed(FloatScan *s, const char *p, int64_t n, bool *done);

// The conversion of what was taken, once the number is done or the input
// has ended: FIELD_OK with *value, or FIELD_NONE (the bytes taken stay
// consumed).  Frees what the scan held.
int floatScanFinish(FloatScan *s, float *value);

// Nonzero when the input could not be read (a directory, an I/O error).
int fieldReaderFailed(const FieldReader *r);

// Rows of the bytes read so far (count_rows); at the end of the input, of
// the whole table.
int64_t fieldRows(const FieldReader *r);

// Reads the whole input, tallying its rows (fieldRows, when counted) and
// looking at its shape (common/tableshape.h, started by the caller): a table it leaves no
// doubt about converts whole.  A failed read shows in the reader.
void fieldScanTable(FieldReader *r, TableShape *shape);

// More bytes behind the unread ones, tallied; the unread bytes afterwards (0
// at the end of the input or after a failed read).
int64_t fieldMore(FieldReader *r);

// The line (from 1) of the window's byte p, from the tally.
int64_t fieldLineOf(const FieldReader *r, const char *p);

// Notes in r->range a number of n bytes at p, which lies in the window (its
// first min(n, 65) bytes at least), as one that does not fit.
void fieldNoteRange(FieldReader *r, const char *p, int64_t n);

// Records a text that ends at the window's next unread byte and is longer
// than what a row keeps of it; why: "read name of 65 characters, the limit
// is 60".
void fieldNoteTooLong(FieldReader *r, const char *why);

// Records the input's end inside a record of `of` columns that has `fields`
// of them.
void fieldNoteTruncated(FieldReader *r, int fields, int of);

// The integer rule every table reader converts by, one digit at a time: the
// magnitude is exact up to 2^63 and anything larger reads as
// FIELD_MAGNITUDE_BEYOND, which fits no field.
constexpr uint64_t FIELD_MAGNITUDE_BEYOND = ((uint64_t)1 << 63) + 1;

inline uint64_t addDigit(uint64_t magnitude, unsigned digit)
{
    constexpr uint64_t always_fits = (FIELD_MAGNITUDE_BEYOND - 9) / 10;
    if (magnitude <= always_fits)
        return magnitude * 10 + digit;
    if (magnitude > (FIELD_MAGNITUDE_BEYOND - digit) / 10)
        return FIELD_MAGNITUDE_BEYOND;
    const uint64_t v = magnitude * 10 + digit;
    return v < FIELD_MAGNITUDE_BEYOND ? v : FIELD_MAGNITUDE_BEYOND;
}

// The digits at *p up to the first byte that is not one, as a number, *p
// moved past them: the one place where the readers' fast paths turn digits
// into a number.  Past 19 digits the value wraps; the callers count the
// digits and take no more than fit.
inline uint64_t takeDigits(const char **p)
{
    const char *q = *p;
    uint64_t v = 0;
    // one digit at a time: the loop's end is learnt from the column's usual
    // width, so the next field is read on before this one's value is known
    // (the masks of common/decimal.h would make it wait); each byte is
    // loaded once, unsigned
    for (unsigned d; (d = (unsigned)(unsigned char)*q - '0') <= 9; q++)
        v = v * 10 + d;
    *p = q;
    return v;
}

// FIELD_OK and the value when sign and magnitude give a value in [lo, hi];
// FIELD_RANGE (nothing stored) otherwise.
inline int fieldValue(uint64_t magnitude, bool negative, int64_t lo, int64_t hi, int64_t *value)
{
    if (negative) {
        if (magnitude > (uint64_t)0 - (uint64_t)lo)
            return FIELD_RANGE;
        *value = (int64_t)((uint64_t)0 - magnitude);
        return FIELD_OK;
    }
    if (magnitude > (uint64_t)hi)
        return FIELD_RANGE;
    *value = (int64_t)magnitude;
    return FIELD_OK;
}

// Decimal conversion of a text as "%d" does it: leading white space, an
// optional sign, digits up to the first non-digit.  Returns FIELD_OK,
// FIELD_NONE when the text does not begin with a number, FIELD_RANGE when the
// number does not fit (*value is left alone but for FIELD_OK).
int parseInt64(const char *text, int64_t *value);
int parseInt32(const char *text, int32_t *value);

// The number at the start of text as the conversions above see it: its
// first byte (the sign, or the first digit) in *start and its length in
// bytes; 0 when the text does not begin with one.
int64_t numberSpan(const char *text, const char **start);
