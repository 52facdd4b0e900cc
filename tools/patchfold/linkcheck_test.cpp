#include "tools/patchfold/linkcheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/patchfold/testlinks.h"

// Two reference records of 10 and 6 bases, two merged records of 8 and 5.
struct CheckFixture : testing::Test {
    std::string r0 = "ACGTACGTAC", r1 = "GGGTTT", m0 = "AAAACCCC", m1 = "TTTTT";
    std::vector<SeqRecord> refs = {recordOf(r0, "r0"), recordOf(r1, "r1")};
    std::vector<SeqRecord> merged = {recordOf(m0, "m0"), recordOf(m1, "m1")};
    int64_t bad_row = -1;
    char msg[512] = "";

    int check(const std::string &table)
    {
        LinkTable t = linksFromText(table);
        LinkIndex idx;
        EXPECT_EQ(buildLinkIndex(&t, (int64_t)merged.size(), &idx), 0);
        return checkLinks(&t, &idx, refs.data(), (int)refs.size(), merged.data(), (int)merged.size(),
                          &bad_row, msg, sizeof msg);
    }
};

TEST_F(CheckFixture, AcceptsLinksAtTheEdgesOfTheirRecords)
{
    const char *ok[] = {
        "l 0 0 0 0 10 0 8 0 0\n",  // forward segment up to the last reference base
        "l 1 0 1 -1 5 0 8 0 0\n",  // reverse segment R[5] .. R[0]
        "l 1 0 1 4 2 8 8 0 0\n",   // empty segment: its positions are never read
        "l 0 2 0 5 6 90 99 0 0\n",   // merge_index == merged count: never applied
        "l 0 2 0 5 6 99 90 0 0\n",   // nor checked, inverted or not
        "l 0 0 0 0 3 4 4 0 0\n",     // equal merge_start and merge_end: an insertion
        "",                        // empty table
    };
    for (const char *table : ok)
        EXPECT_EQ(check(table), 0) << table << msg;
}

TEST_F(CheckFixture, RefusesEachValueOutsideItsRangeNamingTheLink)
{
    struct {
        std::string table;
        const char *message;
    } bad[] = {
        {"l 2 0 0 0 1 0 1 0 0\n", "ERROR link 0: ref_index 2 outside the 2 reference records"},
        {"ok 0 0 0 0 1 0 1 0 0\nl -1 0 0 0 1 0 1 0 0\n",
         "ERROR link 1: ref_index -1 outside the 2 reference records"},
        {"l 0 3 0 0 1 0 1 0 0\n", "ERROR link 0: merge_index 3 outside 0 to 2 (2 merged records)"},
        {"l 0 -1 0 0 1 0 1 0 0\n", "ERROR link 0: merge_index -1 outside 0 to 2 (2 merged records)"},
        {"l 0 0 0 0 11 0 1 0 0\n",
         "ERROR link 0: forward segment ref_start 0 to ref_end 11 outside reference record 0 of 10 "
         "bases (a forward link uses ref_start to ref_end - 1)"},
        {"l 0 0 0 -1 3 0 1 0 0\n",
         "ERROR link 0: forward segment ref_start -1 to ref_end 3 outside reference record 0 of 10 "
         "bases (a forward link uses ref_start to ref_end - 1)"},
        {"l 1 0 1 0 6 0 1 0 0\n",
         "ERROR link 0: reverse segment ref_start 0 to ref_end 6 outside reference record 1 of 6 "
         "bases (a reverse link uses ref_start + 1 to ref_end)"},
        {"l 1 0 1 -2 3 0 1 0 0\n",
         "ERROR link 0: reverse segment ref_start -2 to ref_end 3 outside reference record 1 of 6 "
         "bases (a reverse link uses ref_start + 1 to ref_end)"},
        {"a 0 0 0 0 1 0 1 0 0\nb 0 1 0 0 1 0 6 0 0\n",
         "ERROR link 1: merge_start 0, merge_end 6 outside merged record 1 (m1) of 5 bases"},
        {"a 0 0 0 0 1 9 9 0 0\n", "ERROR link 0: merge_start 9, merge_end 9 outside merged record 0 (m0) of 8 bases"},
        {"a 0 0 0 0 1 -1 3 0 0\n", "ERROR link 0: merge_start -1, merge_end 3 outside merged record 0 (m0) of 8 bases"},
        {std::string(100, 'n') + " 0 0 0 0 1 0 1 0 0\n",
         "ERROR link 0: link_name of 100 characters, the limit is 99"},
        // its bases would come out twice
        {"a 0 0 0 0 1 0 2 0 0\nb 0 0 0 0 1 5 4 0 0\n", "ERROR link 1: merge_start 5 is greater than merge_end 4"},
    };
    for (const auto &c : bad) {
        EXPECT_EQ(check(c.table), -1) << c.table;
        EXPECT_STREQ(msg, c.message);
    }
}

