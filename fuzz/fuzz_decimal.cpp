// decimalRun on random bytes, side by side with addDigit applied one digit at
// a time: the same magnitude and the same end, from any magnitude a number
// cut by a buffer's end may carry in, and the same again when the run is cut
// anywhere and converted on from the first piece's magnitude.  The bytes lie
// in a heap block of exactly their size, so that a read at or after the limit
// is caught.
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/decimal.h"
#include "common/fields.h"
#include "fuzz/fuzzcheck.h"

static const char *byDigits(const char *p, const char *limit, uint64_t *magnitude)
{
    for (; p < limit && isDigitByte((unsigned char)*p); p++)
        *magnitude = addDigit(*magnitude, (unsigned)(*p - '0'));
    return p;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 11)
        return 0;
    // byte 0: how the bytes are read; bytes 1-8: the magnitude carried in;
    // byte 9: where the run is cut; the rest: the run and what follows it
    const uint8_t mode = data[0];
    uint64_t carried = 0;
    if (mode & 1) {
        memcpy(&carried, data + 1, 8);
        carried %= FIELD_MAGNITUDE_BEYOND + 1;
    }
    const size_t n = size - 10;
    std::unique_ptr<char[]> bytes(new char[n]);
    for (size_t i = 0; i < n; i++) {
        const uint8_t b = data[10 + i];
        // mostly digits, so that long runs and the eight-byte steps are met
        bytes[i] = (mode & 2) && b < 230 ? (char)('0' + b % 10) : (char)b;
    }
    const char *const p = bytes.get(), *const limit = p + n;

    uint64_t want = carried, got = carried;
    const char *const want_end = byDigits(p, limit, &want);
    FUZZ_CHECK(decimalRun(p, limit, &got) == want_end);
    FUZZ_CHECK(got == want);

    // cut inside the bytes: the first piece stops at the cut, the second
    // goes on from its magnitude to the same end and value
    const size_t cut = data[9] % (n + 1);
    uint64_t pieces = carried;
    const char *end = decimalRun(p, p + cut, &pieces);
    FUZZ_CHECK(end == (want_end < p + cut ? want_end : p + cut));
    if (end == p + cut)
        end = decimalRun(end, limit, &pieces);
    FUZZ_CHECK(end == want_end);
    FUZZ_CHECK(pieces == want);
    return 0;
}
