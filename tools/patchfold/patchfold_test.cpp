// The program as a user runs it: messages, exit statuses and output files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "common/testutil.h"

static const std::string EXE = PATCHFOLD_BIN;

static int countLinesStarting(const std::string &text, const std::string &prefix)
{
    int n = 0;
    for (size_t p = 0; p < text.size(); p = text.find('\n', p) + 1) {
        if (text.compare(p, prefix.size(), prefix) == 0)
            n++;
        if (text.find('\n', p) == std::string::npos)
            break;
    }
    return n;
}

// Three merged records (the second in lower case, the third never linked) and
// two reference records.
struct PatchfoldRun : testing::Test {
    std::string dir = tempDir();
    std::string table = dir + "/t.links", ref = dir + "/ref.fa", merged = dir + "/m.fa",
                out = dir + "/out.fa";
    // m0: forward GGG(TTT)[1..3] into 3..5; m1: reverse of R[4..2] into 0..2
    const std::string links = "l0 0 0 0 1 4 3 5 60 99\nl1 0 1 1 1 4 0 2 0 0\n";
    const std::string spliced = ">m0\nACGGGTCGTAC\n>m1\nAACTTT\n>m2\nACGN\n";

    void SetUp() override
    {
        writeFile(ref, ">r0 first reference\nGGGTTT\n>r1\nACGTAC\nGTAC\n");
        writeFile(merged, ">m0\nACGTACGTAC\n>m1 second\nttttt\n>m2\nacgn\n");
    }

    RunResult run(const std::string &table_text, std::vector<std::string> options = {})
    {
        writeFile(table, table_text);
        options.insert(options.end(), {table, ref, merged, out});
        return runProgram(EXE, options);
    }
};

TEST_F(PatchfoldRun, SplicesLinkedRecordsAndWritesEveryRecord)
{
    RunResult r = run(links);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "prob: 1 0 1 1 0 2 5\n"
                     "list: 0 1 0\nlist: 1 1 1\nlist: 2 0 2\nlist: 3 0 2\n"
                     "reads: 0 1 0 3 2\nreads: 1 1 1 3 2\nreads: 2 0 2 3 2\n");
    EXPECT_EQ(readFile(out), spliced);
}

TEST_F(PatchfoldRun, OptionsComeFirstAndChangeNothing)
{
    RunResult plain = run(links);
    for (std::vector<std::string> options : {std::vector<std::string>{"-fastq", "abc"},
                                             std::vector<std::string>{"-name", "1", "-fastq", "0"}}) {
        RunResult r = run(links, options);
        EXPECT_EQ(r.status, 0) << options[0];
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(readFile(out), spliced);
    }
}

TEST_F(PatchfoldRun, TableOfLinksAcrossLinesAndWithoutFinalLineEnd)
{
    // one line holding both links, no line end: no link is counted by lines
    RunResult r = run("l0 0 0 0 1 4\n3 5 60 99 l1 0 1 1 1 4 0 2 0 0");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(out), spliced);
    EXPECT_EQ(countLinesStarting(r.out, "reads: 0 1 0 3 2"), 1);
}

TEST_F(PatchfoldRun, EmptyTableWritesTheRecordsAsLoaded)
{
    RunResult r = run("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "list: 0 0 0\nlist: 1 0 0\nlist: 2 0 0\nlist: 3 0 0\n"
                     "reads: 0 0 0 3 0\nreads: 1 0 0 3 0\nreads: 2 0 0 3 0\n");
    EXPECT_EQ(readFile(out), ">m0\nACGTACGTAC\n>m1\nTTTTT\n>m2\nACGN\n");
}

