#include "tools/paf2hits/pafread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/paf2hits/grouping.h"
#include "tools/paf2hits/nametable.h"

TEST(NameTable, IdsFollowFirstSightAcrossGrowth)
{
    NameTable t;
    namesInit(&t);
    EXPECT_EQ(namesFind(&t, "a", 1), -1);
    // enough names to grow the ids, the text and the hash several times
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 50000; i++) {
            std::string name = "read" + std::to_string(i * 7919 % 50000);
            int added = -1;
            int32_t id = namesAdd(&t, name.data(), (int64_t)name.size(), &added);
            ASSERT_EQ(id, i);
            ASSERT_EQ(added, round == 0);
        }
    }
    EXPECT_EQ(t.count, 50000);
    std::string last = "read" + std::to_string(49999 * 7919 % 50000);
    EXPECT_EQ(std::string(nameText(&t, 49999), (size_t)nameLen(&t, 49999)), last);
    // a prefix or an extension of a name is another name
    EXPECT_EQ(namesFind(&t, "read1", 4), -1);
    EXPECT_EQ(namesFind(&t, "read00", 6), -1);
    int added;
    EXPECT_EQ(namesAdd(&t, "", 0, &added), 50000);
    EXPECT_EQ(namesFind(&t, "", 0), 50000);
    namesFree(&t);
}

static int readText(const std::string &text, PafRows *p, Refusal *why)
{
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    pafInit(p);
    return readPaf(&in, "mem.paf", p, why);
}

TEST(ReadPaf, RowsAcrossManyWindowsKeepTheirColumns)
{
    // 200,000 rows with tags: several refills of the window, rows cut at
    // every place
    std::string text;
    for (int i = 0; i < 200000; i++) {
        char line[200];
        snprintf(line, sizeof line, "r%d\t1000\t%d\t999\t%c\tctg%d\t5000\t10\t%d\t5\t%d\t%d\tcg:Z:%.*s\n",
                 i % 1000, i % 900, i % 3 ? '+' : '-', i % 7, 11 + i % 4000, 1 + i, i % 61, i % 50,
                 "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
        text += line;
    }
    PafRows p;
    Refusal why;
    ASSERT_EQ(readText(text, &p, &why), 0) << why.text;
    ASSERT_EQ(p.count, 200000);
    EXPECT_EQ(p.names.count, 1007);
    for (int i = 0; i < 200000; i += 997) {
        const PafRow &r = p.rows[i];
        ASSERT_EQ(r.qstart, i % 900);
        ASSERT_EQ(r.tend, 11 + i % 4000);
        ASSERT_EQ(r.block, 1 + i);
        ASSERT_EQ(r.mapq, i % 61);
        ASSERT_EQ(r.strand, i % 3 ? '+' : '-');
        ASSERT_EQ(std::string(nameText(&p.names, r.tname), (size_t)nameLen(&p.names, r.tname)),
                  "ctg" + std::to_string(i % 7));
    }
    // the hit order: query r0's 200 rows first, in file order
    HitOrder h;
    ASSERT_EQ(orderHits(&p, &h), 0);
    EXPECT_EQ(h.queries, 1000);
    EXPECT_EQ(h.targets, 7);
    for (int k = 0; k < 200; k++)
        ASSERT_EQ(h.row[k], (int64_t)k * 1000);
    EXPECT_EQ(h.row[200], 1);
    freeHitOrder(&h);
    pafFree(&p);
}

TEST(ReadPaf, FirstColumnsBeyondTheWindowAreRefused)
{
    std::string good = "q\t10\t0\t10\t+\tt\t10\t0\t10\t10\t10\t0\n";
    std::string huge(PAF_WINDOW, 'q');
    PafRows p;
    Refusal why;
    EXPECT_EQ(readText(good + huge + "\t10\t0\t10\t+\tt\t10\t0\t10\t10\t10\t0\n", &p, &why), -1);
    EXPECT_STREQ(why.text, "mem.paf:2: the first 12 columns are longer than 4194304 bytes");
    pafFree(&p);
    // just below the window they are read
    std::string big(PAF_WINDOW - 40, 'q');
    ASSERT_EQ(readText(good + big + "\t10\t0\t10\t+\tt\t10\t0\t10\t10\t10\t0\n", &p, &why), 0) << why.text;
    EXPECT_EQ(nameLen(&p.names, p.rows[1].qname), PAF_WINDOW - 40);
    pafFree(&p);
}

// The memory bound the header states rests on the row's size.
static_assert(sizeof(PafRow) == 88, "update the memory bound in pafread.h");
