#include "common/bgzf_writer.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "common/fdwrite.h"

// WORKERS threads compress buffers in turn; SLOTS buffers let the caller fill
// one while every worker holds one.  Compressing costs about five times what
// producing the text does, so even on two cores a second worker cuts the
// time by about 40% when they are idle (and loses nothing measurable when
// other work holds them).
constexpr int WORKERS = 2;
constexpr int SLOTS = WORKERS + 1;
constexpr size_t HEADER = 18, FOOTER = 8;

const unsigned char BGZF_EOF[28] = {0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 0xff, 6, 0, 'B', 'C',
                                    2,    0,    27, 0, 3, 0, 0, 0, 0, 0, 0,    0, 0, 0};

struct Slot {
    char *in;                      // BGZF_BUFFER bytes filled by the caller
    unsigned char *out;            // its members, at most BGZF_BLOCK_MAX per block
    size_t len;
};

struct BgzfWriter {
    int fd;
    Slot slot[SLOTS];
    libdeflate_compressor *comp[WORKERS];
    // Buffers are numbered in the order they are handed over; buffer k lives
    // in slot k % SLOTS.  The caller fills buffer `handed`.
    int64_t handed;    // buffers handed over
    int64_t taken;     // buffers a worker has started on
    int64_t written;   // buffers written to fd (or dropped after a failure)
    int failed;
    int err;           // errno of the first failure, for the caller's message
    int quit;
    int threads;       // workers running; 0: the caller compresses itself
    std::mutex lock;
    std::condition_variable changed;
    std::thread worker[WORKERS];
};

static void put16(unsigned char *p, unsigned v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

static void put32(unsigned char *p, uint32_t v)
{
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

// One member for n (at most BGZF_BLOCK_INPUT) bytes; returns its size, 0
// when it did not fit.  Data that does not shrink is stored with a few bytes
// of framing, well within the room, so 0 means a broken library.
static size_t compressBlock(libdeflate_compressor *c, const char *in, size_t n, unsigned char *out)
{
    static const unsigned char head[HEADER - 2] = {0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 0xff, 6, 0, 'B', 'C', 2, 0};
    memcpy(out, head, sizeof head);
    unsigned char *data = out + HEADER;
    size_t clen = libdeflate_deflate_compress(c, in, n, data, BGZF_BLOCK_MAX - HEADER - FOOTER);
    if (clen == 0)
        return 0;
    size_t size = HEADER + clen + FOOTER;
    put16(out + 16, (unsigned)(size - 1));
    put32(data + clen, libdeflate_crc32(0, in, n));
    put32(data + clen + 4, (uint32_t)n);
    return size;
}

// The members for one buffer; -1 when a block could not be compressed.
static int64_t compressSlot(libdeflate_compressor *c, const Slot *s)
{
    size_t out = 0;
    for (size_t at = 0; at < s->len; at += BGZF_BLOCK_INPUT) {
        size_t n = s->len - at < BGZF_BLOCK_INPUT ? s->len - at : BGZF_BLOCK_INPUT;
        size_t size = compressBlock(c, s->in + at, n, s->out + out);
        if (size == 0)
            return -1;
        out += size;
    }
    return (int64_t)out;
}

// Compresses and writes buffer k, then marks it written.  Called with the
// lock held by a worker or, without workers, by the caller.
static void processBuffer(BgzfWriter *w, int64_t k, libdeflate_compressor *c, std::unique_lock<std::mutex> &held)
{
    Slot *s = &w->slot[k % SLOTS];
    int skip = w->failed;
    held.unlock();
    int64_t n = skip ? 0 : compressSlot(c, s);
    held.lock();
    // members go out in the order the buffers came in
    w->changed.wait(held, [&] { return w->written == k; });
    if (n < 0 && !w->failed) {
        w->failed = 1;
        w->err = EIO;
    }
    if (!w->failed && n > 0) {
        held.unlock();
        int err = writeFully(w->fd, s->out, (size_t)n);
        held.lock();
        if (err != 0) {
            w->failed = 1;
            w->err = err;
        }
    }
    w->written++;
    w->changed.notify_all();
}

static void workerLoop(BgzfWriter *w, int id)
{
    std::unique_lock<std::mutex> held(w->lock);
    for (;;) {
        w->changed.wait(held, [&] { return w->taken < w->handed || w->quit; });
        if (w->taken == w->handed)
            return;
        processBuffer(w, w->taken++, w->comp[id], held);
    }
}

static void freeWriter(BgzfWriter *w)
{
    for (int i = 0; i < SLOTS; i++) {
        free(w->slot[i].in);
        free(w->slot[i].out);
    }
    for (int i = 0; i < WORKERS; i++)
        libdeflate_free_compressor(w->comp[i]);
    delete w;
}

BgzfWriter *bgzfOpen(int fd)
{
    BgzfWriter *w = newFdWriter<BgzfWriter>(fd);
    if (w == nullptr)
        return nullptr;
    int ok = 1;
    for (int i = 0; i < SLOTS; i++) {
        w->slot[i].in = (char *)malloc(BGZF_BUFFER);
        w->slot[i].out = (unsigned char *)malloc(BGZF_BUFFER / BGZF_BLOCK_INPUT * BGZF_BLOCK_MAX);
        ok &= w->slot[i].in != nullptr && w->slot[i].out != nullptr;
    }
    for (int i = 0; i < WORKERS; i++) {
        w->comp[i] = libdeflate_alloc_compressor(BGZF_LEVEL);
        ok &= w->comp[i] != nullptr;
    }
    if (!ok) {
        close(fd);
        freeWriter(w);
        return nullptr;
    }
    for (; w->threads < WORKERS; w->threads++) {
        try {
            w->worker[w->threads] = std::thread(workerLoop, w, w->threads);
        } catch (const std::system_error &) {
            // fewer threads (or none) are slower, not wrong
            break;
        }
    }
    return w;
}

char *bgzfBuffer(BgzfWriter *w)
{
    return w->slot[w->handed % SLOTS].in;
}

char *bgzfNext(BgzfWriter *w, size_t len)
{
    std::unique_lock<std::mutex> held(w->lock);
    if (len == 0)
        return w->slot[w->handed % SLOTS].in;
    w->slot[w->handed % SLOTS].len = len;
    w->handed++;
    if (w->threads == 0)
        processBuffer(w, w->taken++, w->comp[0], held);
    else
        w->changed.notify_all();
    // the next slot is free once the buffer it held last has been written
    w->changed.wait(held, [&] { return w->handed - w->written < SLOTS; });
    return w->slot[w->handed % SLOTS].in;
}

int bgzfFailed(BgzfWriter *w)
{
    std::lock_guard<std::mutex> held(w->lock);
    return w->failed;
}

int bgzfError(BgzfWriter *w)
{
    std::lock_guard<std::mutex> held(w->lock);
    return w->err;
}

int bgzfFlush(BgzfWriter *w)
{
    std::unique_lock<std::mutex> held(w->lock);
    w->changed.wait(held, [&] { return w->written == w->handed; });
    return w->failed ? -1 : 0;
}

int bgzfClose(BgzfWriter *w)
{
    {
        std::unique_lock<std::mutex> held(w->lock);
        w->quit = 1;
        w->changed.notify_all();
    }
    for (int i = 0; i < w->threads; i++)
        w->worker[i].join();
    int err = w->failed ? w->err : writeFully(w->fd, BGZF_EOF, sizeof BGZF_EOF);
    if (close(w->fd) != 0 && err == 0)
        err = errno;
    freeWriter(w);
    errno = err;
    return err != 0 ? -1 : 0;
}