TEST_F(CheckFixture, NamesTheFirstBadLinkOfTheTable)
{
    EXPECT_EQ(check("a 0 0 0 0 1 0 1 0 0\nb 0 0 0 0 1 0 1 0 0\nc 9 0 0 0 1 0 1 0 0\nd 0 9 0 0 1 0 1 0 0\n"), -1);
    EXPECT_STREQ(msg, "ERROR link 2: ref_index 9 outside the 2 reference records");
}

// Links apply to the merged record of their position in the table: a table
// not grouped by ascending merge_index would splice a link into another
// record than it names, so it is refused at the first link out of place.
TEST_F(CheckFixture, TableNotSortedByMergeIndexIsRefused)
{
    struct {
        std::string table;
        int64_t row;
        const char *message;
    } cases[] = {
        {"a 0 1 0 0 1 7 7 0 0\nb 0 0 0 0 1 0 1 0 0\n", 0,
         "ERROR link 0: merge_index 1 among the links of merged record 0: the table must be sorted by merge_index"},
        {"a 0 0 0 0 1 0 1 0 0\nb 0 1 0 0 1 0 1 0 0\nc 0 0 0 0 1 2 3 0 0\n", 1,
         "ERROR link 1: merge_index 1 among the links of merged record 0: the table must be sorted by merge_index"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(check(c.table), -1) << c.table;
        EXPECT_EQ(bad_row, c.row);
        EXPECT_STREQ(msg, c.message);
    }
}

// A link that resumes before where the record's link before it resumed
// would write the merged bases between twice; one that only starts before
// that (its kept stretch is empty) or resumes at the same place is spliced.
TEST_F(CheckFixture, LinkResumingBeforeItsPredecessorIsRefused)
{
    EXPECT_EQ(check("a 0 0 0 0 1 2 6 0 0\nb 0 0 0 0 1 1 5 0 0\n"), -1);
    EXPECT_EQ(bad_row, 1);
    EXPECT_STREQ(msg, "ERROR link 1: merge_end 5 is below merge_end 6 of link 0, where merged record 0 already "
                      "resumed: its bases would be written twice");
    EXPECT_EQ(check("a 0 0 0 0 1 2 6 0 0\nb 0 0 0 0 1 4 6 0 0\nc 0 0 0 0 1 5 7 0 0\nd 0 1 0 0 1 0 1 0 0\n"), 0)
        << msg;
}

TEST_F(CheckFixture, RefusalNamesTheLinkToPointAt)
{
    EXPECT_EQ(check("a 0 0 0 0 1 0 1 0 0\nb 0 0 0 0 1 1 2 0 0\nc 0 9 0 0 1 0 1 0 0\n"), -1);
    EXPECT_EQ(bad_row, 2);
    EXPECT_EQ(check("a 0 0 0 0 1 0 1 0 0\nb 0 1 0 0 1 1 9 0 0\n"), -1);
    EXPECT_EQ(bad_row, 1);
}

// Only lengths are added up, so a reference of 2^30 bases needs no memory.
TEST_F(CheckFixture, RefusesASplicedSequenceBeyondThe32BitLimit)
{
    refs[0].len = 1 << 30;
    // 8 merged bases + 1073741824 + 1073741815 = 2147483647
    std::string table = "a 0 0 0 0 1073741824 0 0 0 0\nb 0 0 0 0 1073741815 0 0 0 0\n";
    ASSERT_EQ(check(table), 0) << msg;
    EXPECT_EQ(check(table + "c 0 0 0 0 1 0 0 0 0\n"), -1);
    EXPECT_EQ(bad_row, 0);   // the record's first link
    EXPECT_STREQ(msg, "ERROR merged record 0 (m0): spliced sequence of 2147483648 bases is longer than 2147483647");
}
