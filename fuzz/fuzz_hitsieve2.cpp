// hitsieve2's loading pass on an in-memory 13-column table: one relabelled
// line per record, whatever the input.  For records that convert all 13
// columns within their limits and have a defined split, the line must be
// exactly the one the stream conversion
// "%s %d %s %s %d %d %d %d %s %d %s %d %d" and the splitting rules give.  An
// integer that does not fit 32 bits (column 4's number included) ends every
// pass at the same record, with the same line, column and text, and the
// counting pass's digit scan must have seen digits enough for it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/infile.h"
#include "common/outbuf.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"
#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve2/hitsieve2.h"

using namespace hitsieve2;

struct Expected {
    std::string line;   // empty when the record is outside the checked format
};

static bool clean(const char *tok, int len, int cap)
{
    return len <= cap && (int)strnlen(tok, (size_t)len) == len;
}

static std::vector<Expected> expectedLines(const std::string &text)
{
    std::vector<Expected> out;
    if (text.empty())
        return out;
    FILE *fp = fmemopen((void *)text.data(), text.size(), "r");
    FUZZ_CHECK(fp != nullptr);
    const size_t cap = text.size() + 1;
    std::vector<char> tag(cap), query(cap), ref(cap), dir(cap), ident(cap);
    for (;;) {
        int32_t score = 0, r1 = 0, r2 = 0, l1 = 0, l2 = 0, len = 0, rl = 0, sl = 0;
        int n[10] = {0};
        // %n around each text column gives its length in bytes, zero bytes included
        int got = fscanf(fp, " %n%s%n %d %n%s%n %n%s%n %d %d %d %d %n%s%n %d %n%s%n %d %d", &n[0],
                         tag.data(), &n[1], &score, &n[2], query.data(), &n[3], &n[4], ref.data(),
                         &n[5], &r1, &r2, &l1, &l2, &n[6], dir.data(), &n[7], &len, &n[8],
                         ident.data(), &n[9], &rl, &sl);
        if (got == EOF)
            break;
        Expected e;
        const char *us = strrchr(query.data(), '_');
        const char *rs = strrchr(ref.data(), '_');
        if (got == 13 && clean(tag.data(), n[1] - n[0], 60) && clean(query.data(), n[3] - n[2], 71) &&
            clean(ref.data(), n[5] - n[4], 60) && clean(dir.data(), n[7] - n[6], 1998) &&
            clean(ident.data(), n[9] - n[8], 63) && us != nullptr && us[1] != 0 && rs != nullptr &&
            us - query.data() <= 60 && strlen(us + 2) <= 60) {
            int32_t refnum = 0;
            if (sscanf(rs + 1, "%d", &refnum) != 1)
                refnum = 0;
            char nums[200];
            snprintf(nums, sizeof nums, " %d %d %d %d %d ", refnum, r1, r2, l1, l2);
            e.line = std::string(tag.data()) + " " + std::to_string(score) + " " +
                     std::string(query.data(), (size_t)(us - query.data())) + " " + (us + 2) + nums +
                     dir.data() + " " + std::to_string(len) + " " + ident.data() + " " +
                     std::to_string(rl) + " " + std::to_string(sl) + "\n";
        }
        out.push_back(e);
    }
    fclose(fp);
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemFile table;
    if (looksPacked(data, size))
        return 0;
    memFileOpen(&table, data, size);
    OutputCapture lines;
    outputStart(&lines);

    int64_t rows = 0;
    FUZZ_CHECK(countHitRows("hitsieve2", table.path, &rows, &lines.out) == 0);
    HitRows T;
    FUZZ_CHECK(allocateRows(&T, rows, &lines.out) == 0);
    InFile in;
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    int64_t short_records = 0;
    RangeFault range;
    const int64_t records = relabelHits(&T, &in, &lines.out, &short_records, nullptr, nullptr, &range);
    FUZZ_CHECK(records >= 0 && short_records <= records + 1);
    std::string said = outputEnd(&lines);
    auto sameFault = [&range](const RangeFault &f) {
        return f.line == range.line && f.column == range.column && strcmp(f.text, range.text) == 0;
    };

    // the check the driver runs before printing finds the same
    RangeFault checked;
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    FUZZ_CHECK(checkRanges(&in, &checked) == records);
    FUZZ_CHECK(sameFault(checked));
    {
        std::vector<char> window(1 << 16);
        HitReader scan;
        inOpenMemory(&in, (const char *)data, (int64_t)size);
        hitReaderInit(&scan, &in, window.data(), (int64_t)window.size());
        bool long_digits = false;
        hitScanTable(&scan, &long_digits);
        FUZZ_CHECK(hitRows(&scan) == rows);
        if (range.line != 0)
            FUZZ_CHECK(long_digits);
    }

    // the driver stores no row: its lines must be the same
    HitRows none;
    outputStart(&lines);
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    int64_t short_streamed = 0;
    RangeFault streamed;
    FUZZ_CHECK(relabelHits(&none, &in, &lines.out, &short_streamed, nullptr, nullptr, &streamed) == records);
    FUZZ_CHECK(short_streamed == short_records);
    FUZZ_CHECK(sameFault(streamed));
    FUZZ_CHECK(outputEnd(&lines) == said);

    // a window without padding never maps a line: every record then takes
    // the token-by-token conversion, which must print the same
    outputStart(&lines);
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    std::vector<char> window(4096);
    HitReader reader;
    hitReaderInit(&reader, &in, window.data(), (int64_t)window.size());
    int64_t short_unmapped = 0;
    FUZZ_CHECK(relabelRecords(&none, &reader, &lines.out, &short_unmapped) == records);
    FUZZ_CHECK(short_unmapped == short_records);
    FUZZ_CHECK(reader.range.column == range.column);
    if (range.column != 0)
        FUZZ_CHECK(reader.range.line == range.line && strcmp(reader.range.text, range.text) == 0);
    FUZZ_CHECK(outputEnd(&lines) == said);

    std::vector<Expected> expected = expectedLines(std::string((const char *)data, size));
    // past a number that does not fit nothing is printed
    FUZZ_CHECK(range.line != 0 ? (int64_t)expected.size() > records : (int64_t)expected.size() == records);
    expected.resize((size_t)records);
    size_t at = 0;
    for (const Expected &e : expected) {
        size_t nl = said.find('\n', at);
        FUZZ_CHECK(nl != std::string::npos);
        if (!e.line.empty())
            FUZZ_CHECK(said.compare(at, nl + 1 - at, e.line) == 0);
        at = nl + 1;
    }
    FUZZ_CHECK(at == said.size());

    releaseRows(&T);
    memFileClose(&table);
    return 0;
}
