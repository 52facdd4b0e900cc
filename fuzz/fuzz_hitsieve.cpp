// hitsieve's passes on an in-memory 14-column table: the row count, the
// loading pass, Indel_Process over the whole loaded table, the sieving pass
// that the driver runs (a block of whole queries at a time, with a block
// small enough to grow and a held report small enough to be dropped), and the
// echo.  The echo must give back the table byte for byte (with a line feed
// added after a last line without one), the report lines must be those of
// the block rule, recomputed here from the loaded rows, and the sieving pass
// must give the same records and, unless its report was dropped, the same
// report.  A record that does not convert whole (an integer that does not
// fit, a field that is no number, the input ending inside it) ends both
// conversions at the same record, with the same line, column and text, and
// it is the record, column and kind that the stream conversion "%s %s %d %d
// %d %d %d %d %d %s %d %f %d %d" finds.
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
#include "tools/hitsieve/hitsieve.h"

using namespace hitsieve;

static void line(std::string *out, const char *tag, const int64_t *f)
{
    *out += tag;
    for (int i = 0; i < 9; i++)
        *out += " " + std::to_string((int32_t)(uint32_t)(uint64_t)f[i]);
    *out += "\n";
}

// The report lines of rows 0..N-1.  Sums wrap as 32-bit arithmetic; false when
// a step between loci is inside the window in 64 bits but not in 32 (or the
// other way round), where either reading could be meant.
static bool expectedReport(const HitRows &T, int N, std::string *out)
{
    auto inWindow = [&T](int l) {
        int64_t step = (int64_t)T.hit_locus1[l - 1] - T.hit_locus1[l];
        int32_t wrapped = (int32_t)((uint32_t)T.hit_locus1[l - 1] - (uint32_t)T.hit_locus1[l]);
        return std::pair<bool, bool>(step > -3800 && step < 3800, wrapped > -3800 && wrapped < 3800);
    };
    int i = 0;
    while (i < N - 1) {
        int j = i + 1;
        while (j < N && T.hit_index[j] == T.hit_index[i])
            j++;
        const int n = j - i;
        if (n < 2) {
            i = j;
            continue;
        }
        int F = 0, R = 0;
        for (int r = i; r < j; r++)
            (T.hit_rcdex[r] == 0 ? F : R)++;
        const int flag = R >= F ? 1 : 0;
        int best = 0, e = 0, c = 0;
        for (int k = i; k < j - 1;) {
            int l = k + 1;
            while (l < j && T.hit_refdex[l] == T.hit_refdex[k]) {
                auto w = inWindow(l);
                if (w.first != w.second)
                    return false;
                if (!w.first)
                    break;
                l++;
            }
            const int s = l - k;
            if (s >= n) {
                e = i;
                c = j;
            } else if (s > best) {
                const int64_t f[] = {T.hit_index[k], T.hit_refdex[k], flag,
                                     (int64_t)T.hit_quelen[k] + T.hit_read1[k],
                                     (int64_t)T.hit_read2[l - 1] + T.hit_quelen[l - 1] - 1,
                                     T.hit_locus1[k], T.hit_locus2[l - 1], s, n};
                line(out, "www", f);
                best = s;
                e = k;
                c = l;
            }
            k = l;
        }
        if (c - e > 1) {
            const int last = c - 1;
            const int64_t m = (int64_t)(c - e - 1) * 2000;
            if (flag == 0) {
                const int64_t f[] = {T.hit_index[e], T.hit_refdex[e], 0,
                                     (int64_t)T.hit_quelen[e] + T.hit_read1[e],
                                     (int64_t)T.hit_read2[last] + T.hit_quelen[last],
                                     T.hit_locus1[e], T.hit_locus2[last],
                                     T.hit_read2[last] + m, T.superlength[e]};
                line(out, "hit:-1", f);
            } else {
                const int64_t f[] = {T.hit_index[e], T.hit_refdex[e], 1,
                                     (int64_t)T.hit_quelen[e] + T.hit_read2[e],
                                     (int64_t)T.hit_read1[last] + T.hit_quelen[last] - 1,
                                     T.hit_locus1[last], T.hit_locus2[e],
                                     T.hit_read1[last] + m, T.superlength[e]};
                line(out, "hit:-2", f);
            }
        }
        i = j;
    }
    return true;
}

