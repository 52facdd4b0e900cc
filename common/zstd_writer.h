// Compressed output in zstd form: one frame, level ZSTD_WRITE_LEVEL, with
// its content checksum, that `zstd -d` and every zstd reader take.
//
// libzstd compresses on a worker thread of its own (nbWorkers 1) while the
// caller goes on producing text, as the BGZF writer does with its threads;
// where the library was built without threads it compresses on the caller's
// thread, slower but the same bytes.
#pragma once
#include <cstddef>

constexpr int ZSTD_WRITE_LEVEL = 3;

struct ZstdWriter;

// Starts a writer on fd (opened for writing), which the writer owns from now
// on; nullptr when memory ran out (fd is then closed).
ZstdWriter *zstdWriterOpen(int fd);

// Compresses n bytes and writes what comes out; -1 once anything failed
// (zstdWriterError says what), and later calls then do nothing.
int zstdWriterPut(ZstdWriter *w, const void *data, size_t n);

// Writes out everything handed over so far; -1 once anything failed.
int zstdWriterFlush(ZstdWriter *w);

// Ends the frame, closes fd and frees the writer; -1 when anything failed,
// including the close, with errno set to the first failure's.
int zstdWriterClose(ZstdWriter *w);

// Drops the writer without ending the frame; fd is closed.
void zstdWriterAbandon(ZstdWriter *w);

// errno of the first failure (EIO for one of the library's own), 0 when none.
int zstdWriterError(const ZstdWriter *w);
