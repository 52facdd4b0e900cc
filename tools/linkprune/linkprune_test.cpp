#include "tools/linkprune/prune.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testutil.h"
#include "tools/linktable/testtables.h"

static const std::string EXE = LINKPRUNE_BIN;

static std::string prune(const std::string &table)
{
    InFile in;
    inOpenMemory(&in, table.data(), (int64_t)table.size());
    char buf[4096];
    LinkReader r;
    linkReaderInit(&r, &in, buf, sizeof buf, MERGE_INDEX_32);
    return captureOut([&](OutBuf *o) {
        Link stop;
        int64_t row;
        EXPECT_EQ(writePrunedLinks(o, &r, &stop, &row), PRUNE_DONE);
    });
}

TEST(Prune, DropsLinksOverlappingTheirPredecessorInTheSameRecord)
{
    // (merge_index, merge_start, merge_end): the first link is always kept;
    // (1,5,20) overlaps (1,0,10); (1,15,30) overlaps the dropped (1,5,20);
    // (1,30,40) starts where its predecessor ends
    EXPECT_EQ(prune("a 0 0 0 1 2 0 10 5 6\n"
                    "b 0 1 0 1 2 0 10 5 6\n"
                    "c 0 1 0 1 2 5 20 5 6\n"
                    "d 0 1 0 1 2 15 30 5 6\n"
                    "e 0 1 0 1 2 30 40 5 6\n"),
              "a 0 0 0 1 2 0 10 5 6\n"
              "b 0 1 0 1 2 0 10 5 6\n"
              "e 0 1 0 1 2 30 40 5 6\n");
}

TEST(Prune, ConsecutiveLinksOfDifferentRecordsAreBothKept)
{
    EXPECT_EQ(prune("a 0 3 0 1 2 0 900 0 0\nb 0 4 0 1 2 10 20 0 0\n"),
              "a 0 3 0 1 2 0 900 0 0\nb 0 4 0 1 2 10 20 0 0\n");
}

TEST(Prune, RowsAreNormalised)
{
    EXPECT_EQ(prune("  x\t+7 007\n-0 +0 1 2\r\n3 -4 0099\n"), "x 7 7 0 0 1 2 3 -4 99\n");
}

// A link whose fields do not all convert is never written with zeros: the
// writing pass stops at it, with the rows before it written.
TEST(Prune, ShortLinksStopTheWriting)
{
    struct {
        std::string table;
        int64_t row;
        int column, kind;
    } cases[] = {
        {"a 1 2 3 4 5 6 7 88 99\nlonely", 1, 2, LINK_FAULT_TRUNCATED},
        {"a 1 2 3 4 5 6 7 88 99 b 1 x", 1, 3, LINK_FAULT_TOKEN},
    };
    for (const auto &c : cases) {
        InFile in;
        inOpenMemory(&in, c.table.data(), (int64_t)c.table.size());
        char buf[4096];
        LinkReader r;
        linkReaderInit(&r, &in, buf, sizeof buf, MERGE_INDEX_32);
        Link stop;
        int64_t row = -1;
        std::string out = captureOut([&](OutBuf *o) { EXPECT_EQ(writePrunedLinks(o, &r, &stop, &row), PRUNE_REFUSED); });
        EXPECT_EQ(out, "a 1 2 3 4 5 6 7 88 99\n");
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(stop.range.column, c.column);
        EXPECT_EQ(stop.range.kind, c.kind);
    }
}

struct LinkpruneRun : testing::Test {
    std::string dir = tempDir();
    std::string table = dir + "/t.links";

    RunResult run(const std::string &text, std::vector<std::string> options = {})
    {
        writeFile(table, text);
        options.push_back(table);
        return runProgram(EXE, options);
    }
};

