#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libapi/arrayutil.h"

static SeqRecord recordOf(std::string &bases)
{
    SeqRecord r{};
    r.len = (int32_t)bases.size();
    r.bases = bases.data();
    return r;
}

static bool allZeroFrom(const char *buf, size_t from, size_t size)
{
    for (size_t i = from; i < size; i++)
        if (buf[i] != 0)
            return false;
    return true;
}

TEST(ReverseComplement, ComplementsLowerCaseOnlyAndClearsTheRest)
{
    struct Case {
        const char *bases, *want;
    } cases[] = {{"acgtn", "nacgt"}, {"ACGT", "TGCA"}, {"aCgT", "TcCt"}, {"", ""}};
    for (const Case &c : cases) {
        std::string filler(RC_SUB_SIZE, 'z');
        SeqRecord fill = recordOf(filler);
        expt = &fill;
        ReverseComplement(0);
        std::string bases = c.bases;
        SeqRecord recs[2] = {recordOf(filler), recordOf(bases)};
        expt = recs;
        EXPECT_EQ(ReverseComplement(1), 0);
        EXPECT_EQ(std::string(rcSubBuffer()), c.want) << c.bases;
        EXPECT_TRUE(allZeroFrom(rcSubBuffer(), strlen(c.want), RC_SUB_SIZE)) << c.bases;
    }
    expt = nullptr;
}

TEST(ReverseComplement, LongRecordsFillTheBufferAndNoMore)
{
    // 4999 bases leave one terminating zero.
    std::string b4999(4999, 'a');
    b4999[0] = 'c';
    SeqRecord r = recordOf(b4999);
    expt = &r;
    ReverseComplement(0);
    EXPECT_EQ(rcSubBuffer()[4998], 'g');
    EXPECT_EQ(rcSubBuffer()[4999], 0);

    // Longer than the buffer: the first 5000 bytes of the reverse complement,
    // without a terminator.
    std::string b6000(6000, 'g');
    b6000[999] = 'a';   // becomes position 5000 of the full result: cut off
    b6000[1000] = 't';  // becomes position 4999
    b6000[5999] = 'c';  // becomes position 0
    r = recordOf(b6000);
    ReverseComplement(0);
    EXPECT_EQ(rcSubBuffer()[0], 'g');
    EXPECT_EQ(rcSubBuffer()[1], 'c');
    EXPECT_EQ(rcSubBuffer()[4999], 'a');
    expt = nullptr;
    ReverseComplement(0);
    EXPECT_TRUE(allZeroFrom(rcSubBuffer(), 0, RC_SUB_SIZE));
}

TEST(ReverseComplementContig, KeepsTheTailOfAnEarlierLongerResult)
{
    EXPECT_EQ(Reverse_Complement_Contig("aaccggtt", 8), 0);
    EXPECT_EQ(std::string(rcCharBuffer(), 8), "aaccggtt");
    Reverse_Complement_Contig("ggatc", 5);
    EXPECT_EQ(std::string(rcCharBuffer(), 8), "gatccgtt");
    Reverse_Complement_Contig("ACGTNacgtn", 0);
    Reverse_Complement_Contig("ACGT", -3);
    EXPECT_EQ(std::string(rcCharBuffer(), 8), "gatccgtt");
    Reverse_Complement_Contig("ACgT", 4);   // upper case is reversed, not complemented
    EXPECT_EQ(std::string(rcCharBuffer(), 4), "TcCA");
}

TEST(ReverseComplementContig, RunsLongerThanTheBufferAreCut)
{
    std::vector<char> run(RC_CHAR_SIZE + 100, 'a');
    run[RC_CHAR_SIZE + 99] = 'g';   // first byte of the result
    run[100] = 'c';                  // last byte that fits
    run[99] = 't';                   // would be one past the buffer
    Reverse_Complement_Contig(run.data(), (int)run.size());
    EXPECT_EQ(rcCharBuffer()[0], 'c');
    EXPECT_EQ(rcCharBuffer()[1], 't');
    EXPECT_EQ(rcCharBuffer()[RC_CHAR_SIZE - 1], 'g');
}

// Every byte value, against the rule this module has always kept: only
// lower-case a, c, g, t are complemented, every other byte stays.
TEST(ReverseComplementContig, EveryByteValue)
{
    std::string all(256, '\0');
    for (int c = 0; c < 256; c++)
        all[c] = (char)c;
    ASSERT_EQ(Reverse_Complement_Contig(all.data(), 256), 0);
    for (int c = 0; c < 256; c++) {
        char want = c == 'a' ? 't' : c == 'c' ? 'g' : c == 'g' ? 'c' : c == 't' ? 'a' : (char)c;
        EXPECT_EQ(rcCharBuffer()[255 - c], want) << "byte " << c;
    }
}
