/*
 * Runs the built paf2hits as a separate process on files written into a temporary directory and
 * checks its exit status, standard output and standard error exactly. paf() builds PAF lines,
 * Paf2hitsRun writes the PAF and runs the program for a hit table or for links, and each links
 * test writes its FASTA files beforehand. The cases cover the shipped example conversions, both
 * hit layouts, the link table, line endings and each kind of refusal with its message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testutil.h"

// Path of the program under test and of the examples directory, taken from preprocessor macros.
static const std::string EXE = PAF2HITS_BIN;
static const std::string EX = EXAMPLES_DIR;

// A PAF line from its 12 columns, with a tag behind them as minimap2 writes.
static std::string paf(const std::string &q, int64_t qlen, int64_t qs, int64_t qe, const char *strand,
                       const std::string &t, int64_t tlen, int64_t ts, int64_t te, int64_t matches, int64_t block,
                       int64_t mapq)
{
    // Columns go in PAF order joined by tabs: paf("q", 10, 0, 10, "+", "t", 10, 0, 10, 10, 10, 0)
    // gives q 10 0 10 + t 10 0 10 10 10 0, then tp:A:P and cg:Z:10M, which the reader skips.
    std::string s = q;
    auto column = [&s](const std::string &text) {
        s += '\t';
        s += text;
    };
    for (int64_t v : {qlen, qs, qe})
        column(std::to_string(v));
    column(strand);
    column(t);
    for (int64_t v : {tlen, ts, te, matches, block, mapq})
        column(std::to_string(v));
    return s + "\ttp:A:P\tcg:Z:" + std::to_string(block) + "M\n";
}

struct Paf2hitsRun : testing::Test {
    // Each test gets its own directory; in.paf is rewritten on every call of hits or links, while
    // ref.fa and merged.fa keep whatever the test last wrote.
    std::string dir = tempDir();
    std::string in = dir + "/in.paf";
    std::string ref = dir + "/ref.fa";
    std::string merged = dir + "/merged.fa";

    RunResult hits(const char *table, const std::string &text, bool long_names = false)
    {
        writeFile(in, text);
        std::vector<std::string> args;
        // The option goes before the table word here and at the front in links; another test shows
        // it is taken anywhere.
        if (long_names)
            args.push_back("--allow-long-names");
        args.push_back(table);
        args.push_back(in);
        return runProgram(EXE, args);
    }

    RunResult links(const std::string &text, bool long_names = false)
    {
        writeFile(in, text);
        std::vector<std::string> args = {"links", ref, merged, in};
        if (long_names)
            args.insert(args.begin(), "--allow-long-names");
        return runProgram(EXE, args);
    }
};

// ---- the shipped tables are this program's conversions of the shipped PAFs ----

TEST(Paf2hitsExample, RegeneratesTheShippedTablesByteForByte)
{
    // Each case runs on the shipped inputs; the output is compared with == inside EXPECT_TRUE, so
    // a mismatch reports only the table's name, not both texts.
    struct {
        std::vector<std::string> args;
        std::string table;
    } cases[] = {
        {{"hits14", EX + "/bee_reads_on_parents.paf"}, "bee_reads_on_parents.hits14"},
        {{"hits13", EX + "/bee_reads_on_parents.paf"}, "bee_reads_on_parents.hits13"},
        {{"links", EX + "/bee_virus_parents.fa", EX + "/bee_virus_recombinants.fa",
          EX + "/recombinants_on_parents.paf"},
         "recombinants_on_parents.links"},
        {{"links", EX + "/ecoli_dh1.fa", EX + "/ecoli_mg1655_contigs.fa", EX + "/mg1655_contigs_on_dh1.paf"},
         "mg1655_contigs_on_dh1.links"},
    };
    for (const auto &c : cases) {
        RunResult r = runProgram(EXE, c.args);
        EXPECT_EQ(r.status, 0) << c.table << ": " << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out == readFile(EX + "/" + c.table)) << c.table << " differs";
    }
}

// ---- the hit tables ----

TEST_F(Paf2hitsRun, HitRowsAreGroupedByQueryAndNumberedInOutputOrder)
{
    // q2's first row comes before q1's second, so q1's rows are pulled
    // together; target tB first appears in output row 0, tA in row 1, tC
    // only in the last row although the PAF names it on line 2
    std::string text = paf("q1", 100, 0, 50, "+", "tB", 900, 10, 60, 49, 50, 60) +
                       paf("q2", 80, 5, 80, "-", "tC", 700, 0, 75, 70, 76, 3) +
                       paf("q1", 100, 50, 100, "-", "tA", 800, 700, 750, 50, 50, 0) +
                       paf("q1", 100, 0, 10, "+", "tB", 900, 0, 10, 1, 3, 255);
    RunResult r = hits("hits14", text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "q1 tB 0 0 0 0 50 10 60 F 50 98.00 100 900\n"
                     "q1 tA 0 0 1 50 100 700 750 R 50 100.00 100 800\n"
                     "q1 tB 0 0 0 0 10 0 10 F 3 33.33 100 900\n"
                     "q2 tC 1 0 2 5 80 0 75 R 76 92.11 80 700\n");
    // The same order holds for hits13; its third column joins the query, "_x" and the target
    // start, q1_x700 for the row at target 700, and its fourth is target and index, tA_1.
    r = hits("hits13", text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hit 60 q1_x10 tB_0 0 50 10 60 F 50 98.00 100 900\n"
                     "hit 0 q1_x700 tA_1 50 100 700 750 R 50 100.00 100 800\n"
                     "hit 255 q1_x0 tB_0 0 10 0 10 F 3 33.33 100 900\n"
                     "hit 3 q2_x0 tC_2 5 80 0 75 R 76 92.11 80 700\n");
}

TEST_F(Paf2hitsRun, Hits13TurnsTheUnderscoresOfTargetNamesIntoDashes)
{
    // the index must be the only thing after the last "_" of column 4; the
    // query name keeps its underscores: its last "_" is the one written here
    RunResult r = hits("hits13", paf("read_7_a", 10, 0, 10, "+", "chr_1_b_", 50, 40, 50, 10, 10, 1));
    // read_7_a with target start 40 gives read_7_a_x40; chr_1_b_ becomes chr-1-b- and index 0
    // follows one more "_".
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hit 1 read_7_a_x40 chr-1-b-_0 0 10 40 50 F 10 100.00 10 50\n");
}

TEST_F(Paf2hitsRun, IdentityIsRoundedAsPrintfRoundsTheDouble)
{
    struct {
        int64_t matches, block;
        const char *identity;
    } cases[] = {
        {1, 3, "33.33"}, {2, 3, "66.67"}, {1, 8, "12.50"}, {1, 1, "100.00"},
        {0, 7, "0.00"},  {9, 10, "90.00"}, {199, 200, "99.50"}, {1999, 2000, "99.95"}, {1, 6, "16.67"}, {1, 200000, "0.00"},
        {39999, 40000, "100.00"}, // 99.9975 rounds up
        {12, 5, "240.00"},        // more matches than block: written as computed
    };
    // Each case writes one row and compares the whole line, so only the identity column varies; 1
    // in 200000 is 0.0005, below half a hundredth, so it prints 0.00.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.matches) + " matches in a block of " + std::to_string(c.block));
        RunResult r = hits("hits14", paf("q", 10, 0, 10, "+", "t", 10, 0, 10, c.matches, c.block, 0));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string("q t 0 0 0 0 10 0 10 F ") + std::to_string(c.block) + " " + c.identity +
                             " 10 10\n");
    }
}

TEST_F(Paf2hitsRun, LinesAsMinimap2EndsThemOrNot)
{
    std::string row = paf("q", 10, 0, 10, "+", "t", 10, 0, 10, 10, 10, 0);
    std::string expected = "q t 0 0 0 0 10 0 10 F 10 100.00 10 10\n";
    // exactly 12 columns; a last line without a line feed; tags of 5 MB
    std::string twelve = "q\t10\t0\t10\t+\tt\t10\t0\t10\t10\t10\t0";
    struct {
        std::string text, out;
    } cases[] = {
        {"", ""},
        {twelve + "\n", expected},
        {twelve, expected},
        {row + twelve, expected + expected},
        {twelve + "\tcg:Z:" + std::string(5 << 20, 'M') + "\n" + row, expected + expected},
        {twelve + "\t" + std::string(5 << 20, 'M'), expected},
        // Windows line ends: the carriage return before a line feed is no
        // part of the line, with or without tags
        {twelve + "\r\n" + twelve + "\ttp:A:P\r\n", expected + expected},
    };
    // row ends in a line feed, so row + twelve puts twelve last without one; the 5 << 20 cases put
    // a 5 MiB field once before another row and once at the unterminated end; empty input must
    // give empty output and status 0.
    for (const auto &c : cases) {
        SCOPED_TRACE("input of " + std::to_string(c.text.size()) + " bytes: " + c.text.substr(0, 60));
        RunResult r = hits("hits14", c.text);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// A PAF cut inside its last line, and a name holding a zero byte (which
// every reader of the tables would take as its end), are refused like any
// malformed row: one line on standard error, nothing written, status 1.
TEST_F(Paf2hitsRun, TruncatedLastLinesAndZeroBytesInNamesAreRefused)
{
    std::string good = paf("q", 10, 0, 10, "+", "t", 20, 0, 10, 10, 10, 0);
    struct {
        std::string tail, err;   // after "paf2hits: IN"
    } cases[] = {
        {"q\t10\t0\t10\t+\tt\t20", ": truncated: the last record has 7 of its 12 fields"},
        {"q\t10\t0\t10\t+\tt\t20\t0\t10\t10\t10", ": truncated: the last record has 11 of its 12 fields"},
        {"q", ": truncated: the last record has 1 of its 12 fields"},
        {std::string("q") + '\0' + "x\t10\t0\t10\t+\tt\t20\t0\t10\t10\t10\t0\n",
         ":3: query name 'q' contains a zero byte at byte 2"},
        {std::string("q\t10\t0\t10\t+\tab") + '\0' + "\t20\t0\t10\t10\t10\t0\n",
         ":3: target name 'ab' contains a zero byte at byte 3"},
    };
    for (const char *table : {"hits14", "hits13"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(table) + ": " + c.err);
            RunResult r = hits(table, good + good + c.tail);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "paf2hits: " + in + c.err + "\n");
        }
    }
}

// ---- the merge-link table ----

TEST_F(Paf2hitsRun, LinksNumberRecordsByFilePositionAndSortByMergedRecordAndStart)
{
    // Record indices are positions in the file, r0 0, r1 1, r2 2, the name ending at a space or
    // tab; r1's two lines make 10 bases and r2 has 30, m0 20, m1 5, matching the PAF lengths.
    writeFile(ref, ">r0 first\nACGTACGTAC\n>r1\tsecond\nACGT\nACGTAC\n>r2\n" + std::string(30, 'A') + "\n");
    writeFile(merged, ">m0\nAAAAAAAAAAAAAAAAAAAA\n>m1 x y\nCCCCC\n");
    std::string text = paf("m1", 5, 0, 5, "+", "r2", 30, 20, 25, 5, 5, 60) +  // line 1: m1
                       paf("m0", 20, 10, 20, "-", "r1", 10, 0, 10, 9, 10, 7) +  // line 2: m0, start 10
                       paf("m0", 20, 0, 10, "+", "r0", 10, 0, 10, 10, 10, 60) + // line 3: m0, start 0
                       paf("m0", 20, 10, 15, "-", "r2", 30, 5, 30, 5, 25, 1);   // line 4: m0, start 10
    RunResult r = links(text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // reverse links carry tstart-1 tend-1: patchfold inserts ref_start+1 .. ref_end
    EXPECT_EQ(r.out, "m0 0 0 0 0 10 0 10 60 10\n"
                     "m0 1 0 1 -1 9 10 20 7 10\n"
                     "m0 2 0 1 4 29 10 15 1 25\n"
                     "m1 2 1 0 20 25 0 5 60 5\n");
}

TEST_F(Paf2hitsRun, FastaLengthsCountTheSequenceLinesAsPatchfoldLoadsThem)
{
    // lines of any length; a "+" line ends the sequence and what follows is
    // skipped up to the next header; an empty record; a last line without a
    // line feed
    writeFile(ref, ">a\nAC\nGTA\n\nC\n>b\n+\nNNNN\n>c\n>d desc\nACGTA");
    writeFile(merged, ">m\nACGTACGTAC\n");
    std::string text = paf("m", 10, 0, 6, "+", "a", 6, 0, 6, 6, 6, 0) + paf("m", 10, 0, 5, "+", "d", 5, 0, 5, 5, 5, 0);
    // a counts AC, GTA, an empty line and C for 6 bases; b has 0 because its "+" line ends the
    // sequence; c is empty; d, with its description, has ACGTA, 5 bases, and record index 3.
    RunResult r = links(text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "m 0 0 0 0 6 0 6 0 6\nm 3 0 0 0 5 0 5 0 5\n");
    r = links(paf("m", 10, 0, 1, "+", "b", 1, 0, 1, 1, 1, 0));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "paf2hits: " + in + ":1: target length 1 differs from the 0 bases of record 'b' in " + ref + "\n");
}

// ---- refusals: one line on standard error, status 1, nothing on standard output ----

TEST_F(Paf2hitsRun, MalformedRowsAreRefusedWithTheirLine)
{
    std::string good = paf("q", 10, 0, 10, "+", "t", 20, 0, 10, 10, 10, 0);
    // twelve ends in a tab, so with a line feed its mapping quality is empty; in 6, CR, 0, CR, LF
    // only the carriage return before the line feed is dropped, and the inner one makes the field
    // refused.
    std::string twelve = "q\t10\t0\t10\t+\tt\t20\t0\t10\t10\t10\t";
    struct {
        std::string line, reason;
    } cases[] = {
        {"\n", "1 column; a PAF line has at least 12"},
        {"q\t10\t0\t10\t+\tt\t20\t0\t10\t10\t10\n", "11 columns; a PAF line has at least 12"},
        {twelve + "\n", "mapping quality '' is not a non-negative integer"},
        {twelve + "6\r0\r\n", "mapping quality '6\r0' is not a non-negative integer"},
        {"q\t1e3\t0\t10\t+\tt\t20\t0\t10\t10\t10\t0\n", "query length '1e3' is not a non-negative integer"},
        {"q\t10\t-1\t10\t+\tt\t20\t0\t10\t10\t10\t0\n", "query start '-1' is not a non-negative integer"},
        {"q\t10\t0\t10\t+\tt\t20\t0\t10\t10.5\t10\t0\n", "matches '10.5' is not a non-negative integer"},
        {"q\t10\t0\t10\t+\tt\t20\t0\t10\t10\t10\t9223372036854775808\n",
         "mapping quality '9223372036854775808' is beyond 2147483647, the largest number the tables hold"},
        {"q\t10\t0\t10\t+\tt\t2147483648\t0\t10\t10\t10\t0\n",
         "target length '2147483648' is beyond 2147483647, the largest number the tables hold"},
        {"q\t10\t0\t10\t*\tt\t20\t0\t10\t10\t10\t0\n", "strand '*' is neither + nor -"},
        {"q\t10\t0\t10\t++\tt\t20\t0\t10\t10\t10\t0\n", "strand '++' is neither + nor -"},
        {"q\t10\t0\t10\t+\tt\t20\t0\t10\t0\t0\t0\n", "block length 0; an alignment spans at least 1 base"},
        {"q\t10\t5\t5\t+\tt\t20\t0\t10\t10\t10\t0\n", "query span 5-5 is not within 0 <= start < end <= length 10"},
        {"q\t10\t6\t5\t+\tt\t20\t0\t10\t10\t10\t0\n", "query span 6-5 is not within 0 <= start < end <= length 10"},
        {"q\t10\t0\t11\t+\tt\t20\t0\t10\t10\t10\t0\n", "query span 0-11 is not within 0 <= start < end <= length 10"},
        {"q\t10\t0\t10\t+\tt\t20\t0\t21\t10\t10\t0\n", "target span 0-21 is not within 0 <= start < end <= length 20"},
        {"\t10\t0\t10\t+\tt\t20\t0\t10\t10\t10\t0\n", "empty query name"},
        {"q\t10\t0\t10\t+\t\t20\t0\t10\t10\t10\t0\n", "empty target name"},
        {"q r\t10\t0\t10\t+\tt\t20\t0\t10\t10\t10\t0\n", "query name 'q r' contains white space"},
    };
    for (const char *table : {"hits14", "hits13"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(table) + ": " + c.reason);
            RunResult r = hits(table, good + good + c.line + good);
            EXPECT_EQ(r.status, 1) << c.reason;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "paf2hits: " + in + ":3: " + c.reason + "\n");
        }
    }
    // the same checks hold for links, before the FASTA files are looked at
    writeFile(ref, ">t\n" + std::string(20, 'A') + "\n");
    writeFile(merged, ">q\n" + std::string(10, 'A') + "\n");
    RunResult r = links(good + cases[8].line);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "paf2hits: " + in + ":2: " + cases[8].reason + "\n");
}

TEST_F(Paf2hitsRun, NamesLongerThanTheReadingProgramTakesAreRefusedUnlessAllowed)
{
    const std::string n60(60, 'n'), n61(61, 'n'), n63(63, 'n'), n64(64, 'n');
    // Each limit is tried at its edge: hits14 takes 63 characters and refuses 64; hits13 takes a
    // 60-character read and refuses 61.
    struct {
        const char *table;
        std::string q, t;
        int64_t tstart;
        std::string reason; // empty: written
    } cases[] = {
        {"hits14", n63, n63, 0, ""},
        {"hits14", n64, "t", 0, "query name '" + n64 + "' makes 64 characters; hits14 tables take at most 63"},
        {"hits14", "q", n64, 0, "target name '" + n64 + "' makes 64 characters; hits14 tables take at most 63"},
        // hits13: the read name, the combined name and the reference column
        {"hits13", n60, "t", 123456789, ""},
        {"hits13", n61, "t", 0, "query name '" + n61 + "' makes 61 characters; hits13 tables take at most 60"},
        {"hits13", n60, "t", 1234567890,
         "combined name of query '" + n60 + "' makes 72 characters; hits13 tables take at most 71"},
        {"hits13", "q", std::string(58, 't'), 0, ""},
        {"hits13", "q", std::string(59, 't'),  0,
         "reference column of target '" + std::string(59, 't') + "' makes 61 characters; hits13 tables take at most 60"},
    };
    const std::string tail = " (--allow-long-names writes it anyway)\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + ", query of " + std::to_string(c.q.size()) + " characters, target of " +
                     std::to_string(c.t.size()) + ", target start " + std::to_string(c.tstart));
        std::string text = paf("q0", 10, 0, 10, "+", "t0", 10, 0, 10, 10, 10, 0) +
                           paf(c.q, 10, 0, 10, "+", c.t, 2000000000, c.tstart, c.tstart + 10, 10, 10, 0);
        RunResult r = hits(c.table, text);
        if (c.reason.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "paf2hits: " + in + ":2: " + c.reason + tail);
        }
        // With --allow-long-names every case is written, and where the plain run succeeded both
        // outputs are the same.
        RunResult allowed = hits(c.table, text, true);
        EXPECT_EQ(allowed.status, 0) << allowed.err;
        EXPECT_NE(allowed.out.find(c.q), std::string::npos);
        if (r.status == 0) {
            EXPECT_EQ(allowed.out, r.out);
        }
    }
    // a link name of 100 characters
    writeFile(ref, ">t\nACGTACGTAC\n");
    // 99 characters pass and 100 are refused, the message giving 99 as the most a link table
    // takes.
    for (int len : {99, 100}) {
        std::string q(len, 'm');
        writeFile(merged, ">" + q + "\nACGTACGTAC\n");
        std::string text = paf(q, 10, 0, 10, "+", "t", 10, 0, 10, 10, 10, 0);
        RunResult r = links(text);
        if (len == 99) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, q + " 0 0 0 0 10 0 10 0 10\n");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "paf2hits: " + in + ":1: query name '" + q +
                                 "' has 100 characters; link tables take at most 99" + tail);
            EXPECT_EQ(links(text, true).out, q + " 0 0 0 0 10 0 10 0 10\n");
        }
    }
}

TEST_F(Paf2hitsRun, LinksThatDoNotMatchTheirFastaFilesAreRefused)
{
    // good is the first PAF row in every case; in the usual files m has 10 bases and r 8.
    std::string good = paf("m", 10, 0, 10, "+", "r", 8, 0, 8, 8, 8, 0);
    struct {
        std::string ref_fa, merged_fa, line, err;
    } cases[] = {
        {">r\nACGTACGT\n", ">m\nACGTACGTAC\n", paf("x", 10, 0, 10, "+", "r", 8, 0, 8, 8, 8, 0),
         "IN:2: query 'x' is not a record of MERGED"},
        {">r\nACGTACGT\n", ">m\nACGTACGTAC\n", paf("m", 10, 0, 10, "+", "m", 10, 0, 8, 8, 8, 0),
         "IN:2: target 'm' is not a record of REF"},
        {">r\nACGTACGT\n", ">m\nACGTACGTAC\n", paf("m", 11, 0, 10, "+", "r", 8, 0, 8, 8, 8, 0),
         "IN:2: query length 11 differs from the 10 bases of record 'm' in MERGED"},
        {">r\nACGTACGT\n", ">m\nACGTACGTAC\n", paf("m", 10, 0, 10, "-", "r", 9, 0, 8, 8, 8, 0),
         "IN:2: target length 9 differs from the 8 bases of record 'r' in REF"},
        // a carriage return before a line feed ends the line; anywhere else it
        // is a base, as for patchfold
        {">r\nACGT\rACGT\n", ">m\nACGTACGTAC\n", "",
         "IN:1: target length 8 differs from the 9 bases of record 'r' in REF"},
        {">r\nACGTACGT\n", std::string(">m\nACGT\0ACGTAC\n", 15), "", "MERGED: not FASTQ or FASTA: a NUL byte at byte 7"},
        {">r\nACGTACGT\n>s\nA\n>r x\nACGTACGT\n", ">m\nACGTACGTAC\n", "",
         "REF:5: a second record named 'r' (the first is at line 1)"},
        {">r\nACGTACGT\n", "\n>m\nACGTACGTAC\n", "", "MERGED:1: not a FASTA file: it does not begin with '>'"},
        {">r\nACGTACGT\n", "@m\nACGTACGTAC\n+\nIIIIIIIIII\n", "",
         "MERGED:1: not a FASTA file: it does not begin with '>'"},
        {">r\nACGTACGT\n", ">m\nACGTACGTAC\n> y\nA\n", "", "MERGED:3: a record without a name"},
        {">r\nACGTACGT\n", "", "", "IN:1: query 'm' is not a record of MERGED"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        writeFile(ref, c.ref_fa);
        writeFile(merged, c.merged_fa);
        // Cases with an empty line leave only the good row, so the error comes from the FASTA
        // files; the explicit length 15 keeps the NUL byte in one merged file, and IN, REF and
        // MERGED in the expected text become the real paths.
        RunResult r = links(good + c.line);
        std::string err = c.err;
        for (auto [word, path] : {std::pair<std::string, std::string>{"IN", in}, {"REF", ref}, {"MERGED", merged}})
            for (size_t at; (at = err.find(word)) != std::string::npos;)
                err.replace(at, word.size(), path);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "paf2hits: " + err + "\n");
    }
}

TEST_F(Paf2hitsRun, CommandLinesThatCannotRunGiveUsage)
{
    // This must match USAGE in paf2hits.cpp exactly.
    const std::string usage = "Usage: paf2hits [--allow-long-names] hits14 IN.paf\n"
                              "       paf2hits [--allow-long-names] hits13 IN.paf\n"
                              "       paf2hits [--allow-long-names] links REF.fa MERGED.fa IN.paf\n"
                              "The table goes to standard output.\n";
    writeFile(in, paf("q", 10, 0, 10, "+", "t", 10, 0, 10, 10, 10, 0));
    struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, usage},
        {{"--allow-long-names"}, usage},
        {{"hits15", in}, "paf2hits: unknown table 'hits15'\n" + usage},
        {{"hits14"}, "paf2hits: hits14 takes 1 file argument\n" + usage},
        {{"hits13", in, in}, "paf2hits: hits13 takes 1 file argument\n" + usage},
        {{"links", in, in}, "paf2hits: links takes 3 file arguments\n" + usage},
        {{"links", in, in, in, in}, "paf2hits: links takes 3 file arguments\n" + usage},
        {{"hits14", dir + "/none.paf"}, "paf2hits: " + dir + "/none.paf: No such file or directory\n"},
        {{"hits14", dir}, "paf2hits: " + dir + ": Is a directory\n"},
        {{"links", dir + "/none.fa", in, in}, "paf2hits: " + dir + "/none.fa: No such file or directory\n"},
    };
    // Every case fails with status 1 and empty output; a file that does not open gives its path
    // and the system's reason with no usage, and for links the PAF, given last, opens before the
    // missing REF.fa is tried.
    for (const auto &c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        RunResult r = runProgram(EXE, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // the option may stand anywhere
    RunResult r = runProgram(EXE, {"hits14", in, "--allow-long-names"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "q t 0 0 0 0 10 0 10 F 10 100.00 10 10\n");
}

TEST_F(Paf2hitsRun, FullOrClosedStandardOutputIsAFailure)
{
    std::string text;
    // The input gives about a megabyte of output.
    for (int i = 0; i < 20000; i++)
        text += paf("read" + std::to_string(i), 100, 0, 100, "+", "t", 1000, 0, 100, 99, 100, 60);
    writeFile(in, text);
    // /dev/full refuses every write, which must be reported with status 1.
    RunResult r = runProgram("/bin/sh", {"-c", "exec '" + EXE + "' hits14 '" + in + "' > /dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "paf2hits: cannot write standard output\n");
    // head -c 1 takes one byte and closes the pipe; the shell prints the program's status after
    // its message, and the test expects status 1 rather than death by a signal.
    r = runProgram("/bin/sh",
                   {"-c", "('" + EXE + "' hits13 '" + in + "'; echo status $? >&2) | head -c 1 > /dev/null"});
    EXPECT_EQ(r.err, "paf2hits: cannot write standard output\nstatus 1\n");
}

// FASTA files with CRLF line ends give the table their LF twins give.
TEST_F(Paf2hitsRun, CrlfFastaFilesReadAsTheirLfTwins)
{
    const std::string text = paf("m", 10, 0, 10, "+", "r", 8, 0, 8, 8, 8, 0);
    writeFile(ref, ">r x\nACGT\nACGT\n");
    writeFile(merged, ">m\nACGTACGTAC\n");
    // The LF run is the reference; the CRLF run must match it exactly, since a carriage return
    // before a line feed is dropped from headers and sequence lines alike.
    const RunResult lf = links(text);
    ASSERT_EQ(lf.status, 0) << lf.err;
    writeFile(ref, ">r x\r\nACGT\r\nACGT\r\n");
    writeFile(merged, ">m\r\nACGTACGTAC\r\n");
    const RunResult crlf = links(text);
    EXPECT_EQ(crlf.status, 0) << crlf.err;
    EXPECT_EQ(crlf.out, lf.out);
    EXPECT_EQ(crlf.err, "");
}
