/*
 * Splits an input into line pieces by scanning the InWindow's buffered bytes with memchr, never
 * more than LINE_PIECE_MAX at a time, and asks winMore for more input only when the buffered rest
 * holds neither a line feed nor a full piece. countLines runs lineReaderNext over a 1 MB heap
 * buffer and counts each PIECE_LINE, but only flags a PIECE_TAIL instead of counting it.
 */
#include "common/lines.h"

#include <cstring>
#include <memory>

void lineReaderInit(LineReader *r, InFile *in, char *buf, int64_t cap)
{
    winInit(&r->w, in, buf, cap);
}

int lineReaderNext(LineReader *r, const char **line, int64_t *len)
{
    for (;;) {
        int64_t left = r->w.end - r->w.pos;
        int64_t window = left < LINE_PIECE_MAX ? left : LINE_PIECE_MAX;
        const char *start = r->w.buf + r->w.pos;
        const char *nl = window > 0 ? (const char *)memchr(start, '\n', (size_t)window) : nullptr;
        if (nl != nullptr) {
            *line = start;
            *len = nl - start + 1;
            r->w.pos += *len;
            return PIECE_LINE;
        }
        // A full 1999 bytes without a line feed is a piece of its own: a 3000-byte line plus its
        // line feed gives a 1999-byte piece and then a 1002-byte one.
        if (left >= LINE_PIECE_MAX) {
            *line = start;
            *len = LINE_PIECE_MAX;
            r->w.pos += LINE_PIECE_MAX;
            return PIECE_LINE;
        }
        // At the end of input, a rest of exactly 1999 bytes was already returned above as a
        // counted piece, so only shorter rests become the tail.
        if (r->w.eof) {
            if (left == 0)
                return PIECE_END;
            *line = start;
            *len = left;
            r->w.pos = r->w.end;
            return PIECE_TAIL;
        }
        // Reached with fewer than 1999 buffered bytes and no line feed among them, so more input
        // is needed before a piece can be chosen.
        if (winMore(&r->w) < 0)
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
