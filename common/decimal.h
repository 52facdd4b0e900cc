// Runs of decimal digits converted eight bytes at a time: one load finds
// where the run ends (a mask of the bytes that are no digit) and three
// multiplies convert up to eight digits, in place of a multiply and a branch
// per digit.
//
// The result is exactly that of addDigit (common/fields.h) applied digit by
// digit, the rule every table reader converts by: the magnitude is exact up
// to 2^63 and FIELD_MAGNITUDE_BEYOND beyond, whatever the number of digits,
// leading zeros included.
//
// Nothing at or after the limit is ever read, even where the caller's buffer
// goes on: a run that ends within eight bytes of the limit takes its last
// digits one at a time.
//
// Where the scan of the next field waits on where a run ends (the fast
// helpers of the hit tables, whose numbers have one to five digits), a loop
// whose end the branch predictor learns from the column's width is faster:
// the masks put their latency between one field and the next.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/byteclass.h"
#include "common/fields.h"   // addDigit, FIELD_MAGNITUDE_BEYOND

#define DECIMAL_INLINE inline __attribute__((always_inline))

// The eight bytes at p, the first in the lowest byte.
DECIMAL_INLINE uint64_t decimalLoad8(const char *p)
{
    uint64_t w;
    memcpy(&w, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// Eight bytes with '0' taken from each: a digit becomes its value 0..9.
DECIMAL_INLINE uint64_t decimalValues8(uint64_t w)
{
    return w ^ 0x3030303030303030ull;
}

// Nonzero when a byte of d (decimalValues8) was no digit, and then its
// lowest set bit is the high bit of the first such byte: a digit's value
// plus 0x76 stays below 0x80, and any other byte sets its high bit through
// the sum or through the byte itself.  Only a byte that is no digit can
// carry into the next, so the bytes before the first are exact.
DECIMAL_INLINE uint64_t decimalOthers8(uint64_t d)
{
    return ((d + 0x7676767676767676ull) | d) & 0x8080808080808080ull;
}

// The number spelled by eight digit values (0..9, the first digit in the
// lowest byte): pairs, then fours, then the eight, one multiply each.
DECIMAL_INLINE uint32_t decimalEight(uint64_t d)
{
    d = (d * (10 * 256 + 1)) >> 8;
    d = ((d & 0x00FF00FF00FF00FFull) * (100 * 65536 + 1)) >> 16;
    return (uint32_t)(((d & 0x0000FFFF0000FFFFull) * (10000ull * 4294967296ull + 1)) >> 32);
}

// The number spelled by the first n (1 to 8) of eight digit values: the
// bytes after them are pushed out, and zero bytes, leading zeros, come in
// front.
DECIMAL_INLINE uint32_t decimalFirst(uint64_t d, int n)
{
    return decimalEight(d << (64 - 8 * n));
}

// min(magnitude * 10^n + run, FIELD_MAGNITUDE_BEYOND), run below 10^n: what
// addDigit gives for the n digits of run after magnitude, since every step
// of it is that minimum and the steps are monotone.
DECIMAL_INLINE uint64_t decimalAppend(uint64_t magnitude, int n, uint64_t run)
{
    static constexpr uint64_t POW10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    uint64_t v;
    if (__builtin_mul_overflow(magnitude, POW10[n], &v) || __builtin_add_overflow(v, run, &v) ||
        v > FIELD_MAGNITUDE_BEYOND)
        return FIELD_MAGNITUDE_BEYOND;
    return v;
}

// decimalRun past its first eight bytes, all digits, or within eight bytes
// of the limit: eight digits a step while eight bytes remain, the last ones
// one at a time.  Kept out of line, so that the callers' copies of the first
// step stay short.
__attribute__((noinline)) inline const char *decimalRunOn(const char *p, const char *limit, uint64_t *magnitude)
{
    uint64_t m = *magnitude;
    while (limit - p >= 8) {
        const uint64_t d = decimalValues8(decimalLoad8(p));
        const uint64_t others = decimalOthers8(d);
        if (others != 0) {
            const int n = __builtin_ctzll(others) >> 3;
            *magnitude = n > 0 ? decimalAppend(m, n, decimalFirst(d, n)) : m;
            return p + n;
        }
        m = decimalAppend(m, 8, decimalEight(d));
        p += 8;
    }
    for (; p < limit && isDigitByte((unsigned char)*p); p++)
        m = addDigit(m, (unsigned)(*p - '0'));
    *magnitude = m;
    return p;
}

// Converts the run of digits at p, which ends at the first byte that is no
// digit or at limit, continuing *magnitude (0 for a new number; a number cut
// by the end of a buffer goes on with what the first piece gave).  Returns
// the byte after the run; its length is the digit count.
DECIMAL_INLINE const char *decimalRun(const char *p, const char *limit, uint64_t *magnitude)
{
    // a table's numbers mostly end within their first eight bytes: one load,
    // one conversion, no loop
    if (limit - p >= 8) {
        const uint64_t d = decimalValues8(decimalLoad8(p));
        const uint64_t others = decimalOthers8(d);
        if (others != 0) {
            const int n = __builtin_ctzll(others) >> 3;
            if (n > 0)
                *magnitude = decimalAppend(*magnitude, n, decimalFirst(d, n));
            return p + n;
        }
    }
    return decimalRunOn(p, limit, magnitude);
}


