// paf2hits end to end on in-memory files.  The first byte picks the table
// (hits14, hits13, links) and whether long names are allowed; the rest is
// the PAF text, or for links the reference FASTA, the merged FASTA and the
// PAF text, cut at 0x1e bytes.  The run must either refuse (status 1,
// nothing on standard output) exactly when a plain reading of the formats
// below finds something wrong, or write exactly the table that reading
// gives.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"
#include "tools/paf2hits/paf2hits.h"

namespace {

struct Row {
    std::string q, t;
    int64_t qlen, qs, qe, tlen, ts, te, matches, block, mapq;
    char strand;
};

// Lines as the reading loop sees them: a last line without a line feed
// counts; with crlf, a carriage return before a line feed is no part of its
// line (a PAF's Windows line ends).
std::vector<std::string> lines(const std::string &text, bool crlf = false)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
        size_t nl = text.find('\n', from);
        size_t end = nl;
        if (nl == std::string::npos)
            end = nl = text.size();
        else if (crlf && end > from && text[end - 1] == '\r')
            end--;
        out.push_back(text.substr(from, end - from));
        from = nl + 1;
    }
    return out;
}

bool number(const std::string &s, int64_t *v)
{
    if (s.empty())
        return false;
    __int128 x = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        x = x * 10 + (c - '0');
        if (x > INT32_MAX)
            return false;
    }
    *v = (int64_t)x;
    return true;
}

// Without white space that would split a table, nor a zero byte that would
// end the name for every reader of the tables.
bool name(const std::string &s)
{
    return !s.empty() && s.find_first_of(std::string(" \r\v\f\0", 5)) == std::string::npos;
}

