#include "tools/hitcommon/hitfields.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

enum { PIECE = 1999 };   // bytes of a line that the counting pass counts as one row

void hitReaderInit(HitReader *r, InFile *in, char *buf, int64_t cap, int64_t pad)
{
    winInit(&r->w, in, buf, cap);
    // a line map reads whole blocks of HIT_PAD bytes from the line's start
    r->readable = pad >= HIT_PAD ? buf + cap + HIT_PAD : nullptr;
    r->err = 0;
    r->rows_read = 0;
    r->line_start = 0;
}

#if defined(__SSE2__)
// Bit i: q[i] is a line feed; *count: how many there are (summed by the
// vector unit: a population count is a library call on plain x86-64).
static inline uint64_t lineFeeds64(const char *q, int *count)
{
    const __m128i lf = _mm_set1_epi8('\n'), one = _mm_set1_epi8(1);
    __m128i sum = _mm_setzero_si128();
    uint64_t m = 0;
    for (int i = 0; i < 4; i++) {
        const __m128i eq = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(q + 16 * i)), lf);
        m |= (uint64_t)(uint32_t)_mm_movemask_epi8(eq) << (16 * i);
        sum = _mm_add_epi8(sum, _mm_and_si128(eq, one));
    }
    sum = _mm_sad_epu8(sum, _mm_setzero_si128());
    *count = _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
    return m;
}
#else
static inline uint64_t lineFeeds64(const char *q, int *count)
{
    uint64_t m = 0;
    int n = 0;
    for (int i = 0; i < 64; i++) {
        m |= (uint64_t)(q[i] == '\n') << i;
        n += q[i] == '\n';
    }
    *count = n;
    return m;
}
#endif

// Counts the rows that end in bytes [from, to) of the window.
static void tally(HitReader *r, int64_t from, int64_t to)
{
    const char *p = r->w.buf + from, *end = r->w.buf + to;
    int64_t rows = r->rows_read, start = r->line_start;
    // 64 bytes at a time: only the first line that ends in a block can be
    // longer than a piece; the others are rows of their own
    const int64_t base = r->w.base;
    for (; end - p >= 64; p += 64) {
        int count;
        const uint64_t nl = lineFeeds64(p, &count);
        if (nl == 0)
            continue;
        const int64_t at = base + (p - r->w.buf);
        const int64_t first = at + __builtin_ctzll(nl) + 1;
        rows += (first - start + PIECE - 1) / PIECE + count - 1;
        start = at + 64 - __builtin_clzll(nl);
    }
    while (p < end) {
        const char *nl = (const char *)memchr(p, '\n', (size_t)(end - p));
        if (nl == nullptr)
            break;
        const int64_t at = base + (nl - r->w.buf) + 1;
        rows += (at - start + PIECE - 1) / PIECE;
        start = at;
        p = nl + 1;
    }
    r->rows_read = rows;
    r->line_start = start;
}

int64_t hitRows(const HitReader *r)
{
    int64_t rows = r->rows_read;
    const int64_t tail = r->w.base + r->w.end - r->line_start;
    if (r->w.eof && tail > 0)
        rows += (tail + PIECE - 1) / PIECE;
    return rows;
}

// More bytes behind the unread ones; the number of unread bytes afterwards
// (0 at the end of the input or after a failed read).
static int64_t more(HitReader *r)
{
    errno = 0;
    const int64_t got = winMore(&r->w);
    if (got < 0) {
        if (r->err == 0)
            r->err = errno != 0 ? errno : EIO;
        return 0;
    }
    if (got > 0)
        tally(r, r->w.end - got, r->w.end);
    return r->w.end - r->w.pos;
}

static int skipSpace(HitReader *r)
{
    InWindow *w = &r->w;
    for (;;) {
        while (w->pos < w->end) {
            const unsigned char c = (unsigned char)w->buf[w->pos];
            if (!hitIsSpace(c))
                return c;
            w->pos++;
        }
        // a window emptied by the scan reads afresh from its front
        winRestart(w);
        if (more(r) == 0)
            return -1;
    }
}

static int peekByte(HitReader *r)
{
    if (r->w.pos < r->w.end || more(r) > 0)
        return (unsigned char)r->w.buf[r->w.pos];
    return -1;
}

int64_t hitText(HitReader *r, char *out, int64_t cap)
{
    if (skipSpace(r) < 0) {
        if (cap > 0)
            out[0] = 0;
        return FIELD_END;
    }
    InWindow *w = &r->w;
    int64_t n = 0;
    for (;;) {
        int64_t p = w->pos;
        while (p < w->end && !hitIsSpace((unsigned char)w->buf[p]))
            p++;
        const int64_t run = p - w->pos;
        if (n < cap - 1) {
            const int64_t take = run < cap - 1 - n ? run : cap - 1 - n;
            memcpy(out + n, w->buf + w->pos, (size_t)take);
        }
        n += run;
        w->pos = p;
        if (p < w->end)
            break;
        // the token runs to the window's end: nothing of it needs keeping
        winRestart(w);
        if (more(r) == 0)
            break;
    }
    if (cap > 0)
        out[n < cap - 1 ? n : cap - 1] = 0;
    return n;
}

int hitInt32(HitReader *r, int32_t *value)
{
    int c = skipSpace(r);
    if (c < 0)
        return FIELD_END;
    InWindow *w = &r->w;
    bool neg = false;
    if (c == '+' || c == '-') {
        neg = c == '-';
        w->pos++;
        c = peekByte(r);
    }
    if (c < '0' || c > '9')
        return FIELD_NONE;
    uint64_t acc = 0;
    for (;;) {
        while (w->pos < w->end && (unsigned)(w->buf[w->pos] - '0') <= 9)
            acc = addDigit(acc, (unsigned)(w->buf[w->pos++] - '0'));
        if (w->pos < w->end)
            break;
        winRestart(w);
        if (more(r) == 0)
            break;
    }
    int64_t v = 0;
    const int k = fieldValue(acc, neg, INT32_MIN, INT32_MAX, &v);
    if (k == FIELD_OK)
        *value = (int32_t)v;
    return k;
}

int hitFloat(HitReader *r, float *value)
{
    if (skipSpace(r) < 0)
        return FIELD_END;
    InWindow *w = &r->w;
    FloatScan s;
    floatScanStart(&s);
    for (;;) {
        bool done = false;
        w->pos += floatScanFeed(&s, w->buf + w->pos, w->end - w->pos, &done);
        if (done)
            break;
        // every byte read was taken: none needs keeping
        winRestart(w);
        if (more(r) == 0)
            break;
    }
    return floatScanFinish(&s, value);
}

bool hitLineMore(HitReader *r, const char **p, const char **nl)
{
    InWindow *w = &r->w;
    // every conversion starts by skipping white space: the line feed that
    // ended the last record goes first
    while (w->pos < w->end && hitIsSpace((unsigned char)w->buf[w->pos]))
        w->pos++;
    for (;;) {
        // the tally has found every line feed read so far; the last of them
        // ended the line before line_start
        const int64_t last = r->line_start - 1 - w->base;
        if (r->line_start > 0 && last >= w->pos && last < w->end) {
            *p = w->buf + w->pos;
            *nl = w->buf + last;
            return true;
        }
        if (w->eof || w->failed || (w->pos == 0 && w->end == w->cap))
            return false;
        const int64_t avail = w->end - w->pos;
        if (more(r) == 0 && w->end - w->pos == avail)
            return false;
    }
}
