/*
 * Checks the report lines printed for small link tables given as text. report builds the table and
 * its index for n merged records, then captures the prob, list and reads lines in that order.
 */
#include "tools/patchfold/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/patchfold/testlinks.h"

static std::string report(const std::string &table, int64_t n)
{
    LinkTable t = linksFromText(table);
    LinkIndex idx;
    EXPECT_EQ(buildLinkIndex(&t, n, &idx), 0);
    return captureOut([&](OutBuf *o) {
        printProbLines(o, &t);
        printListLines(o, &idx, n);
        printReadsLines(o, &idx, n, t.rows);
    });
}

TEST(Diagnostics, OverlapWithinARecordPrintsProb)
{
    // Link b starts at 4, before link a's merge_end of 6, so prob shows an overlap of 2. Both
    // links belong to record 0, so list 0 gives count 2 from row 0, and the entry for m = 1 gives
    // count 0 starting at row 2.
    EXPECT_EQ(report("a 0 0 0 0 1 2 6 0 0\nb 1 0 1 0 1 4 9 0 0\n", 1),
              "prob: 1 1 0 1 4 9 2\n"
              "list: 0 2 0\n"
              "list: 1 0 2\n"
              "reads: 0 2 0 1 2\n");
}

TEST(Diagnostics, OverlapAcrossMergedRecordsAlsoPrintsProb)
{
    EXPECT_EQ(report("a 0 0 0 0 1 100 900 0 0\nb 0 1 0 0 1 10 20 0 0\nc 0 1 0 0 1 20 30 0 0\n", 2),
              "prob: 1 0 1 0 10 20 890\n"
              "list: 0 1 0\n"
              "list: 1 2 1\n"
              "list: 2 0 3\n"
              "reads: 0 1 0 2 3\n"
              "reads: 1 2 1 2 3\n");
}

TEST(Diagnostics, EmptyTableShowsZeroCountsAndStarts)
{
    EXPECT_EQ(report("", 2), "list: 0 0 0\nlist: 1 0 0\nlist: 2 0 0\nreads: 0 0 0 2 0\nreads: 1 0 0 2 0\n");
}

TEST(Diagnostics, NoMergedRecordsGivesOneListLine)
{
    EXPECT_EQ(report("a 0 0 0 0 1 0 1 0 0\n", 0), "list: 0 1 0\n");
}

TEST(Diagnostics, OverlapIsItsTrueDifference)
{
    // Both positions are 32-bit extremes, and the printed overlap is 2147483647 + 2147483648.
    std::string out = report("a 0 0 0 0 1 0 2147483647 0 0\nb 0 0 0 0 1 -2147483648 0 0 0\n", 1);
    EXPECT_EQ(out.substr(0, out.find('\n')), "prob: 1 0 0 0 -2147483648 0 4294967295");
}
