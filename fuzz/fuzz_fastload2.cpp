// The one-call loader on memory input: decodeFastq2Text takes over a block of
// exactly the input's length.  Every kept record must lie inside that block,
// the counts must agree with the records, and the quality count must not
// exceed the bases.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fast/fast.h"
#include "libapi/libapi.h"
#include "fuzz/fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;   // the path operation refuses an empty file before this point
    const int64_t length = (int64_t)size;
    char *block = (char *)malloc(size);
    FUZZ_CHECK(block != nullptr);
    memcpy(block, data, size);
    const int qthresh = data[0] % 64;

    int n = -1;
    int64_t total = -1;
    SeqRecord *records = decodeFastq2Text("fuzz", &n, &total, qthresh, block, length);
    if (records == nullptr)
        return 0;   // the block was freed by the loader
    FUZZ_CHECK(n >= 0);
    int64_t sum = 0;
    for (int i = 0; i < n; i++) {
        const SeqRecord *r = &records[i];
        FUZZ_CHECK(r->len >= 0);
        FUZZ_CHECK(r->name >= block && r->name < block + length);
        FUZZ_CHECK(memchr(r->name, 0, (size_t)(block + length - r->name)) != nullptr);
        FUZZ_CHECK(r->len == 0 || (r->bases >= block && r->bases + r->len <= block + length));
        if (r->is_fasta) {
            FUZZ_CHECK(r->quals == nullptr);
        } else {
            FUZZ_CHECK(r->len == 0 || (r->quals >= (int8_t *)block &&
                                       r->quals + r->len <= (int8_t *)block + length));
        }
        FUZZ_CHECK(countQthresh(r, qthresh) <= r->len);
        sum += r->len;
    }
    FUZZ_CHECK(total == sum);
    if (n > 0)
        free(records[0].name);
    free(records);
    return 0;
}
