// The window under the table reader: reading on, the row tally and the
// shape scan that ride on it, and the lines of faults taken from the tally.
#include "common/fields.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/byteclass.h"
#include "common/fieldline.h"
#include "common/lines.h"
#include "common/tableshape.h"

constexpr int64_t PIECE = LINE_PIECE_MAX;   // bytes of a line that the counting pass counts as one row

void fieldReaderInit(FieldReader *r, InFile *in, char *buf, int64_t cap, int64_t pad, bool count_rows)
{
    winInit(&r->w, in, buf, cap);
    // a line map reads whole blocks of FIELD_PAD bytes from the line's start
    r->readable = pad >= FIELD_PAD ? buf + cap + FIELD_PAD : nullptr;
    r->err = 0;
    r->count_rows = count_rows;
    r->rows_read = 0;
    r->line_start = 0;
    r->line_feeds = 0;
    r->shape = nullptr;
    r->range = NumberFault{};
    r->range_offset = -1;
}

// Counts the rows that end in bytes [from, to) of the window (ROWS); with
// SHAPE, also looks at the table's shape in the same sweep, so that the
// bytes are brought in once.
template <bool SHAPE, bool ROWS>
static void tally(FieldReader *r, int64_t from, int64_t to)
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
        if (SHAPE)
            shapeLoaded(shape, b);
        if (!ROWS)
            continue;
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
    while (ROWS && p < end) {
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

int64_t fieldRows(const FieldReader *r)
{
    int64_t rows = r->rows_read;
    const int64_t tail = r->w.base + r->w.end - r->line_start;
    if (r->w.eof && tail > 0)
        rows += (tail + PIECE - 1) / PIECE;
    return rows;
}

int64_t fieldMore(FieldReader *r)
{
    errno = 0;
    const int64_t got = winMore(&r->w);
    if (got < 0) {
        if (r->err == 0)
            r->err = errno != 0 ? errno : EIO;
        return 0;
    }
    const int64_t from = r->w.end - got;
    if (got > 0 && r->shape != nullptr && r->count_rows)
        tally<true, true>(r, from, r->w.end);
    else if (got > 0 && r->shape != nullptr)
        tally<true, false>(r, from, r->w.end);
    else if (got > 0 && r->count_rows)
        tally<false, true>(r, from, r->w.end);
    return r->w.end - r->w.pos;
}

void fieldScanTable(FieldReader *r, TableShape *shape)
{
    InWindow *w = &r->w;
    r->shape = shape;
    for (;;) {
        w->pos = w->end;
        winRestart(w);
        if (fieldMore(r) == 0)
            break;
    }
    r->shape = nullptr;
}

static int64_t lineFeedsIn(const char *p, int64_t n)
{
    int64_t count = 0;
    for (const char *e = p + n; (p = (const char *)memchr(p, '\n', (size_t)(e - p))) != nullptr; p++)
        count++;
    return count;
}

// The line feeds read so far, less those at or after p.
int64_t fieldLineOf(const FieldReader *r, const char *p)
{
    return 1 + r->line_feeds - lineFeedsIn(p, r->w.buf + r->w.end - p);
}

void fieldNoteRange(FieldReader *r, const char *p, int64_t n)
{
    shownNumber(p, n, r->range.text);
    r->range.line = fieldLineOf(r, p);
    r->range.kind = FAULT_RANGE;
}

void fieldNoteTooLong(FieldReader *r, const char *why)
{
    r->range.line = fieldLineOf(r, r->w.buf + r->w.pos - (r->w.pos > 0));
    r->range.kind = FAULT_TOO_LONG;
    snprintf(r->range.text, sizeof r->range.text, "%s", why);
}

void fieldNoteTruncated(FieldReader *r, int fields, int of)
{
    r->range.line = fieldLineOf(r, r->w.buf + r->w.end);
    r->range.kind = FAULT_TRUNCATED;
    r->range.fields = fields;
    r->range.of = of;
    r->range.text[0] = 0;
}

bool fieldLineMore(FieldReader *r, const char **p, const char **nl)
{
    InWindow *w = &r->w;
    // every conversion starts by skipping white space: the line feed that
    // ended the last record goes first
    while (w->pos < w->end && isTableSpace((unsigned char)w->buf[w->pos]))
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
        if (fieldMore(r) == 0 && w->end - w->pos == avail)
            return false;
    }
}
