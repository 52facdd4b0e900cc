// linkprune end to end on an in-memory table.  The run must either refuse an
// over-long link name, a number beyond 32 bits, a field that is no number or
// a link cut short by the end of the table (status 1, one message line
// naming the first such link, no rows) or write exactly
// the links that survive the overlap rule, normalised, as the stream
// conversion "%s %d %d %d %d %d %d %d %d %d" reads them.  The link reader
// itself, through the smallest window it takes, must give every link as
// that conversion does, whichever way it takes each line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"
#include "tools/linkprune/linkprune.h"
#include "tools/linktable/linktable.h"

struct Expected {
    int64_t name_len;
    int32_t v[9];
    int column;   // the field (2 to 10) that did not convert; 0 when all did
    int kind;     // LINK_FAULT_*: why it did not
};

// The expected standard output, or false when the table is refused (an
// over-long name, a number beyond 32 bits), with the first refused link in
// *refused_row; every link as the conversion reads it in *links.  A link is
// read field after field and stops at the first field that is no number,
// that is one too large for 32 bits, or that the input ends before.
static bool expectedRows(const std::string &text, std::string *out, std::vector<Expected> *links,
                         int64_t *refused_row)
{
    out->clear();
    *refused_row = -1;
    if (text.empty())
        return true;
    FILE *fp = fmemopen((void *)text.data(), text.size(), "r");
    FUZZ_CHECK(fp != nullptr);
    std::vector<char> name(text.size() + 1);
    int32_t prev_merge_index = 0, prev_merge_end = 0;
    for (int64_t row = 0;; row++) {
        Expected e = {};
        int from = 0, to = 0;
        if (fscanf(fp, " %n%s%n", &from, name.data(), &to) == EOF)
            break;
        e.name_len = to - from;
        for (int i = 0; i < 9; i++) {
            long w;
            bool fits;
            const int got = scanNumber(fp, text, 32, &w, &fits);
            if (got != 1 || !fits) {
                e.column = i + 2;
                e.kind = got == EOF ? LINK_FAULT_TRUNCATED : got == 0 ? LINK_FAULT_TOKEN : LINK_FAULT_RANGE;
                break;
            }
            e.v[i] = (int32_t)w;
        }
        if ((e.name_len >= LINK_NAME_CAP || e.column != 0) && *refused_row < 0)
            *refused_row = row;
        links->push_back(e);
        const int32_t *v = e.v;
        // columns: ref_index merge_index strand ref_start ref_end merge_start merge_end 9 10
        bool keep = row == 0 || v[1] != prev_merge_index || prev_merge_end <= v[5];
        if (keep) {
            char line[256];
            snprintf(line, sizeof line, " %d %d %d %d %d %d %d %d %d\n", v[0], v[1], v[2], v[3],
                     v[4], v[5], v[6], v[7], v[8]);
            // the name as "%s" prints it: up to its first zero byte
            out->append(name.data(), strnlen(name.data(), (size_t)(to - from)));
            out->append(line);
        }
        prev_merge_index = v[1];
        prev_merge_end = v[6];
    }
    fclose(fp);
    return *refused_row < 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    MemFile table;
    if (looksPacked(text.data(), text.size()))
        return 0;
    memFileOpen(&table, text.data(), text.size());
    char prog[] = "linkprune";
    char *argv[] = {prog, table.path, nullptr};
    StdoutCapture cap;
    captureStart(&cap);
    int status = linkpruneRun(2, argv);
    std::string said = captureEnd(&cap);
    memFileClose(&table);

    std::string expected;
    std::vector<Expected> links;
    int64_t refused_row;
    bool valid = expectedRows(text, &expected, &links, &refused_row);

    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    std::vector<char> window(4096);
    LinkReader r;
    linkReaderInit(&r, &in, window.data(), (int64_t)window.size(), MERGE_INDEX_32);
    Link l;
    size_t n = 0;
    while (readLink(&r, &l) == 1) {
        FUZZ_CHECK(n < links.size());
        const Expected &e = links[n++];
        FUZZ_CHECK(l.name_len == e.name_len);
        const int64_t got[9] = {l.ref_index, l.merge_index, l.strand, l.ref_start, l.ref_end,
                                l.merge_start, l.merge_end, l.col9, l.col10};
        for (int i = 0; i < 9; i++)
            FUZZ_CHECK(got[i] == e.v[i]);
        FUZZ_CHECK(l.range.column == e.column);
        if (e.column != 0)
            FUZZ_CHECK(l.range.kind == e.kind);
    }
    FUZZ_CHECK(n == links.size());

    // a table the quick look at its shape vouches for converts whole
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    TableShape shape;
    startLinkShape(&shape);
    const int doubt = tableLeavesDoubt(&in, &shape);
    FUZZ_CHECK(doubt >= 0);
    if (doubt == 0)
        for (const Expected &e : links)
            FUZZ_CHECK(e.column == 0 && e.name_len < LINK_NAME_CAP);

    if (valid) {
        FUZZ_CHECK(status == 0);
        FUZZ_CHECK(said == expected);
    } else {
        FUZZ_CHECK(status == 1);
        FUZZ_CHECK(!said.empty() && said.back() == '\n');
        FUZZ_CHECK(said.find('\n') == said.size() - 1);
        const std::string which = "ERROR link " + std::to_string(refused_row) + ": ";
        FUZZ_CHECK(said.compare(0, which.size(), which) == 0);
    }
    return 0;
}
