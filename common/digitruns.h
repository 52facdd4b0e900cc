// Runs of digits long enough that the number they spell may not fit 32 bits.
// The table readers refuse such a number before anything is written, so a
// whole-table look at the table's shape (common/tableshape.h) counts a run of
// LONG_DIGITS digits, found 64 bytes at a time, as a doubt that only
// converting the table settles.
#pragma once
#include <cstdint>

#include "common/byteclass.h"

// A number of fewer digits than this fits 32 bits whatever they are
// (INT32_MAX has ten).
constexpr int LONG_DIGITS = 10;

// True when the 64 bytes whose digits are the bits of d hold a run of
// LONG_DIGITS digits, counting the *run digits that ended the bytes before;
// *run becomes the digits that end these.
inline bool longDigits64(uint64_t d, int64_t *run)
{
    if (d == 0) {
        *run = 0;
        return false;
    }
    if (~d == 0) {
        *run += 64;
        return *run >= LONG_DIGITS;
    }
    // a run that began before the block, and runs inside it
    if (*run + __builtin_ctzll(~d) >= LONG_DIGITS)
        return true;
    uint64_t r = d & (d >> 1);   // bit i: digits at i, i + 1
    r &= r >> 2;                 // i to i + 3
    r &= r >> 4;                 // i to i + 7
    *run = __builtin_clzll(~d);
    return (r & (d >> 8) & (d >> 9)) != 0;
}
