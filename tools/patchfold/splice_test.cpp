#include "tools/patchfold/splice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/patchfold/linkindex.h"
#include "tools/patchfold/testlinks.h"

// Splices merged record 0 with all links of the table into FASTA, and
// checks that the measured length is the length written.
static std::string splice(const std::string &merged, const std::vector<std::string> &refs,
                          const std::string &table)
{
    LinkTable t = linksFromText(table);
    std::vector<SeqRecord> ref_records;
    for (const std::string &r : refs)
        ref_records.push_back(recordOf(r, "ref"));
    SeqRecord m = recordOf(merged);
    int64_t len = spliceRecord(&m, &t, 0, t.rows, ref_records.data(), nullptr);
    std::string fasta = captureOut([&](OutBuf *o) {
        FastaOut f;
        fastaStart(&f, o, "m");
        EXPECT_EQ(spliceRecord(&m, &t, 0, t.rows, ref_records.data(), &f), len);
        fastaEnd(&f);
    });
    EXPECT_EQ(fasta.substr(0, 3), ">m\n");
    std::string bases;
    for (size_t i = 3; i < fasta.size(); i++)
        if (fasta[i] != '\n')
            bases += fasta[i];
    EXPECT_EQ((int64_t)bases.size(), len);
    return bases;
}

TEST(Splice, ForwardLinkInsertsTheSegmentAsItIs)
{
    EXPECT_EQ(splice("ACGTACGTAC", {"GGGTTT"}, "l 0 0 0 1 4 3 5 0 0\n"), "ACGGGTCGTAC");
}

TEST(Splice, ReverseLinkInsertsComplementsOnePositionFurtherAlong)
{
    EXPECT_EQ(splice("ACGTACGTAC", {"GGGTTT"}, "l 0 0 1 1 4 3 5 0 0\n"), "ACGAACCGTAC");
    EXPECT_EQ(splice("ACGTACGTAC", {"GGGTTT"}, "l 0 0 -2 1 4 3 5 0 0\n"), "ACGAACCGTAC");
}

TEST(Splice, NonAcgtBecomesNOnlyInReverseSegments)
{
    // a reverse link may start at -1: it reads R[ref_end] down to R[0]
    EXPECT_EQ(splice("", {"ANRT"}, "l 0 0 0 0 4 0 0 0 0\n"), "ANRT");
    EXPECT_EQ(splice("", {"ANRT"}, "l 0 0 1 -1 3 0 0 0 0\n"), "ANNT");
}

TEST(Splice, OverlappingLinksStandBackToBack)
{
    // the second link starts at 4, before the first one's merge_end 6: no
    // merged bases between them, and none repeated
    EXPECT_EQ(splice("ACGTACGTAC", {"GGGTTT"}, "a 0 0 0 0 3 2 6 0 0\nb 0 0 1 2 5 4 8 0 0\n"),
              "ACGGGAAAAC");
}

TEST(Splice, KeptStretchesAroundAndBetweenLinks)
{
    const std::string m = "0123456789";
    EXPECT_EQ(splice(m, {"xyz"}, "a 0 0 0 0 1 2 3 0 0\nb 0 0 0 1 3 5 6 0 0\n"), "01x34yz6789");
    // an empty segment (ref_start >= ref_end) only cuts the stretch out
    EXPECT_EQ(splice(m, {"xyz"}, "a 0 0 0 2 2 2 8 0 0\n"), "0189");
    EXPECT_EQ(splice(m, {"xyz"}, "a 0 0 1 3 1 0 10 0 0\n"), "");
    // a link reaching the end keeps no tail; one at the start keeps no head
    EXPECT_EQ(splice(m, {"xyz"}, "a 0 0 0 0 3 0 10 0 0\n"), "xyz");
}

TEST(Splice, RecordWithoutLinksIsCopiedUnchanged)
{
    EXPECT_EQ(splice("ACGTN", {}, ""), "ACGTN");
}

