// Co-linear blocks, the orientation vote and the www / indel lines, on small
// tables loaded through the same passes the program uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testutil.h"
#include "tools/hitcommon/hit_testutil.h"
#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve/hitsieve.h"

using namespace hitsieve;

namespace {

// The columns the processing reads; the others are fixed.
struct Hit {
    // These go into the table in this order as columns 3 to 9, with dir as column 10 and superlen
    // as column 14; tableOf fills every other column.
    int index, quelen, refdex, read1, read2, locus1, locus2;
    const char *dir;
    int superlen;
};

// Writes one line per hit, with query name q, reference name r, length 72, identity 98.50 and read
// length 72; an empty vector gives an empty table.
std::string tableOf(const std::vector<Hit> &hits)
{
    std::string t;
    for (const Hit &h : hits)
        t += "q r " + std::to_string(h.index) + " " + std::to_string(h.quelen) + " " +
             std::to_string(h.refdex) + " " + std::to_string(h.read1) + " " + std::to_string(h.read2) +
             " " + std::to_string(h.locus1) + " " + std::to_string(h.locus2) + " " + h.dir +
             " 72 98.50 72 " + std::to_string(h.superlen) + "\n";
    return t;
}

// Count, allocate, load and analyse as the program does; returns the report.
std::string analyse(const std::string &table)
{
    std::string path = tempDir() + "/t.hits";
    writeFile(path, table);
    // Everything written to o, including a counting or allocation message, lands in the returned
    // report, so a failing step also shows up in the comparison.
    OutCapture cap;
    OutBuf *o = captureStart(&cap);
    int64_t rows = 0;
    HitRows t;
    // ASSERT_* works only in functions returning void, so EXPECT_EQ records a failed step and the
    // analysis runs on.
    EXPECT_EQ(countHitRows("hitsieve", path.c_str(), &rows, o), 0);
    EXPECT_EQ(allocateRows(&t, rows, o), 0);
    InFile in;
    EXPECT_EQ(inOpen(&in, path.c_str()), 0);
    int64_t records = loadHits(&t, &in);
    inClose(&in);
    // loadHits may convert more records than rows were counted, or return -1. Taking the smaller
    // keeps Indel_Process inside the allocated rows; with -1, N is -1 and its loop never starts.
    Indel_Process(&t, o, nullptr, 1, (int)(records < rows ? records : rows));
    std::string out = captureEnd(&cap);
    // The rows are released after the capture ends, so the next case allocates afresh.
    releaseRows(&t);
    return out;
}

}  // namespace

