#include "common/window.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

void winInit(InWindow *w, InFile *in, char *buf, int64_t cap)
{
    w->in = in;
    w->buf = buf;
    w->cap = cap;
    w->pos = w->end = 0;
    w->base = 0;
    w->eof = 0;
    w->failed = 0;
    w->mapped = 0;
    w->pull = nullptr;
    w->pull_ctx = nullptr;
}

void winPullFrom(InWindow *w, int64_t (*pull)(void *ctx, char *buf, int64_t n), void *ctx)
{
    w->pull = pull;
    w->pull_ctx = ctx;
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

int winGrowMapped(InWindow *w, int64_t cap)
{
    if (cap <= w->cap)
        return 0;
    const int64_t page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    const size_t size = (size_t)((cap + page - 1) / page * page);
    void *p;
    if (w->mapped) {
        // the pages read so far move with the mapping, not a byte is copied
        p = mremap(w->buf, (size_t)w->cap, size, MREMAP_MAYMOVE);
    } else {
        p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            memcpy(p, w->buf, (size_t)w->end);
            free(w->buf);
        }
    }
    if (p == MAP_FAILED)
        return -1;
    // the whole mapping, so that it stays one piece mremap can move; advice
    // only: nothing changes when it is refused
    madvise(p, size, MADV_HUGEPAGE);
    w->buf = (char *)p;
    w->cap = (int64_t)size;
    w->mapped = 1;
    return 0;
}

void winRelease(InWindow *w)
{
    if (w->mapped)
        munmap(w->buf, (size_t)w->cap);
    else
        free(w->buf);
    w->buf = nullptr;
    w->cap = 0;
    w->mapped = 0;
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
    return winMoreAtMost(w, w->cap);
}

int64_t winMoreAtMost(InWindow *w, int64_t most)
{
    if (w->failed)
        return -1;
    if (w->eof)
        return 0;
    // A grown window slides as soon as what it keeps is no more than what
    // it has done with: the records after a long one then reuse the pages
    // at its front rather than touch fresh ones up to the far end of the
    // mapping, and each slide moves fewer bytes than were taken since the
    // last, so sliding stays linear.
    if (w->end == w->cap || (w->pos > 0 && w->cap - w->end < w->cap / 4) ||
        (w->mapped && w->pos > 0 && w->end - w->pos <= w->pos))
        slide(w);
    if (w->end == w->cap)
        return 0;
    const int64_t room = w->cap - w->end;
    const int64_t want = most < room ? most : room;
    int64_t got = w->pull != nullptr ? w->pull(w->pull_ctx, w->buf + w->end, want) : inRead(w->in, w->buf + w->end, want);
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