TEST_F(LinkpruneRun, WritesTheKeptRowsAndNothingElse)
{
    RunResult r = run("a 0 0 0 1 2 0 10 5 6\nb 0 0 0 1 2 5 20 5 6\nc 0 0 0 1 2 20 40 5 6");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a 0 0 0 1 2 0 10 5 6\nc 0 0 0 1 2 20 40 5 6\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(LinkpruneRun, OnlyTheFirstPositionalArgumentIsUsed)
{
    RunResult plain = run("a 0 0 0 1 2 0 10 5 6\n");
    RunResult r = runProgram(EXE, {"-fastq", "abc", table, "ref.fa", "m.fa", "o.fa"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.out, "a 0 0 0 1 2 0 10 5 6\n");
}

TEST_F(LinkpruneRun, EmptyTableWritesNothing)
{
    RunResult r = run("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(LinkpruneRun, FailuresWriteOneMessageAndNoRows)
{
    // its own usage line, no longer patchfold's
    std::string usage = "Usage: " + EXE + " [-fastq N] [-name N] <merge_link_file>\n";
    writeFile(table, "a 0 0 0 1 2 0 10 5 6\n" + std::string(100, 'n') + " 0 0 0 1 2 0 10 5 6\n");
    struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;   // the refusal's reason on standard error
    } cases[] = {
        {{}, usage, ""},
        {{"-name", "2"}, usage, ""},
        {{table, "-fastq"}, "ERROR main:: option -fastq has no value\n", ""},
        {{"-fastq", "99999999999", table}, "ERROR main:: option -fastq value \"99999999999\" does not fit a 32-bit integer\n",
         "linkprune: option -fastq: \"99999999999\" does not fit a 32-bit integer\n"},
        {{dir + "/none.links"}, "ERROR main:: reads group file \n",
         "linkprune: " + dir + "/none.links: No such file or directory\n"},
        {{dir}, "ERROR main:: reads group file \n", "linkprune: " + dir + ": Is a directory\n"},
        {{table}, "ERROR link 1: link_name of 100 characters, the limit is 99\n",
         "linkprune: " + table + ": line 2: link 1: link_name of 100 characters, the limit is 99\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        RunResult r = runProgram(EXE, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// Long tokens that are not names (a long number, a name's tail cut off by
// digits) pass; the first over-long name is refused wherever it stands,
// numbered from 0 as a link and from 1 as a line.
TEST_F(LinkpruneRun, OnlyOverLongNamesAreRefused)
{
    const std::string n99(99, 'n'), digits(150, '0');
    RunResult r = run("a 0 0 0 1 2 0 10 5 " + digits + "7\n" + n99 + " 1 0 0 1 2 0 10 5 6\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "a 0 0 0 1 2 0 10 5 7\n");   // the second row overlaps the first
    EXPECT_EQ(r.err, "");

    std::string rows;
    for (int i = 0; i < 50000; i++)
        rows += std::string("l") + std::to_string(i) + " 0 0 0 1 2 " + std::to_string(10 * i) + " " +
                std::to_string(10 * i + 5) + " 5 6\n";
    r = run(rows + "\n\n  x 1\n2 3 4 5 6 7 8 9 " + std::string(120, 'q') + "\n1 2 3 4 5 6 7 8 9\n" + rows);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR link 50001: link_name of 120 characters, the limit is 99\n");
    EXPECT_EQ(r.err, "linkprune: " + table + ": line 50004: link 50001: link_name of 120 characters, the limit is 99\n");
}

// A number too large for its column (all are 32-bit here, merge_index
// included) refuses the table before any row is written, wherever it
// stands: one message on standard output, one line on standard error.
TEST_F(LinkpruneRun, NumbersTooLargeForTheirColumnAreRefusedBeforeAnyRow)
{
    std::string rows;
    for (int i = 0; i < 50000; i++)
        rows += std::string("l") + std::to_string(i) + " 0 0 0 1 2 " + std::to_string(10 * i) + " " +
                std::to_string(10 * i + 5) + " 5 6\n";
    const std::string digits70 = std::string("-") + std::string(70, '8');
    struct {
        std::string bad;   // the table's last lines, after 50000 good rows
        std::string out;
        std::string err;   // after "linkprune: TABLE: "
    } cases[] = {
        {"a 4294967306 0 0 1 2 0 10 5 6\n", "ERROR link 50000: ref_index \"4294967306\" does not fit a 32-bit integer\n",
         "line 50001: column 2: \"4294967306\" does not fit a 32-bit integer\n"},
        {"a 0 4294967297 0 1 2 0 10 5 6\n", "ERROR link 50000: merge_index \"4294967297\" does not fit a 32-bit integer\n",
         "line 50001: column 3: \"4294967297\" does not fit a 32-bit integer\n"},
        {"a 0 0 2147483648 1 2 0 10 5 6\n", "ERROR link 50000: strand \"2147483648\" does not fit a 32-bit integer\n",
         "line 50001: column 4: \"2147483648\" does not fit a 32-bit integer\n"},
        {"a 0 0 0 -2147483649 2 0 10 5 6\n", "ERROR link 50000: ref_start \"-2147483649\" does not fit a 32-bit integer\n",
         "line 50001: column 5: \"-2147483649\" does not fit a 32-bit integer\n"},
        {"a 0 0 0 1 +00004294967306 0 10 5 6\n",
         "ERROR link 50000: ref_end \"+00004294967306\" does not fit a 32-bit integer\n",
         "line 50001: column 6: \"+00004294967306\" does not fit a 32-bit integer\n"},
        {"a 0 0 0 1 2 " + digits70 + " 10 5 6\n",
         "ERROR link 50000: merge_start \"" + digits70.substr(0, 64) + "...\" does not fit a 32-bit integer\n",
         "line 50001: column 7: \"" + digits70.substr(0, 64) + "...\" does not fit a 32-bit integer\n"},
        {"a 0 0 0 1 2 0 9999999999 5 6\n", "ERROR link 50000: merge_end \"9999999999\" does not fit a 32-bit integer\n",
         "line 50001: column 8: \"9999999999\" does not fit a 32-bit integer\n"},
        {"a 0 0 0 1 2 0 10\n\n 99999999999999999999 6\n",
         "ERROR link 50000: column 9 \"99999999999999999999\" does not fit a 32-bit integer\n",
         "line 50003: column 9: \"99999999999999999999\" does not fit a 32-bit integer\n"},
        // without a line end, and the first of two
        {"a 0 0 0 1 2 0 10 5 4294967306 b 0 0 0 1 2 0 10 5 4294967307",
         "ERROR link 50000: column 10 \"4294967306\" does not fit a 32-bit integer\n",
         "line 50001: column 10: \"4294967306\" does not fit a 32-bit integer\n"},
    };
    for (const auto &c : cases) {
        RunResult r = run(rows + c.bad);
        EXPECT_EQ(r.status, 1) << c.bad;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "linkprune: " + table + ": " + c.err);
    }
}

// A link whose fields do not all convert (a token the number conversion
// does not take at all, the table ending inside the link) refuses the table
// before any row is written, wherever it stands.  Partial numbers keep their
// reading, and links may span lines or share one.
TEST_F(LinkpruneRun, LinksThatDoNotConvertAreRefusedBeforeAnyRow)
{
    std::string rows;
    for (int i = 0; i < 50000; i++)
        rows += std::string("l") + std::to_string(i) + " 0 0 0 1 2 " + std::to_string(10 * i) + " " +
                std::to_string(10 * i + 5) + " 5 6\n";
    struct {
        std::string bad;   // the table's last lines, after 50000 good rows
        std::string out;
        std::string err;   // after "linkprune: TABLE: "
    } cases[] = {
        {"a x 0 0 1 2 0 10 5 6\n", "ERROR link 50000: expected ref_index, found \"x\"\n",
         "line 50001: column 2: expected ref_index, found \"x\"\n"},
        {"a 0 0 0 1 2 0 10 5 6 7\n", "ERROR link 50001: truncated: the last record has 1 of its 10 fields\n",
         "truncated: the last record has 1 of its 10 fields\n"},
        {"a 0 0 0 1 2 0\n10 -\n6\n", "ERROR link 50000: expected col9, found \"-\"\n",
         "line 50002: column 9: expected col9, found \"-\"\n"},
        {"a 0 0 0 1 2 0 10 5 abc\n", "ERROR link 50000: expected col10, found \"abc\"\n",
         "line 50001: column 10: expected col10, found \"abc\"\n"},
        {"a 0 0 +x 1 2 0 10 5 6\n", "ERROR link 50000: expected strand, found \"+x\"\n",
         "line 50001: column 4: expected strand, found \"+x\"\n"},
        {"a 0 0 0 1 2 0 10 5", "ERROR link 50000: truncated: the last record has 9 of its 10 fields\n",
         "truncated: the last record has 9 of its 10 fields\n"},
        {"a 0 0 0 1 2 " + std::string(70, 'y') + " 10 5 6\n",
         "ERROR link 50000: expected merge_start, found \"" + std::string(64, 'y') + "...\"\n",
         "line 50001: column 7: expected merge_start, found \"" + std::string(64, 'y') + "...\"\n"},
        // a number with a tail converts; the tail is the next field
        {"a 0 0 0 1 2 0 10 5 6x\n", "ERROR link 50001: truncated: the last record has 1 of its 10 fields\n",
         "truncated: the last record has 1 of its 10 fields\n"},
    };
    for (const auto &c : cases) {
        RunResult r = run(rows + c.bad);
        EXPECT_EQ(r.status, 1) << c.bad;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "linkprune: " + table + ": " + c.err);
    }
    // every field converts: a link spanning lines, two links on a line
    RunResult r = run("a 0 0 0 1\n2 0 10 5 6 b 0 1 0 1 2 0 10 5 6x 0 1 0 1 2 20 30 5 6\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a 0 0 0 1 2 0 10 5 6\nb 0 1 0 1 2 0 10 5 6\nx 0 1 0 1 2 20 30 5 6\n");
}

// Within 32 bits every number converts exactly and is written plain, signs
// and leading zeros included.
TEST_F(LinkpruneRun, NumbersWithinTheirColumnsConvertExactly)
{
    RunResult r = run("a -0002147483648 +0002147483647 0000000000000000000000000042 -0 1 2 3 4 2147483647\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "a -2147483648 2147483647 42 0 1 2 3 4 2147483647\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(LinkpruneRun, FullOrClosedStandardOutputIsAFailure)
{
    std::string rows;
    for (int i = 0; i < 20000; i++)
        rows += "link" + std::to_string(i) + " 0 0 0 1 2 " + std::to_string(10 * i) + " 5 6 7\n";
    writeFile(table, rows);
    RunResult r = runProgram("/bin/sh", {"-c", "exec '" + EXE + "' '" + table + "' > /dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR main:: cannot write standard output\n");
    // the reader leaves after one byte of rows far larger than a pipe holds
    r = runProgram("/bin/sh", {"-c", "('" + EXE + "' '" + table + "'; echo status $? >&2) | head -c 1 > /dev/null"});
    EXPECT_EQ(r.err, "ERROR main:: cannot write standard output\nstatus 1\n");
}

// A temporary copy (of a compressed table, or of standard input) that runs
// into the file-size limit is a failed write, refused with its reason, not
// a silent kill by SIGXFSZ (status 153, no message).
TEST_F(LinkpruneRun, CopyBeyondTheFileSizeLimitIsRefused)
{
    std::string rows;
    for (int i = 0; i < 20000; i++)
        rows += "link" + std::to_string(i) + " 0 " + std::to_string(i) + " 0 1 2 0 10 5 6\n";
    writeFile(table, rows);
    ASSERT_EQ(shell("gzip -c '" + table + "' > '" + table + ".gz'"), 0);
    const std::string copies = tempDir();
    struct Case {
        const char *what;
        std::string command;   // after the limit is set
        std::string shown;     // the path in the refusal
    };
    const Case cases[] = {
        {"a compressed table", "exec '" + EXE + "' '" + table + ".gz'", table + ".gz"},
        {"standard input", "exec '" + EXE + "' - < '" + table + ".gz'", "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = runProgram("/bin/sh", {"-c", "ulimit -c 0; ulimit -f 64; TMPDIR='" + copies + "' " + c.command});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "ERROR main:: reads group file \n");
        EXPECT_EQ(r.err, "linkprune: " + c.shown + ": cannot write a temporary copy in " + copies + ": File too large\n");
    }
}

// The table is streamed, never held: a table far larger than the memory the
// run may have is written whole.
TEST_F(LinkpruneRun, TableLargerThanTheMemoryLimitIsWrittenWhole)
{
    SKIP_UNDER_ASAN();
    std::string rows;
    for (int i = 0; i < 100000; i++)
        rows += "link" + std::to_string(i) + " 0 " + std::to_string(i % 7) + " 0 1 2 0 10 5 6\n";
    std::string big;
    for (int copy = 0; copy < 20; copy++)
        big += rows;   // about 60 MB
    writeFile(table, big);
    RunResult r = runProgram("/bin/sh", {"-c", "ulimit -v 40000; exec \"$0\" \"$@\" | md5sum", EXE, table});
    EXPECT_EQ(r.err, "");
    RunResult whole = runProgram("/bin/sh", {"-c", "md5sum < \"$0\"", table});
    EXPECT_EQ(r.out, whole.out);
}

// The shipped example: its links of one merged record never overlap, so the
// cleaned table is the table itself, first row included, and splices the same.
TEST(LinkpruneExample, CleanedEcoliLinksFeedPatchfold)
{
    std::string ex = EXAMPLES_DIR, dir = tempDir();
    std::string links = ex + "/mg1655_contigs_on_dh1.links";
    RunResult r = runProgram(EXE, {links});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, readFile(links));
    writeFile(dir + "/clean.links", r.out);
    std::vector<std::string> seqs = {ex + "/ecoli_dh1.fa", ex + "/ecoli_mg1655_contigs.fa"};
    RunResult cleaned = runProgram(PATCHFOLD_BIN, {dir + "/clean.links", seqs[0], seqs[1], dir + "/clean.fa"});
    RunResult original = runProgram(PATCHFOLD_BIN, {links, seqs[0], seqs[1], dir + "/orig.fa"});
    EXPECT_EQ(cleaned.status, 0) << cleaned.out;
    EXPECT_EQ(cleaned.out, original.out);
    std::string fa = readFile(dir + "/clean.fa");
    EXPECT_EQ(fa, readFile(dir + "/orig.fa"));
    int records = 0;
    for (size_t i = 0; i < fa.size(); i++)
        records += fa[i] == '>' && (i == 0 || fa[i - 1] == '\n');
    EXPECT_EQ(records, 156);
}