namespace {

// A table and the report Indel_Process gives for it.
struct IndelCase {
    const char *what;
    std::vector<Hit> hits;
    const char *report;
};

// Lets gtest show a failing case by its description rather than by its bytes.
void PrintTo(const IndelCase &c, std::ostream *os)
{
    *os << c.what;
}

// eight rows of one query over references 1 1 2 2 3 3 3 4
std::vector<Hit> eightRowsOverFourReferences()
{
    // Row r spans query 10r to 10r+9 and reference 100r to 100r+50. Loci steps of 100 never break
    // a block, so blocks end only at reference changes: sizes 2, 2, 3 and 1.
    std::vector<Hit> hits;
    const int refs[] = {1, 1, 2, 2, 3, 3, 3, 4};
    for (int r = 0; r < 8; r++)
        hits.push_back({4, 0, refs[r], r * 10, r * 10 + 9, 100 * r, 100 * r + 50, "F", 1000});
    return hits;
}

// Traced for the tied vote: two F in four rows gives n - forward = 2 >= 2, so flag is 1. Steps of
// 100 keep all four rows in one block (s = n), so there is no www line. The reverse indel line
// gives 5+20 = 25, 61+5-1 = 65, loci 1300 and 1019, and 61 + 3*2000 = 6061.
const IndelCase INDEL_CASES[] = {
    {"nothing for an empty table", {}, ""},
    {"nothing for a single row", {{0, 0, 7, 1, 50, 1000, 1049, "F", 9000}}, ""},
    {"queries with one hit print nothing",
     {{0, 0, 7, 1, 50, 1000, 1049, "F", 9000},
      {1, 0, 7, 1, 50, 1100, 1149, "F", 9000},
      {2, 0, 7, 1, 50, 1200, 1249, "F", 9000}},
     ""},
    // one block of the whole run: no www line, a forward indel line with the
    // last row's read2 plus 2000 for the one gap
    {"step of 3799 stays in one block covering the run",
     {{0, 10, 7, 1, 50, 1000, 1049, "F", 9000}, {0, 10, 7, 60, 100, 4799, 4839, "F", 9000}},
     "hit:-1 0 7 0 11 110 1000 4839 2100 9000\n"},
    // the second row would start a block at the run's last row: not examined
    {"step of 3800 ends the block",
     {{0, 10, 7, 1, 50, 1000, 1049, "F", 9000}, {0, 10, 7, 60, 100, 4800, 4839, "F", 9000}},
     "www 0 7 0 11 59 1000 1049 1 2\n"},
    {"change of reference ends the block",
     {{3, 0, 5, 1, 40, 100, 140, "F", 500}, {3, 0, 5, 41, 80, 200, 240, "F", 500}, {3, 0, 6, 81, 120, 300, 340, "F", 500}},
     "www 3 5 0 1 79 100 240 2 3\n"
     "hit:-1 3 5 0 1 80 100 240 2080 500\n"},
    {"tied vote gives the reverse form",
     {{9, 5, 1, 1, 20, 1000, 1019, "F", 800},
      {9, 5, 1, 21, 40, 1100, 1119, "R", 800},
      {9, 5, 1, 41, 60, 1200, 1219, "F", 800},
      {9, 5, 1, 61, 80, 1300, 1319, "R", 800}},
     "hit:-2 9 1 1 25 65 1300 1019 6061 800\n"},
    {"forward majority gives the forward form",
     {{9, 5, 1, 1, 20, 1000, 1019, "F", 800},
      {9, 5, 1, 21, 40, 1100, 1119, "R", 800},
      {9, 5, 1, 41, 60, 1200, 1219, "F", 800}},
     "hit:-1 9 1 0 6 65 1000 1219 4060 800\n"},
    {"decreasing loci with steps under 3800 form one block",
     {{2, 0, 0, 1, 30, 9000, 8970, "R", 10000},
      {2, 0, 0, 31, 60, 5201, 5171, "R", 10000},
      {2, 0, 0, 61, 90, 1500, 1470, "R", 10000}},
     "hit:-2 2 0 1 30 60 1500 8970 4061 10000\n"},
    {"decreasing loci with a step of 3800 end the block",
     {{2, 0, 0, 1, 30, 9000, 8970, "R", 10000},
      {2, 0, 0, 31, 60, 5200, 5170, "R", 10000},
      {2, 0, 0, 61, 90, 1500, 1470, "R", 10000}},
     "www 2 0 1 1 29 9000 8970 1 3\n"
     "www 2 0 1 31 89 5200 1470 2 3\n"
     "hit:-2 2 0 1 60 60 1500 5170 2061 10000\n"},
    {"larger blocks print, ties go to the earliest", eightRowsOverFourReferences(),
     "www 4 1 0 0 18 0 150 2 8\n"
     "www 4 3 0 40 68 400 650 3 8\n"
     "hit:-1 4 3 0 40 69 400 650 4069 1000\n"},
    {"single-row blocks print only the first",
     {{6, 0, 1, 1, 10, 100, 110, "R", 700}, {6, 0, 2, 11, 20, 200, 210, "R", 700}, {6, 0, 3, 21, 30, 300, 310, "R", 700}},
     "www 6 1 1 1 9 100 110 1 3\n"},
    {"rows of one query apart form separate runs",
     {{1, 0, 0, 1, 10, 100, 110, "F", 50},
      {1, 0, 0, 11, 20, 200, 210, "F", 50},
      {2, 0, 0, 1, 10, 100, 110, "F", 50},
      {1, 0, 0, 21, 30, 300, 310, "F", 50},
      {1, 0, 0, 31, 40, 400, 410, "F", 50}},
     "hit:-1 1 0 0 1 20 100 210 2020 50\n"
     "hit:-1 1 0 0 21 40 300 410 2040 50\n"},
};

class IndelTable : public testing::TestWithParam<IndelCase> {};

}  // namespace

TEST_P(IndelTable, ReportOfTheTable)
{
    // The whole report is compared byte for byte, so an empty expected report asserts that nothing
    // at all was printed.
    EXPECT_EQ(analyse(tableOf(GetParam().hits)), GetParam().report);
}

// Each instance is named from its description through caseName.
INSTANTIATE_TEST_SUITE_P(IndelProcess, IndelTable, testing::ValuesIn(INDEL_CASES),
                         [](const testing::TestParamInfo<IndelCase> &info) { return caseName(info.param.what); });

TEST(IndelProcess, MissingWorkingMemoryEndsTheProcess)
{
    SKIP_UNDER_ASAN();
    // The address space is capped at 256 MiB, so calloc of INT32_MAX - 16 ints fails.
    // Indel_Process must then end with status 1 and only that line on stderr. t stays empty
    // because the allocation comes before any row is read.
    EXPECT_EXIT(
        {
            static OutBuf err;
            outAttach(&err, stderr);
            capAddressSpace(256u << 20);
            HitRows t;
            Indel_Process(&t, &err, nullptr, 1, INT32_MAX - 16);
        },
        testing::ExitedWithCode(1), "^ERROR Memory_Allocate: calloc - readIndex\n$");
}