// Where the stream conversion of the 14 columns first fails.
static StreamFault expectedFault(const std::string &text)
{
    std::vector<char> word(text.size() + 1);
    return firstFault(text, 14, [&](FILE *fp, int col) {
        int got;
        bool fits = true;
        if (col == 2 || col == 10) {
            got = scanWord(fp, word.data());
        } else if (col == 12) {
            float x;
            got = scanReal(fp, text, &x);
        } else {
            long w;
            got = scanNumber(fp, text, 32, &w, &fits);
        }
        return streamFault(got, fits);
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemFile table;
    OutputCapture report;
    int64_t rows;
    InFile in;
    if (!hitFuzzStart(data, size, "hitsieve", &table, &report, &rows, &in))
        return 0;
    HitRows T;
    FUZZ_CHECK(allocateRows(&T, rows, &report.out) == 0);
    RangeFault range;
    const int64_t records = loadHits(&T, &in, nullptr, &range);
    FUZZ_CHECK(records >= 0);
    const StreamFault fault = expectedFault(std::string((const char *)data, size));
    FUZZ_CHECK((range.line != 0) == (fault.column != 0));
    if (fault.column != 0) {
        FUZZ_CHECK(records == fault.records && range.column == fault.column && range.kind == fault.kind);
        FUZZ_CHECK(range.line >= 1 && (range.kind != HIT_FAULT_RANGE || range.text[0] != 0));
    } else {
        FUZZ_CHECK(records == fault.records);
    }
    const int N = (int)(records < rows ? records : rows);
    Indel_Process(&T, &report.out, nullptr, 0, N);
    std::string said = outputEnd(&report);
    std::string expected;
    if (expectedReport(T, N, &expected))
        FUZZ_CHECK(said == expected);

    // the driver's pass, a stretch of whole queries at a time
    SievePass s;
    // the driver tallies the rows as it goes; the rows counted beforehand
    // must give the same
    const bool tallying = size > 1 && (data[1] & 1) != 0;
    s.rows = tallying ? -1 : rows;
    s.block_rows = size > 0 ? 1 + data[0] % 4 : 1;
    s.hold_limit = size > 1 && data[1] % 8 == 0 ? 64 : (size_t)1 << 30;
    HeldReport held;
    FUZZ_CHECK(holdReport(&held));
    s.report = &held.out;
    s.held = &held;
    OutputCapture messages;
    outputStart(&messages);
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    FUZZ_CHECK(sieveHits(&s, &in, &messages.out) == (range.line != 0 ? -1 : 0));
    FUZZ_CHECK(outputEnd(&messages).empty());
    FUZZ_CHECK(s.records == records);
    FUZZ_CHECK(s.range.line == range.line && s.range.column == range.column && s.range.kind == range.kind &&
               strcmp(s.range.text, range.text) == 0);
    if (range.line == 0)
        FUZZ_CHECK(s.table_rows == rows);
    if (range.line != 0) {
        // the pass ended at the record: nothing of the report is compared
    } else if (s.report != nullptr) {
        outFlush(&held.out);
        FUZZ_CHECK(std::string(held.text, held.size) == said);
    } else {
        // dropped past its hold, or when the tally could not tell in time
        // whether a record has a row
        FUZZ_CHECK(said.size() > 64 || tallying);
    }
    dropReport(&held);
    releaseRows(&s.block);

    // the echo, into a fresh file
    outputStart(&report);
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    FUZZ_CHECK(echoTable(&in, T.hit_mask, rows, &report.out) == 0);
    std::string echo = outputEnd(&report);
    std::string table_text((const char *)data, size);
    if (!table_text.empty() && table_text.back() != '\n')
        table_text += '\n';
    FUZZ_CHECK(echo == table_text);

    releaseRows(&T);
    memFileClose(&table);
    return 0;
}
