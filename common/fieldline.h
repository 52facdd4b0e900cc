// The whole-plain-line fast path of the table reader (common/fields.h).
// Nearly every table is written one record to a line of plain tokens, so a
// reader first tries a record as such a line (fieldLine and the fast*
// helpers, or a line map), and falls back to the field conversions only
// where a record is anything else.  The fast helpers succeed only where the
// conversions would give the same result, so the fallback restarts the
// record from its start.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/byteclass.h"
#include "common/fields.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The unread bytes up to a line feed at or after the next one (the last the
// window holds, as the row tally found it): *p is the first unread byte,
// *nl that line feed.  The fast helpers never scan past a line feed, so it
// bounds them.  False when the window holds no line feed (the input ends
// without one, or the line is longer than the window).  The reader must
// count rows.
bool fieldLineMore(FieldReader *r, const char **p, const char **nl);

inline bool fieldLine(FieldReader *r, const char **p, const char **nl)
{
    InWindow *w = &r->w;
    // the line feed that ended the last record, and any blank, go first
    // (a byte above ' ', the usual first byte of a line, is settled at once)
    while (w->pos < w->end && (unsigned char)w->buf[w->pos] <= ' ' && isTableSpace((unsigned char)w->buf[w->pos]))
        w->pos++;
    const int64_t last = r->line_start - 1 - w->base;
    if (r->line_start > 0 && last >= w->pos && last < w->end) {
        *p = w->buf + w->pos;
        *nl = w->buf + last;
        return true;
    }
    return fieldLineMore(r, p, nl);
}

// Marks the bytes up to q as read (q lies in the window).
inline void fieldConsume(FieldReader *r, const char *q)
{
    r->w.pos = q - r->w.buf;
}

#define FIELD_INLINE inline __attribute__((always_inline))

// The fast helpers work inside one line: every scan stops at the line feed at
// its end at the latest.  Each returns false where the plain case does not
// hold.

// Skips blanks and tabs to the next token; false when the line ends first.
FIELD_INLINE bool fastSkip(const char **p)
{
    const char *q = *p;
    // the usual single blank in two tests
    if (q[0] == ' ' && (unsigned char)q[1] > ' ') {
        *p = q + 1;
        return true;
    }
    while (*q == ' ' || *q == '\t')
        q++;
    *p = q;
    return (unsigned char)*q > ' ';
}

// A token of printable bytes (and bytes of 128 or more) ended by white space;
// limit is one past a line feed that ends the scan at the latest.
FIELD_INLINE bool fastToken(const char **p, const char *limit, const char **start, int64_t *len)
{
    if (!fastSkip(p))
        return false;
    const char *q = *p;
    *start = q;
    // eight bytes at a time: the first byte below 0x21 ends the token (a
    // borrow can only mark bytes after the first that is below)
    for (;;) {
        if (q + 8 > limit) {
            while ((unsigned char)*q > ' ')
                q++;
            break;
        }
        uint64_t x;
        memcpy(&x, q, 8);
        const uint64_t below = (x - 0x2121212121212121ull) & ~x & 0x8080808080808080ull;
        if (below != 0) {
            q += __builtin_ctzll(below) >> 3;
            break;
        }
        q += 8;
    }
    if (!isTableSpace((unsigned char)*q))
        return false;
    *len = q - *start;
    *p = q;
    return true;
}

// An optional sign and at most ten digits of a value that fits 32 bits,
// ended by white space: anything longer (leading zeros, a value out of
// range) is left to readInt32, which tells the two apart.
FIELD_INLINE bool fastInt(const char **p, int32_t *value)
{
    if (!fastSkip(p))
        return false;
    const char *q = *p;
    bool neg = false;
    if (*q == '-' || *q == '+')
        neg = *q++ == '-';
    const char *digits = q;
    const uint64_t v = takeDigits(&q);
    const int64_t n = q - digits;
    // one to nine digits fit whatever they are: one test for nearly every
    // number, the range only for ten
    if ((uint64_t)(n - 1) >= 9 && (n != 10 || v > (uint64_t)INT32_MAX + neg))
        return false;
    if (!isTableSpace((unsigned char)*q))
        return false;
    *value = (int32_t)(uint32_t)(neg ? (uint64_t)0 - v : v);
    *p = q;
    return true;
}

// As fastInt; *plain tells whether the token is the value's own decimal
// form (no sign but a "-" before a nonzero value, no leading zero, at most 9
// digits) standing after exactly one blank, so that it may be copied as
// printed.
FIELD_INLINE bool fastIntPlain(const char **p, int32_t *value, bool *plain)
{
    const char *sep = *p;
    if (!fastInt(p, value))
        return false;
    const char *tok = sep + 1, *end = *p;
    *plain = false;
    if (sep[0] != ' ' || (unsigned char)tok[0] <= ' ' || tok[0] == '+')
        return true;
    const char *d = tok[0] == '-' ? tok + 1 : tok;
    const int64_t n = end - d;
    *plain = n <= 9 && (d[0] != '0' || (n == 1 && d == tok));
    return true;
}

