// A look at a table's bytes, 64 at a time, before it is read: where it
// finds nothing to doubt, every record of the table converts whole, and the
// conversion need not be run over the table once more to find the first
// record that does not.  It has no doubt when
//   - the table's tokens make a whole number of records;
//   - every token of a number column is digits with at most a sign in front
//     (anything else may be no number, or a number and the next field);
//   - no token is token_cap bytes or longer, and no LONG_DIGITS digits stand
//     in a row (a number that may not fit).
// Records are counted in tokens, as the field conversions count them, so
// that records spanning lines or sharing one are no cause for doubt.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/byteclass.h"
#include "common/digitruns.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SHAPE_DEPOSIT 1
#endif

struct TableShape {
    int columns;            // fields per record
    uint32_t text_columns;  // bit c: column c (from 0) takes any token
    int64_t token_cap;
    int64_t tokens;         // tokens begun in the bytes looked at
    int column;             // tokens % columns
    int64_t token_len;      // bytes of the token those bytes end in
    int64_t digit_run;      // digits they end in
    bool after_sign;        // they end in a sign that begins a number column's token
    bool doubt;
    // for c from -1 to columns + 63: the column of c tokens on (c + 1 in
    // wrap, c as a column taking any token in text), so that a block's
    // tokens are placed without a division
    uint8_t wrap[128];
    bool text[128];
    // shifts that leave bit i of a block's mask set only where token_cap
    // bytes from i on are all of tokens (all 0 when token_cap is over 64)
    uint8_t run_shift[6];
    // for c below columns: bit k set when column (c + k) % columns holds
    // numbers, so that one deposit onto a block's token starts marks those of
    // number columns (where the processor has the instruction for it)
    uint64_t number_run[32];
    bool deposit;
};

inline void shapeStart(TableShape *s, int columns, uint32_t text_columns, int64_t token_cap)
{
    s->columns = columns;
    s->text_columns = text_columns;
    s->token_cap = token_cap;
    s->tokens = 0;
    s->column = 0;
    s->token_len = 0;
    s->digit_run = 0;
    s->after_sign = false;
    s->doubt = false;
    // 1, 2, 4, ... then the rest: bit i comes to stand for bytes i to
    // i + token_cap - 1
    int64_t have = 1;
    int k = 0;
    for (; have * 2 <= token_cap && k < 6; have *= 2)
        s->run_shift[k++] = (uint8_t)have;
    if (have < token_cap && k < 6 && token_cap <= 64)
        s->run_shift[k++] = (uint8_t)(token_cap - have);
    if (token_cap > 64)
        k = 0;
    for (; k < 6; k++)
        s->run_shift[k] = 0;
    for (int c = -1; c < 127; c++) {
        const int column = (c + columns) % columns;
        s->wrap[c + 1] = (uint8_t)column;
        s->text[c + 1] = ((text_columns >> column) & 1) != 0;
    }
    for (int c = 0; c < columns && c < 32; c++) {
        uint64_t run = 0;
        for (int k = 0; k < 64; k++)
            run |= (uint64_t)(((text_columns >> ((c + k) % columns)) & 1) == 0) << k;
        s->number_run[c] = run;
    }
#ifdef SHAPE_DEPOSIT
    s->deposit = columns <= 32 && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
    s->deposit = false;
#endif
}

// Bits set in each byte value.
constexpr struct ShapeBits8 {
    uint8_t n[256];
    constexpr ShapeBits8() : n()
    {
        for (int i = 0; i < 256; i++)
            n[i] = (uint8_t)((i & 1) + (i >> 1 & 1) + (i >> 2 & 1) + (i >> 3 & 1) + (i >> 4 & 1) + (i >> 5 & 1) +
                             (i >> 6 & 1) + (i >> 7 & 1));
    }
    constexpr uint8_t operator[](unsigned i) const { return n[i]; }
} SHAPE_BITS8;

// c (at least -1, below columns + 64) as a column.
inline int shapeColumn(const TableShape *s, int c)
{
    return s->wrap[c + 1];
}

// Whether column c (as shapeColumn takes it) takes any token.
inline bool shapeText(const TableShape *s, int c)
{
    return s->text[c + 1];
}

// Everything of a block but where its bad bytes lie: *starts gets the bytes
// that begin a token.  False when the block settles a doubt by itself.
inline bool shapeRuns(TableShape *s, uint64_t blank, uint64_t digit, uint64_t *starts_out)
{
    const uint64_t word = ~blank;
    const uint64_t starts = word & ~((word << 1) | (s->token_len > 0 ? 1 : 0));
    // a sign that began the bytes before is followed by a digit
    if (s->after_sign && (digit & 1) == 0) {
        s->doubt = true;
        return false;
    }
    s->after_sign = false;
    // tokens too long: one that began before, one wholly inside
    if (blank == 0) {
        s->token_len += 64;
    } else {
        if (s->token_len + __builtin_ctzll(blank) >= s->token_cap)
            s->doubt = true;
        s->token_len = __builtin_clzll(blank);
    }
    if (s->token_cap <= 64) {
        uint64_t r = word;
        for (int k = 0; k < 6; k++)
            r &= r >> s->run_shift[k];
        s->doubt |= r != 0;
    }
    s->doubt |= s->token_len >= s->token_cap || longDigits64(digit, &s->digit_run);
    *starts_out = starts;
    return true;
}

