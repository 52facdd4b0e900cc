// The input decoders on arbitrary bytes, and on valid gzip, zstd, bzip2 and
// xz made from those bytes inside the harness:
//   - any bytes taken as any format decode or fail, never crash, and a
//     failure comes with a reason and an offset within the input;
//   - the bytes compressed (as one or two gzip members, zstd frames, bzip2
//     or xz streams) decode to exactly the bytes, both from memory and
//     through a file read by the decoding thread; gzip whose bytes begin as
//     BAM or BCF does is refused by name instead;
//   - a compressed input cut short fails, after giving only a prefix of the bytes;
//   - read as sequence text, the bytes come out with every CR before a LF
//     dropped, whatever the pieces, and the first NUL byte's offset kept.
#include <bzlib.h>
#include <cstdint>
#include <lzma.h>
#include <cstring>
#include <libdeflate.h>
#include <string>
#include <vector>
#include <zstd.h>

#include "common/infile.h"
#include "common/unpack.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"

// Everything an unpacker gives, read in pieces of `piece` bytes; *failed set
// when it ended in a failure.
static std::string unpackAll(int format, const std::string &packed, int64_t piece, int *failed)
{
    Unpacker *u = unpackOpen(format, -1, packed.data(), (int64_t)packed.size(), nullptr);
    std::string out;
    std::vector<char> buf((size_t)piece);
    *failed = 0;
    for (;;) {
        int64_t n = unpackRead(u, buf.data(), piece);
        FUZZ_CHECK(n >= -1 && n <= piece);
        if (n < 0) {
            int64_t at;
            int bad;
            const char *why = unpackFailure(u, &at, &bad);
            FUZZ_CHECK(why != nullptr && why[0] != 0 && (bad == 1 || bad == 2));
            FUZZ_CHECK(at >= 0 && at <= (int64_t)packed.size());
            FUZZ_CHECK(unpackRead(u, buf.data(), piece) == -1);   // a failure stays
            *failed = 1;
            break;
        }
        if (n == 0)
            break;
        out.append(buf.data(), (size_t)n);
    }
    unpackClose(u);
    return out;
}

static std::string gzipOf(libdeflate_compressor *c, const uint8_t *data, size_t n)
{
    std::string out(libdeflate_gzip_compress_bound(c, n), '\0');
    size_t k = libdeflate_gzip_compress(c, data, n, out.data(), out.size());
    FUZZ_CHECK(k > 0);
    out.resize(k);
    return out;
}

static std::string zstdOf(const uint8_t *data, size_t n, int level)
{
    std::string out(ZSTD_compressBound(n), '\0');
    size_t k = ZSTD_compress(out.data(), out.size(), data, n, level);
    FUZZ_CHECK(!ZSTD_isError(k));
    out.resize(k);
    return out;
}

static std::string bzip2Of(const uint8_t *data, size_t n, int level)
{
    unsigned int k = (unsigned int)(n + n / 100 + 600);
    std::string out(k, '\0');
    FUZZ_CHECK(BZ2_bzBuffToBuffCompress(out.data(), &k, (char *)data, (unsigned int)n, level, 0, 0) == BZ_OK);
    out.resize(k);
    return out;
}

static std::string xzOf(const uint8_t *data, size_t n, uint32_t level)
{
    std::string out(lzma_stream_buffer_bound(n), '\0');
    size_t k = 0;
    FUZZ_CHECK(lzma_easy_buffer_encode(level, LZMA_CHECK_CRC64, nullptr, data, n, (uint8_t *)out.data(), &k,
                                       out.size()) == LZMA_OK);
    out.resize(k);
    return out;
}

