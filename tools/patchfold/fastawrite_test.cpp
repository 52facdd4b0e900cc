/*
 * Checks the FASTA writer against wrapped, which builds the expected 60-per-line text the
 * straightforward way. It covers line-boundary lengths, multi-megabase sequences written whole or
 * in cycling pieces, reverse complements of every byte value, and a failing output file.
 */
#include "tools/patchfold/fastawrite.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A sequence written in pieces is wrapped as if written whole, whatever the
// pieces' lengths and however full the buffer is when they come.
TEST(FastaWrite, PiecesWrapLikeOneSequence)
{
    std::string bases(2500000, 'A');
    for (size_t i = 0; i < bases.size(); i++)
        bases[i] = "ACGT"[(i * 31 + i / 7) % 4];
    // The piece lengths cycle through 0, sizes around the line width, and larger ones, and the
    // last piece is cut to the bases that remain.
    const size_t lengths[] = {0, 1, 59, 60, 61, 119, 1000, 65537};
    std::string out = captureOut([&](OutBuf *o) {
        FastaOut f;
        fastaStart(&f, o, "rec");
        size_t at = 0;
        for (int i = 0; at < bases.size(); i++) {
            size_t n = std::min(lengths[i % 8], bases.size() - at);
            fastaBases(&f, bases.data() + at, (int64_t)n);
            at += n;
        }
        fastaEnd(&f);
    });
    EXPECT_EQ(out, wrapped(bases));
}

TEST(FastaWrite, ReverseComplementPiece)
{
    std::string out = captureOut([&](OutBuf *o) {
        FastaOut f;
        fastaStart(&f, o, "rec");
        fastaBases(&f, "AAAA", 4);
        fastaReverseComplement(&f, "ACGTNRacgt", 10);
        fastaEnd(&f);
    });
    // ACGTNRacgt read backwards is tgcaRNTGCA. The lower-case bytes, R and N each become N, and
    // TGCA complements to ACGT, so six Ns follow the AAAA.
    EXPECT_EQ(out, ">rec\nAAAANNNNNNACGT\n");
}

TEST(FastaWrite, FullDiskIsReportedByClose)
{
    OutBuf o;
    // Opening /dev/full succeeds, but its writes fail, so the failure shows up in o.failed and in
    // outClose returning -1.
    ASSERT_EQ(outOpenFile(&o, "/dev/full"), 0);
    std::string bases(5000000, 'A');
    writeFastaRecord(&o, "rec", bases.data(), (int64_t)bases.size());
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(outClose(&o), -1);
}

// Every byte value, against the rule of the splice output: upper-case A, C,
// G, T are complemented and every other byte becomes N.
TEST(FastaWrite, ReverseComplementOfEveryByteValue)
{
    std::string all(256, '\0');
    for (int c = 0; c < 256; c++)
        all[c] = (char)c;
    std::string want;
    for (int c = 255; c >= 0; c--)
        want += c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : 'N';
    std::string out = captureOut([&](OutBuf *o) {
        FastaOut f;
        fastaStart(&f, o, "rec");
        fastaReverseComplement(&f, all.data(), 256);
        fastaEnd(&f);
    });
    EXPECT_EQ(out, wrapped(want));
}