// The bytes of a block that a number column's token may not hold: anything
// but digits and a sign that begins the token, followed by a digit (for a
// sign that ends the block, the next block's first byte tells).  All are
// bytes of tokens other than digits.
inline uint64_t shapeBad(uint64_t blank, uint64_t digit, uint64_t sign, uint64_t starts)
{
    const uint64_t last = 1ull << 63;
    return (~blank & ~digit & ~sign) | (sign & ~starts) | (sign & ~(digit >> 1) & ~last);
}

// The next 64 bytes after those looked at so far, by their classes
// (common/byteclass.h), the block's tokens placed one bad byte at a time.
inline void shapeMasksEach(TableShape *s, uint64_t blank, uint64_t digit, uint64_t sign)
{
    uint64_t starts;
    if (!shapeRuns(s, blank, digit, &starts))
        return;
    const uint64_t last = 1ull << 63, bad = shapeBad(blank, digit, sign, starts);
    // the tokens begun up to each byte: byte j of before holds those begun in
    // bytes 0 to 8j - 1 (a population count, its per-byte sums kept)
    uint64_t c = starts - ((starts >> 1) & 0x5555555555555555ull);
    c = (c & 0x3333333333333333ull) + ((c >> 2) & 0x3333333333333333ull);
    c = (c + (c >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    const uint64_t upto_byte = c * 0x0101010101010101ull;
    const int begun = (int)(upto_byte >> 56);
    const uint64_t before = upto_byte << 8;
    if ((sign & starts & last) != 0 && !shapeText(s, s->column + begun - 1))
        s->after_sign = true;
    // each token holding such a byte: it began here, or is the last that
    // began before, and must be of a column that takes any token
    uint64_t rest = bad;
    while (rest != 0) {
        const int at = __builtin_ctzll(rest);
        const int byte = at >> 3;
        const unsigned in_byte = (unsigned)(starts >> (8 * byte)) & ((2u << (at & 7)) - 1);
        const int tokens = (int)((before >> (8 * byte)) & 0xFF) + SHAPE_BITS8[in_byte];
        if (!shapeText(s, s->column + tokens - 1)) {
            s->doubt = true;
            break;
        }
        // on to the first bad byte after the token's end
        const uint64_t after = blank & (~1ull << at);
        rest &= 0 - (after & (0 - after));
    }
    s->tokens += begun;
    s->column = shapeColumn(s, s->column + begun);
}

#ifdef SHAPE_DEPOSIT
// shapeBlock with no loop over the tokens: the starts of number columns'
// tokens are the column pattern deposited onto the block's token starts (a
// token that began before counts as starting at byte 0), spread over their
// tokens by a carry that runs to each token's end.  Signs are looked for
// only in a block where a number column's token holds more than digits.
__attribute__((target("bmi2,popcnt"))) inline void shapeLoadedDeposit(TableShape *s, const Bytes64 &b)
{
    const uint64_t blank = spaceMask(b), digit = digitMask(b);
    uint64_t starts;
    if (!shapeRuns(s, blank, digit, &starts))
        return;
    const uint64_t word = ~blank, going_on = word & 1 & ~starts;
    const uint64_t pattern = s->number_run[going_on != 0 ? shapeColumn(s, s->column - 1) : s->column];
    const uint64_t number_starts = _pdep_u64(pattern, starts | going_on);
    const uint64_t number_bytes = (word ^ (word + number_starts)) & word;
    if ((word & ~digit & number_bytes) != 0) {
        const uint64_t sign = signMask(b);
        if ((shapeBad(blank, digit, sign, starts) & number_bytes) != 0) {
            s->doubt = true;
            return;
        }
        s->after_sign = (sign & number_starts) >> 63 != 0;
    }
    const int begun = __builtin_popcountll(starts);
    s->tokens += begun;
    s->column = shapeColumn(s, s->column + begun);
}
#endif

// The next 64 bytes after those looked at so far, loaded: a reader that
// loads them for its own ends looks at the shape in the same sweep.
inline void shapeLoaded(TableShape *s, const Bytes64 &b)
{
    if (s->doubt)
        return;
#ifdef SHAPE_DEPOSIT
    if (s->deposit) {
        shapeLoadedDeposit(s, b);
        return;
    }
#endif
    shapeMasksEach(s, spaceMask(b), digitMask(b), signMask(b));
}

// The 64 bytes at p, after those looked at so far.
inline void shapeBlock(TableShape *s, const char *p)
{
    shapeLoaded(s, load64(p));
}

// Any n bytes at p, after those looked at so far, one at a time.
inline void shapeBytes(TableShape *s, const char *p, int64_t n)
{
    for (int64_t k = 0; k < n && !s->doubt; k++) {
        const unsigned char c = (unsigned char)p[k];
        const bool digit = (unsigned)(c - '0') <= 9;
        if (s->after_sign && !digit) {
            s->doubt = true;
            break;
        }
        s->after_sign = false;
        if (isTableSpace(c)) {
            s->token_len = 0;
            s->digit_run = 0;
            continue;
        }
        if (s->token_len++ == 0) {
            s->tokens++;
            s->column = shapeColumn(s, s->column + 1);
        }
        s->digit_run = digit ? s->digit_run + 1 : 0;
        if (s->token_len >= s->token_cap || s->digit_run >= LONG_DIGITS) {
            s->doubt = true;
            break;
        }
        if (digit || shapeText(s, s->column - 1))
            continue;
        if ((c == '+' || c == '-') && s->token_len == 1)
            s->after_sign = true;
        else
            s->doubt = true;
    }
}

// Whether the table looked at whole leaves a doubt.
inline bool shapeDoubts(const TableShape *s)
{
    return s->doubt || s->after_sign || s->column != 0;
}
