#include "tools/hitcommon/hitfields.h"

#include "common/lines.h"
#include "common/tokenloops.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

constexpr int64_t PIECE = LINE_PIECE_MAX;   // bytes of a line that the counting pass counts as one row

void hitReaderInit(HitReader *r, InFile *in, char *buf, int64_t cap, int64_t pad)
{
    winInit(&r->w, in, buf, cap);
    // a line map reads whole blocks of HIT_PAD bytes from the line's start
    r->readable = pad >= HIT_PAD ? buf + cap + HIT_PAD : nullptr;
    r->err = 0;
    r->rows_read = 0;
    r->line_start = 0;
    r->line_feeds = 0;
    r->range = RangeFault{};
    r->shape = nullptr;
}

// Counts the rows that end in bytes [from, to) of the window; with SHAPE,
// also looks at the table's shape in the same sweep (the counting pass,
// hitScanTable), so that the bytes are brought in once.
template <bool SHAPE>
static void tally(HitReader *r, int64_t from, int64_t to)
{
    const char *p = r->w.buf + from, *end = r->w.buf + to;
    int64_t rows = r->rows_read, start = r->line_start, feeds = r->line_feeds;
    // 64 bytes at a time: only the first line that ends in a block can be
    // longer than a piece; the others are rows of their own
    const int64_t base = r->w.base;
    TableShape *shape = r->shape;
    for (; end - p >= 64; p += 64) {
        // one load of the block serves the count and the shape
        const Bytes64 b = load64(p);
        if (SHAPE && !shape->doubt)
            shapeMasks(shape, spaceMask(b), digitMask(b), signMask(b));
        const uint64_t nl = lineFeedMask(b);
        if (nl == 0)
            continue;
        // one line feed in a block is the common case
        const int count = (nl & (nl - 1)) == 0 ? 1 : bitCount64(nl);
        feeds += count;
        const int64_t at = base + (p - r->w.buf);
        const int64_t first = at + __builtin_ctzll(nl) + 1;
        rows += (first - start + PIECE - 1) / PIECE + count - 1;
        start = at + 64 - __builtin_clzll(nl);
    }
    if (SHAPE)
        shapeBytes(shape, p, end - p);
    while (p < end) {
        const char *nl = (const char *)memchr(p, '\n', (size_t)(end - p));
        if (nl == nullptr)
            break;
        const int64_t at = base + (nl - r->w.buf) + 1;
        rows += (at - start + PIECE - 1) / PIECE;
        start = at;
        feeds++;
        p = nl + 1;
    }
    r->rows_read = rows;
    r->line_feeds = feeds;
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
    if (got > 0 && r->shape != nullptr)
        tally<true>(r, r->w.end - got, r->w.end);
    else if (got > 0)
        tally<false>(r, r->w.end - got, r->w.end);
    return r->w.end - r->w.pos;
}

void hitScanTable(HitReader *r, TableShape *shape)
{
    InWindow *w = &r->w;
    r->shape = shape;
    for (;;) {
        w->pos = w->end;
        winRestart(w);
        if (more(r) == 0)
            break;
    }
    r->shape = nullptr;
}

// More bytes once every byte of the window has been taken: the window reads
// afresh from its front, with all of its capacity to fill.
static int64_t refill(HitReader *r)
{
    winRestart(&r->w);
    return more(r);
}

static int64_t lineFeedsIn(const char *p, int64_t n)
{
    int64_t count = 0;
    for (const char *e = p + n; (p = (const char *)memchr(p, '\n', (size_t)(e - p))) != nullptr; p++)
        count++;
    return count;
}

// The line (from 1) of the window's byte p: the line feeds read so far, less
// those at or after p.
static int64_t lineOf(const HitReader *r, const char *p)
{
    return 1 + r->line_feeds - lineFeedsIn(p, r->w.buf + r->w.end - p);
}

void hitNoteRange(HitReader *r, const char *p, int64_t n)
{
    shownNumber(p, n, r->range.text);
    r->range.line = lineOf(r, p);
    r->range.kind = HIT_FAULT_RANGE;
}

// Notes a token that does not convert: the conversion consumed some of it
// (consumed) and stopped at the window's next unread byte.
static void noteToken(HitReader *r, bool consumed)
{
    // the last byte taken is on the token's line (a line feed that broke a
    // word belongs to the line it ends)
    const char *at = r->w.buf + r->w.pos;
    r->range.line = lineOf(r, consumed && r->w.pos > 0 ? at - 1 : at);
    r->range.kind = HIT_FAULT_TOKEN;
}

void hitNoteTooLong(HitReader *r, const char *why)
{
    r->range.line = lineOf(r, r->w.buf + r->w.pos - (r->w.pos > 0));
    r->range.kind = HIT_FAULT_TOO_LONG;
    snprintf(r->range.text, sizeof r->range.text, "%s", why);
}

void hitNoteTruncated(HitReader *r, int fields, int of)
{
    r->range.line = lineOf(r, r->w.buf + r->w.end);
    r->range.kind = HIT_FAULT_TRUNCATED;
    r->range.fields = fields;
    r->range.of = of;
    r->range.text[0] = 0;
}

int64_t hitText(HitReader *r, char *out, int64_t cap)
{
    return tokenText(&r->w, out, cap, [r] { return refill(r); });
}

int hitInt32(HitReader *r, int32_t *value)
{
    uint64_t m;
    bool neg;
    NumberDigits nd;
    const int k = tokenMagnitude(&r->w, &m, &neg, &nd, [r] { return refill(r); });
    if (k == FIELD_NONE) {
        tokenFoundText(&r->w, &nd.sign, nd.sign != 0, r->range.text);
        noteToken(r, nd.sign != 0);
    }
    if (k != FIELD_OK)
        return k;
    int64_t v = 0;
    if (fieldValue(m, neg, INT32_MIN, INT32_MAX, &v) == FIELD_OK) {
        *value = (int32_t)v;
        return FIELD_OK;
    }
    char text[FIELD_SHOWN + 4];
    const int64_t n = tokenNumberText(&r->w, &nd, text, sizeof text);
    shownNumber(text, n, r->range.text);
    r->range.line = lineOf(r, r->w.buf + r->w.pos);
    r->range.kind = HIT_FAULT_RANGE;
    return FIELD_RANGE;
}

int hitFloat(HitReader *r, float *value)
{
    if (tokenSkipSpace(&r->w, [r] { return refill(r); }) < 0)
        return FIELD_END;
    const int64_t from = r->w.pos;
    const int k = tokenFloat(&r->w, value, [r] { return refill(r); }, r->range.text);
    if (k == FIELD_NONE)
        noteToken(r, r->w.pos != from);
    return k;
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