bool readRows(const std::string &text, std::vector<Row> *rows)
{
    for (const std::string &line : lines(text, true)) {
        std::vector<std::string> f;
        size_t from = 0;
        for (;;) {
            size_t tab = line.find('\t', from);
            f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        if (f.size() < 12 || !name(f[0]) || !name(f[5]) || (f[4] != "+" && f[4] != "-"))
            return false;
        Row r;
        r.q = f[0];
        r.t = f[5];
        r.strand = f[4][0];
        int64_t *dst[] = {&r.qlen, &r.qs, &r.qe, &r.tlen, &r.ts, &r.te, &r.matches, &r.block, &r.mapq};
        const int col[] = {1, 2, 3, 6, 7, 8, 9, 10, 11};
        for (int k = 0; k < 9; k++)
            if (!number(f[(size_t)col[k]], dst[k]))
                return false;
        if (r.block < 1 || !(r.qs < r.qe && r.qe <= r.qlen) || !(r.ts < r.te && r.te <= r.tlen))
            return false;
        rows->push_back(r);
    }
    return true;
}

struct Fasta {
    std::map<std::string, int> index;
    std::vector<int64_t> len;
};

bool readFasta(const std::string &text, Fasta *fa)
{
    // a NUL byte anywhere refuses the file, as for every sequence file
    if ((!text.empty() && text[0] != '>') || text.find('\0') != std::string::npos)
        return false;
    bool in_sequence = false;
    for (const std::string &line : lines(text)) {
        if (!line.empty() && (line[0] == '>' || (!in_sequence && line[0] == '@'))) {
            std::string n = line.substr(1, line.find_first_of(" \t") == std::string::npos
                                               ? std::string::npos
                                               : line.find_first_of(" \t") - 1);
            if (n.empty() || fa->index.count(n))
                return false;
            fa->index[n] = (int)fa->len.size();
            fa->len.push_back(0);
            in_sequence = true;
        } else if (!line.empty() && line[0] == '+') {
            in_sequence = false;
        } else if (in_sequence) {
            fa->len.back() += (int64_t)line.size();
        }
    }
    return true;
}

std::string spans(const Row &r)
{
    char buf[256];
    snprintf(buf, sizeof buf, " %lld %lld %lld %lld %c %lld %.2f %lld %lld\n", (long long)r.qs, (long long)r.qe,
             (long long)r.ts, (long long)r.te, r.strand == '+' ? 'F' : 'R', (long long)r.block,
             (double)r.matches * 100.0 / (double)r.block, (long long)r.qlen, (long long)r.tlen);
    return buf;
}

// The hit table, or false when a name is too long for it.
bool hitTable(const std::vector<Row> &rows, bool h13, bool long_names, std::string *out)
{
    std::vector<std::string> queries;
    std::map<std::string, std::vector<size_t>> of_query;
    for (size_t i = 0; i < rows.size(); i++) {
        if (!of_query.count(rows[i].q))
            queries.push_back(rows[i].q);
        of_query[rows[i].q].push_back(i);
    }
    std::map<std::string, int> tindex;
    for (const std::string &q : queries) {
        for (size_t i : of_query[q]) {
            const Row &r = rows[i];
            if (!tindex.count(r.t)) {
                int n = (int)tindex.size();
                tindex[r.t] = n;
            }
            const int qi = (int)(std::find(queries.begin(), queries.end(), q) - queries.begin());
            const std::string ti = std::to_string(tindex[r.t]);
            if (!h13) {
                if (!long_names && (r.q.size() > 63 || r.t.size() > 63))
                    return false;
                *out += r.q + " " + r.t + " " + std::to_string(qi) + " 0 " + ti + spans(r);
            } else {
                std::string combined = r.q + "_x" + std::to_string(r.ts), ref = r.t;
                for (char &c : ref)
                    c = c == '_' ? '-' : c;
                ref += "_" + ti;
                if (!long_names && (r.q.size() > 60 || combined.size() > 71 || ref.size() > 60))
                    return false;
                *out += "hit " + std::to_string(r.mapq) + " " + combined + " " + ref + spans(r);
            }
        }
    }
    return true;
}

bool linkTable(const std::vector<Row> &rows, const Fasta &ref, const Fasta &merged, bool long_names,
               std::string *out)
{
    // (merged index, merged start, line) -> text
    std::map<std::tuple<int, int64_t, size_t>, std::string> sorted;
    for (size_t i = 0; i < rows.size(); i++) {
        const Row &r = rows[i];
        if (!long_names && r.q.size() > 99)
            return false;
        auto m = merged.index.find(r.q);
        auto t = ref.index.find(r.t);
        if (m == merged.index.end() || t == ref.index.end() || merged.len[(size_t)m->second] != r.qlen ||
            ref.len[(size_t)t->second] != r.tlen)
            return false;
        const int64_t shift = r.strand == '+' ? 0 : 1;
        char buf[256];
        snprintf(buf, sizeof buf, " %d %d %d %lld %lld %lld %lld %lld %lld\n", t->second, m->second, (int)shift,
                 (long long)(r.ts - shift), (long long)(r.te - shift), (long long)r.qs, (long long)r.qe,
                 (long long)r.mapq, (long long)r.block);
        sorted[{m->second, r.qs, i}] = r.q + buf;
    }
    for (const auto &kv : sorted)
        *out += kv.second;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int table = data[0] % 3;
    const bool long_names = (data[0] & 4) != 0;
    std::vector<std::string> parts = splitInput(data + 1, size - 1, table == 2 ? 3 : 1);
    if (anyLooksPacked(parts))
        return 0;

    std::vector<Row> rows;
    std::string expected;
    bool ok = readRows(parts.back(), &rows);
    if (ok && table < 2) {
        ok = hitTable(rows, table == 1, long_names, &expected);
    } else if (ok) {
        Fasta ref, merged;
        ok = readFasta(parts[0], &ref) && readFasta(parts[1], &merged) &&
             linkTable(rows, ref, merged, long_names, &expected);
    }

    std::vector<MemFile> files(parts.size());
    for (size_t i = 0; i < parts.size(); i++)
        memFileOpen(&files[i], parts[i].data(), parts[i].size());
    char prog[] = "paf2hits", opt[] = "--allow-long-names";
    char name[3][8] = {"hits14", "hits13", "links"};
    std::vector<char *> argv = {prog};
    if (long_names)
        argv.push_back(opt);
    argv.push_back(name[table]);
    for (MemFile &f : files)
        argv.push_back(f.path);
    argv.push_back(nullptr);
    StdoutCapture cap;
    captureStart(&cap);
    int status = paf2hitsRun((int)argv.size() - 1, argv.data());
    std::string said = captureEnd(&cap);
    for (MemFile &f : files)
        memFileClose(&f);

    if (ok) {
        FUZZ_CHECK(status == 0);
        FUZZ_CHECK(said == expected);
    } else {
        FUZZ_CHECK(status == 1);
        FUZZ_CHECK(said.empty());
    }
    return 0;
}
