#include "common/unpack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <isa-l/igzip_lib.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

// Raw bytes are read in pieces this large: big enough that a read call costs
// nothing next to decoding it, small enough to stay in the caches.
constexpr int64_t RAW_CAP = 1 << 20;

struct Unpacker {
    int format;
    int fd;                        // -1: the input is all in raw
    int waits;                     // fd is a pipe or device: reads may wait
    const std::atomic<int> *cancel;
    unsigned char *raw;            // RAW_CAP bytes of our own, or the caller's memory
    unsigned char *own_raw;
    int64_t raw_base;              // input offset of raw[0]
    int64_t raw_end;               // bytes in raw
    int64_t in_pos;                // next undecoded byte of raw
    int src_eof;                   // nothing beyond raw_end
    int in_unit;                   // inside a gzip member or zstd frame
    int units;                     // members or frames begun
    int failed;
    int bad_data;
    int64_t fail_at;
    char reason[96];
    inflate_state *gz;
    ZSTD_DStream *zs;
};

int packFormat(const unsigned char *head, int64_t n)
{
    // gzip: ID1 ID2 and CM = 8, the only method gzip defines
    if (n >= 3 && head[0] == 0x1f && head[1] == 0x8b && head[2] == 8)
        return PACK_GZIP;
    if (n >= 4) {
        const uint32_t magic = (uint32_t)head[0] | (uint32_t)head[1] << 8 | (uint32_t)head[2] << 16 |
                               (uint32_t)head[3] << 24;
        // a zstd frame, or a skippable frame that zstd streams may begin with
        if (magic == 0xFD2FB528u || (magic & 0xFFFFFFF0u) == 0x184D2A50u)
            return PACK_ZSTD;
    }
    return PACK_PLAIN;
}

Unpacker *unpackOpen(int format, int fd, const char *head, int64_t head_len, const std::atomic<int> *cancel)
{
    Unpacker *u = new Unpacker();
    u->format = format;
    u->fd = fd;
    u->cancel = cancel;
    if (fd >= 0) {
        struct stat st;
        u->waits = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
        u->own_raw = new unsigned char[RAW_CAP];
        u->raw = u->own_raw;
        if (head_len > 0)
            memcpy(u->raw, head, (size_t)head_len);
        u->raw_end = head_len;
    } else {
        u->raw = (unsigned char *)head;
        u->raw_end = head_len;
        u->src_eof = 1;
    }
    if (format == PACK_GZIP) {
        u->gz = new inflate_state;
        isal_inflate_init(u->gz);
        u->gz->crc_flag = ISAL_GZIP;
    } else if (format == PACK_ZSTD) {
        u->zs = ZSTD_createDStream();
        ZSTD_initDStream(u->zs);
    }
    return u;
}

void unpackClose(Unpacker *u)
{
    if (u == nullptr)
        return;
    delete u->gz;
    if (u->zs != nullptr)
        ZSTD_freeDStream(u->zs);
    delete[] u->own_raw;
    delete u;
}

const char *unpackFailure(const Unpacker *u, int64_t *offset, int *bad_data)
{
    *offset = u->fail_at;
    *bad_data = u->bad_data;
    return u->reason;
}

static int64_t fail(Unpacker *u, int bad_data, int64_t at, const char *reason)
{
    u->failed = 1;
    u->bad_data = bad_data;
    u->fail_at = at;
    snprintf(u->reason, sizeof u->reason, "%s", reason);
    return -1;
}

static int64_t offsetOf(const Unpacker *u)
{
    return u->raw_base + u->in_pos;
}

// Waits until a pipe has bytes or its writer is gone, looking at the cancel
// flag now and then so that a reader that stops early is not held up.
static int waitReadable(Unpacker *u)
{
    if (!u->waits || u->cancel == nullptr)
        return 0;
    for (;;) {
        if (u->cancel->load(std::memory_order_relaxed))
            return -1;
        struct pollfd p = {u->fd, POLLIN, 0};
        int k = poll(&p, 1, 200);
        if (k > 0 || (k < 0 && errno != EINTR))
            return 0;
    }
}

// One read call into dst; 0 at the end of the source, -1 on failure (errno).
static int64_t readSource(Unpacker *u, unsigned char *dst, int64_t n)
{
    for (;;) {
        if (waitReadable(u) != 0) {
            errno = ECANCELED;
            return -1;
        }
        ssize_t r = read(u->fd, dst, (size_t)n);
        if (r >= 0)
            return r;
        if (errno != EINTR)
            return -1;
    }
}

// Replaces the drained raw buffer with the next raw bytes.  0, or -1 on a read failure.
static int refill(Unpacker *u)
{
    u->raw_base += u->raw_end;
    u->raw_end = u->in_pos = 0;
    int64_t r = readSource(u, u->raw, RAW_CAP);
    if (r < 0)
        return (int)fail(u, 0, u->raw_base, strerror(errno));
    if (r == 0)
        u->src_eof = 1;
    u->raw_end = r;
    return 0;
}

