// Buffered output that reports every failed write and the final close.
// Bytes collect in a large buffer and go to the stream in big blocks; a full
// disk or a closed pipe shows up as a failure of outClose (or outFlush),
// never as a silent success with a short file.
//
// A file whose name ends in ".gz" or ".bgz" is written compressed (BGZF, see
// common/bgzf_writer.h), one ending in ".zst" as zstd (common/zstd_writer.h),
// by a second thread; the calls stay the same.
//
// A named output file appears whole or not at all (see common/outfile.h):
// it is written under a temporary name, and outClose, called once the
// output is complete, puts it in place; a run that fails calls outAbandon
// instead, which leaves the old file as it was.  A program whose run can
// still fail after the file is written (on standard output, say) calls
// outSeal, then outPublish once nothing can fail any more.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/outfile.h"

struct BgzfWriter;
struct ZstdWriter;

struct OutBuf {
    FILE *fp;          // plain output; nullptr when compressed
    BgzfWriter *gz;    // compressed output, which owns buf
    ZstdWriter *zst;   // zstd output, fed from buf
    char *buf;
    size_t len;
    size_t cap;
    int failed;
    int err;       // errno of the first failure: the message says what it was
    int owns_fp;   // the stream was opened here and is closed by outClose
    OutFile file;  // the named file being written, when there is one
    char spare[64]; // stands in for the buffer when it cannot be allocated
};

// Opens path for writing, refusing what opening it (created or truncated)
// would refuse; -1 with errno then, and outOpenError says why in words.  A
// name ending in ".gz", ".bgz" or ".zst" gets compressed output; "-" is
// standard output.  Nothing shows under path until outClose.  printed, when
// given, is the run's standard output: what it holds is written out first,
// since path may lead to standard output itself (/dev/stdout) and the lines
// printed before the file was opened stay before its bytes.
int outOpenFile(OutBuf *o, const char *path, OutBuf *printed = nullptr);
const char *outOpenError();
// Compressed output to a descriptor opened for writing, which the OutBuf
// owns from now on; -1 when out of memory (fd is then closed).
int outOpenCompressed(OutBuf *o, int fd);
// Writes to an open stream (standard output) without taking it over.
void outAttach(OutBuf *o, FILE *fp);

void outFlushBuffer(OutBuf *o);          // buffer -> stream
void outWriteSlow(OutBuf *o, const void *data, size_t n); // more than the buffer has room for
int outFlush(OutBuf *o);                 // buffer -> stream -> system; -1 on failure
// Flushes and closes (a file) or flushes (an attached stream); -1 when any
// write or the close failed.  Frees the buffer.  For a file this is where
// the output is finished: written in full, it replaces whatever had the
// name before; after a failed write it is dropped and the old file stays.
// A program calls it only when its output is complete.  -1 leaves errno
// (and o->err) at the first failure's.
int outClose(OutBuf *o);
// outClose in two steps.  outSeal writes out and closes the stream: -1 (the
// file dropped) when anything failed.  The file then waits under its
// temporary name for outPublish, which puts it in place, or outAbandon,
// which drops it.
int outSeal(OutBuf *o);
int outPublish(OutBuf *o);
// Ends an output that is not to be kept (the run failed): a file is closed
// and dropped, and whatever had its name before stays; a device or a pipe
// keeps what it was given.  Keeps errno.  Frees the buffer.
void outAbandon(OutBuf *o);

// Closes an OutBuf attached to standard output; a failed write gives status 1
// and one line on standard error, "ERROR main:: cannot write standard
// output".  Returns status otherwise.
int outFinishStdout(OutBuf *o, int status);
// The same with another lead before "cannot write standard output" (a
// program whose lines name it: "paf2hits:").  The one place that line is
// written.
int outFinishStdoutAs(OutBuf *o, int status, const char *lead);

// Flushes o before a child process writes to the same descriptor (the
// diagnostic listing, runDiagnostic), so that what o holds comes out first.
// A run's lines need no other flush for their order; only another writer on
// the same descriptor does (this child, a file that is standard output
// itself: outOpenFile's printed, the kernel's copy of a table: hittable.cpp).
void outBeforeChild(OutBuf *o);

// Where a library operation that may be called without an OutBuf prints its
// messages: the caller's OutBuf when it gives one (the program's run, so
// that they keep their place among its lines), else standard output through
// a small OutBuf of its own, written out when the operation is done.
struct MessageOut {
    OutBuf own;
    OutBuf *o;
    explicit MessageOut(OutBuf *given);
    ~MessageOut();
    MessageOut(const MessageOut &) = delete;
    MessageOut &operator=(const MessageOut &) = delete;
};

void outPrintf(OutBuf *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

inline void outWrite(OutBuf *o, const void *data, size_t n)
{
    if (o->cap - o->len < n) {
        outWriteSlow(o, data, n);
        return;
    }
    memcpy(o->buf + o->len, data, n);
    o->len += n;
}

inline void outChar(OutBuf *o, char c)
{
    if (o->len == o->cap)
        outFlushBuffer(o);
    o->buf[o->len++] = c;
}

inline void outStr(OutBuf *o, const char *s)
{
    outWrite(o, s, strlen(s));
}

// Room for n bytes written in place (n at most the buffer's size), or null
// when the buffer is smaller; outCommit(o, k) then keeps the first k of them.
inline char *outReserve(OutBuf *o, size_t n)
{
    if (o->cap - o->len < n) {
        outFlushBuffer(o);
        if (o->cap - o->len < n)
            return nullptr;
    }
    return o->buf + o->len;
}

inline void outCommit(OutBuf *o, size_t n)
{
    o->len += n;
}

// Writes the decimal form of v; returns the number of bytes.
int formatInt(char *dst, int64_t v);

inline void outInt(OutBuf *o, int64_t v)
{
    if (o->cap - o->len < 24)
        outFlushBuffer(o);
    o->len += (size_t)formatInt(o->buf + o->len, v);
}
