// Readname_match on the rows hitsieve2 loads from an in-memory 13-column
// table and a reads group file in a second in-memory file (the input is cut
// at the first byte 0x1e).  The expected number of entries M is set from the
// group file's line count, nudged by the input's first byte so that files
// with more and with fewer entries than expected both occur.  The two counts
// must be those of names that occur more than once (names compared on their
// first 59 characters, as the sort moves them), and a hit row matched by a
// reads-group entry must be tagged with an entry of that name.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "common/infile.h"
#include "common/outbuf.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"
#include "tools/hitcommon/hitnames.h"
#include "tools/hitcommon/hittable.h"
#include "tools/hitcommon/readname_match.h"
#include "tools/hitsieve2/hitsieve2.h"

static bool longDigitRun(const std::string &s)
{
    int run = 0;
    for (char c : s) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run >= 10)
            return true;
    }
    return false;
}

static std::string key(const char *name)
{
    return std::string(name, strnlen(name, 59));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts = splitInput(data, size, 2);
    if (anyLooksPacked(parts))
        return 0;
    // an insert size that may not fit 32 bits ends the process (the unit
    // tests see to that): only a run of ten digits can be one
    if (longDigitRun(parts[1]))
        return 0;
    MemFile table, group;
    memFileOpen(&table, parts[0].data(), parts[0].size());
    memFileOpen(&group, parts[1].data(), parts[1].size());
    OutputCapture sink;
    outputStart(&sink);

    int64_t rows = 0;
    FUZZ_CHECK(countHitRows("hitsieve2", table.path, &rows, &sink.out) == 0);
    hitsieve2::HitRows T;
    FUZZ_CHECK(hitsieve2::allocateRows(&T, rows, &sink.out) == 0);
    InFile in;
    inOpenMemory(&in, parts[0].data(), (int64_t)parts[0].size());
    int64_t short_records = 0;
    const int64_t records = hitsieve2::relabelHits(&T, &in, &sink.out, &short_records);
    FUZZ_CHECK(records >= 0);
    outputEnd(&sink);
    const int N = (int)std::min(records, rows);
    int M = (int)std::count(parts[1].begin(), parts[1].end(), '\n') + (size > 0 ? data[0] % 5 : 0) - 2;
    if (M < 0)
        M = 0;

    char prog[] = "hitsieve2";
    char *argv[] = {prog, table.path, group.path, nullptr};
    OutputCapture cap;
    outputStart(&cap);
    ReadGroups g;
    Readname_match(&T.names, &g, &cap.out, "hitsieve2", 0, argv, 1, N, M);
    std::string said = outputEnd(&cap);
    char **const R_Name = T.names.R_Name, **const S_Name = T.names.S_Name;
    char **const R_Name2 = g.R_Name2;
    const int *const cell2tag = g.cell2tag;

    std::map<std::string, int> seen;
    for (int r = 0; r < N; r++)
        seen[key(R_Name[r])]++;
    for (int t = 0; t < M; t++)
        seen[key(R_Name2[t])]++;
    int matches = 0;
    for (int r = 0; r < N; r++) {
        if (seen[key(R_Name[r])] < 2) {
            FUZZ_CHECK(cell2tag[r] == -1);
            continue;
        }
        matches++;
        int t = cell2tag[r];
        bool in_group = false;
        for (int u = 0; u < M && !in_group; u++)
            in_group = key(R_Name2[u]) == key(R_Name[r]);
        if (in_group)
            FUZZ_CHECK(t >= 0 && t < M && key(R_Name2[t]) == key(R_Name[r]));
    }
    std::map<std::string, int> refs;
    for (int r = 0; r < N; r++)
        refs[key(S_Name[r])]++;
    int shares = 0;
    for (int r = 0; r < N; r++)
        shares += refs[key(S_Name[r])] >= 2;
    std::string expected = "reads found: " + std::to_string(N) + " " + std::to_string(matches) + " " +
                           std::to_string(M) + "\ncontigs found: " + std::to_string(N) + " " +
                           std::to_string(shares) + " 0\n";
    FUZZ_CHECK(said == expected);

    releaseReadGroups(&g);
    hitsieve2::releaseRows(&T);
    memFileClose(&table);
    memFileClose(&group);
    return 0;
}
