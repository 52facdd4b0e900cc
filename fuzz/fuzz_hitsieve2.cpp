// hitsieve2's loading pass on an in-memory 13-column table: one relabelled
// line per record, whatever the input.  For records that convert all 13
// columns within their limits and have a defined split, the line must be
// exactly the one the stream conversion
// "%s %d %s %s %d %d %d %d %s %d %s %d %d" and the splitting rules give.  A
// record that does not convert whole (an integer that does not fit 32 bits,
// column 4's number included; a field that is no number; the input ending
// inside it; a column 3 whose read name or locus would be cut) ends every
// pass at the same record, with the same line, column and text, and it is
// the record, column and kind that the stream conversion, column by column,
// finds; the counting pass's look at the table's shape must leave a doubt
// about such a table.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/infile.h"
#include "common/outbuf.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/hitfuzz.h"
#include "fuzz/memfile.h"
#include "tools/hitcommon/hittable.h"
#include "libapi/libapi.h"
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

// Where the column-by-column conversion first fails (a column 3 that would
// be cut counts).
static StreamFault expectedFault(const std::string &text)
{
    std::vector<char> word(text.size() + 1);
    return firstFault(text, 13, [&](FILE *fp, int col) {
        if (col == 3 || col == 4 || col == 9 || col == 11) {
            const long at = ftell(fp);
            int from = 0, to = 0;
            if (fscanf(fp, " %n%s%n", &from, word.data(), &to) == EOF)
                return (int)HIT_FAULT_TRUNCATED;
            const char *tok = text.data() + at + from;
            const size_t len = (size_t)(to - from);
            if (col == 3) {
                // bytes, zero bytes included: the read name before the last
                // "_", the locus after the marker that follows it
                const char *us = nullptr;
                for (size_t i = 0; i < len; i++)
                    if (tok[i] == '_')
                        us = tok + i;
                const size_t read = us != nullptr ? (size_t)(us - tok) : len;
                const size_t locus = us != nullptr && us + 2 <= tok + len ? (size_t)(tok + len - (us + 2)) : 0;
                if (len > 71 || read > 60 || locus > 60)
                    return (int)HIT_FAULT_TOO_LONG;
            } else if (col == 4) {
                // the number after the last "_" of the name as kept: 60
                // bytes, up to a zero byte
                const std::string kept(tok, strnlen(tok, len < 60 ? len : 60));
                const size_t us = kept.rfind('_');
                if (us != std::string::npos) {
                    size_t d = us + 1;
                    if (d < kept.size() && (kept[d] == '+' || kept[d] == '-'))
                        d++;
                    size_t e = d;
                    while (e < kept.size() && kept[e] >= '0' && kept[e] <= '9')
                        e++;
                    if (e > d && !fitsBits(kept.data() + us + 1, e - us - 1, 32))
                        return (int)HIT_FAULT_RANGE;
                }
            }
            return -1;
        }
        long w;
        bool fits = true;
        const int got = scanNumber(fp, text, 32, &w, &fits);
        return streamFault(got, fits);
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemFile table;
    OutputCapture lines;
    int64_t rows;
    InFile in;
    if (!hitFuzzStart(data, size, "hitsieve2", &table, &lines, &rows, &in))
        return 0;
    HitRows T;
    FUZZ_CHECK(allocateRows(&T, rows, &lines.out) == 0);
    int64_t short_records = 0;
    RangeFault range;
    const int64_t records = relabelHits(&T, &in, &lines.out, &short_records, nullptr, nullptr, &range);
    FUZZ_CHECK(records >= 0 && short_records <= records + 1);
    std::string said = outputEnd(&lines);
    auto sameFault = [&range](const RangeFault &f) {
        return f.line == range.line && f.column == range.column && f.kind == range.kind &&
               strcmp(f.text, range.text) == 0;
    };
    const StreamFault fault = expectedFault(std::string((const char *)data, size));
    FUZZ_CHECK((range.line != 0) == (fault.column != 0));
    FUZZ_CHECK(records == fault.records);
    if (fault.column != 0)
        FUZZ_CHECK(range.column == fault.column && range.kind == fault.kind);

    // the check the driver runs before printing finds the same
    RangeFault checked;
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    int64_t checked_rows = -1;
    FUZZ_CHECK(checkRanges(&in, &checked, &checked_rows) == records);
    FUZZ_CHECK(sameFault(checked));
    if (checked.line == 0)
        FUZZ_CHECK(checked_rows == rows);
    {
        std::vector<char> window(1 << 16);
        HitReader scan;
        inOpenMemory(&in, (const char *)data, (int64_t)size);
        hitReaderInit(&scan, &in, window.data(), (int64_t)window.size());
        TableShape shape;
        startShape(&shape);
        hitScanTable(&scan, &shape);
        FUZZ_CHECK(hitRows(&scan) == rows);
        // a table the shape vouches for converts whole
        if (range.line != 0)
            FUZZ_CHECK(shapeDoubts(&shape));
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
        FUZZ_CHECK(reader.range.line == range.line && reader.range.kind == range.kind &&
                   strcmp(reader.range.text, range.text) == 0);
    FUZZ_CHECK(outputEnd(&lines) == said);

    std::vector<Expected> expected = expectedLines(std::string((const char *)data, size));
    // from a record that does not convert on nothing is printed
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