TEST_F(PatchfoldRun, LinkOfMergeIndexEqualToTheCountIsNeverApplied)
{
    RunResult r = run(links + "late 1 3 0 0 2 0 1 0 0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(countLinesStarting(r.out, "list: 3 1 2\n"), 1);
    EXPECT_EQ(readFile(out), spliced);
}

TEST_F(PatchfoldRun, MergedFileWithoutRecords)
{
    writeFile(merged, "");
    RunResult r = run("l 0 0 0 0 1 0 1 0 0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(countLinesStarting(r.out, "list:"), 1);
    EXPECT_EQ(countLinesStarting(r.out, "list: 0 1 0"), 1);
    EXPECT_EQ(countLinesStarting(r.out, "reads:"), 0);
    EXPECT_EQ(readFile(out), "");
}

TEST_F(PatchfoldRun, UsageAndCommandLineErrors)
{
    std::string usage = "Usage: " + EXE +
                        " <merge_link_file> <input_ref_fastq_file> <input_merge_fastq_file> <output_fastq_file\n";
    struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{}, usage},
        {{table, ref, merged}, usage},
        {{"-fastq", "1", table, ref, merged}, usage},
        {{table, ref, merged, out, "-name"}, "ERROR main:: option -name has no value\n"},
        {{"-name", "-2147483649", table, ref, merged, out},
         "ERROR main:: option -name value \"-2147483649\" does not fit a 32-bit integer\n"},
    };
    writeFile(table, links);
    for (const auto &c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        RunResult r = runProgram(EXE, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_FALSE(fileExists(out));
    }
}

TEST_F(PatchfoldRun, UnreadableInputsEndTheRunBeforeTheOutputIsOpened)
{
    writeFile(table, links);
    struct {
        std::vector<std::string> args;
        std::string last_line;
        std::string err;
    } cases[] = {
        {{table, dir + "/none.fa", merged, out}, "Cannot open file",
         "patchfold: " + dir + "/none.fa: No such file or directory\n"},
        {{table, ref, dir, out}, "Cannot open file", "patchfold: " + dir + ": Is a directory\n"},
        {{dir + "/none.links", ref, merged, out}, "ERROR main:: reads group file ",
         "patchfold: " + dir + "/none.links: No such file or directory\n"},
        {{dir, ref, merged, out}, "ERROR main:: reads group file ", "patchfold: " + dir + ": Is a directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        RunResult r = runProgram(EXE, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(lastLine(r.out), c.last_line);
        EXPECT_FALSE(fileExists(out));
    }
}

// A sysfs file claims 4096 bytes and holds fewer: the loader reads it short
// and gives no records, which must not pass for a merged file without records.
TEST_F(PatchfoldRun, SequenceFileReadShortEndsTheRun)
{
    const std::string shrinking = "/sys/kernel/mm/transparent_hugepage/enabled";
    if (!fileExists(shrinking))
        GTEST_SKIP() << "no sysfs file that reads short";
    writeFile(table, "");
    for (std::vector<std::string> args : {std::vector<std::string>{table, ref, shrinking, out},
                                          std::vector<std::string>{table, shrinking, merged, out}}) {
        RunResult r = runProgram(EXE, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(lastLine(r.out), "no query data found.");
        EXPECT_FALSE(fileExists(out));
    }
}

TEST_F(PatchfoldRun, OutputThatCannotBeOpenedIsNamedInTheMessage)
{
    std::string bad = dir + "/no/such/dir/out.fa";
    writeFile(table, links);
    RunResult r = runProgram(EXE, {table, ref, merged, bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.out), "ERROR main:: reads group file: " + bad + " ");
    EXPECT_EQ(r.err, "patchfold: " + bad + ": No such file or directory\n");
}

TEST_F(PatchfoldRun, FullDiskIsAFailure)
{
    writeFile(table, links);
    RunResult r = runProgram(EXE, {table, ref, merged, "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.out), "ERROR main:: cannot write output file /dev/full");
    EXPECT_EQ(r.err, "patchfold: /dev/full: No space left on device\n");
    // standard output carries the report lines: a full one is a failure too
    r = runProgram("/bin/sh", {"-c", "exec '" + EXE + "' '" + table + "' '" + ref + "' '" + merged + "' '" +
                                         out + "' > /dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR main:: cannot write standard output\n");
}

TEST_F(PatchfoldRun, BadTablesAreRefusedWithoutOutput)
{
    struct {
        std::string table;
        std::string message;
        int line;   // where the refused link's name stands
    } cases[] = {
        {links + "x 2 1 0 0 1 2 3 0 0\n", "ERROR link 2: ref_index 2 outside the 2 reference records", 3},
        {"x 0 4 0 0 1 2 3 0 0\n", "ERROR link 0: merge_index 4 outside 0 to 3 (3 merged records)", 1},
        {"x 0 0 1 0 6 2 3 0 0\n", "ERROR link 0: reverse segment ref_start 0 to ref_end 6 outside "
                                  "reference record 0 of 6 bases (a reverse link uses ref_start + 1 to ref_end)", 1},
        {"\n\nx 0 0 0 0 1 2 11 0 0\n", "ERROR link 0: merge_start 2, merge_end 11 outside merged record 0 (m0) of 10 bases", 3},
        {links + std::string(150, 'n') + " 0 0 0 0 1 2 3 0 0\n",
         "ERROR link 2: link_name of 150 characters, the limit is 99", 3},
        {"a 0 0\n0 1 4 3 5 60 99 b 0 0 0 1 4 3 5 60 99 c 0\n0 0 1 4 3 99 0 0\n",
         "ERROR link 2: merge_start 3, merge_end 99 outside merged record 0 (m0) of 10 bases", 2},
        // the links of m1 before those of m0
        {"l1 0 1 1 1 4 0 2 0 0\nl0 0 0 0 1 4 3 5 60 99\n",
         "ERROR link 0: merge_index 1 among the links of merged record 0: the table must be sorted by merge_index", 1},
        {"a 0 0 0 1 4 3 6 0 0\nb 0 0 0 1 4 4 5 0 0\n",
         "ERROR link 1: merge_end 5 is below merge_end 6 of link 0, where merged record 0 already resumed: its "
         "bases would be written twice", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        RunResult r = run(c.table);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(lastLine(r.out), c.message);
        EXPECT_EQ(r.err, "patchfold: " + table + ": line " + std::to_string(c.line) + ": " + c.message.substr(6) + "\n");
        // the report lines come first, as for every table
        EXPECT_EQ(countLinesStarting(r.out, "list:"), 4);
        EXPECT_FALSE(fileExists(out));
    }
}

// A number too large for its column is refused as the table is loaded:
// before any report line, which would show a number the table does not hold,
// and before the output is opened.  merge_index is 64-bit, every other
// column 32-bit.
TEST_F(PatchfoldRun, NumbersTooLargeForTheirColumnAreRefusedBeforeAnyLine)
{
    const std::string digits70(70, '4');
    struct {
        std::string table;
        std::string out;
        std::string err;   // after "patchfold: TABLE: "
    } cases[] = {
        {"l0 0 0 0 1 4294967300 3 5 60 99\n",
         "ERROR link 0: ref_end \"4294967300\" does not fit a 32-bit integer\n",
         "line 1: column 6: \"4294967300\" does not fit a 32-bit integer\n"},
        {links + "x 0 9223372036854775808 0 0 0 0 0 0 0\n",
         "ERROR link 2: merge_index \"9223372036854775808\" does not fit a 64-bit integer\n",
         "line 3: column 3: \"9223372036854775808\" does not fit a 64-bit integer\n"},
        {"x -2147483649 0 0 0 0 0 0 0 0\n",
         "ERROR link 0: ref_index \"-2147483649\" does not fit a 32-bit integer\n",
         "line 1: column 2: \"-2147483649\" does not fit a 32-bit integer\n"},
        {"x 0 0 2147483648 0 0 0 0 0 0\n",
         "ERROR link 0: strand \"2147483648\" does not fit a 32-bit integer\n",
         "line 1: column 4: \"2147483648\" does not fit a 32-bit integer\n"},
        {"x 0 0 0 -0004294967296 0 0 0 0 0\n",
         "ERROR link 0: ref_start \"-0004294967296\" does not fit a 32-bit integer\n",
         "line 1: column 5: \"-0004294967296\" does not fit a 32-bit integer\n"},
        {"x 0 0 0 0 0 +99999999999 0 0 0\n",
         "ERROR link 0: merge_start \"+99999999999\" does not fit a 32-bit integer\n",
         "line 1: column 7: \"+99999999999\" does not fit a 32-bit integer\n"},
        {"x 0 0 0 0 0 0 4294967296 0 0\n",
         "ERROR link 0: merge_end \"4294967296\" does not fit a 32-bit integer\n",
         "line 1: column 8: \"4294967296\" does not fit a 32-bit integer\n"},
        // the carried columns are numbers too
        {"x 0 0 0 0 0 0 0\n\n" + digits70 + " 0\n",
         "ERROR link 0: column 9 \"" + digits70.substr(0, 64) + "...\" does not fit a 32-bit integer\n",
         "line 3: column 9: \"" + digits70.substr(0, 64) + "...\" does not fit a 32-bit integer\n"},
        {"x 0 0 0 0 0 0 0 0 99999999999999999999\n",
         "ERROR link 0: column 10 \"99999999999999999999\" does not fit a 32-bit integer\n",
         "line 1: column 10: \"99999999999999999999\" does not fit a 32-bit integer\n"},
    };
    for (const auto &c : cases) {
        RunResult r = run(c.table);
        EXPECT_EQ(r.status, 1) << c.table;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "patchfold: " + table + ": " + c.err);
        EXPECT_FALSE(fileExists(out)) << c.table;
    }
}

// A link whose fields do not all convert is refused as the table is loaded,
// like a number too large for its column: before any report line and before
// the output is opened.  Partial numbers keep their reading.
TEST_F(PatchfoldRun, FieldsThatDoNotConvertAreRefusedBeforeAnyLine)
{
    struct {
        std::string table;
        std::string out;
        std::string err;   // after "patchfold: TABLE: "
    } cases[] = {
        {"l0 0 0 0 1 x 3 5 60 99\n", "ERROR link 0: expected ref_end, found \"x\"\n",
         "line 1: column 6: expected ref_end, found \"x\"\n"},
        {links + "x 0 abc 0 0 0 0 0 0 0\n", "ERROR link 2: expected merge_index, found \"abc\"\n",
         "line 3: column 3: expected merge_index, found \"abc\"\n"},
        {links + "x 0 1", "ERROR link 2: truncated: the last record has 3 of its 10 fields\n",
         "truncated: the last record has 3 of its 10 fields\n"},
        {links + "x\n", "ERROR link 2: truncated: the last record has 1 of its 10 fields\n",
         "truncated: the last record has 1 of its 10 fields\n"},
    };
    for (const auto &c : cases) {
        RunResult r = run(c.table);
        EXPECT_EQ(r.status, 1) << c.table;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "patchfold: " + table + ": " + c.err);
        EXPECT_FALSE(fileExists(out)) << c.table;
    }
}

// Within their types, numbers convert exactly, signs and leading zeros
// included: a 64-bit merge_index is never cut to 32 bits.
TEST_F(PatchfoldRun, NumbersWithinTheirTypesConvertExactly)
{
    RunResult r = run("l0 +0 -0 0000 0001 00000000004 003 5 -2147483648 +2147483647\n"
                      "l1 0 000000000000000000001 1 1 4 0 2 0 0\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(readFile(out), spliced);
    r = run("x 0 4294967297 0 0 1 0 1 0 0\n");   // not record 1
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.out), "ERROR link 0: merge_index 4294967297 outside 0 to 3 (3 merged records)");
    r = run("x 0 9223372036854775807 0 0 1 0 1 0 0\n");
    EXPECT_EQ(lastLine(r.out), "ERROR link 0: merge_index 9223372036854775807 outside 0 to 3 (3 merged records)");
}

// A link whose merge_start is beyond its merge_end would write the bases
// between twice; equal positions are an insertion.
TEST_F(PatchfoldRun, InvertedLinkIsRefusedAndEqualPositionsInsert)
{
    RunResult r = run("l0 0 0 0 1 4 5 3 0 0\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.out), "ERROR link 0: merge_start 5 is greater than merge_end 3");
    EXPECT_EQ(countLinesStarting(r.out, "list:"), 4);
    EXPECT_EQ(r.err, "patchfold: " + table + ": line 1: link 0: merge_start 5 is greater than merge_end 3\n");
    EXPECT_FALSE(fileExists(out));

    r = run("l0 0 0 0 1 4 3 3 0 0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(out), ">m0\nACGGGTTACGTAC\n>m1\nTTTTT\n>m2\nACGN\n");
}

// ---- the shipped example: E. coli MG1655 draft contigs linked onto DH1 ----

static std::vector<std::pair<std::string, std::string>> readFasta(const std::string &path)
{
    std::vector<std::pair<std::string, std::string>> records;
    std::string text = readFile(path);
    for (size_t p = 0; p < text.size();) {
        size_t nl = text.find('\n', p);
        std::string line = text.substr(p, nl - p);
        if (!line.empty() && line[0] == '>')
            records.push_back({line.substr(1, line.find(' ') - 1), ""});
        else
            for (char c : line)
                records.back().second += (char)toupper((unsigned char)c);
        p = nl + 1;
    }
    return records;
}

static std::string reverseComplement(const std::string &s)
{
    std::string out;
    for (size_t i = s.size(); i-- > 0;) {
        char c = s[i];
        out += c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : 'N';
    }
    return out;
}

TEST(PatchfoldExample, EcoliContigsOnDh1)
{
    std::string ex = EXAMPLES_DIR, out = tempDir() + "/patched.fa";
    RunResult r = runProgram(EXE, {ex + "/mg1655_contigs_on_dh1.links", ex + "/ecoli_dh1.fa",
                                   ex + "/ecoli_mg1655_contigs.fa", out});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(countLinesStarting(r.out, "prob: "), 119);
    EXPECT_EQ(countLinesStarting(r.out, "list: "), 157);
    EXPECT_EQ(lastLine(r.out), "reads: 155 0 124 156 124");

    auto contigs = readFasta(ex + "/ecoli_mg1655_contigs.fa");
    auto dh1 = readFasta(ex + "/ecoli_dh1.fa");
    auto patched = readFasta(out);
    ASSERT_EQ(patched.size(), 156u);
    for (size_t i = 0; i < patched.size(); i++)
        ASSERT_EQ(patched[i].first, contigs[i].first);
    // seq1: forward DH1 2005438..2226983 replaces contig bases 55..221600
    const std::string &g = dh1[0].second;
    EXPECT_EQ(patched[0].second, contigs[0].second.substr(0, 55) + g.substr(2005438, 2226984 - 2005438) +
                                     contigs[0].second.substr(221601));
    // seq3: reverse, link 1157644..1355505, so DH1 1157645..1355505 (the aligned
    // span [1157645, 1355506)) complemented, replaces contig bases 0..204559
    EXPECT_EQ(patched[2].second,
              reverseComplement(g.substr(1157645, 1355506 - 1157645)) + contigs[2].second.substr(204560));
    // records past the last linked one are written as loaded
    EXPECT_EQ(patched[155].second, contigs[155].second);
    std::string text = readFile(out);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

// ---- memory that cannot be had: run under a virtual memory limit ----

static RunResult runLimited(long kbytes, std::vector<std::string> args)
{
    args.insert(args.begin(), {"-c", "ulimit -v " + std::to_string(kbytes) + "; exec \"$0\" \"$@\"", EXE});
    return runProgram("/bin/sh", args);
}

TEST_F(PatchfoldRun, AllocationFailuresEndTheRunWithTheirMessage)
{
    SKIP_UNDER_ASAN();
    writeFile(table, links);
    // a sparse reference of 4 GB: its text block cannot be allocated
    std::string huge = dir + "/huge.fa";
    writeFile(huge, ">h\n");
    ASSERT_EQ(truncate(huge.c_str(), (off_t)4 << 30), 0);
    RunResult r = runLimited(400000, {table, huge, merged, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.out), "calloc pdata");

    // 30 million empty lines: the first column of the table cannot be allocated
    writeFile(dir + "/lines.links", std::string(30000000, '\n'));
    r = runLimited(100000, {dir + "/lines.links", ref, merged, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.out), "ERROR Contig_Hist: calloc - hit_reflen");
    EXPECT_EQ(r.err, "patchfold: " + dir + "/lines.links: no memory for the columns of its 30000000 lines\n");

    EXPECT_FALSE(fileExists(out));
}

// A spliced record goes out piece by piece, never assembled: ten copies of a
// 20 MB reference record into one merged record need no room of their own.
TEST_F(PatchfoldRun, SplicedRecordLargerThanTheMemoryLimitIsWritten)
{
    SKIP_UNDER_ASAN();
    writeFile(ref, ">big\n" + std::string(20000000, 'A') + "\n");
    std::string ten;
    for (int i = 0; i < 10; i++)
        ten += "l 0 0 0 0 20000000 0 0 0 0\n";
    writeFile(table, ten);
    RunResult r = runLimited(150000, {table, ref, merged, out});
    EXPECT_EQ(r.status, 0) << r.out;
    // 200,000,010 bases in 3,333,334 lines, then m1 and m2 as loaded
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4 + 200000010 + 3333334 + 10 + 9);
    std::string text = readFile(out);
    EXPECT_EQ(text.substr(0, 66), ">m0\n" + std::string(60, 'A') + "\nA");
    EXPECT_EQ(text.substr(text.size() - 40), std::string(10, 'A') + "ACGTACGTAC\n>m1\nTTTTT\n>m2\nACGN\n");
    unlink(out.c_str());
}

namespace {

// The text with every line feed preceded by a carriage return.
std::string crlf(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

} // namespace

// Sequence files with CRLF line ends give the output and report of their LF
// twins; the link table is another matter (read by its own reader).
TEST(PatchfoldInput, CrlfSequenceFilesGiveTheSameOutputAsLf)
{
    const std::string ex = EXAMPLES_DIR, dir = tempDir();
    const std::string links = ex + "/recombinants_on_parents.links";
    RunResult lf = runProgram(EXE, {links, ex + "/bee_virus_parents.fa", ex + "/bee_virus_recombinants.fa", dir + "/lf.fa"});
    ASSERT_EQ(lf.status, 0) << lf.out;
    writeFile(dir + "/ref.fa", crlf(readFile(ex + "/bee_virus_parents.fa")));
    writeFile(dir + "/merged.fa", crlf(readFile(ex + "/bee_virus_recombinants.fa")));
    RunResult r = runProgram(EXE, {links, dir + "/ref.fa", dir + "/merged.fa", dir + "/crlf.fa"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, lf.out);
    EXPECT_EQ(r.err, lf.err);
    EXPECT_TRUE(readFile(dir + "/crlf.fa") == readFile(dir + "/lf.fa"));
}

// A sequence file that is none, or a FASTQ cut in its last record, ends the
// run as a file that could not be read whole: "no query data found.", status
// 1, one line naming the file and the fault, no output.
TEST(PatchfoldInput, CutOrForeignSequenceFilesAreRefused)
{
    const std::string ex = EXAMPLES_DIR, dir = tempDir();
    const std::string links = ex + "/recombinants_on_parents.links";
    const std::string merged = ex + "/bee_virus_recombinants.fa";
    struct Case {
        const char *what;
        std::string ref, reason;
    };
    const Case cases[] = {
        {"FASTQ cut in its last quality line", "@p1\nACGTACGT\n+\nIIIIIIII\n@p2\nACGTACGT\n+\nIII",
         "truncated: the last record (p2) has 8 bases and 3 quality values"},
        {"a link table given as the reference", "s1 0 0 0 10 20 5 6 0 0\n",
         "not FASTQ or FASTA: starts with \"s1 0 0 0 10 20 5\"..."},
        {"a NUL byte", std::string(">p1\nACGT\0ACGT\n", 13), "not FASTQ or FASTA: a NUL byte at byte 8"},
    };
    for (const Case &c : cases) {
        writeFile(dir + "/ref", c.ref);
        RunResult r = runProgram(EXE, {links, dir + "/ref", merged, dir + "/out.fa"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(lastLine(r.out), "no query data found.") << c.what << "\n" << r.out;
        // after the loader's first-byte warning, where there is one
        EXPECT_EQ(lastLine(r.err), "patchfold: " + dir + "/ref: " + c.reason) << c.what;
        EXPECT_FALSE(fileExists(dir + "/out.fa")) << c.what;
    }
}