// Pieces of every length meet at every column of the 60-base lines.
TEST(Splice, PiecesAreWrappedAsOneSequence)
{
    std::string ref;
    for (int i = 0; i < 500; i++)
        ref += "ACGTN"[(i * 7) % 5];
    std::string merged(400, 'M');
    std::string table, expected;
    int64_t resume = 0;
    for (int k = 0; k < 12; k++) {
        int64_t ms = resume + k % 3, me = ms + k * 3;
        int64_t s = k * 13, e = s + k * 11 + 1;
        table += "l 0 0 " + std::to_string(k % 2) + " " + std::to_string(s) + " " + std::to_string(e) + " " +
                 std::to_string(ms) + " " + std::to_string(me) + " 0 0\n";
        expected += merged.substr((size_t)resume, (size_t)(ms - resume));
        if (k % 2 == 0) {
            expected += ref.substr((size_t)s, (size_t)(e - s));
        } else {
            for (int64_t x = e; x > s; x--)
                expected += ref[(size_t)x] == 'A' ? 'T' : ref[(size_t)x] == 'C' ? 'G' : ref[(size_t)x] == 'G' ? 'C' : ref[(size_t)x] == 'T' ? 'A' : 'N';
        }
        resume = me;
    }
    expected += merged.substr((size_t)resume);
    EXPECT_EQ(splice(merged, {ref}, table), expected);
}

// A merged record read in pieces of any size is spliced into the same
// FASTA and AGP lines as the whole record: links at its first and last
// base, overlapping links, a cut without a segment, lower-case bases.
TEST(Splice, PiecesOfTheMergedRecordSpliceAsTheWholeRecord)
{
    const std::string ref = "GGGTTTACGTNNACGTAAAC";
    std::string merged;
    for (int i = 0; i < 150; i++)
        merged += "acgtNACGTn"[(i * 3) % 10];
    const std::vector<std::string> tables = {
        "",
        "a 0 0 0 2 9 0 0 0 0\nb 0 0 1 3 12 0 4 0 0\nc 0 0 0 0 20 61 61 0 0\nd 0 0 1 4 6 59 120 0 0\n"
        "e 0 0 0 5 5 130 140 0 0\nf 0 0 0 1 19 150 150 0 0\n",
        "a 0 0 0 0 20 0 150 0 0\n",
        "a 0 0 1 -1 19 75 75 0 0\n",
    };
    const SeqRecord ref_record = recordOf(ref, "r");
    for (const std::string &table : tables) {
        LinkTable t = linksFromText(table);
        const SeqRecord m = recordOf(merged);
        auto write = [&](int64_t piece) {
            std::string agp_text;
            std::string fasta = captureOut([&](OutBuf *o) {
                agp_text = captureOut([&](OutBuf *a) {
                    FastaOut f;
                    AgpOut agp;
                    fastaStart(&f, o, "m");
                    agpStart(&agp, a, "m");
                    int64_t len;
                    if (piece == 0) {
                        len = spliceRecord(&m, &t, 0, t.rows, &ref_record, &f, &agp);
                    } else {
                        SpliceStream sp;
                        spliceBegin(&sp, "m", &t, 0, t.rows, &ref_record, &f, &agp);
                        for (int64_t at = 0; at < (int64_t)merged.size(); at += piece)
                            spliceBases(&sp, merged.data() + at, std::min<int64_t>(piece, (int64_t)merged.size() - at));
                        len = spliceEnd(&sp);
                    }
                    EXPECT_EQ(len, spliceRecord(&m, &t, 0, t.rows, &ref_record, nullptr));
                    fastaEnd(&f);
                });
            });
            return fasta + agp_text;
        };
        const std::string whole = write(0);
        EXPECT_EQ(whole.find_first_of("acgtn"), std::string::npos) << whole;
        for (int64_t piece : {1, 2, 7, 59, 60, 61, 149, 150})
            EXPECT_EQ(write(piece), whole) << table << "pieces of " << piece;
    }
}

TEST(LinkIndex, CountsLinksPerMergedRecordAndTheirStarts)
{
    // merge_index 2 == n: counted in the last entry, never applied;
    // 5 and -1 are outside and not counted
    LinkTable t = linksFromText("a 0 0\nb 0 0\nc 0 1\nd 0 2\ne 0 5\nf 0 -1\n");
    LinkIndex idx;
    ASSERT_EQ(buildLinkIndex(&t, 2, &idx), 0);
    EXPECT_EQ(idx.ctg_list, (std::vector<int64_t>{2, 1, 1}));
    EXPECT_EQ(idx.ctg_head, (std::vector<int64_t>{0, 2, 3}));
}