// Digits with an optional fraction, at most 7 digits in all, ended by white
// space: the quotient of two exactly held floats, which strtof also gives.
FIELD_INLINE bool fastFloat(const char **p, float *value)
{
    static const float POW10[] = {1.0f, 10.0f, 100.0f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    if (!fastSkip(p))
        return false;
    const char *q = *p;
    const char *const whole = q;
    uint64_t m = takeDigits(&q);
    const int64_t digits = q - whole;
    int64_t frac = 0;
    if (digits == 0)
        return false;
    if (*q == '.') {
        const char *const part = ++q;
        const uint64_t f = takeDigits(&q);
        frac = q - part;
        if (frac == 0 || digits + frac > 7)
            return false;
        m = m * (uint64_t)POW10[frac] + f;
    }
    if (digits + frac > 7 || !isTableSpace((unsigned char)*q))
        return false;
    *value = (float)m / POW10[frac];
    *p = q;
    return true;
}

// Line maps: the tables are almost all lines of single-blank separated
// tokens, and scanning such a line token by token costs a mispredicted branch
// at the end of every token.  A map classifies 64 bytes at a time (white
// space or below, blank or not), so that token ends come from bit scans, and
// a number's digits are checked 16 bytes at once.  A mapped line gives
// exactly what the fast helpers above would give; every other line is left
// to them.

enum { LINE_MAP_WORDS = 8 };   // a mapped record lies within 512 bytes
enum { LINE_MAP_TOKENS = 16 };

struct LineMap {
    const char *p;                 // the line's first byte
    int32_t end[LINE_MAP_TOKENS];   // offset of the blank after token k
};

// Offset of token k's first byte (tokens are separated by one blank).
FIELD_INLINE int32_t lineTokenStart(const LineMap *m, int k)
{
    return k == 0 ? 0 : m->end[k - 1] + 1;
}

// Bit i of *space: q[i] is ' ' or below; of *blank: q[i] is ' '.
FIELD_INLINE void lineMapBlock(const char *q, uint64_t *space, uint64_t *blank)
{
    const Bytes64 b = load64(q);
    *space = lowMask(b);
    *blank = bytesEqual64(b, ' ');
}

#if defined(__SSE2__)
// The last byte c of the n bytes at p, or null; the 16 bytes before p + n
// are read when they lie at or after lo.
FIELD_INLINE const char *lastByte(const char *p, size_t n, char c, const char *lo)
{
    const char *e = p + n;
    const __m128i want = _mm_set1_epi8(c);
    while (e > p && e - lo >= 16) {
        unsigned mk = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(e - 16)), want));
        if (e - 16 < p)
            mk &= ~0u << (p - (e - 16));
        if (mk != 0)
            return e - 16 + (31 - __builtin_clz(mk));
        e -= 16;
    }
    while (e > p)
        if (*--e == c)
            return e;
    return nullptr;
}
#else
FIELD_INLINE const char *lastByte(const char *p, size_t n, char c, const char *)
{
    for (const char *e = p + n; e > p;)
        if (*--e == c)
            return e;
    return nullptr;
}
#endif

// Maps the first n tokens (n at most LINE_MAP_TOKENS) of the line at the
// reader's next unread byte p, whose line ends at or before nl (see
// fieldLine).  True when each token is a nonempty run of bytes above ' ', each
// but the last is followed by exactly one ' ', the last by white space, and
// all lie within the window's readable bytes and LINE_MAP_WORDS * 64 bytes.
FIELD_INLINE bool mapLine(const FieldReader *r, const char *p, const char *nl, int n, LineMap *m)
{
    m->p = p;
    int found = 0, words = 0;
    uint64_t carry = 0, bad = 0;
    while (found < n) {
        const char *q = p + 64 * words;
        // past the line feed no further token can be plain; a block is read
        // whole, within the window's padding
        if (words == LINE_MAP_WORDS || q > nl || r->readable == nullptr || q + 64 > r->readable)
            return false;
        uint64_t space, blank;
        lineMapBlock(q, &space, &blank);
        // two white space bytes in a row make an empty token
        const uint64_t twice = space & ((space << 1) | carry);
        carry = space >> 63;
        uint64_t rest = space, last = 0;
        while (rest != 0 && found < n) {
            m->end[found++] = 64 * words + __builtin_ctzll(rest);
            last = rest & (0 - rest);
            rest &= rest - 1;
        }
        // what counts is up to the last token's end, which may be any white
        // space; before it only single blanks
        const uint64_t end = found < n ? 0 : last;
        const uint64_t upto = found < n ? ~0ull : (last - 1) | last;
        bad |= (twice & upto) | (space & ~blank & upto & ~end);
        words++;
    }
    return bad == 0 && m->end[0] != 0 && isTableSpace((unsigned char)p[m->end[n - 1]]);
}

// Token k as a plain decimal: an optional "-", one to nine digits, no
// leading zero (nor "-0"): the value's own printed form.  The 16 bytes from
// the token's start are read (a mapped line has the window's padding behind).
FIELD_INLINE bool mapPlainInt(const LineMap *m, int k)
{
    const int32_t a = lineTokenStart(m, k);
    const unsigned len = (unsigned)(m->end[k] - a);
    const char *t = m->p + a;
    const unsigned neg = t[0] == '-';
    if (len - neg - 1 >= 9)
        return false;
    const unsigned want = (1u << len) - 1;
    return ((digitMask16(t) | neg) & want) == want && (t[neg] != '0' || len == 1);
}
