#include "common/unpack.h"

#include <bzlib.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
// for ZSTD_nextSrcSizeToDecompress: feeding the decoder one block at a time
// tells which block a failure is in
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

// Raw bytes are read in pieces this large: big enough that a read call costs
// nothing next to decoding it, small enough to stay in the caches.
constexpr int64_t RAW_CAP = 1 << 20;

// A gzip member's header, read here rather than by ISA-L: it may arrive in
// pieces (a pipe, a read boundary), and its optional CRC-16 must cover all
// of it however it came.
struct GzipHeader {
    int field;                     // HDR_* being read
    int flags;
    int64_t need;                  // bytes left of a fixed-size field
    unsigned char fixed[10];
    int fixed_len;
    unsigned char word[2];         // FEXTRA's length or the header CRC
    int word_len;
    uint32_t crc;                  // CRC-32 of the header bytes so far
};

enum { HDR_FIXED, HDR_XLEN, HDR_EXTRA, HDR_NAME, HDR_COMMENT, HDR_HCRC, HDR_DONE };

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
    int wants_more;                // the decoder needs more than the raw bytes left
    int zs_header;                 // a zstd frame's header is still to be given
    int in_unit;                   // inside a gzip member or zstd frame
    int units;                     // members or frames begun
    int failed;
    int bad_data;
    int64_t fail_at;
    int64_t given;                 // decoded bytes handed out so far
    int64_t unit_start;            // input offset where the current unit began
    char reason[96];
    inflate_state *gz;
    GzipHeader hdr;                // the member header being read (gzip)
    ZSTD_DStream *zs;
    bz_stream *bz;
    lzma_stream *xz;
};

static int64_t fail(Unpacker *u, int bad_data, int64_t at, const char *reason);

static bool startsWith(const unsigned char *head, int64_t n, const char *magic, int64_t len)
{
    return n >= len && memcmp(head, magic, (size_t)len) == 0;
}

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
        if (magic == 0x184D2204u || magic == 0x184C2102u)   // lz4 frame, legacy lz4
            return PACK_LZ4;
    }
    // "BZh", the block size, then a block's or the end's 48-bit magic: the
    // text "BZh9" alone could begin a table
    if (n >= 10 && startsWith(head, n, "BZh", 3) && head[3] >= '1' && head[3] <= '9' &&
        (memcmp(head + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0 ||
         memcmp(head + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0))
        return PACK_BZIP2;
    if (startsWith(head, n, "\xfd" "7zXZ\0", 6))
        return PACK_XZ;
    if (startsWith(head, n, "PK\3\4", 4) || startsWith(head, n, "PK\5\6", 4) || startsWith(head, n, "PK\7\x08", 4))
        return PACK_ZIP;
    if (startsWith(head, n, "7z\xbc\xaf\x27\x1c", 6))
        return PACK_7Z;
    // the text magics are followed by a version byte no text holds
    if (startsWith(head, n, "LZIP", 4) && n >= 5 && head[4] <= 1)
        return PACK_LZIP;
    if (startsWith(head, n, "CRAM", 4) && n >= 5 && head[4] >= 1 && head[4] <= 4)
        return PACK_CRAM;
    if (startsWith(head, n, "NCBI.sra", 8) && n >= 9 && (head[8] < 0x20 || head[8] >= 0x7f))
        return PACK_SRA;
    if (startsWith(head, n, "BAM\1", 4))
        return PACK_BAM;
    if (startsWith(head, n, "\x1f\x9d", 2))
        return PACK_COMPRESS;
    return PACK_PLAIN;
}

// What a refused input is, for "NAME: PATH: WHAT, which is not read".
static const char *refusedKind(int format)
{
    switch (format) {
    case PACK_ZIP:
        return "a zip archive, which is not read";
    case PACK_7Z:
        return "a 7-Zip archive, which is not read";
    case PACK_LZ4:
        return "an lz4 file, which is not read";
    case PACK_LZIP:
        return "an lzip file, which is not read";
    case PACK_COMPRESS:
        return "a compress (.Z) file, which is not read";
    case PACK_BAM:
        return "a BAM file, which is not read";
    case PACK_CRAM:
        return "a CRAM file, which is not read";
    default:
        return "an SRA file, which is not read";
    }
}

static void gzipMemberStart(Unpacker *u)
{
    // the header is read here; ISA-L reads the deflate data and checks the
    // trailer (CRC-32 and length)
    isal_inflate_reset(u->gz);
    u->gz->crc_flag = ISAL_GZIP_NO_HDR_VER;
    u->hdr = GzipHeader();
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
        gzipMemberStart(u);
    } else if (format == PACK_ZSTD) {
        u->zs = ZSTD_createDStream();
        ZSTD_initDStream(u->zs);
    } else if (format == PACK_BZIP2) {
        u->bz = new bz_stream();
    } else if (format == PACK_XZ) {
        u->xz = new lzma_stream(LZMA_STREAM_INIT);
        if (lzma_stream_decoder(u->xz, UINT64_MAX, 0) != LZMA_OK)
            fail(u, 0, 0, "cannot start the xz decoder");
    } else if (format >= PACK_REFUSED) {
        fail(u, 2, 0, refusedKind(format));
    }
    return u;
}

