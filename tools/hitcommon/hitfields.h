// Field reader of the hit tables over the shared window.  It converts like
// the suite's field reader (common/fields.h), without regard to line
// boundaries: texts run to the next white space and are cut to their
// destination, integers are an optional sign and digits (one that does not
// fit 32 bits is FIELD_RANGE, never wrapped), identities are taken as "%f"
// takes them (FloatScan); a field that does not convert stays unread for the
// next conversion.
//
// Hit tables have a hundred million fields, so the readers of the two tools
// first try a record as one line of plain tokens (hitLine and the fast*
// helpers below), and fall back to these conversions only where a record is
// anything else.  The fast helpers succeed only where the conversions would
// give the same result, so the fallback restarts the record from its start.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/byteclass.h"
#include "common/fields.h"   // FIELD_END, FIELD_NONE, FIELD_OK
#include "common/infile.h"
#include "common/refusal.h"
#include "common/tableshape.h"
#include "common/window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A field that does not convert is kept in the suite's one fault record
// (common/refusal.h); the first one met ends the run before anything of the
// table is printed.
using RangeFault = NumberFault;
enum {
    HIT_FAULT_RANGE = FAULT_RANGE,
    HIT_FAULT_TOKEN = FAULT_TOKEN,
    HIT_FAULT_TRUNCATED = FAULT_TRUNCATED,
    HIT_FAULT_TOO_LONG = FAULT_TOO_LONG,
};

// Records the input's end inside a record of `of` columns that has `fields`
// of them, as r->range.
struct HitReader;
void hitNoteTruncated(HitReader *r, int fields, int of);

// Records a text that ends at the window's next unread byte and is longer
// than what a row keeps of it, as r->range; why: "read name of 65
// characters, the limit is 60".
void hitNoteTooLong(HitReader *r, const char *why);

struct HitReader {
    InWindow w;
    const char *readable; // one past the last byte of buf that may be read (cap + pad)
    int err;              // errno of a failed read, 0 when none
    // The table's rows as the counting pass would count them (line pieces of
    // at most 1999 bytes, a last line without a line feed included), tallied
    // over the bytes as they come in, so that one pass can do without the
    // other.
    int64_t rows_read;    // pieces ended by a line feed in the bytes read so far
    int64_t line_start;   // input offset where the current line began
    int64_t line_feeds;   // line feeds in the bytes read so far
    RangeFault range;     // the last integer that did not fit (hitInt32, hitNoteRange)
    // hitScanTable: the tally also looks at the table's shape
    TableShape *shape;
};

// buf holds cap bytes (at least 4096); a line longer than cap only ever takes
// the slow conversions.  With pad HIT_PAD (buf then holds cap + HIT_PAD
// bytes) the readers may map whole lines (hitMapLine); without, they never do.
constexpr int64_t HIT_PAD = 64;
void hitReaderInit(HitReader *r, InFile *in, char *buf, int64_t cap, int64_t pad = 0);

// As readText, readInt32 and readFloat of common/fields.h; an integer that
// does not fit, or a token that does not convert (FIELD_NONE), also leaves
// its text and line in r->range (the caller names the column).
int64_t hitText(HitReader *r, char *out, int64_t cap);
int hitInt32(HitReader *r, int32_t *value);
int hitFloat(HitReader *r, float *value);

// Rows of the bytes read so far; at the end of the input, of the whole table.
int64_t hitRows(const HitReader *r);

// Notes in r->range a number of n bytes at p, which lies in the window (its
// first min(n, 65) bytes at least), as one that does not fit.
void hitNoteRange(HitReader *r, const char *p, int64_t n);

// Reads the whole input, tallying its rows (hitRows) and looking at its
// shape (common/tableshape.h, started by the caller): a table it leaves no
// doubt about converts whole.  A failed read shows in the reader.
void hitScanTable(HitReader *r, TableShape *shape);

// Nonzero when a read failed.
inline int hitFailed(const HitReader *r)
{
    return r->w.failed;
}

// The unread bytes up to a line feed at or after the next one (the last the
// window holds): *p is the first unread byte, *nl that line feed.  The fast
// helpers never scan past a line feed, so it bounds them.  False when the
// window holds no line feed (the input ends without one, or the line is
// longer than the window).
bool hitLineMore(HitReader *r, const char **p, const char **nl);

inline bool hitLine(HitReader *r, const char **p, const char **nl)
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
    return hitLineMore(r, p, nl);
}

// Marks the bytes up to q as read (q lies in the window).
inline void hitConsume(HitReader *r, const char *q)
{
    r->w.pos = q - r->w.buf;
}

#define HIT_INLINE inline __attribute__((always_inline))

HIT_INLINE bool hitIsSpace(unsigned char c)
{
    return isTableSpace(c);
}

// The fast helpers work inside one line: every scan stops at the line feed at
// its end at the latest.  Each returns false where the plain case does not
// hold.

// Skips blanks and tabs to the next token; false when the line ends first.
HIT_INLINE bool fastSkip(const char **p)
{
    const char *q = *p;
    while (*q == ' ' || *q == '\t')
        q++;
    *p = q;
    return (unsigned char)*q > ' ';
}

// A token of printable bytes (and bytes of 128 or more) ended by white space;
// limit is one past a line feed that ends the scan at the latest.
HIT_INLINE bool fastToken(const char **p, const char *limit, const char **start, int64_t *len)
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
    if (!hitIsSpace((unsigned char)*q))
        return false;
    *len = q - *start;
    *p = q;
    return true;
}

