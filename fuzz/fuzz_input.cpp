// The input decoders on arbitrary bytes, and on valid gzip and zstd made
// from those bytes inside the harness:
//   - any bytes taken as gzip or as zstd decode or fail, never crash, and a
//     failure comes with a reason and an offset within the input;
//   - the bytes compressed (as one or two gzip members, one or two zstd
//     frames) decode to exactly the bytes, both from memory and through a
//     file read by the decoding thread;
//   - a compressed input cut short fails, after giving only a prefix of the bytes.
#include <cstdint>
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
            FUZZ_CHECK(why != nullptr && why[0] != 0 && bad == 1);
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
    // a plain input passes through unchanged
    FUZZ_CHECK(unpackAll(PACK_PLAIN, bytes, piece, &failed) == bytes && !failed);

    // valid encodings of the bytes, cut into two members or frames
    const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    const std::string gz1 = gzipOf(size % 2 ? fast : best, data, size);
    const std::string gz2 = gzipOf(fast, data, cut) + gzipOf(best, data + cut, size - cut);
    const std::string zs1 = zstdOf(data, size, 1 + (int)(size % 5));
    const std::string zs2 = zstdOf(data, cut, 1) + zstdOf(data + cut, size - cut, 3);
    struct Packed {
        int format;
        const std::string *text;
    } packed[] = {{PACK_GZIP, &gz1}, {PACK_GZIP, &gz2}, {PACK_ZSTD, &zs1}, {PACK_ZSTD, &zs2}};
    for (const Packed &p : packed) {
        FUZZ_CHECK(packFormat((const unsigned char *)p.text->data(), (int64_t)p.text->size()) == p.format);
        FUZZ_CHECK(unpackAll(p.format, *p.text, piece, &failed) == bytes && !failed);
    }

    // single member or frame cut short: a failure after a prefix of the bytes
    for (const std::string *whole : {&gz1, &zs1}) {
        const size_t keep = 1 + (size_t)(size * 31 % (whole->size() - 1));
        const std::string part = unpackAll(whole == &gz1 ? PACK_GZIP : PACK_ZSTD, whole->substr(0, keep), piece, &failed);
        FUZZ_CHECK(failed);
        FUZZ_CHECK(part.size() <= size && bytes.compare(0, part.size(), part) == 0);
    }

    // the whole layer: a file read by the decoding thread
    MemFile f;
    const std::string &through = size % 2 ? gz2 : zs2;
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
