#include "common/window.h"

#include <cstdlib>
#include <cstring>

void winInit(InWindow *w, InFile *in, char *buf, int64_t cap)
{
    w->in = in;
    w->buf = buf;
    w->cap = cap;
    w->pos = w->end = 0;
    w->base = 0;
    w->eof = 0;
    w->failed = 0;
}

int winGrow(InWindow *w, int64_t cap)
{
    if (cap <= w->cap)
        return 0;
    // a large block is remapped rather than copied, so a growing window does
    // not need its old and new sizes at once
    char *buf = (char *)realloc(w->buf, (size_t)cap);
    if (buf == nullptr)
        return -1;
    w->buf = buf;
    w->cap = cap;
    return 0;
}

static void slide(InWindow *w)
{
    int64_t left = w->end - w->pos;
    if (w->pos > 0 && left > 0)
        memmove(w->buf, w->buf + w->pos, (size_t)left);
    w->base += w->pos;
    w->pos = 0;
    w->end = left;
}

int64_t winMore(InWindow *w)
{
    if (w->failed)
        return -1;
    if (w->eof)
        return 0;
    if (w->end == w->cap || (w->pos > 0 && w->cap - w->end < w->cap / 4))
        slide(w);
    if (w->end == w->cap)
        return 0;
    int64_t got = inRead(w->in, w->buf + w->end, w->cap - w->end);
    if (got < 0) {
        w->failed = 1;
        return -1;
    }
    if (got == 0)
        w->eof = 1;
    w->end += got;
    return got;
}

int64_t winFill(InWindow *w, int64_t want)
{
    if (want > w->cap)
        want = w->cap;
    if (w->end - w->pos >= want)
        return w->end - w->pos;
    if (w->cap - w->pos < want)
        slide(w);
    while (w->end - w->pos < want) {
        int64_t got = winMore(w);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
    }
    return w->end - w->pos;
}
