#include "tools/linktable/linktable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/lines.h"
#include "common/window.h"

int hasLongToken(InFile *in)
{
    const int64_t cap = LINK_READ_BUFFER;
    std::unique_ptr<char[]> buf(new char[cap]);
    InWindow w;
    winInit(&w, in, buf.get(), cap);
    const int64_t span = LINK_NAME_CAP;
    for (;;) {
        int64_t have = winFill(&w, span);
        if (have < 0)
            return -1;
        if (have < span)
            break;
        // A long token fills some span of LINK_NAME_CAP bytes.  Looking at a
        // span from its far end, the first blank met lets the next span start
        // behind it, so short tokens are passed over by leaps.
        const unsigned char *b = (const unsigned char *)w.buf;
        int64_t p = w.pos;
        const int64_t last = w.end - span;
        while (p <= last) {
            int64_t k = p + span - 1;
            while (k >= p && !(b[k] == ' ' || (b[k] >= '\t' && b[k] <= '\r')))
                k--;
            if (k < p)
                return 1;
            p = k + 1;
        }
        w.pos = p;
    }
    return 0;
}

int64_t linkLineNumber(const char *path, int64_t row, int merge_width)
{
    InFile in;
    if (inOpen(&in, path) != 0)
        return -1;
    std::unique_ptr<char[]> buf(new char[LINK_READ_BUFFER]);
    LinkReader r;
    linkReaderInit(&r, &in, buf.get(), LINK_READ_BUFFER, merge_width);
    r.offset_row = row;
    Link l;
    int64_t offset = -1;
    while (r.links <= row && readLink(&r, &l) == 1)
        offset = l.offset;
    inClose(&in);
    return r.links > row && offset >= 0 ? lineAtOffset(path, offset) : -1;
}

int64_t lineAtOffset(const char *path, int64_t offset)
{
    InFile in;
    if (inOpen(&in, path) != 0)
        return -1;
    const int64_t cap = LINK_READ_BUFFER;
    std::unique_ptr<char[]> buf(new char[cap]);
    LineReader r;
    lineReaderInit(&r, &in, buf.get(), cap);
    int64_t line = 1, at = 0;
    const char *piece;
    int64_t len;
    for (;;) {
        int k = lineReaderNext(&r, &piece, &len);
        if (k == PIECE_ERROR) {
            line = -1;
            break;
        }
        if (k == PIECE_END || at + len > offset)
            break;
        at += len;
        line += piece[len - 1] == '\n';
    }
    inClose(&in);
    return line;
}

void refusal(const char *program, const char *path, const char *fmt, ...)
{
    char reason[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(reason, sizeof reason, fmt, ap);
    va_end(ap);
    fprintf(stderr, "%s: %s: %s\n", program, path, reason);
}
