// The sieving pass the program runs: the block rule over a block of whole
// queries at a time must report what it reports over the whole table, and a
// held report that outgrows its limit is dropped while the records are
// still counted.
#include <gtest/gtest.h>

#include <string>

#include "tools/hitcommon/hit_testutil.h"
#include "tools/hitsieve/hitsieve.h"

using namespace hitsieve;

namespace {

// Queries of 1 to 5 hits on two references, some stepping past the window.
std::string mixedTable()
{
    std::string t;
    for (int q = 0; q < 40; q++)
        for (int k = 0; k <= q % 5; k++)
            t += "q r " + std::to_string(q) + " 3 " + std::to_string(k / 3) + " " + std::to_string(k * 10) + " " +
                 std::to_string(k * 10 + 9) + " " + std::to_string(1000 + k * (q % 2 ? 4000 : 100)) + " " +
                 std::to_string(1050 + k * 100) + (k % 2 ? " R" : " F") + " 10 99.5 72 " +
                 std::to_string(5000 + q) + "\n";
    // a record spread over two lines, and one line holding two records
    t += "q r 40 0 0 1 2 3\n4 F 5 6 7 8\nq r 40 0 0 5 6 7 8 F 5 6 7 8 q r 41 0 0 1 2 3 4 R 5 6 7 8\n";
    return t;
}

std::string wholeTableReport(const std::string &t, int64_t rows)
{
    HitRows all;
    OutCapture cap;
    OutBuf *o = captureStart(&cap);
    EXPECT_EQ(allocateRows(&all, rows, o), 0);
    InFile in;
    inOpenMemory(&in, t.data(), (int64_t)t.size());
    const int64_t records = loadHits(&all, &in);
    Indel_Process(&all, o, nullptr, 1, (int)(records < rows ? records : rows));
    releaseRows(&all);
    return captureEnd(&cap);
}

struct Sieved {
    int64_t records;
    bool dropped;
    std::string report;
};

Sieved sieve(const std::string &t, int64_t rows, int64_t block_rows, size_t hold_limit)
{
    SievePass s;
    s.rows = rows;
    s.block_rows = block_rows;
    s.hold_limit = hold_limit;
    HeldReport held;
    EXPECT_TRUE(holdReport(&held));
    s.report = &held.out;
    s.held = &held;
    OutCapture cap;
    OutBuf *o = captureStart(&cap);
    InFile in;
    inOpenMemory(&in, t.data(), (int64_t)t.size());
    EXPECT_EQ(sieveHits(&s, &in, o), 0);
    EXPECT_EQ(captureEnd(&cap), "");
    Sieved r = {s.records, s.report == nullptr, ""};
    if (!r.dropped) {
        outFlush(&held.out);
        r.report.assign(held.text, held.size);
    }
    dropReport(&held);
    releaseRows(&s.block);
    return r;
}

}  // namespace

TEST(SieveHits, BlocksOfWholeQueriesReportAsTheWholeTable)
{
    const std::string t = mixedTable();
    const int64_t rows = 40 / 5 * 15 + 3;
    const std::string whole = wholeTableReport(t, rows);
    ASSERT_NE(whole.find("www"), std::string::npos);
    ASSERT_NE(whole.find("hit:-2"), std::string::npos);
    for (int64_t block : {1, 2, 3, 7, 1000}) {
        // rows counted beforehand, or tallied as the pass goes
        for (int64_t known : {rows, (int64_t)-1}) {
            Sieved s = sieve(t, known, block, 1 << 20);
            EXPECT_EQ(s.records, 123) << block;
            EXPECT_FALSE(s.dropped) << block;
            EXPECT_EQ(s.report, whole) << block;
        }
    }
}

TEST(SieveHits, OnlyRecordsWithARowAreSieved)
{
    const std::string t = mixedTable();
    // as if the table had fewer rows than records: the later ones are counted only
    for (int64_t rows : {0, 1, 10, 57}) {
        Sieved s = sieve(t, rows, 4, 1 << 20);
        EXPECT_EQ(s.records, 123);
        EXPECT_EQ(s.report, wholeTableReport(t, rows)) << rows;
    }
}

TEST(SieveHits, AReportPastItsHoldIsDroppedButRecordsAreCounted)
{
    const std::string t = mixedTable();
    Sieved s = sieve(t, 124, 8, 40);
    EXPECT_TRUE(s.dropped);
    EXPECT_EQ(s.records, 123);
}

TEST(SieveHits, AReadErrorIsReported)
{
    SievePass s;
    s.rows = 4;
    s.block_rows = 4;
    OutCapture cap;
    OutBuf *o = captureStart(&cap);
    s.report = o;
    InFile in = failingInput();
    EXPECT_EQ(sieveHits(&s, &in, o), -1);
    EXPECT_NE(s.err, 0);
    inClose(&in);
    releaseRows(&s.block);
    EXPECT_EQ(captureEnd(&cap), "");
}
