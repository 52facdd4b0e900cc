// The two-pass loader on one input: extractFastqText counts, decodeFastqText
// packs a second copy of the same bytes into records.  Whatever the bytes,
// every kept record must lie inside the block (or, for padded qualities, in
// memory the library owns), the counts must stay within the array, and the
// sequence utilities must work on what was loaded.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fast/fast.h"
#include "fuzz/fuzzcheck.h"

static int inBlock(const char *p, int64_t n, const char *block, int64_t length)
{
    return p >= block && n >= 0 && p + n <= block + length;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int64_t length = (int64_t)size;
    // exactly length bytes each: the loader may not touch text[length]
    std::unique_ptr<char[]> first(new char[size + (size == 0)]);
    std::unique_ptr<char[]> text(new char[size + (size == 0)]);
    memcpy(first.get(), data, size);
    memcpy(text.get(), data, size);

    int counted = extractFastqText("fuzz", first.get(), length);
    FUZZ_CHECK(counted >= 0);
    FUZZ_CHECK(memcmp(first.get(), data, size) == 0);
    // patchfold allocates count + 2, tagwright count + 1: the loader gets the smaller
    const size_t slots = (size_t)counted + 1;
    SeqRecord *records = (SeqRecord *)calloc(slots, sizeof(SeqRecord));
    FUZZ_CHECK(records != nullptr);

    int n = -1;
    int64_t total = -1;
    SeqRecord *got = decodeFastqText("fuzz", &n, &total, text.get(), length, records);
    if (got != nullptr) {
        FUZZ_CHECK(got == records);
        FUZZ_CHECK(n >= 0 && (size_t)n <= slots);
        int64_t sum = 0;
        const char *block = text.get();
        for (int i = 0; i < n; i++) {
            const SeqRecord *r = &records[i];
            FUZZ_CHECK(r->len >= 0);
            FUZZ_CHECK(r->name != nullptr && inBlock(r->name, 0, block, length));
            FUZZ_CHECK(memchr(r->name, 0, (size_t)(block + length - r->name)) != nullptr);
            if (r->comment != nullptr) {
                FUZZ_CHECK(inBlock(r->comment, 0, block, length));
                FUZZ_CHECK(memchr(r->comment, 0, (size_t)(block + length - r->comment)) != nullptr);
            }
            FUZZ_CHECK(r->len == 0 || inBlock(r->bases, r->len, block, length));
            if (r->is_fasta) {
                FUZZ_CHECK(r->quals == nullptr);
            } else {
                FUZZ_CHECK(r->len == 0 || r->quals != nullptr);
                // every value readable (a pad lies outside the block; the
                // sanitizer checks those reads)
                int64_t q = 0;
                for (int32_t k = 0; k < r->len; k++)
                    q += r->quals[k];
                (void)q;
            }
            sum += r->len;
        }
        FUZZ_CHECK(total == sum);

        fastaUC(records, n);
        fastaLC(records, n);
        for (int i = 0; i < n; i++) {
            FUZZ_CHECK(countQthresh(&records[i], 20) <= records[i].len);
            SeqRecord copy = {}, rc = {};
            if (duplicateRead(&records[i], &copy) == 0) {
                FUZZ_CHECK(copy.len == records[i].len);
                FUZZ_CHECK(memcmp(copy.bases, records[i].bases, (size_t)copy.len) == 0);
                free(copy.bases);
            }
            if (reverseCompliment(&records[i], &rc) == 0) {
                FUZZ_CHECK(rc.len == records[i].len);
                free(rc.bases);
            }
        }
    }
    free(records);
    releaseQualityPads();
    return 0;
}
