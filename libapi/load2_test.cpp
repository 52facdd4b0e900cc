// The one-call loader: per-record mode, wrapped qualities, exact keep rule,
// the summary line and its failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/testutil.h"
#include "fast/fast.h"
#include "fast/testsupport.h"
#include "libapi/libapi.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// What a load gave, kept after the records are freed so that the tests compare text only.
struct Loaded2 {
    bool ok = false;
    // These stay at -1 when the load fails.
    int count = -1;
    int64_t total = -1;
    std::string out;
    std::string records;
};

// Frees as a caller must: the block through record 0's name, then the array.
Loaded2 finish(SeqRecord *recs, int count, int64_t total)
{
    Loaded2 L;
    L.ok = recs != nullptr;
    if (L.ok) {
        L.count = count;
        L.total = total;
        // dumpRecords must run before the frees below, since the names, bases and qualities all
        // point into the block.
        L.records = dumpRecords(recs, count);
        if (count == 0) {
            // With no record kept, the loader has freed the block itself and record 0 is still
            // calloc's zeros, so the free below gets null.
            EXPECT_EQ(recs[0].name, nullptr);
        }
        free(recs[0].name);
        free(recs);
    }
    return L;
}

Loaded2 load2File(const std::string &path, int qthresh)
{
    int count = -1;
    int64_t total = -1;
    CaptureStdout();
    // Standard output is captured around the call alone, so out holds just the loader's warnings,
    // errors and summary.
    SeqRecord *recs = decodeFastq2(path.c_str(), &count, &total, qthresh);
    std::string out = GetCapturedStdout();
    Loaded2 L = finish(recs, count, total);
    L.out = out;
    return L;
}

Loaded2 load2Memory(const std::string &text, int qthresh)
{
    // One byte more than the text, as decodeFastq2 allocates; the loader takes the block over and
    // frees it on failure.
    char *block = (char *)malloc(text.size() + 1);
    memcpy(block, text.data(), text.size());
    int count = -1;
    int64_t total = -1;
    CaptureStdout();
    SeqRecord *recs = decodeFastq2Text("mem", &count, &total, qthresh, block, (int64_t)text.size());
    std::string out = GetCapturedStdout();
    Loaded2 L = finish(recs, count, total);
    L.out = out;
    return L;
}

struct Load2Case {
    const char *what;
    const char *text;
    int qthresh;
    const char *out;
    int count;     // -1: the load fails
    const char *records;
};

// Lets gtest show a failing case by its description instead of a byte dump.
void PrintTo(const Load2Case &c, std::ostream *os)
{
    *os << c.what;
}

