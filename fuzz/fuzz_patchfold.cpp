// patchfold end to end on three in-memory files cut from the input (merge-link
// table, reference sequences, merged sequences; cut at bytes 0x1e), writing
// once into an in-memory file (the merged file is read twice) and once into a
// named file published on success (the merged file is written as it is
// read): both must say and write the same.  The run must either refuse the
// table cleanly (status 1, a message, an empty output file, no named file)
// or write exactly the splice that the table describes; it refuses exactly
// when a link lies outside the loaded records, runs backwards (merge_start
// beyond merge_end), stands among the links of another merged record (the
// table not grouped by merge_index), resumes before the link before it in
// its record, or does not convert whole (a number beyond its column's type,
// a field that is no number, the table ending inside the link).  Spliced
// records are written piece by piece; the expected text is built whole, the
// slow way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "fast/fast.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"
#include "tools/linktable/linktable.h"
#include "tools/patchfold/patchfold.h"

// The records as the two-pass loader gives them, upper-cased; the text stays
// in `text`, which must outlive the records.
// The records of a sequence file; *refused when the loader refuses the text
// (a NUL byte, a first byte that is not a record's, a cut last record), which
// the program refuses too.
static std::vector<SeqRecord> loadRecords(std::string *text, int spare, bool *refused)
{
    std::string first = *text;
    int counted = extractFastqText("fuzz", first.data(), (int64_t)first.size());
    std::vector<SeqRecord> recs((size_t)counted + (size_t)spare);
    int n = 0;
    int64_t total = 0;
    *refused = decodeFastqText("fuzz", &n, &total, text->data(), (int64_t)text->size(), recs.data()) == nullptr;
    if (*refused)
        n = 0;
    recs.resize((size_t)n);
    fastaUC(recs.data(), n);
    return recs;
}

// The table as the stream conversion "%s %d %ld %d %d %d %d %d %d %d" reads
// it, link after link until the input ends before a link name, but for
// numbers too large for their columns: the reference the tool's own field
// reader must agree with.
struct Links {
    std::vector<int64_t> merge_index;
    std::vector<int32_t> ref_index, strand, ref_start, ref_end, merge_start, merge_end;
    int64_t rows = 0;
    bool long_name = false;
    bool too_big = false;   // a field that does not convert: a number beyond its
                            // column's type, no number, or the input's end
};

static Links scanLinks(const std::string &text)
{
    Links t;
    if (text.empty())
        return t;
    FILE *fp = fmemopen((void *)text.data(), text.size(), "r");
    FUZZ_CHECK(fp != nullptr);
    std::vector<char> name(text.size() + 1);
    for (;;) {
        // field after field: a field that is no number, one too large for
        // its column (merge_index 64 bits, the others 32), or the input's
        // end ends the link, and refuses the table
        int64_t v[9] = {0};
        int from = 0, to = 0;
        if (fscanf(fp, " %n%s%n", &from, name.data(), &to) == EOF)
            break;
        for (int i = 0; i < 9; i++) {
            long w;
            bool fits;
            if (scanNumber(fp, text, i == 1 ? 64 : 32, &w, &fits) != 1 || !fits) {
                t.too_big = true;
                break;
            }
            v[i] = w;
        }
        // counted in bytes read, zero bytes included
        t.long_name = t.long_name || to - from >= LINK_NAME_CAP;
        t.ref_index.push_back((int32_t)v[0]);
        t.merge_index.push_back(v[1]);
        t.strand.push_back((int32_t)v[2]);
        t.ref_start.push_back((int32_t)v[3]);
        t.ref_end.push_back((int32_t)v[4]);
        t.merge_start.push_back((int32_t)v[5]);
        t.merge_end.push_back((int32_t)v[6]);
        t.rows++;
    }
    fclose(fp);
    return t;
}

static char complement(char c)
{
    switch (c) {
    case 'A': return 'T';
    case 'C': return 'G';
    case 'G': return 'C';
    case 'T': return 'A';
    default: return 'N';
    }
}

