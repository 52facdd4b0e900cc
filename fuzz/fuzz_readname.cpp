// Readname_match on the rows hitsieve2 loads from an in-memory 13-column
// table and a reads group file in a second in-memory file (the input is cut
// at the first byte 0x1e).  The expected number of entries M is set from the
// group file's line count, nudged by the input's first byte so that files
// with more and with fewer entries than expected both occur.  The two counts
// must be those of names that occur more than once (names compared on their
// first 59 characters, as the sort moves them), a hit row matched by a
// reads-group entry must be tagged with an entry of that name, and every
// entry's insert size must be the number its third field starts with.  A
// group file that is refused (an insert size that is no number, or a last
// line without a line end cut before its fourth field) ends the process, as
// the unit tests see; such inputs are told here by the file's own rules and
// left out.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/infile.h"
#include "common/outbuf.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"
#include "tools/hitcommon/hitnames.h"
#include "tools/hitcommon/hittable.h"
#include "libapi/libapi.h"
#include "libapi/readname_match.h"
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

// The group file read as the tool reads it: pieces of at most 499 bytes up
// to a line feed, each a C string, fields split on blanks.  Returns false
// when the file is refused; else the insert sizes of the first M entries.
static bool groupSizes(const std::string &file, int M, std::vector<long> *sizes)
{
    size_t pos = 0;
    int entry = 0, fields = 0;
    bool open = false;
    while (pos < file.size()) {
        size_t n = std::min<size_t>(499, file.size() - pos);
        const size_t nl = file.find('\n', pos);
        if (nl != std::string::npos && nl - pos < n)
            n = nl - pos + 1;
        std::string piece = file.substr(pos, n);
        pos += n;
        open = piece.back() != '\n';
        piece.resize(strlen(piece.c_str()));
        fields = 0;
        size_t p = 0;
        for (int field = 1; field <= 4; field++) {
            while (p < piece.size() && piece[p] == ' ')
                p++;
            if (p == piece.size())
                break;
            fields = field;
            const size_t start = p;
            while (p < piece.size() && piece[p] != ' ')
                p++;
            if (entry >= M)
                continue;
            if (field == 3) {
                const std::string text = piece.substr(start, std::min<size_t>(p - start, 99));
                long v = 0;
                int at = 0, end = 0;
                if (sscanf(text.c_str(), " %n%ld%n", &at, &v, &end) != 1) {
                    if (text.find_first_not_of(" \t\n\v\f\r") != std::string::npos)
                        return false;   // no number where the size stands
                    v = 0;
                } else if (!fitsBits(text.c_str() + at, (size_t)(end - at), 32)) {
                    return false;
                }
                sizes->push_back(v);
            } else if (field == 4) {
                entry++;
            }
        }
        if (entry > (int)sizes->size())
            return false;   // not reached: field 4 comes after field 3
        sizes->resize((size_t)entry);
    }
    return !(open && fields > 0 && fields < 4);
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
    int M = (int)std::count(parts[1].begin(), parts[1].end(), '\n') + (size > 0 ? data[0] % 5 : 0) - 2;
    if (M < 0)
        M = 0;
    std::vector<long> sizes;
    if (!groupSizes(parts[1], M, &sizes))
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
    for (size_t t = 0; t < sizes.size(); t++)
        FUZZ_CHECK(g.insert_size[t] == sizes[t]);

    releaseReadGroups(&g);
    hitsieve2::releaseRows(&T);
    memFileClose(&table);
    memFileClose(&group);
    return 0;
}