const Load2Case LOAD2_CASES[] = {
    {"qualities wrapped over two lines", "@r1\nACGT\n+\nII\nII\n@r2\nA\n+\nI\n", 30,
     "Total memory = 16, total bases = 5, Qbases(30) = 5, segments = 2\n", 2, "r1=ACGT:40,40,40,40 | r2=A:40"},
    {"quality line beginning with @ is dropped and read as a header", "@r1\nAC\n+\n@I\nAC\n+\nII\n", 20,
     "Warning: r1                   (2) has 2 bases and 0 quals, skipping entry\n"
     "Total memory = 6, total bases = 2, Qbases(20) = 2, segments = 1\n",
     1, "I=AC:40,40"},
    {"threshold counts values at or above it", "@r1\nACG\n+\n+?I\n", 30,
     "Total memory = 9, total bases = 3, Qbases(30) = 2, segments = 1\n", 1, "r1=ACG:10,30,40"},
    {"every fasta base counts", ">s1\nACGTACG\n>s2\nAC\n", 99,
     "Total memory = 15, total bases = 9, Qbases(99) = 9, segments = 2\n", 2, "s1=ACGTACG | s2=AC"},
    {"fasta record after fastq is read as its quality",
     "@averyveryverylongreadname_1\nAC\n+\nII\n>f1\nGG\n", 30,
     "Warning: averyveryverylongrea (27) has 2 bases and 7 quals, skipping entry\n"
     "Total memory = 0, total bases = 0, Qbases(30) = 0, segments = 0\n",
     0, ""},
    {"fastq record after fasta is read into its sequence", ">f1\nAC\n@r1\nGG\n+\nII\n", 30,
     "Total memory = 10, total bases = 7, Qbases(30) = 7, segments = 1\n", 1, "f1=AC@r1GG"},
    {"tab is part of the name", "@r1\tx y\nAC\n+\nII\n", 30,
     "Total memory = 11, total bases = 2, Qbases(30) = 2, segments = 1\n", 1, "r1\tx{y}=AC:40,40"},
    {"numeric line ending in a line feed keeps its last number", "@r1\nACG\n+\n10 20 30\n", 20,
     "Total memory = 9, total bases = 3, Qbases(20) = 2, segments = 1\n", 1, "r1=ACG:10,20,30"},
    {"numeric number cut by the end of the text is lost: the last record is cut short", "@r1\nACG\n+\n10 20 30", 20,
     "error decodeFastq: truncated: the last record (r1) has 3 bases and 2 quality values\n", -1, ""},
    {"numeric qualities run over lines up to a @ line", "@r1\nACGT\n+\n10 20\n30 40\n@r2\nA\n+\n5 \n", 20,
     "Total memory = 16, total bases = 5, Qbases(20) = 3, segments = 2\n", 2, "r1=ACGT:10,20,30,40 | r2=A:5"},
    {"zero-length record still reads its quality", "@r1\n+\nII\n@r2\nA\n+\nI\n", 30,
     "Warning: r1                   (2) has 0 bases and 2 quals, skipping entry\n"
     "Total memory = 5, total bases = 1, Qbases(30) = 1, segments = 1\n",
     1, "r2=A:40"},
    {"header without line feed at the end: cut short", "@r1\nAC\n+\nII\n@s2\tx", 30,
     "error decodeFastq: truncated: the last record (s2\tx) has 0 bases and 0 quality values\n", -1, ""},
    {"carriage returns before line feeds end the line", "@r1\r\nAC\r\n+\r\nII\r\n", 0,
     "Total memory = 7, total bases = 2, Qbases(0) = 2, segments = 1\n", 1, "r1=AC:40,40"},
    {"no line begins with @ or >", "hello\nworld @x\n", 30,
     "error decodeFastq: not FASTQ or FASTA: starts with \"hello\"\n", -1, ""},
    {"a line of text before the records", "# reads\n@r1\nAC\n+\nII\n", 30,
     "error decodeFastq: not FASTQ or FASTA: starts with \"# reads\"\n", -1, ""},
};

class Load2Table : public testing::TestWithParam<Load2Case> {};

void expectCase(const Load2Case &c, const Loaded2 &L)
{
    EXPECT_EQ(L.out, c.out);
    // A load that succeeds or fails against the case stops here, before fields of a failed load
    // are compared.
    ASSERT_EQ(L.ok, c.count >= 0);
    if (c.count >= 0) {
        EXPECT_EQ(L.count, c.count);
        EXPECT_EQ(L.records, c.records);
    }
}

TEST_P(Load2Table, FileLoad)
{
    // Each case runs through both entry points, so reading the file and taking a block in memory
    // must agree byte for byte.
    expectCase(GetParam(), load2File(writeInput(GetParam().text), GetParam().qthresh));
}

TEST_P(Load2Table, MemoryEntryPoint)
{
    expectCase(GetParam(), load2Memory(GetParam().text, GetParam().qthresh));
}

INSTANTIATE_TEST_SUITE_P(OneCallLoader, Load2Table, testing::ValuesIn(LOAD2_CASES),
                         [](const testing::TestParamInfo<Load2Case> &info) { return caseName(info.param.what); });

TEST(OneCallLoader, MissingAndEmptyFilesFail)
{
    const std::string missing = tempDir() + "/absent.fq";
    const std::string empty = writeInput("");
    Loaded2 M = load2File(missing, 30);
    EXPECT_FALSE(M.ok);
    EXPECT_EQ(M.out, "error decodeFastq: " + missing + " not found\n");
    Loaded2 E = load2File(empty, 30);
    EXPECT_FALSE(E.ok);
    EXPECT_EQ(E.out, "error decodeFastq: no data in " + empty + "\n");
}

// The example reads as four-line records.
std::vector<std::vector<std::string>> readFourLineRecords(const std::string &text)
{
    std::vector<std::vector<std::string>> recs;
    size_t at = 0;
    while (at < text.size()) {
        std::vector<std::string> rec;
        for (int k = 0; k < 4; k++) {
            size_t nl = text.find('\n', at);
            rec.push_back(text.substr(at, nl - at));
            at = nl + 1;
        }
        recs.push_back(rec);
    }
    return recs;
}