// The bytes read as sequence text in pieces of `piece`: CRs before LFs gone.
static void checkSequenceText(const std::string &bytes, int64_t piece)
{
    InFile in;
    inOpenMemory(&in, bytes.data(), (int64_t)bytes.size());
    inSequenceText(&in);
    std::string got;
    std::vector<char> buf((size_t)piece);
    for (;;) {
        const int64_t n = inRead(&in, buf.data(), piece);
        FUZZ_CHECK(n >= 0 && n <= piece);
        if (n == 0)
            break;
        got.append(buf.data(), (size_t)n);
    }
    std::string want = bytes;
    want.resize((size_t)dropCarriageReturns(want.data(), (int64_t)want.size()));
    FUZZ_CHECK(got == want);
    const size_t nul = bytes.find('\0');
    FUZZ_CHECK(in.nul_at == (nul == std::string::npos ? -1 : (int64_t)nul));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static libdeflate_compressor *fast = libdeflate_alloc_compressor(1);
    static libdeflate_compressor *best = libdeflate_alloc_compressor(9);
    const std::string bytes((const char *)data, size);
    // vary the piece size so that output buffers end everywhere
    const int64_t piece = 1 + (int64_t)(size * 7919 % 70000);
    int failed;

    // arbitrary bytes as each format
    unpackAll(PACK_GZIP, bytes, piece, &failed);
    unpackAll(PACK_ZSTD, bytes, piece, &failed);
    unpackAll(PACK_BZIP2, bytes, piece, &failed);
    unpackAll(PACK_XZ, bytes, piece, &failed);
    packFormat(data, (int64_t)size);
    checkSequenceText(bytes, piece);
    checkSequenceText(bytes, 1 + (int64_t)(size % 3));
    // a plain input passes through unchanged
    FUZZ_CHECK(unpackAll(PACK_PLAIN, bytes, piece, &failed) == bytes && !failed);

    // valid encodings of the bytes, cut into two members or frames
    const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    const std::string gz1 = gzipOf(size % 2 ? fast : best, data, size);
    const std::string gz2 = gzipOf(fast, data, cut) + gzipOf(best, data + cut, size - cut);
    const std::string zs1 = zstdOf(data, size, 1 + (int)(size % 5));
    const std::string zs2 = zstdOf(data, cut, 1) + zstdOf(data + cut, size - cut, 3);
    const std::string bz1 = bzip2Of(data, size, 1 + (int)(size % 9));
    const std::string bz2 = bzip2Of(data, cut, 1) + bzip2Of(data + cut, size - cut, 9);
    const std::string xz1 = xzOf(data, size, (uint32_t)(size % 4));
    const std::string xz2 = xzOf(data, cut, 0) + std::string(4 * (size % 3), '\0') + xzOf(data + cut, size - cut, 1);
    struct Packed {
        int format;
        const std::string *text;
    } packed[] = {{PACK_GZIP, &gz1}, {PACK_GZIP, &gz2}, {PACK_ZSTD, &zs1}, {PACK_ZSTD, &zs2},
                  {PACK_BZIP2, &bz1}, {PACK_BZIP2, &bz2}, {PACK_XZ, &xz1}, {PACK_XZ, &xz2}};
    // BGZF's binary formats are told by their first decoded bytes
    const bool foreign = size >= 4 && (bytes.compare(0, 4, "BAM\1") == 0 || bytes.compare(0, 4, "BCF\2") == 0);
    for (const Packed &p : packed) {
        FUZZ_CHECK(packFormat((const unsigned char *)p.text->data(), (int64_t)p.text->size()) == p.format);
        const std::string got = unpackAll(p.format, *p.text, piece, &failed);
        if (foreign && p.format == PACK_GZIP && piece >= 4)
            FUZZ_CHECK(failed && got.empty());
        else if (!(foreign && p.format == PACK_GZIP))
            FUZZ_CHECK(got == bytes && !failed);
    }

    // single member, frame or stream cut short: a failure after a prefix of the bytes
    const Packed whole[] = {{PACK_GZIP, &gz1}, {PACK_ZSTD, &zs1}, {PACK_BZIP2, &bz1}, {PACK_XZ, &xz1}};
    for (const Packed &p : whole) {
        const size_t keep = 1 + (size_t)(size * 31 % (p.text->size() - 1));
        const std::string part = unpackAll(p.format, p.text->substr(0, keep), piece, &failed);
        FUZZ_CHECK(failed);
        FUZZ_CHECK(part.size() <= size && bytes.compare(0, part.size(), part) == 0);
    }

    // the whole layer: a file read by the decoding thread
    MemFile f;
    const std::string &through = foreign ? (size % 2 ? zs2 : xz2) : size % 4 == 0 ? gz2 : size % 4 == 1 ? zs2 : size % 4 == 2 ? bz2 : xz2;
    memFileOpen(&f, through.data(), through.size());
    InFile in;
    FUZZ_CHECK(inOpenStream(&in, f.path) == 0);
    std::string got;
    std::vector<char> buf((size_t)piece);
    for (;;) {
        int64_t n = inRead(&in, buf.data(), piece);
        FUZZ_CHECK(n >= 0);
        if (n == 0)
            break;
        got.append(buf.data(), (size_t)n);
    }
    inClose(&in);
    memFileClose(&f);
    FUZZ_CHECK(got == bytes);
    return 0;
}
