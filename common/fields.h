// Whitespace-separated field reader for the suite's tables.  It converts like
// the C stream conversions the table formats are defined by ("%s", "%d",
// "%ld", "%f"), without regard to line boundaries:
//   - every conversion first skips white space (space, \t, \n, \v, \f, \r);
//   - a text field runs to the next white space;
//   - an integer is an optional sign and decimal digits, stopping at the first
//     non-digit; a value beyond the 64-bit range saturates, and a 32-bit field
//     keeps the low 32 bits of that value, as the C library does;
//   - a field that does not begin with a number converts nothing and stays
//     unread for the next conversion (a lone sign is consumed).
// Unlike the C conversion, a text field longer than its destination is cut,
// never overrun: the whole token is consumed and its full length reported.
#pragma once
#include <cstdint>
#include "common/infile.h"
#include "common/window.h"

struct FieldReader {
    InWindow w;
};

enum { FIELD_END = -1, FIELD_NONE = 0, FIELD_OK = 1 };

// buf must hold at least 4096 bytes.
void fieldReaderInit(FieldReader *r, InFile *in, char *buf, int64_t cap);

// FIELD_END at the end of input before the field began; otherwise copies at
// most cap - 1 bytes and a terminating zero into out and returns the token's
// full length (which may exceed cap - 1).
int64_t readText(FieldReader *r, char *out, int64_t cap);

// FIELD_OK, FIELD_NONE (not a number; nothing stored) or FIELD_END.
int readInt64(FieldReader *r, int64_t *value);
int readInt32(FieldReader *r, int32_t *value);
int readFloat(FieldReader *r, float *value);

// Nonzero when the input could not be read (a directory, an I/O error).
int fieldReaderFailed(const FieldReader *r);

// The integer rule every table reader converts by, one digit at a time:
// the magnitude saturates at 2^63, as strtol's does, and gives the nearest
// 64-bit value.
constexpr uint64_t FIELD_MAGNITUDE_MAX = (uint64_t)1 << 63;

inline uint64_t addDigit(uint64_t magnitude, unsigned digit)
{
    constexpr uint64_t always_fits = (FIELD_MAGNITUDE_MAX - 9) / 10;
    if (magnitude <= always_fits || magnitude <= (FIELD_MAGNITUDE_MAX - digit) / 10)
        return magnitude * 10 + digit;
    return FIELD_MAGNITUDE_MAX;
}

inline int64_t signedMagnitude(uint64_t magnitude, bool negative)
{
    if (negative)
        return magnitude >= FIELD_MAGNITUDE_MAX ? INT64_MIN : -(int64_t)magnitude;
    return magnitude >= FIELD_MAGNITUDE_MAX ? INT64_MAX : (int64_t)magnitude;
}

// Decimal conversion of a text as "%d" does it: leading white space, an
// optional sign, digits up to the first non-digit.  Returns 0 (and leaves
// *value alone) when the text does not begin with a number.
int parseInt64(const char *text, int64_t *value);
int parseInt32(const char *text, int32_t *value);
