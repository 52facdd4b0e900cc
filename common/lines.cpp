#include "common/lines.h"

#include <cstring>
#include <memory>

void lineReaderInit(LineReader *r, InFile *in, char *buf, int64_t cap)
{
    r->in = in;
    r->buf = buf;
    r->cap = cap;
    r->pos = r->end = 0;
    r->eof = 0;
}

// Moves the unread bytes to the front and reads more behind them.
static int refill(LineReader *r)
{
    int64_t left = r->end - r->pos;
    if (left > 0 && r->pos > 0)
        memmove(r->buf, r->buf + r->pos, (size_t)left);
    r->pos = 0;
    r->end = left;
    while (!r->eof && r->end < r->cap) {
        int64_t got = inRead(r->in, r->buf + r->end, r->cap - r->end);
        if (got < 0)
            return -1;
        if (got == 0)
            r->eof = 1;
        r->end += got;
        if (got > 0)
            break;
    }
    return 0;
}

int lineReaderNext(LineReader *r, const char **line, int64_t *len)
{
    for (;;) {
        int64_t left = r->end - r->pos;
        int64_t window = left < LINE_PIECE_MAX ? left : LINE_PIECE_MAX;
        const char *start = r->buf + r->pos;
        const char *nl = window > 0 ? (const char *)memchr(start, '\n', (size_t)window) : nullptr;
        if (nl != nullptr) {
            *line = start;
            *len = nl - start + 1;
            r->pos += *len;
            return PIECE_LINE;
        }
        if (left >= LINE_PIECE_MAX) {
            *line = start;
            *len = LINE_PIECE_MAX;
            r->pos += LINE_PIECE_MAX;
            return PIECE_LINE;
        }
        if (r->eof) {
            if (left == 0)
                return PIECE_END;
            *line = start;
            *len = left;
            r->pos = r->end;
            return PIECE_TAIL;
        }
        if (refill(r) != 0)
            return PIECE_ERROR;
    }
}

int countLines(InFile *in, LineCount *count)
{
    // not cleared: only the bytes read are used, and a cleared megabyte per
    // call costs more than counting a small table
    const int64_t cap = 1 << 20;
    std::unique_ptr<char[]> buf(new char[cap]);
    LineReader r;
    lineReaderInit(&r, in, buf.get(), cap);
    count->lines = 0;
    count->lost_tail = 0;
    const char *line;
    int64_t len;
    for (;;) {
        int k = lineReaderNext(&r, &line, &len);
        if (k == PIECE_ERROR)
            return -1;
        if (k == PIECE_END)
            return 0;
        if (k == PIECE_TAIL)
            count->lost_tail = 1;
        else
            count->lines++;
    }
}
