// The hitsieve program as a user runs it: command line, messages, report
// order, echo and exit status.
#include <gtest/gtest.h>

#include <string>

#include "common/testutil.h"
#include "tools/hitcommon/hit_testutil.h"

namespace {

const std::string BIN = HITSIEVE_BIN;
const std::string EXAMPLE = std::string(EXAMPLES_DIR) + "/bee_reads_on_parents.hits14";

// Two hits of one query 3799 apart, and a query with a single hit.
const std::string TABLE = "q0 chr 0 10 7 1 50 1000 1049 F 50 98.00 72 9000\n"
                          "q0 chr 0 10 7 60 100 4799 4839 F 41 99.00 72 9000\n"
                          "q1 chr 1 0 7 1 72 300 372 R 72 100.00 72 9000\n";

std::string tableFile(const std::string &content)
{
    std::string path = tempDir() + "/t.hits";
    writeFile(path, content);
    return path;
}

std::string completeOutput(const std::string &path, int rows, int records, const std::string &report,
                           const std::string &echo)
{
    return "name: " + std::to_string(rows) + " " + path + "\nreads: " + std::to_string(records) + " " + path +
           "\n" + report + echo + "Job finished for " + std::to_string(rows) + " reads!\n";
}


}  // namespace

TEST(HitsieveCli, UsageWithoutArguments)
{
    RunResult r = runProgram(BIN, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Usage: " + BIN + " [-edge 2000] <duomap_ouput file>\n");
}

TEST(HitsieveCli, DiagnosticListingComesFirstEvenBeforeTheUsage)
{
    std::string dir = stubFolder({{"ps", "echo \"ps $*\""}, {"grep", "echo \"grep $*\""}, {"date", "echo date"}});
    const std::string run = "PATH=" + dir + ":$PATH; " + BIN;
    ASSERT_EQ(shell(run + " > " + dir + "/usage.txt"), 1);
    EXPECT_EQ(readFile(dir + "/usage.txt"),
              "grep widegap\ndate\nUsage: " + BIN + " [-edge 2000] <duomap_ouput file>\n");
    std::string path = tableFile("");
    ASSERT_EQ(shell(run + " " + path + " > " + dir + "/run.txt"), 0);
    EXPECT_EQ(readFile(dir + "/run.txt"), "grep widegap\ndate\n" + completeOutput(path, 0, 0, "", ""));
}

TEST(HitsieveCli, EmptyTable)
{
    std::string path = tableFile("");
    RunResult r = runProgram(BIN, {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "name: 0 " + path + "\nreads: 0 " + path + "\nJob finished for 0 reads!\n");
}

TEST(HitsieveCli, ReportsThenEchoesTheTable)
{
    std::string path = tableFile(TABLE);
    RunResult r = runProgram(BIN, {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, completeOutput(path, 3, 3, "hit:-1 0 7 0 11 110 1000 4839 2100 9000\n", TABLE));
    EXPECT_EQ(r.err, "");
}

TEST(HitsieveCli, LastLineWithoutLineFeedIsStoredAnalysedAndEchoed)
{
    std::string cut = TABLE.substr(0, TABLE.find("q1"));
    cut.pop_back();   // the second hit of q0 now ends the file without a line feed
    std::string path = tableFile(cut);
    RunResult r = runProgram(BIN, {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, completeOutput(path, 2, 2, "hit:-1 0 7 0 11 110 1000 4839 2100 9000\n", cut + "\n"));
}

// An integer that does not fit its 32-bit column ends the run before the
// count lines, any report line or the echo: the message, the line and column
// of the number on standard error, status 1.  Numbers within the range, with
// however many leading zeros, convert as ever.
TEST(HitsieveCli, AnIntegerThatDoesNotFitRefusesTheTable)
{
    auto row = [](int index, const std::string &col9, const std::string &col14) {
        return "q r " + std::to_string(index) + " 0 7 1 50 1000 " + col9 + " F 50 98.00 72 " + col14 + "\n";
    };
    std::string many;   // 5000 queries of one row each
    for (int k = 0; k < 5000; k++)
        many += row(k, "1049", "9000");
    std::string big;    // one query of 70,000 rows: more than the first block holds
    for (int k = 0; k < 70000; k++)
        big += row(1, "1049", "9000");
    const std::string digits70(70, '9');
    const struct Case {
        std::string table;
        int line, column;
        std::string text;
    } cases[] = {
        {"q r 4294968296 0 7 1 50 1000 1049 F 50 98.00 72 9000\n", 1, 3, "4294968296"},
        {row(1, "1049", "-2147483649"), 1, 14, "-2147483649"},
        {row(1, "+2147483648", "9000"), 1, 9, "+2147483648"},
        {row(1, digits70, "9000"), 1, 9, std::string(64, '9') + "..."},
        {many + row(5000, "99999999999", "9000"), 5001, 9, "99999999999"},
        {big + row(2, "1049", "9000") + "q r 2 0 7 1 50 1000 1049 F 4294967296 98.00 72 9000\n", 70002, 11,
         "4294967296"},
        // a record that runs over two lines: the column is the record's, the
        // line the number's
        {"q r 1 0 7\n1 50 1000 1049 F 50 98.00 72 21474836470\n", 2, 14, "21474836470"},
    };
    for (const Case &c : cases) {
        std::string path = tableFile(c.table);
        RunResult r = runProgram(BIN, {path});
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_EQ(r.out, "ERROR main:: " + path + " has an integer that does not fit 32 bits\n") << c.line;
        EXPECT_EQ(r.err, "hitsieve: " + path + ": line " + std::to_string(c.line) + ": column " +
                             std::to_string(c.column) + ": \"" + c.text + "\" does not fit a 32-bit integer\n");
    }

    const std::string zeros = "q r 00000000001 0 7 1 50 1000 1049 F 50 98.00 72 -0002147483648\n"
                              "q r 1 0 7 60 100 1100 01149 F 41 99.00 72 00000000000000000009000\n";
    std::string path = tableFile(zeros);
    RunResult r = runProgram(BIN, {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, completeOutput(path, 2, 2, "hit:-1 1 7 0 1 100 1000 1149 2100 -2147483648\n", zeros));
    EXPECT_EQ(r.err, "");
}

// A record whose columns do not all convert (a token the number conversion
// does not take at all, the table ending inside the record) ends the run
// before the count lines, any report line or the echo, as a number that does
// not fit does.  Partial numbers keep their reading ("99.0e" is 99), and
// records that span lines or share one stay valid.
TEST(HitsieveCli, ARecordThatDoesNotConvertRefusesTheTable)
{
    const std::string good = "q r 5 0 7 1 50 1000 1049 F 50 98.00 72 9000\n";
    const struct Case {
        std::string table, out, err;   // after "ERROR main:: PATH" and "hitsieve: PATH: "
    } cases[] = {
        {good + "q r 5 0 7 60 100 1100 1149\n", " ends inside a record\n",
         "truncated: the last record has 9 of its 14 fields\n"},
        {good + "q r 5 0 7 60 100 1100 1149 F 41 99.0 72", " ends inside a record\n",
         "truncated: the last record has 13 of its 14 fields\n"},
        {good + "q r x 0 7 60 100 1100 1149 F 41 99.0 72 9000\n", " has a field that does not convert\n",
         "line 2: column 3: expected hit_index, found \"x\"\n"},
        {good + "q r 5 0 7 60 100\n1100 1149 F 41 n/a 72 9000\n", " has a field that does not convert\n",
         "line 3: column 12: expected hit_identy, found \"n/a\"\n"},
        {good + "q r 5 0 7 60 100 1100 1149 F 41 99.0 72 +\n", " has a field that does not convert\n",
         "line 2: column 14: expected superlength, found \"+\"\n"},
    };
    for (const Case &c : cases) {
        std::string path = tableFile(c.table);
        RunResult r = runProgram(BIN, {path});
        EXPECT_EQ(r.status, 1) << c.table;
        EXPECT_EQ(r.out, "ERROR main:: " + path + c.out) << c.table;
        EXPECT_EQ(r.err, "hitsieve: " + path + ": " + c.err);
    }

    const std::string valid = "q r 5 0 7 1 50 1000 1049 F 50 99.0e 72 9000 q r 5\n0 7 60 100 1100 1149 F 41 99 72 9000\n";
    std::string path = tableFile(valid);
    RunResult r = runProgram(BIN, {path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, completeOutput(path, 2, 2, "hit:-1 5 7 0 1 100 1000 1149 2100 9000\n", valid));
}

TEST(HitsieveCli, OptionsComeBeforeThePath)
{
    std::string path = tableFile(TABLE);
    const std::string full = completeOutput(path, 3, 3, "hit:-1 0 7 0 11 110 1000 4839 2100 9000\n", TABLE);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        // the settings are recorded only: the output does not change
        {{"-edge", "500", path}, 0, full},
        {{"-edge", "abc", path}, 0, full},
        {{"-mod", "1", "-type", "2", "-tile", "1", "-map", "3", "-max", "9", "-file", "1", path}, 0, full},
        {{"-edge", "-map", path}, 0, full},   // "-map" is the value of "-edge"
        // after the path the option shifts the path onto its value, "500"
        {{path, "-edge", "500"}, 1, "ERROR main:: args \n"},
        // not option words: "-edges" itself becomes the path
        {{"-edges", "5", path}, 1, "ERROR main:: args \n"},
        {{"-Edge", "5", path}, 1, "ERROR main:: args \n"},
        // a stray word before an option: the path is "5"
        {{"x", "-edge", "5", path}, 1, "ERROR main:: args \n"},
        // no argument left for the path
        {{"-edge", "5"}, 1, "ERROR main:: args \n"},
        {{path, "-edge"}, 1, "ERROR main:: option -edge has no value\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        RunResult r = runProgram(BIN, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
    }
}

TEST(HitsieveCli, PathsThatCannotBeRead)
{
    // the message on standard output stays; standard error says why
    std::string dir = tempDir();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{dir}, "hitsieve: " + dir + ": Is a directory\n"},
        {{dir + "/missing"}, "hitsieve: " + dir + "/missing: No such file or directory\n"},
        {{"-edge", "5"}, "hitsieve: (no path): no table path on the command line\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        RunResult r = runProgram(BIN, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "ERROR main:: args \n");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(HitsieveCli, ReadErrorEndsWithStatusOne)
{
    // opens as a regular file, but every read of it fails
    RunResult r = runProgram(BIN, {"/proc/self/mem"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR main:: cannot read /proc/self/mem\n");
    EXPECT_EQ(r.err, "hitsieve: /proc/self/mem: Input/output error\n");
}

TEST(HitsieveCli, QueriesOfEverySizeAreReportedAsInOneTable)
{
    // queries that alternate between single hits, pairs that form one block,
    // and a query of 70,000 hits (more than the rows held at first), in
    // blocks of one and of many rows
    std::string t;
    std::string report;
    int q = 0;
    auto row = [&](int index, int refdex, int locus) {
        t += "q r " + std::to_string(index) + " 0 " + std::to_string(refdex) + " 1 50 " + std::to_string(locus) +
             " " + std::to_string(locus + 49) + " F 50 98.00 72 9000\n";
    };
    for (int k = 0; k < 3000; k++, q++) {
        row(q, 1, 100);
        if (k % 3 == 1) {
            row(q, 1, 200);
            report += "hit:-1 " + std::to_string(q) + " 1 0 1 50 100 249 2050 9000\n";
        }
    }
    for (int k = 0; k < 70000; k++)
        row(q, 2, 1000 + (k % 2) * 5000);
    report += "www " + std::to_string(q) + " 2 0 1 49 1000 1049 1 70000\n";
    q++;
    row(q, 3, 10);
    row(q, 3, 20);
    report += "hit:-1 " + std::to_string(q) + " 3 0 1 50 10 69 2050 9000\n";
    std::string path = tableFile(t);
    RunResult r = runProgram(BIN, {path});
    EXPECT_EQ(r.status, 0);
    const int rows = 3000 + 1000 + 70000 + 2;
    EXPECT_EQ(r.out, completeOutput(path, rows, rows, report, t));
}

TEST(HitsieveCli, ExtraRecordsAreReportedNotStored)
{
    // 28 columns on one line: one row, two records
    std::string line = "q chr 0 0 7 1 50 1000 1049 F 50 98.00 72 9000 q chr 0 0 7 60 100 1200 1249 F 41 99.00 72 9000\n";
    std::string path = tableFile(line);
    RunResult r = runProgram(BIN, {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "name: 1 " + path + "\nreads: 2 " + path + "\n" + line + "Job finished for 1 reads!\n");
    EXPECT_EQ(r.err, "WARNING main:: 1 records beyond the 1 rows of " + path + " were not stored\n");
}

TEST(HitsieveCli, WriteFailuresEndWithStatusOne)
{
    expectWriteFailuresReported(BIN, EXAMPLE);
}

TEST(HitsieveCli, RealTableIsEchoedByteForByte)
{
    RunResult r = runProgram(BIN, {EXAMPLE});
    ASSERT_EQ(r.status, 0);
    const std::string table = readFile(EXAMPLE);
    // 2,534 hits; one query (index 376) has two hits on different references
    const std::string head = "name: 2534 " + EXAMPLE + "\nreads: 2534 " + EXAMPLE + "\n" +
                             "www 376 0 1 0 41 5804 5846 1 2\n";
    const std::string tail = "Job finished for 2534 reads!\n";
    ASSERT_EQ(r.out.size(), head.size() + table.size() + tail.size());
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_TRUE(r.out.compare(head.size(), table.size(), table) == 0);
    EXPECT_EQ(r.out.substr(head.size() + table.size()), tail);
}
