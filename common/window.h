// A window onto an input's bytes: the one buffered reader under every parser
// of the suite (line pieces, table fields, the FASTQ/FASTA record walk, the
// reads-group file).  Parsers look at buf[pos, end), take what they use by
// advancing pos, and ask for more with winFill when a token or record runs
// past end.  The window never holds more than cap bytes, so a parser's
// memory is bounded by what it asks for, not by the input's size.
#pragma once
#include <cstdint>
#include "common/infile.h"

struct InWindow {
    InFile *in;
    char *buf;
    int64_t cap;
    int64_t pos;      // first unread byte
    int64_t end;      // one past the last byte read
    int64_t base;     // input offset of buf[0]
    int eof;          // the input has no more bytes beyond end
    int failed;       // a read failed; nothing more is read
    int mapped;       // buf is a mapping of winGrowMapped's, not a malloc block
    // where the bytes come from when not from inRead(in): a reader on another
    // thread (see winPullFrom)
    int64_t (*pull)(void *ctx, char *buf, int64_t n);
    void *pull_ctx;
};

// buf holds cap bytes (at least 4096); the caller owns it.
void winInit(InWindow *w, InFile *in, char *buf, int64_t cap);

// Makes the window take its bytes from pull(ctx, buf, n), which reads as
// inRead does (n bytes unless the input ends; 0 at the end, -1 on a
// failure), in place of inRead(in).
void winPullFrom(InWindow *w, int64_t (*pull)(void *ctx, char *buf, int64_t n), void *ctx);

// Lets the window hold cap bytes (more than now) for a token or record that
// does not fit: buf is reallocated, so it must come from malloc, and stays
// the caller's to free.  Its bytes and offsets are kept; pointers into buf
// are invalid after a call.  0, or -1 with the window unchanged when memory
// runs out.
int winGrow(InWindow *w, int64_t cap);

// winGrow for a window that may grow to hundreds of megabytes and stays
// grown for the rest of the input: buf becomes a mapping of its own (from
// malloc at first), which later growths move rather than copy and whose new
// pages come as huge pages, so a grown window costs a page fault per 2 MiB
// instead of one per 4 KiB.  cap is rounded up to whole pages.  Such a
// window is released with winRelease only.
int winGrowMapped(InWindow *w, int64_t cap);

// Frees buf, however it was allocated.
void winRelease(InWindow *w);

// Makes at least `want` unread bytes available (at most cap), unless the
// input ends first: the unread bytes move to the front of buf, then reads fill
// behind them.  Returns the number of unread bytes now in the window (end -
// pos), which is below want only at the end of the input; -1 on a read error.
// Pointers into buf are invalid after a call.
int64_t winFill(InWindow *w, int64_t want);

// Reads once behind the unread bytes (moving them to the front when the
// window is full), however much the input gives.  Returns the bytes added, 0
// at the end of the input, -1 on a read error.
int64_t winMore(InWindow *w);

// winMore reading at most `most` bytes: a parser that walks each piece as it
// arrives takes it while it is still in the processor's cache.
int64_t winMoreAtMost(InWindow *w, int64_t most);

// For a parser that has taken every byte read (pos == end): the next read
// fills the window from the front of buf, with all of cap to fill.
inline void winRestart(InWindow *w)
{
    w->base += w->pos;
    w->pos = w->end = 0;
}

// Input offset of the next unread byte.
inline int64_t winOffset(const InWindow *w)
{
    return w->base + w->pos;
}
