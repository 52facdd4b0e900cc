#include "common/zstd_writer.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <zstd.h>

#include "common/fdwrite.h"

constexpr int ZSTD_JOB_SIZE = 1 << 20;

struct ZstdWriter {
    int fd;
    int err;             // errno of the first failure; 0 while all is well
    ZSTD_CCtx *ctx;
    unsigned char *out;  // compressed bytes on their way to fd
    size_t out_cap;
};

static int fail(ZstdWriter *w, int err)
{
    if (w->err == 0)
        w->err = err != 0 ? err : EIO;
    return -1;
}

static int writeAll(ZstdWriter *w, const unsigned char *p, size_t n)
{
    const int err = writeFully(w->fd, p, n);
    return err != 0 ? fail(w, err) : 0;
}

static void freeWriter(ZstdWriter *w)
{
    ZSTD_freeCCtx(w->ctx);
    free(w->out);
    delete w;
}

ZstdWriter *zstdWriterOpen(int fd)
{
    ZstdWriter *w = newFdWriter<ZstdWriter>(fd);
    if (w == nullptr)
        return nullptr;
    w->ctx = ZSTD_createCCtx();
    w->out_cap = ZSTD_CStreamOutSize();
    w->out = (unsigned char *)malloc(w->out_cap);
    if (w->ctx == nullptr || w->out == nullptr) {
        close(fd);
        freeWriter(w);
        return nullptr;
    }
    ZSTD_CCtx_setParameter(w->ctx, ZSTD_c_compressionLevel, ZSTD_WRITE_LEVEL);
    ZSTD_CCtx_setParameter(w->ctx, ZSTD_c_checksumFlag, 1);
    // refused by a library built without threads: the caller's thread then
    // compresses
    ZSTD_CCtx_setParameter(w->ctx, ZSTD_c_nbWorkers, 1);
    // jobs of 1 MiB rather than the default 8 MiB: 11 MB at the peak instead
    // of 41 MB (tagwright, 64 MB of reads), for a file 0.2% larger
    ZSTD_CCtx_setParameter(w->ctx, ZSTD_c_jobSize, ZSTD_JOB_SIZE);
    return w;
}

// Feeds the input (possibly none) with the given directive until the library
// has taken all of it and, for a flush or the end, given back all it holds.
static int drive(ZstdWriter *w, const void *data, size_t n, ZSTD_EndDirective how)
{
    if (w->err != 0)
        return -1;
    ZSTD_inBuffer in = {data, n, 0};
    for (;;) {
        ZSTD_outBuffer out = {w->out, w->out_cap, 0};
        const size_t left = ZSTD_compressStream2(w->ctx, &out, &in, how);
        if (ZSTD_isError(left))
            return fail(w, ENOMEM);
        if (out.pos > 0 && writeAll(w, w->out, out.pos) != 0)
            return -1;
        const bool done = how == ZSTD_e_continue ? in.pos == in.size : left == 0;
        if (done)
            return 0;
    }
}

int zstdWriterPut(ZstdWriter *w, const void *data, size_t n)
{
    return n == 0 ? (w->err != 0 ? -1 : 0) : drive(w, data, n, ZSTD_e_continue);
}

int zstdWriterFlush(ZstdWriter *w)
{
    return drive(w, nullptr, 0, ZSTD_e_flush);
}

int zstdWriterError(const ZstdWriter *w)
{
    return w->err;
}

int zstdWriterClose(ZstdWriter *w)
{
    drive(w, nullptr, 0, ZSTD_e_end);
    if (close(w->fd) != 0)
        fail(w, errno);
    const int err = w->err;
    freeWriter(w);
    errno = err;
    return err != 0 ? -1 : 0;
}

void zstdWriterAbandon(ZstdWriter *w)
{
    const int err = errno;
    close(w->fd);
    freeWriter(w);
    errno = err;
}