// Where no quality line begins with "@", both loaders give the same records,
// and the summary's numbers follow from a plain reading of the file.
TEST(OneCallLoader, BeeVirusReadsWithoutAtQualitiesMatchTheTwoPassLoader)
{
    const auto file = readFourLineRecords(readFile(std::string(EXAMPLES_DIR) + "/bee_virus_reads_4k.fastq"));
    // The example holds 4000 reads.
    ASSERT_EQ(file.size(), 4000u);
    std::string text;
    int64_t memory = 0, bases = 0, qbases = 0;
    int n = 0;
    for (const auto &rec : file) {
        // A quality line that begins with '@' would be read as a header; those reads are left out
        // of this file.
        if (rec[3][0] == '@')
            continue;
        text += rec[0] + "\n" + rec[1] + "\n" + rec[2] + "\n" + rec[3] + "\n";
        // "@" and the space give way to two zero bytes
        memory += (int64_t)(rec[0].size() + rec[1].size() + rec[3].size());
        bases += (int64_t)rec[1].size();
        for (char c : rec[3])
            qbases += c - 33 >= 20;
        n++;
    }
    ASSERT_GT(n, 3000);
    const std::string path = writeInput(text);
    Loaded2 L = load2File(path, 20);
    ASSERT_TRUE(L.ok);
    EXPECT_EQ(L.count, n);
    EXPECT_EQ(L.total, bases);
    EXPECT_EQ(L.out, "Total memory = " + std::to_string(memory) + ", total bases = " + std::to_string(bases) +
                         ", Qbases(20) = " + std::to_string(qbases) + ", segments = " + std::to_string(n) + "\n");

    // The two-pass loader needs room for the text and one more byte.
    const int64_t size = (int64_t)text.size() + 1;
    std::vector<char> block((size_t)size);
    std::vector<SeqRecord> recs((size_t)n + 1);
    int count = 0;
    int64_t total = 0;
    // extractFastq returns the record count, which must equal the reads kept.
    ASSERT_EQ(extractFastq(path.c_str(), block.data(), size), n);
    ASSERT_NE(decodeFastq(path.c_str(), &count, &total, block.data(), size, recs.data()), nullptr);
    EXPECT_EQ(L.records, dumpRecords(recs.data(), count));
}

// The whole example: a quality line that begins with "@" loses its record and
// starts a record of its own, which swallows the next read and is dropped
// too.  So each read's header or "@" quality line starts exactly one record,
// and every started record is either kept or warned about.
TEST(OneCallLoader, BeeVirusReadsAtQualitiesCostRecordsWithWarnings)
{
    const std::string path = std::string(EXAMPLES_DIR) + "/bee_virus_reads_4k.fastq";
    int at_lines = 0;
    for (const auto &rec : readFourLineRecords(readFile(path)))
        at_lines += rec[3][0] == '@';
    ASSERT_GT(at_lines, 0);
    Loaded2 L = load2File(path, 20);
    ASSERT_TRUE(L.ok);
    int warnings = 0;
    for (size_t p = L.out.find("Warning: "); p != std::string::npos; p = L.out.find("Warning: ", p + 1))
        warnings++;
    EXPECT_EQ(L.count + warnings, 4000);
    // Losing reads to '@' quality lines leaves at least at_lines + 1 of the 4000 unkept.
    EXPECT_LE(L.count, 4000 - at_lines - 1);
    EXPECT_NE(L.out.find(", segments = " + std::to_string(L.count) + "\n"), std::string::npos);
}

TEST(OneCallLoader, BeeVirusParentsAsFasta)
{
    const std::string path = std::string(EXAMPLES_DIR) + "/bee_virus_parents.fa";
    Loaded2 L = load2File(path, 40);
    ASSERT_TRUE(L.ok);
    EXPECT_EQ(L.count, 2);
    // For FASTA every base counts toward Qbases, so threshold 40 still gives the full 10140 +
    // 10112 = 20252.
    EXPECT_EQ(L.total, 10140 + 10112);
    EXPECT_NE(L.out.find(", total bases = 20252, Qbases(40) = 20252, segments = 2\n"), std::string::npos) << L.out;
}

} // namespace
