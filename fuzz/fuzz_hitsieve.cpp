// hitsieve's passes on an in-memory 14-column table, as its driver runs them:
// the row count, the loading pass, Indel_Process over the loaded rows and the
// echo.  The echo must give back the table byte for byte (with a line feed
// added after a last line without one), and the report lines must be those of
// the block rule, recomputed here from the loaded rows.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/infile.h"
#include "common/outbuf.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"
#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve/hitsieve_state.h"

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
static bool expectedReport(int N, std::string *out)
{
    auto inWindow = [](int l) {
        int64_t step = (int64_t)hit_locus1[l - 1] - hit_locus1[l];
        int32_t wrapped = (int32_t)((uint32_t)hit_locus1[l - 1] - (uint32_t)hit_locus1[l]);
        return std::pair<bool, bool>(step > -3800 && step < 3800, wrapped > -3800 && wrapped < 3800);
    };
    int i = 0;
    while (i < N - 1) {
        int j = i + 1;
        while (j < N && hit_index[j] == hit_index[i])
            j++;
        const int n = j - i;
        if (n < 2) {
            i = j;
            continue;
        }
        int F = 0, R = 0;
        for (int r = i; r < j; r++)
            (hit_rcdex[r] == 0 ? F : R)++;
        const int flag = R >= F ? 1 : 0;
        int best = 0, e = 0, c = 0;
        for (int k = i; k < j - 1;) {
            int l = k + 1;
            while (l < j && hit_refdex[l] == hit_refdex[k]) {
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
                const int64_t f[] = {hit_index[k], hit_refdex[k], flag,
                                     (int64_t)hit_quelen[k] + hit_read1[k],
                                     (int64_t)hit_read2[l - 1] + hit_quelen[l - 1] - 1,
                                     hit_locus1[k], hit_locus2[l - 1], s, n};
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
                const int64_t f[] = {hit_index[e], hit_refdex[e], 0,
                                     (int64_t)hit_quelen[e] + hit_read1[e],
                                     (int64_t)hit_read2[last] + hit_quelen[last],
                                     hit_locus1[e], hit_locus2[last],
                                     hit_read2[last] + m, superlength[e]};
                line(out, "hit:-1", f);
            } else {
                const int64_t f[] = {hit_index[e], hit_refdex[e], 1,
                                     (int64_t)hit_quelen[e] + hit_read2[e],
                                     (int64_t)hit_read1[last] + hit_quelen[last] - 1,
                                     hit_locus1[last], hit_locus2[e],
                                     hit_read1[last] + m, superlength[e]};
                line(out, "hit:-2", f);
            }
        }
        i = j;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemFile table;
    memFileOpen(&table, data, size);
    OutputCapture report;
    outputStart(&report);
    hit_out = &report.out;

    int64_t rows = 0;
    FUZZ_CHECK(countHitRows(table.path, &rows, hit_out) == 0);
    FUZZ_CHECK(allocateRows(rows) == 0);
    InFile in;
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    const int64_t records = loadHits(&in);
    FUZZ_CHECK(records >= 0);
    const int N = (int)(records < rows ? records : rows);
    Indel_Process(nullptr, 0, N);
    std::string said = outputEnd(&report);
    std::string expected;
    if (expectedReport(N, &expected))
        FUZZ_CHECK(said == expected);

    // the echo, into a fresh file
    outputStart(&report);
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    FUZZ_CHECK(echoTable(&in, hit_mask, rows, &report.out) == 0);
    std::string echo = outputEnd(&report);
    std::string table_text((const char *)data, size);
    if (!table_text.empty() && table_text.back() != '\n')
        table_text += '\n';
    FUZZ_CHECK(echo == table_text);

    releaseRows();
    hit_out = nullptr;
    memFileClose(&table);
    return 0;
}
