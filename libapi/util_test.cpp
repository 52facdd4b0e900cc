// Case conversion, record copies and quality counts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fast/fast.h"
#include "fast/testsupport.h"
#include "libapi/libapi.h"


namespace {

// A record over caller-owned storage, as a loader would leave it.
struct OwnedRecord {
    // rec points into these strings, so a copy of an OwnedRecord would still point at the
    // original's storage; rec.extra stays null unless a test sets it.
    std::string name, comment, bases, extra;
    std::vector<int8_t> quals;
    SeqRecord rec{};
    OwnedRecord(const char *n, const char *b, std::vector<int8_t> q, int is_fasta)
        : name(n), comment("c"), bases(b), quals(std::move(q))
    {
        rec.name = name.data();
        rec.comment = comment.data();
        rec.bases = bases.data();
        rec.len = (int32_t)bases.size();
        // FASTA records carry no quality pointer.
        rec.quals = is_fasta ? nullptr : quals.data();
        rec.is_fasta = is_fasta;
        // A marker value used to check that copies keep aux.
        rec.aux = 77;
    }
};

struct RcCase {
    const char *bases;
    const char *want;
};

void PrintTo(const RcCase &c, std::ostream *os)
{
    *os << '"' << c.bases << "\" reversed and complemented is \"" << c.want << '"';
}

class ReverseComplimentBases : public testing::TestWithParam<RcCase> {};

TEST_P(ReverseComplimentBases, ComplementsUpperCaseOnlyAndReverses)
{
    OwnedRecord src("r", GetParam().bases, {}, 1);
    SeqRecord dst{};
    // reverseCompliment allocates dst.bases; the test frees it afterwards.
    ASSERT_EQ(reverseCompliment(&src.rec, &dst), 0);
    EXPECT_EQ(std::string(dst.bases, (size_t)dst.len), GetParam().want);
    free(dst.bases);
}

INSTANTIATE_TEST_SUITE_P(Utilities, ReverseComplimentBases,
                         testing::Values(RcCase{"ACGTN", "NACGT"}, RcCase{"acgt", "tgca"},
                                         RcCase{"AcGt", "tCcT"}, RcCase{"N-*\r", "\r*-N"}));

TEST(Utilities, ReverseComplimentOfFastqReversesQualities)
{
    OwnedRecord src("read7", "AACG", {1, 2, 3, 4}, 0);
    SeqRecord dst{};
    char keep_comment[] = "mine";
    char keep_extra[] = "untouched";
    // Preset comment and extra pointers: the expected dump keeps "mine", and extra stays as it
    // was.
    dst.comment = keep_comment;
    dst.extra = keep_extra;
    ASSERT_EQ(reverseCompliment(&src.rec, &dst), 0);
    // "AACG" reversed is "GCAA", complemented "CGTT"; the qualities are reversed to 4,3,2,1.
    EXPECT_EQ(dumpRecord(dst), "read7{mine}=CGTT:4,3,2,1");
    EXPECT_EQ(dst.aux, 77);
    EXPECT_EQ(dst.is_fasta, 0);
    EXPECT_EQ(dst.extra, keep_extra);
    // one block: bases, then qualities, then the name
    EXPECT_EQ((char *)dst.quals, dst.bases + 4);
    EXPECT_EQ(dst.name, dst.bases + 8);
    free(dst.bases);
}

TEST(Utilities, ReverseComplimentOfFastaHasNoQualities)
{
    OwnedRecord src("s", "GATC", {}, 1);
    SeqRecord dst{};
    ASSERT_EQ(reverseCompliment(&src.rec, &dst), 0);
    EXPECT_EQ(dst.quals, nullptr);
    EXPECT_EQ(dst.is_fasta, 1);
    EXPECT_EQ(std::string(dst.bases, 4), "GATC");
    free(dst.bases);
}

TEST(Utilities, DuplicateReadCopiesNameExtraBasesAndQualities)
{
    OwnedRecord src("read1", "ACgt", {40, 30, 20, 10}, 0);
    src.extra = "flagged";
    src.rec.extra = src.extra.data();
    SeqRecord dst{};
    ASSERT_EQ(duplicateRead(&src.rec, &dst), 0);
    EXPECT_EQ(std::string(dst.name), "read1");
    EXPECT_EQ(std::string(dst.extra), "flagged");
    // "read1" plus its terminator is 6 bytes, so extra begins right after the name in the same
    // block.
    EXPECT_EQ(dst.extra, dst.name + 6);
    EXPECT_EQ(std::string(dst.bases, 4), "ACgt");
    EXPECT_EQ(std::vector<int8_t>(dst.quals, dst.quals + 4), src.quals);
    EXPECT_EQ(dst.aux, 77);
    // The copy's bases must be a new allocation, not the source's pointer.
    EXPECT_NE(dst.bases, src.rec.bases);
    free(dst.bases);
}

TEST(Utilities, DuplicateReadOfFastaClearsExtraAndQualities)
{
    OwnedRecord src("s", "ACGT", {}, 1);
    SeqRecord dst{};
    char stale[] = "stale";
    dst.extra = stale;
    ASSERT_EQ(duplicateRead(&src.rec, &dst), 0);
    // For FASTA, extra is cleared even though dst had one set.
    EXPECT_EQ(dst.extra, nullptr);
    EXPECT_EQ(dst.quals, nullptr);
    EXPECT_EQ(dst.is_fasta, 1);
    free(dst.bases);
}

// A FASTQ-mode source without qualities: the copy's quality area is defined
// (zeros), not left as whatever the allocator handed out.
TEST(Utilities, DuplicateReadGivesZeroQualitiesWhenTheSourceHasNone)
{
    OwnedRecord src("r", "ACG", {}, 0);
    src.rec.quals = nullptr;
    SeqRecord dst{};
    ASSERT_EQ(duplicateRead(&src.rec, &dst), 0);
    ASSERT_NE(dst.quals, nullptr);
    EXPECT_EQ(std::vector<int8_t>(dst.quals, dst.quals + 3), std::vector<int8_t>(3, 0));
    free(dst.bases);
}

// The name area is 10 x the name length + 40 bytes; a longer extra text still
// lands whole inside the copy's block.
TEST(Utilities, DuplicateReadFitsAnExtraLongerThanTheNameArea)
{
    OwnedRecord src("r", "A", {5}, 0);
    // 500 bytes is far past the name area of 10 * 1 + 40 = 50 bytes.
    src.extra = std::string(500, 'x');
    src.rec.extra = src.extra.data();
    SeqRecord dst{};
    ASSERT_EQ(duplicateRead(&src.rec, &dst), 0);
    EXPECT_EQ(std::string(dst.extra), src.extra);
    free(dst.bases);
}

TEST(Utilities, RecordsWithoutBasesCannotBeCopied)
{
    // Both a zero-length record and one with null bases must be refused with return value 1.
    OwnedRecord empty("e", "", {}, 0);
    OwnedRecord nobases("n", "ACG", {1, 2, 3}, 0);
    nobases.rec.bases = nullptr;
    for (SeqRecord *src : {&empty.rec, &nobases.rec}) {
        char old[] = "old";
        SeqRecord d1{}, d2{};
        d1.bases = d2.bases = old;
        // Preset bases and len show which fields each function resets on refusal.
        d1.len = d2.len = 9;
        EXPECT_EQ(duplicateRead(src, &d1), 1);
        EXPECT_EQ(d1.bases, nullptr);
        EXPECT_EQ(d1.len, 0);
        EXPECT_EQ(reverseCompliment(src, &d2), 1);
        EXPECT_EQ(d2.len, 0);
        EXPECT_EQ(d2.bases, old); // only duplicateRead clears it
    }
}

TEST(Utilities, CountQthreshCountsValuesAtOrAboveTheThreshold)
{
    OwnedRecord q("q", "ACG", {10, 30, 40}, 0);
    // The threshold is inclusive: 30 counts both 30 and 40, and -5 counts all three values.
    EXPECT_EQ(countQthresh(&q.rec, 30), 2);
    EXPECT_EQ(countQthresh(&q.rec, 41), 0);
    EXPECT_EQ(countQthresh(&q.rec, -5), 3);
    OwnedRecord negative("n", "AC", {-20, 0}, 0);
    EXPECT_EQ(countQthresh(&negative.rec, -20), 2);
    EXPECT_EQ(countQthresh(&negative.rec, -19), 1);
    OwnedRecord fasta("f", "ACGTACG", {}, 1);
    // FASTA records count every base, whatever the threshold.
    EXPECT_EQ(countQthresh(&fasta.rec, 30), 7);
    EXPECT_EQ(countQthresh(&fasta.rec, 1000), 7);
    OwnedRecord empty("e", "", {}, 0);
    EXPECT_EQ(countQthresh(&empty.rec, 0), 0);
}

TEST(Utilities, CaseConversionTouchesLettersOfTheBasesOnly)
{
    OwnedRecord a("nAme", "acgtNn-1.*\r", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0);
    OwnedRecord b("b", "gatc", {}, 1);
    OwnedRecord c("c", "ttt", {}, 1);
    // The array holds copies of the rec structs, but their bases pointers still lead into a, b and
    // c, so changes made in place show in those strings.
    SeqRecord recs[3] = {a.rec, b.rec, c.rec};
    fastaUC(recs, 2);
    EXPECT_EQ(a.bases, "ACGTNN-1.*\r");
    EXPECT_EQ(b.bases, "GATC");
    EXPECT_EQ(c.bases, "ttt"); // beyond the count
    EXPECT_EQ(a.name, "nAme");
    EXPECT_EQ(a.comment, "c");
    EXPECT_EQ(a.quals[10], 11);
    fastaLC(recs, 1);
    EXPECT_EQ(a.bases, "acgtnn-1.*\r");
    EXPECT_EQ(b.bases, "GATC");
    fastaUC(recs, 0);
    // Counts of zero or below change nothing.
    fastaLC(recs, -3);
    EXPECT_EQ(a.bases, "acgtnn-1.*\r");
}

// Every byte value, in runs long enough for the vector loop and its tail,
// maps as toupper and tolower do in the "C" locale.
TEST(Utilities, CaseConversionOfEveryByteMatchesTheCLocale)
{
    std::string all;
    // Three passes over bytes 255..1 give 765 bytes, and "xyz" makes 768.
    for (int rep = 0; rep < 3; rep++)
        for (int c = 255; c >= 0; c--)
            if (c != 0)
                all += (char)c;
    all += "xyz"; // a tail shorter than a vector register
    OwnedRecord r("r", "", {}, 1);
    r.bases = all;
    // rec.bases is rebound after the assignment, because assigning may move the string's storage.
    r.rec.bases = r.bases.data();
    r.rec.len = (int32_t)all.size();
    std::string up = all, low = all;
    for (char &c : up)
        c = (char)toupper((unsigned char)c);
    for (char &c : low)
        c = (char)tolower((unsigned char)c);
    fastaUC(&r.rec, 1);
    EXPECT_EQ(r.bases, up);
    fastaLC(&r.rec, 1);
    EXPECT_EQ(r.bases, low);
}

} // namespace

// Every byte value, against the rule reverseCompliment has always kept: only
// upper-case A, C, G, T are complemented, every other byte stays.
TEST(Utilities, ReverseComplimentOfEveryByteValue)
{
    // Here byte 0 is included as well, and the record is built directly rather than through
    // OwnedRecord.
    std::string all(256, '\0');
    for (int c = 0; c < 256; c++)
        all[c] = (char)c;
    std::string name = "r";
    SeqRecord src{};
    src.name = name.data();
    src.bases = all.data();
    src.len = 256;
    src.is_fasta = 1;
    SeqRecord dst{};
    ASSERT_EQ(reverseCompliment(&src, &dst), 0);
    for (int c = 0; c < 256; c++) {
        char want = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : (char)c;
        // Reversal puts the input byte at index c at index 255 - c of the output.
        EXPECT_EQ(dst.bases[255 - c], want) << "byte " << c;
    }
    free(dst.bases);
}
