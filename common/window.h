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
};

// buf holds cap bytes (at least 4096); the caller owns it.
void winInit(InWindow *w, InFile *in, char *buf, int64_t cap);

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

// Input offset of the next unread byte.
inline int64_t winOffset(const InWindow *w)
{
    return w->base + w->pos;
}