void unpackSetCancel(Unpacker *u, const std::atomic<int> *cancel)
{
    u->cancel = cancel;
}

void unpackClose(Unpacker *u)
{
    if (u == nullptr)
        return;
    delete u->gz;
    if (u->zs != nullptr)
        ZSTD_freeDStream(u->zs);
    if (u->bz != nullptr) {
        if (u->in_unit)
            BZ2_bzDecompressEnd(u->bz);
        delete u->bz;
    }
    if (u->xz != nullptr) {
        lzma_end(u->xz);
        delete u->xz;
    }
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

// Moves the raw bytes not yet decoded to the front and reads the next ones
// behind them.  0, or -1 on a read failure.
static int refill(Unpacker *u)
{
    const int64_t left = u->raw_end - u->in_pos;
    if (left > 0 && u->in_pos > 0)
        memmove(u->raw, u->raw + u->in_pos, (size_t)left);
    u->raw_base += u->in_pos;
    u->raw_end = left;
    u->in_pos = 0;
    int64_t r = readSource(u, u->raw + left, RAW_CAP - left);
    if (r < 0)
        return (int)fail(u, 0, u->raw_base + left, strerror(errno));
    if (r == 0)
        u->src_eof = 1;
    u->raw_end = left + r;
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

// Takes header bytes from the raw buffer until the header is whole.  1 when
// it is, 0 when more input is needed, -1 on a bad header.
static int gzipHeader(Unpacker *u)
{
    GzipHeader *h = &u->hdr;
    while (h->field != HDR_DONE) {
        const int64_t avail = u->raw_end - u->in_pos;
        if (avail == 0)
            return 0;
        unsigned char *p = u->raw + u->in_pos;
        int64_t take = 0;
        const int field = h->field;
        if (field == HDR_FIXED) {
            // a member after the first must begin like one; anything else is
            // trailing garbage, which gzip itself only warns about
            if ((h->fixed_len == 0 && p[0] != 0x1f) || (h->fixed_len == 1 && p[0] != 0x8b))
                return (int)fail(u, 1, offsetOf(u) - h->fixed_len,
                                 u->units > 1 ? "trailing data that is not a gzip member" : "invalid gzip header");
            if (h->fixed_len == 2 && p[0] != 8)
                return (int)fail(u, 1, offsetOf(u), "unsupported gzip compression method");
            h->fixed[h->fixed_len++] = p[0];
            take = 1;
            if (h->fixed_len == 10) {
                h->flags = h->fixed[3];
                h->field = HDR_XLEN;
            }
        } else if (h->field == HDR_XLEN || h->field == HDR_HCRC) {
            const int wanted = h->field == HDR_XLEN ? (h->flags & 4) : (h->flags & 2);
            if (!wanted) {
                h->field += h->field == HDR_XLEN ? 2 : 1;   // no FEXTRA: no extra field either
                continue;
            }
            h->word[h->word_len++] = p[0];
            take = 1;
            if (h->word_len == 2) {
                const unsigned word = h->word[0] | (unsigned)h->word[1] << 8;
                h->word_len = 0;
                if (h->field == HDR_HCRC && word != (h->crc & 0xffff)) {
                    u->in_pos += 1;
                    return (int)fail(u, 1, offsetOf(u) - 2, "gzip header checksum mismatch");
                }
                if (h->field == HDR_XLEN)
                    h->need = word;
                h->field += h->field == HDR_XLEN && word == 0 ? 2 : 1;
            }
        } else if (h->field == HDR_EXTRA) {
            take = h->need < avail ? h->need : avail;
            h->need -= take;
            if (h->need == 0)
                h->field++;
        } else {   // HDR_NAME, HDR_COMMENT: text up to a zero byte
            if (!(h->flags & (h->field == HDR_NAME ? 8 : 16))) {
                h->field++;
                continue;
            }
            const unsigned char *zero = (const unsigned char *)memchr(p, 0, (size_t)avail);
            take = zero != nullptr ? zero - p + 1 : avail;
            if (zero != nullptr)
                h->field++;
        }
        // the header's own CRC-16 covers every byte before it
        if (field != HDR_HCRC)
            h->crc = crc32_gzip_refl(h->crc, p, (uint64_t)take);
        u->in_pos += take;
    }
    return 1;
}

// A unit (gzip member, zstd frame, bzip2 or xz stream) begins at the next
// raw byte.
static void beginUnit(Unpacker *u)
{
    u->in_unit = 1;
    u->units++;
    u->unit_start = offsetOf(u);
}

// After a decoder's call: it took the raw bytes up to next_in and wrote out
// up to next_out.  Returns the raw bytes taken.
static int64_t decoderTook(Unpacker *u, const void *next_in, const char *out, const void *next_out, int64_t *made)
{
    const int64_t used = (const unsigned char *)next_in - (u->raw + u->in_pos);
    *made = (const char *)next_out - out;
    u->in_pos += used;
    return used;
}

// One decoding step into out[0, n).  Sets *made to the bytes produced and
// returns 1 when the step moved input or output, 0 when it needs more input,
// -1 on bad data.
static int gzipStep(Unpacker *u, char *out, int64_t n, int64_t *made)
{
    *made = 0;
    if (!u->in_unit) {
        if (u->raw_end - u->in_pos == 0)
            return 0;
        beginUnit(u);
    }
    if (u->hdr.field != HDR_DONE) {
        const int64_t before = u->in_pos;
        const int k = gzipHeader(u);
        if (k <= 0)
            return k < 0 ? -1 : u->in_pos > before;
    }
    const int64_t avail = u->raw_end - u->in_pos;
    inflate_state *s = u->gz;
    s->next_in = u->raw + u->in_pos;
    s->avail_in = (uint32_t)(avail < (1 << 30) ? avail : (1 << 30));
    s->next_out = (uint8_t *)out;
    s->avail_out = (uint32_t)(n < (1 << 30) ? n : (1 << 30));
    const int rc = isal_inflate(s);
    const int64_t used = decoderTook(u, s->next_in, out, s->next_out, made);
    if (rc < 0)
        return (int)fail(u, 1, offsetOf(u), isalReason(rc));
    if (s->block_state == ISAL_BLOCK_FINISH) {
        // the trailer checked out; the next byte, if any, begins a member
        u->in_unit = 0;
        gzipMemberStart(u);
        return 1;
    }
    return used > 0 || *made > 0;
}

static int zstdStep(Unpacker *u, char *out, int64_t n, int64_t *made)
{
    *made = 0;
    u->wants_more = 0;
    const int64_t avail = u->raw_end - u->in_pos;
    if (!u->in_unit) {
        if (avail == 0)
            return 0;
        beginUnit(u);
        u->zs_header = 1;
    }
    // fed one frame header or block at a time, the size the decoder asks
    // for next: a failure then lies in the bytes just given, which zstd does
    // not otherwise locate, and is reported where they begin.  What it asks
    // for is known only once a frame's header is in, so the header's size
    // is worked out here.
    int64_t give;
    bool whole = true;
    if (u->zs_header) {
        if (avail < ZSTD_FRAMEHEADERSIZE_PREFIX(ZSTD_f_zstd1) && !u->src_eof) {
            u->wants_more = 1;
            return 0;
        }
        const size_t h = ZSTD_frameHeaderSize(u->raw + u->in_pos, (size_t)avail);
        give = ZSTD_isError(h) ? avail : (int64_t)h;
    } else {
        give = (int64_t)ZSTD_nextSrcSizeToDecompress(u->zs);
        whole = give > 0 && give <= (int64_t)ZSTD_DStreamInSize();
        if (give <= 0)
            give = 1;
    }
    if (whole && give > avail && !u->src_eof) {
        u->wants_more = 1;   // the rest of the block is in the next raw bytes
        return 0;
    }
    if (give > avail)
        give = avail;
    ZSTD_inBuffer in = {u->raw + u->in_pos, (size_t)give, 0};
    ZSTD_outBuffer ob = {out, (size_t)n, 0};
    const size_t rc = ZSTD_decompressStream(u->zs, &ob, &in);
    *made = (int64_t)ob.pos;
    if (ZSTD_isError(rc))
        return (int)fail(u, 1, offsetOf(u), ZSTD_getErrorName(rc));
    u->in_pos += (int64_t)in.pos;
    if (u->zs_header && (int64_t)in.pos == give)
        u->zs_header = 0;
    if (rc == 0) {   // a frame ended and all of it was given out
        u->in_unit = 0;
        return 1;
    }
    return in.pos > 0 || ob.pos > 0;
}

static const char *bzipReason(int rc)
{
    switch (rc) {
    case BZ_DATA_ERROR_MAGIC:
        return "trailing data that is not a bzip2 stream";
    case BZ_MEM_ERROR:
        return "out of memory decoding bzip2";
    default:
        return "corrupt bzip2 data";
    }
}

static int bzip2Step(Unpacker *u, char *out, int64_t n, int64_t *made)
{
    *made = 0;
    const int64_t avail = u->raw_end - u->in_pos;
    if (!u->in_unit) {
        if (avail == 0)
            return 0;
        // every stream after the first must be one too
        *u->bz = bz_stream();
        const int rc = BZ2_bzDecompressInit(u->bz, 0, 0);
        if (rc != BZ_OK)
            return (int)fail(u, 0, offsetOf(u), bzipReason(rc));
        beginUnit(u);
    }
    bz_stream *b = u->bz;
    b->next_in = (char *)u->raw + u->in_pos;
    b->avail_in = (unsigned)(avail < (1 << 30) ? avail : (1 << 30));
    b->next_out = out;
    b->avail_out = (unsigned)(n < (1 << 30) ? n : (1 << 30));
    const int rc = BZ2_bzDecompress(b);
    const int64_t used = decoderTook(u, b->next_in, out, b->next_out, made);
    if (rc == BZ_STREAM_END) {
        BZ2_bzDecompressEnd(b);
        u->in_unit = 0;
        return 1;
    }
    if (rc != BZ_OK)
        return (int)fail(u, 1, rc == BZ_DATA_ERROR_MAGIC ? u->unit_start : offsetOf(u), bzipReason(rc));
    return used > 0 || *made > 0;
}

static const char *xzReason(lzma_ret rc)
{
    switch (rc) {
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR:
        return "out of memory decoding xz";
    case LZMA_FORMAT_ERROR:
        return "not xz data";
    case LZMA_OPTIONS_ERROR:
        return "unsupported xz options";
    default:
        return "corrupt xz data";
    }
}

// One xz stream at a time, like gzip's members: a stream after the first
// must be one too, after stream padding (zero bytes) if any.
static int xzStep(Unpacker *u, char *out, int64_t n, int64_t *made)
{
    *made = 0;
    int64_t avail = u->raw_end - u->in_pos;
    if (!u->in_unit) {
        int64_t pad = 0;
        while (u->units > 0 && pad < avail && u->raw[u->in_pos + pad] == 0)
            pad++;
        if (pad > 0) {
            u->in_pos += pad;
            return 1;
        }
        if (avail == 0)
            return 0;
        static const unsigned char magic[6] = {0xfd, '7', 'z', 'X', 'Z', 0};
        if (u->units > 0 && memcmp(u->raw + u->in_pos, magic, (size_t)(avail < 6 ? avail : 6)) != 0)
            return (int)fail(u, 1, offsetOf(u), "trailing data that is not an xz stream");
        if (u->units > 0 && lzma_stream_decoder(u->xz, UINT64_MAX, 0) != LZMA_OK)
            return (int)fail(u, 0, offsetOf(u), "cannot start the xz decoder");
        beginUnit(u);
    }
    lzma_stream *x = u->xz;
    x->next_in = u->raw + u->in_pos;
    x->avail_in = (size_t)avail;
    x->next_out = (uint8_t *)out;
    x->avail_out = (size_t)n;
    const lzma_ret rc = lzma_code(x, LZMA_RUN);
    const int64_t used = decoderTook(u, x->next_in, out, x->next_out, made);
    if (rc == LZMA_STREAM_END) {
        u->in_unit = 0;
        return 1;
    }
    if (rc == LZMA_FORMAT_ERROR && u->units > 1)
        return (int)fail(u, 1, u->unit_start, "trailing data that is not an xz stream");
    if (rc != LZMA_OK && rc != LZMA_BUF_ERROR)
        return (int)fail(u, 1, offsetOf(u), xzReason(rc));
    return used > 0 || *made > 0;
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

static int decodeStep(Unpacker *u, char *out, int64_t n, int64_t *made)
{
    switch (u->format) {
    case PACK_GZIP:
        return gzipStep(u, out, n, made);
    case PACK_ZSTD:
        return zstdStep(u, out, n, made);
    case PACK_BZIP2:
        return bzip2Step(u, out, n, made);
    default:
        return xzStep(u, out, n, made);
    }
}

static const char *truncatedReason(int format)
{
    switch (format) {
    case PACK_GZIP:
        return "truncated gzip input";
    case PACK_ZSTD:
        return "truncated zstd input";
    case PACK_BZIP2:
        return "truncated bzip2 input";
    default:
        return "truncated xz input";
    }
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
        int k = decodeStep(u, out + got, n - got, &made);
        got += made;
        if (k < 0)
            break;
        if (k > 0)
            continue;
        if (u->raw_end - u->in_pos > 0 && !u->wants_more) {
            // input left and nothing moved: the decoder is stuck on it
            fail(u, 1, offsetOf(u), "undecodable data");
            break;
        }
        if (u->src_eof) {
            if (u->in_unit)
                fail(u, 1, offsetOf(u), truncatedReason(u->format));
            break;
        }
        if (refill(u) != 0)
            break;
    }
    // BAM and BCF are BGZF, which is gzip: told by their decoded first bytes
    if (u->given == 0 && got >= 4 && u->format == PACK_GZIP &&
        (memcmp(out, "BAM\1", 4) == 0 || memcmp(out, "BCF\2", 4) == 0)) {
        fail(u, 2, 0, out[1] == 'A' ? "a BAM file, which is not read" : "a BCF file, which is not read");
        return -1;
    }
    u->given += got;
    if (u->failed && got == 0)
        return -1;
    return got;
}
