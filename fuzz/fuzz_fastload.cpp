// The two-pass loader on one input: extractFastqText counts, decodeFastqText
// packs a second copy of the same bytes into records.  Whatever the bytes,
// every kept record must lie inside the block (or, for padded qualities, in
// memory the library owns), the counts must stay within the array, and the
// sequence utilities must work on what was loaded.  The reading rules are
// checked against a model: a NUL byte, or a first byte that is not white
// space and neither "@" nor ">", refuses the text; a text with its CRs before
// LFs removed loads the same records (or the same refusal).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fast/fast.h"
#include "libapi/libapi.h"
#include "common/infile.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/samerecord.h"

#include <string>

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
    const std::string why = fastLoadFailure();
    if (got != nullptr)
        FUZZ_CHECK(why.empty());
    const std::string bytes((const char *)data, size);
    const size_t nul = bytes.find('\0');
    size_t lead = 0;
    while (lead < size && strchr(" \t\n\r\v\f", bytes[lead]) != nullptr)
        lead++;
    if (nul != std::string::npos)
        FUZZ_CHECK(got == nullptr && why == "not FASTQ or FASTA: a NUL byte at byte " + std::to_string(nul));
    else if (lead < size && bytes[lead] != '@' && bytes[lead] != '>')
        FUZZ_CHECK(got == nullptr && why.rfind("not FASTQ or FASTA: starts with \"", 0) == 0);
    else if (got == nullptr)
        FUZZ_CHECK(why.empty() || why.rfind("truncated: the last record (", 0) == 0);
    std::string lf = bytes;
    lf.resize((size_t)dropCarriageReturns(lf.data(), (int64_t)lf.size()));
    // the LF twin of the text loads alike (a twin that still has CRLF, from
    // CR CR LF, would lose one more CR)
    if (nul == std::string::npos && lf.find("\r\n") == std::string::npos) {
        const int lf_counted = extractFastqText("fuzz", lf.data(), (int64_t)lf.size());
        FUZZ_CHECK(lf_counted == counted);
        std::vector<SeqRecord> lf_records((size_t)lf_counted + 1);
        int lf_n = -1;
        int64_t lf_total = -1;
        SeqRecord *lf_got = decodeFastqText("fuzz", &lf_n, &lf_total, lf.data(), (int64_t)lf.size(), lf_records.data());
        FUZZ_CHECK((lf_got == nullptr) == (got == nullptr));
        FUZZ_CHECK(why.rfind("not FASTQ", 0) == 0 || fastLoadFailure() == why);
        if (got != nullptr) {
            FUZZ_CHECK(lf_n == n && lf_total == total);
            for (int i = 0; i < n; i++)
                checkSameRecord(&records[i], &lf_records[(size_t)i]);
        }
    }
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
