#include "tools/patchfold/fastawrite.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/patchfold/testlinks.h"

static std::string fasta(const std::string &bases)
{
    return captureOut([&](OutBuf *o) { writeFastaRecord(o, "rec", bases.data(), (int64_t)bases.size()); });
}

// the expected text built line by line, the slow obvious way
static std::string wrapped(const std::string &bases)
{
    std::string out = ">rec\n";
    for (size_t i = 0; i < bases.size(); i += 60)
        out += bases.substr(i, 60) + "\n";
    return out;
}

TEST(FastaWrite, SixtyBasesPerLineWithoutBlankLines)
{
    std::string b120(120, 'A');
    for (int i = 0; i < 120; i++)
        b120[i] = "ACGT"[i % 4];
    struct {
        size_t len;
        std::string expected;
    } cases[] = {
        {0, ">rec\n"},
        {60, ">rec\n" + b120.substr(0, 60) + "\n"},
        {61, ">rec\n" + b120.substr(0, 60) + "\n" + b120.substr(60, 1) + "\n"},
        {120, ">rec\n" + b120.substr(0, 60) + "\n" + b120.substr(60, 60) + "\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fasta(b120.substr(0, c.len)), c.expected) << c.len;
}

TEST(FastaWrite, SequencesLargerThanTheOutputBuffer)
{
    std::string bases(3000007, 'C');
    for (size_t i = 0; i < bases.size(); i += 7)
        bases[i] = 'G';
    EXPECT_EQ(fasta(bases), wrapped(bases));
}

TEST(FastaWrite, FullDiskIsReportedByClose)
{
    OutBuf o;
    ASSERT_EQ(outOpenFile(&o, "/dev/full"), 0);
    std::string bases(5000000, 'A');
    writeFastaRecord(&o, "rec", bases.data(), (int64_t)bases.size());
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(outClose(&o), -1);
}