static const char *isalReason(int rc)
{
    switch (rc) {
    case ISAL_INVALID_WRAPPER:
        return "invalid gzip header";
    case ISAL_UNSUPPORTED_METHOD:
        return "unsupported gzip compression method";
    case ISAL_INCORRECT_CHECKSUM:
        return "gzip checksum mismatch (CRC or length of a member)";
    case ISAL_NEED_DICT:
        return "gzip member needs a preset dictionary";
    default:
        return "invalid deflate data in gzip member";
    }
}

// One decoding step into out[0, n).  Sets *made to the bytes produced and
// returns 1 when the step moved input or output, 0 when it needs more input,
// -1 on bad data.
static int gzipStep(Unpacker *u, char *out, int64_t n, int64_t *made)
{
    *made = 0;
    const int64_t avail = u->raw_end - u->in_pos;
    if (!u->in_unit) {
        if (avail == 0)
            return 0;
        // a member after the first must begin like one; anything else is
        // trailing garbage, which gzip itself only warns about
        const unsigned char *p = u->raw + u->in_pos;
        if (u->units > 0 && (p[0] != 0x1f || (avail >= 2 && p[1] != 0x8b)))
            return (int)fail(u, 1, offsetOf(u), "trailing data that is not a gzip member");
        u->in_unit = 1;
        u->units++;
    }
    inflate_state *s = u->gz;
    s->next_in = u->raw + u->in_pos;
    s->avail_in = (uint32_t)(avail < (1 << 30) ? avail : (1 << 30));
    s->next_out = (uint8_t *)out;
    s->avail_out = (uint32_t)(n < (1 << 30) ? n : (1 << 30));
    const int rc = isal_inflate(s);
    const int64_t used = s->next_in - (u->raw + u->in_pos);
    *made = (char *)s->next_out - out;
    u->in_pos += used;
    if (rc < 0)
        return (int)fail(u, 1, offsetOf(u), isalReason(rc));
    if (s->block_state == ISAL_BLOCK_FINISH) {
        // the trailer checked out; the next byte, if any, begins a member
        u->in_unit = 0;
        isal_inflate_reset(s);
        s->crc_flag = ISAL_GZIP;
        return 1;
    }
    return used > 0 || *made > 0;
}

static int zstdStep(Unpacker *u, char *out, int64_t n, int64_t *made)
{
    *made = 0;
    const int64_t avail = u->raw_end - u->in_pos;
    if (!u->in_unit) {
        if (avail == 0)
            return 0;
        u->in_unit = 1;
        u->units++;
    }
    // fed a block's worth at a time, so that a failure's offset is known to
    // within a block: zstd does not say how far into its input it got
    const int64_t give = avail < (int64_t)ZSTD_DStreamInSize() ? avail : (int64_t)ZSTD_DStreamInSize();
    ZSTD_inBuffer in = {u->raw + u->in_pos, (size_t)give, 0};
    ZSTD_outBuffer ob = {out, (size_t)n, 0};
    const size_t rc = ZSTD_decompressStream(u->zs, &ob, &in);
    *made = (int64_t)ob.pos;
    if (ZSTD_isError(rc))
        return (int)fail(u, 1, offsetOf(u) + give, ZSTD_getErrorName(rc));
    u->in_pos += (int64_t)in.pos;
    if (rc == 0) {   // a frame ended and all of it was given out
        u->in_unit = 0;
        return 1;
    }
    return in.pos > 0 || ob.pos > 0;
}

static int64_t plainRead(Unpacker *u, char *out, int64_t n)
{
    int64_t got = 0;
    while (got < n) {
        const int64_t avail = u->raw_end - u->in_pos;
        if (avail > 0) {
            const int64_t take = avail < n - got ? avail : n - got;
            memcpy(out + got, u->raw + u->in_pos, (size_t)take);
            u->in_pos += take;
            got += take;
            continue;
        }
        if (u->src_eof)
            break;
        // past the head, plain bytes go straight to the caller
        int64_t r = readSource(u, (unsigned char *)out + got, n - got);
        if (r < 0) {
            fail(u, 0, u->raw_base + u->raw_end, strerror(errno));
            return got > 0 ? got : -1;
        }
        if (r == 0)
            u->src_eof = 1;
        u->raw_base += r;
        got += r;
    }
    return got;
}

int64_t unpackRead(Unpacker *u, char *out, int64_t n)
{
    if (u->failed)
        return -1;
    if (n <= 0)
        return 0;
    if (u->format == PACK_PLAIN)
        return plainRead(u, out, n);
    int64_t got = 0;
    while (got < n) {
        int64_t made = 0;
        int k = u->format == PACK_GZIP ? gzipStep(u, out + got, n - got, &made)
                                       : zstdStep(u, out + got, n - got, &made);
        got += made;
        if (k < 0)
            break;
        if (k > 0)
            continue;
        if (u->raw_end - u->in_pos > 0) {
            // input left and nothing moved: the decoder is stuck on it
            fail(u, 1, offsetOf(u), "undecodable data");
            break;
        }
        if (u->src_eof) {
            if (u->in_unit)
                fail(u, 1, offsetOf(u),
                     u->format == PACK_GZIP ? "truncated gzip input" : "truncated zstd input");
            break;
        }
        if (refill(u) != 0)
            break;
    }
    if (u->failed && got == 0)
        return -1;
    return got;
}
