// Compressed output in BGZF form: a series of gzip members of at most 65280
// input bytes each, every one carrying the BC extra field with its own size,
// and a 28-byte empty member at the end.  Any gzip reader decompresses it
// (the members simply follow one another); block-aware readers can also find
// their way inside it without reading from the start.
//
// Compression is libdeflate at level BGZF_LEVEL.  Level 4 compresses FASTQ
// within 2% of level 6 at about twice the speed (and about half the speed of
// level 1, whose files are 5% larger); the writer is meant for outputs of
// tens of gigabytes, where the time counts more than the last few percent.
//
// The caller fills one large buffer while a worker thread compresses and
// writes the ones filled before it, so compressing costs little more than the
// second core.  Memory stays at a few MiB whatever the output size.
#pragma once
#include <cstddef>

constexpr int BGZF_LEVEL = 4;
constexpr size_t BGZF_BLOCK_INPUT = 0xff00;  // input bytes per member; stored data still fits 64 KiB
constexpr size_t BGZF_BLOCK_MAX = 65536;     // the largest member BSIZE can describe
constexpr size_t BGZF_BUFFER = 8 * BGZF_BLOCK_INPUT;

struct BgzfWriter;

// Starts a writer on fd (opened for writing), which the writer owns from now
// on; nullptr when memory ran out (fd is then closed).
BgzfWriter *bgzfOpen(int fd);

// The buffer to fill first; it holds BGZF_BUFFER bytes.
char *bgzfBuffer(BgzfWriter *w);

// Hands over the first len bytes of the buffer last returned and returns the
// next one to fill, waiting while every buffer is still being compressed.
// After a failure the bytes are dropped, but a buffer is always returned.
char *bgzfNext(BgzfWriter *w, size_t len);

// Whether any compression or write has failed so far (does not wait).
int bgzfFailed(BgzfWriter *w);

// errno of the first failed compression (EIO) or write, 0 when none; the
// worker's own error, such as ENOSPC, for the caller's message.
int bgzfError(BgzfWriter *w);

// Waits until everything handed over is written to fd; -1 once any
// compression or write failed.
int bgzfFlush(BgzfWriter *w);

// Ends the worker, writes the end-of-file member, closes fd and frees the
// writer (the last buffer returned is not written: hand it over first).
// -1 when anything failed, including the close, with errno set to the
// first failure's.
int bgzfClose(BgzfWriter *w);

// The 28-byte empty member every BGZF file ends with.
extern const unsigned char BGZF_EOF[28];