// The splice of every merged record as FASTA, or false when some link lies
// outside what the records hold (the run must refuse then).
static bool expectedOutput(const Links &t, const std::vector<SeqRecord> &refs,
                           const std::vector<SeqRecord> &merged, std::string *out)
{
    const int64_t n = (int64_t)merged.size();
    if (t.long_name || t.too_big)
        return false;
    std::vector<int64_t> list((size_t)n + 1, 0), head((size_t)n + 1, 0);
    for (int64_t r = 0; r < t.rows; r++) {
        if (t.merge_index[r] < 0 || t.merge_index[r] > n)
            return false;
        list[(size_t)t.merge_index[r]]++;
        int32_t ri = t.ref_index[r];
        if (ri < 0 || ri >= (int64_t)refs.size())
            return false;
        int64_t s = t.ref_start[r], e = t.ref_end[r], len = refs[(size_t)ri].len;
        if (s < e && (t.strand[r] == 0 ? (s < 0 || e > len) : (s + 1 < 0 || e >= len)))
            return false;
    }
    for (int64_t m = 1; m <= n; m++)
        head[(size_t)m] = head[(size_t)m - 1] + list[(size_t)m - 1];
    std::string all;
    for (int64_t m = 0; m < n; m++) {
        const SeqRecord &M = merged[(size_t)m];
        const int64_t L = M.len;
        std::string seq;
        if (list[(size_t)m] == 0)
            seq.assign(M.bases, (size_t)L);
        int64_t resume = 0;
        for (int64_t j = 0; j < list[(size_t)m]; j++) {
            const int64_t k = head[(size_t)m] + j;
            FUZZ_CHECK(k < t.rows);
            const int64_t ms = t.merge_start[k], me = t.merge_end[k];
            if (t.merge_index[k] != m)
                return false;   // not grouped by merge_index
            if (ms < 0 || ms > L || me < 0 || me > L || ms > me)
                return false;
            if (j > 0 && me < resume)
                return false;   // resumes before the link before it
            if (ms > resume)
                seq.append(M.bases + resume, (size_t)(ms - resume));
            const SeqRecord &R = refs[(size_t)t.ref_index[k]];
            const int64_t s = t.ref_start[k], e = t.ref_end[k];
            if (s < e) {
                if (t.strand[k] == 0)
                    seq.append(R.bases + s, (size_t)(e - s));
                else
                    for (int64_t x = e; x > s; x--)
                        seq.push_back(complement(R.bases[x]));
            }
            if (j == list[(size_t)m] - 1 && L > me)
                seq.append(M.bases + me, (size_t)(L - me));
            resume = me;
        }
        if ((int64_t)seq.size() > INT32_MAX)
            return false;
        all += ">";
        all += M.name;
        all += "\n";
        for (size_t at = 0; at < seq.size(); at += 60) {
            all.append(seq, at, 60);
            all += "\n";
        }
    }
    *out = all;
    return true;
}

// One run of the program on the three files, its output going to out_path.
struct Run {
    int status;
    std::string said;     // standard output
    std::string written;  // the output file; "" when there is none
};

static Run runOn(const MemFile *table, const MemFile *ref, const MemFile *merged, const char *out_path)
{
    char prog[] = "patchfold";
    std::string out = out_path;
    char *argv[] = {prog, (char *)table->path, (char *)ref->path, (char *)merged->path, out.data(), nullptr};
    StdoutCapture cap;
    captureStart(&cap);
    Run r;
    r.status = patchfoldRun(5, argv);
    r.said = captureEnd(&cap);
    releaseQualityPads();
    return r;
}

// A folder for the output that is published by renaming (a named file
// beside its temporary one), made once.
static const char *publishedOutput()
{
    static std::string path;
    if (path.empty()) {
        char dir[] = "/tmp/fuzz_patchfold.XXXXXX";
        FUZZ_CHECK(mkdtemp(dir) != nullptr);
        path = std::string(dir) + "/out.fa";
    }
    return path.c_str();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts = splitInput(data, size, 3);
    if (anyLooksPacked(parts))
        return 0;
    MemFile table, ref, merged, output;
    memFileOpen(&table, parts[0].data(), parts[0].size());
    memFileOpen(&ref, parts[1].data(), parts[1].size());
    memFileOpen(&merged, parts[2].data(), parts[2].size());
    memFileOpen(&output, "", 0);

    // written straight into the in-memory file, which a refused run must
    // leave empty: the merged file is measured, then read again to write
    Run direct = runOn(&table, &ref, &merged, output.path);
    direct.written = memFileRead(&output);
    // published only on success: the merged records are written as the one
    // pass reads them
    const char *named = publishedOutput();
    Run published = runOn(&table, &ref, &merged, named);
    struct stat st;
    bool exists = stat(named, &st) == 0;
    if (exists) {
        FILE *fp = fopen(named, "rb");
        FUZZ_CHECK(fp != nullptr);
        published.written.resize((size_t)st.st_size);
        FUZZ_CHECK(fread(published.written.data(), 1, published.written.size(), fp) == published.written.size());
        fclose(fp);
        unlink(named);
    }

    // the same inputs, read again for the expected result
    std::string ref_text = parts[1], merged_text = parts[2];
    bool ref_refused = false, merged_refused = false;
    std::vector<SeqRecord> refs = loadRecords(&ref_text, 1, &ref_refused);
    std::vector<SeqRecord> recs = loadRecords(&merged_text, 2, &merged_refused);
    Links t = scanLinks(parts[0]);
    std::string expected;
    bool valid = !ref_refused && !merged_refused && expectedOutput(t, refs, recs, &expected);
    releaseQualityPads();

    FUZZ_CHECK(direct.status == (valid ? 0 : 1));
    FUZZ_CHECK(direct.written == (valid ? expected : std::string()));
    if (!valid)
        FUZZ_CHECK(!direct.said.empty() && direct.said.back() == '\n');
    // both ways say and write the same, and a refused run leaves no file
    FUZZ_CHECK(published.status == direct.status);
    FUZZ_CHECK(published.said == direct.said);
    FUZZ_CHECK(exists == valid);
    FUZZ_CHECK(published.written == direct.written);
    memFileClose(&table);
    memFileClose(&ref);
    memFileClose(&merged);
    memFileClose(&output);
    return 0;
}