// An optional sign and at most ten digits of a value that fits 32 bits,
// ended by white space: anything longer (leading zeros, a value out of
// range) is left to hitInt32, which tells the two apart.
HIT_INLINE bool fastInt(const char **p, int32_t *value)
{
    if (!fastSkip(p))
        return false;
    const char *q = *p;
    bool neg = false;
    if (*q == '-' || *q == '+')
        neg = *q++ == '-';
    const char *digits = q;
    uint64_t v = 0;
    // one digit at a time: the loop's end is learnt from the column's usual
    // width, so the next field is read on before this one's value is known
    // (the masks of common/decimal.h would make it wait); each byte is
    // loaded once, unsigned
    for (unsigned d; (d = (unsigned)(unsigned char)*q - '0') <= 9; q++)
        v = v * 10 + d;
    const int64_t n = q - digits;
    // one to nine digits fit whatever they are: one test for nearly every
    // number, the range only for ten
    if ((uint64_t)(n - 1) >= 9 && (n != 10 || v > (uint64_t)INT32_MAX + neg))
        return false;
    if (!hitIsSpace((unsigned char)*q))
        return false;
    *value = (int32_t)(uint32_t)(neg ? (uint64_t)0 - v : v);
    *p = q;
    return true;
}

// As fastInt; *plain tells whether the token is the value's own decimal
// form (no sign but a "-" before a nonzero value, no leading zero, at most 9
// digits) standing after exactly one blank, so that it may be copied as
// printed.
HIT_INLINE bool fastIntPlain(const char **p, int32_t *value, bool *plain)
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
HIT_INLINE bool fastFloat(const char **p, float *value)
{
    static const float POW10[] = {1.0f, 10.0f, 100.0f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    if (!fastSkip(p))
        return false;
    const char *q = *p;
    uint32_t m = 0;
    int digits = 0, frac = 0;
    while ((unsigned)(*q - '0') <= 9) {
        m = m * 10 + (uint32_t)(*q++ - '0');
        digits++;
    }
    if (digits == 0)
        return false;
    if (*q == '.') {
        q++;
        while ((unsigned)(*q - '0') <= 9) {
            m = m * 10 + (uint32_t)(*q++ - '0');
            frac++;
        }
        if (frac == 0)
            return false;
    }
    if (digits + frac > 7 || !hitIsSpace((unsigned char)*q))
        return false;
    *value = (float)m / POW10[frac];
    *p = q;
    return true;
}

// Line maps: the hit tables are almost all lines of single-blank separated
// tokens, and scanning such a line token by token costs a mispredicted branch
// at the end of every token.  A map classifies 64 bytes at a time (white
// space or below, blank or not), so that token ends come from bit scans, and
// a number's digits are checked 16 bytes at once.  A mapped line gives
// exactly what the fast helpers above would give; every other line is left
// to them.

enum { HIT_MAP_WORDS = 8 };   // a mapped record lies within 512 bytes
enum { HIT_MAP_TOKENS = 16 };

struct HitMap {
    const char *p;                 // the line's first byte
    int32_t end[HIT_MAP_TOKENS];   // offset of the blank after token k
};

// Offset of token k's first byte (tokens are separated by one blank).
HIT_INLINE int32_t hitTokenStart(const HitMap *m, int k)
{
    return k == 0 ? 0 : m->end[k - 1] + 1;
}

// Bit i of *space: q[i] is ' ' or below; of *blank: q[i] is ' '.
HIT_INLINE void hitMapBlock(const char *q, uint64_t *space, uint64_t *blank)
{
    const Bytes64 b = load64(q);
    *space = lowMask(b);
    *blank = bytesEqual64(b, ' ');
}

// Bit i: q[i] is a digit, for the 16 bytes at q.
HIT_INLINE unsigned hitDigits16(const char *q)
{
    return digitMask16(q);
}

#if defined(__SSE2__)
// The last byte c of the n bytes at p, or null; the 16 bytes before p + n
// are read when they lie at or after lo.
HIT_INLINE const char *hitLastByte(const char *p, size_t n, char c, const char *lo)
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
HIT_INLINE const char *hitLastByte(const char *p, size_t n, char c, const char *)
{
    for (const char *e = p + n; e > p;)
        if (*--e == c)
            return e;
    return nullptr;
}
#endif

// Maps the first n tokens (n at most HIT_MAP_TOKENS) of the line at the
// reader's next unread byte p, whose line ends at or before nl (see
// hitLine).  True when each token is a nonempty run of bytes above ' ', each
// but the last is followed by exactly one ' ', the last by white space, and
// all lie within the window's readable bytes and HIT_MAP_WORDS * 64 bytes.
HIT_INLINE bool hitMapLine(const HitReader *r, const char *p, const char *nl, int n, HitMap *m)
{
    m->p = p;
    int found = 0, words = 0;
    uint64_t carry = 0, bad = 0;
    while (found < n) {
        const char *q = p + 64 * words;
        // past the line feed no further token can be plain; a block is read
        // whole, within the window's padding
        if (words == HIT_MAP_WORDS || q > nl || r->readable == nullptr || q + 64 > r->readable)
            return false;
        uint64_t space, blank;
        hitMapBlock(q, &space, &blank);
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
    return bad == 0 && m->end[0] != 0 && hitIsSpace((unsigned char)p[m->end[n - 1]]);
}

// Token k as a plain decimal: an optional "-", one to nine digits, no
// leading zero (nor "-0"): the value's own printed form.  The 16 bytes from
// the token's start are read (a mapped line has the window's padding behind).
HIT_INLINE bool hitPlainInt(const HitMap *m, int k)
{
    const int32_t a = hitTokenStart(m, k);
    const unsigned len = (unsigned)(m->end[k] - a);
    const char *t = m->p + a;
    const unsigned neg = t[0] == '-';
    if (len - neg - 1 >= 9)
        return false;
    const unsigned want = (1u << len) - 1;
    return ((hitDigits16(t) | neg) & want) == want && (t[neg] != '0' || len == 1);
}
