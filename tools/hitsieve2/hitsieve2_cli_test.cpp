// The hitsieve2 program as a user runs it: command line, messages, output
// lines and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/testutil.h"
#include "tools/hitcommon/hit_testutil.h"

namespace {

// The binary path and the example table are fixed when the tests are built, through the
// HITSIEVE2_BIN and EXAMPLES_DIR macros.
const std::string BIN = HITSIEVE2_BIN;
const std::string EXAMPLE = std::string(EXAMPLES_DIR) + "/bee_reads_on_parents.hits13";

// Worked cases: 0012, 007 and +5 print from their values as 12, 7 and 5. r7_L has no locus after
// the marker, which gives two blanks. ctg_x has no trailing number and gives 0. u_-3 gives -3.
// a_b_c9 splits at its last '_' into a_b and 9.
const std::string TABLE = "hit 0012 r7_L chr2_15 007 +5 300 372 R 72 98.50 72 10140\n"
                          "hit 3 a_b_c9 ctg_x 1 42 5475 5517 F 42 100.00 72 10112\n"
                          "tag -1 SRR1.1_x77 u_-3 0 72 77 149 R 70 97.10 72 500\n";
const std::string RELABELLED = "hit 12 r7  15 7 5 300 372 R 72 98.50 72 10140\n"
                               "hit 3 a_b 9 0 1 42 5475 5517 F 42 100.00 72 10112\n"
                               "tag -1 SRR1.1 77 -3 0 72 77 149 R 70 97.10 72 500\n";

// Every call writes the same file name, so each call replaces the table written before it.
std::string tableFile(const std::string &content)
{
    std::string path = tempDir() + "/t.hits13";
    writeFile(path, content);
    return path;
}


// Splits a line at any run of white space, so the column counts below do not depend on how the
// columns were separated.
std::vector<std::string> words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

}  // namespace

TEST(Hitsieve2Cli, UsageWithoutArguments)
{
    RunResult r = runProgram(BIN, {});
    EXPECT_EQ(r.status, 1);
    // Without arguments the program prints a one-line usage on standard output, not the --help
    // text, and ends with status 1.
    EXPECT_EQ(r.out, "Usage: " + BIN + " [-edge 2000] <duomap_ouput file>\n");
}

TEST(Hitsieve2Cli, CompleteRunEndsWithStatusZero)
{
    std::string path = tableFile(TABLE);
    RunResult r = runProgram(BIN, {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, RELABELLED);
    EXPECT_EQ(r.err, "");
}

TEST(Hitsieve2Cli, EmptyTablePrintsNothing)
{
    RunResult r = runProgram(BIN, {tableFile("")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(Hitsieve2Cli, LastLineWithoutLineFeedIsARowOfItsOwn)
{
    std::string t = TABLE;
    // Removing the final line feed must change nothing: the output still ends each line, its last
    // one included, with a line feed.
    t.pop_back();
    RunResult r = runProgram(BIN, {tableFile(t)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, RELABELLED);
    EXPECT_EQ(r.err, "");   // stored like every other record
}

// An integer that does not fit its 32-bit column, or a reference number that
// does not, ends the run before any line is printed: the message, the line
// and column of the number on standard error, status 1.  Long runs of digits
// in text columns, and numbers with leading zeros, print as ever.
TEST(Hitsieve2Cli, AnIntegerThatDoesNotFitRefusesTheTable)
{
    // Builds a row whose column 2, column 4 (the reference name) and column 10 are chosen per
    // case, so the expected column numbers are 2, 4 or 10.
    auto row = [](const std::string &score, const std::string &ref, const std::string &len) {
        return "hit " + score + " r7_L " + ref + " 1 42 5475 5517 F " + len + " 100.00 72 10112\n";
    };
    std::string many;
    for (int k = 0; k < 5000; k++)
        many += row(std::to_string(k), "chr_" + std::to_string(k), "42");
    // Each case gives the line and column the message must name, and the token as it is quoted. An
    // 80-digit token is quoted as its first 64 characters followed by "...".
    const struct Case {
        std::string table;
        int line, column;
        std::string text;
    } cases[] = {
        {row("4294967296", "chr_1", "42"), 1, 2, "4294967296"},
        {row("1", "chr_99999999999", "42"), 1, 4, "99999999999"},
        {row("1", "chr_-2147483649", "42"), 1, 4, "-2147483649"},
        {row("1", "chr_1", "-2147483649"), 1, 10, "-2147483649"},
        {row("1", "chr_1", std::string(80, '7')), 1, 10, std::string(64, '7') + "..."},
        {"hit 1 r7_L chr_1 1 42 5475 5517 F 42 100.00 72 99999999990\n", 1, 13, "99999999990"},
        {many + row("1", "chr_1", "42") + row("1", "chr_1", "2147483648"), 5002, 10, "2147483648"},
        // a record over two lines: its column, the number's line
        {"hit 1 r7_L chr_1 1 42\n5475 5517 F 42 100.00 72 10000000000\n", 2, 13, "10000000000"},
    };
    // For every case nothing from the table may reach standard output: only the ERROR line goes
    // there, and the locating message goes to standard error.
    for (const Case &c : cases) {
        std::string path = tableFile(c.table);
        RunResult r = runProgram(BIN, {path});
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_EQ(r.out, "ERROR main:: " + path + " has an integer that does not fit 32 bits\n") << c.line;
        EXPECT_EQ(r.err, "hitsieve2: " + path + ": line " + std::to_string(c.line) + ": column " +
                             std::to_string(c.column) + ": \"" + c.text + "\" does not fit a 32-bit integer\n");
    }

    // Limits that must still pass: -0002147483648 is the smallest 32-bit value despite its zeros,
    // and 02147483647 the largest. Long digit runs in the tag, the query and the identity are text
    // and are never range-checked. The query r12345678901_L12345678901 splits into r12345678901
    // and 12345678901.
    const std::string fits = "t12345678901234 00000000001 r12345678901_L12345678901 chr_-0002147483648 1 42 "
                             "5475 5517 F 42 99.1234567890123 72 02147483647\n";
    RunResult r = runProgram(BIN, {tableFile(fits)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "t12345678901234 1 r12345678901 12345678901 -2147483648 1 42 5475 5517 F 42 "
                     "99.1234567890123 72 2147483647\n");
    EXPECT_EQ(r.err, "");
}

// A record whose columns do not all convert, or whose column 3 holds more
// than the read name and locus a row keeps, ends the run before any line is
// printed, as a number that does not fit does.
TEST(Hitsieve2Cli, ARecordThatDoesNotConvertRefusesTheTable)
{
    // A good first record makes sure the refusal also holds back lines that would convert on their
    // own.
    const std::string good = "hit 3 a_b_c9 ctg_x 1 42 5475 5517 F 42 100.00 72 10112\n";
    // As the expected messages show, the fault can be reported where the conversion stops instead
    // of at the bad token: 4x2 in column 10 is reported at column 13. A query of 64 r's plus
    // _x1234567 has 73 characters, against the limit of 71.
    const struct Case {
        std::string table, out, err;   // after "ERROR main:: PATH" and "hitsieve2: PATH: "
    } cases[] = {
        {good + "hit 3 a_b_c9 ctg_x 1 42 5475", " ends inside a record\n",
         "truncated: the last record has 7 of its 13 fields\n"},
        {good + "hit 3 a_b_c9 ctg_x 1 42 5475 5517 F 42 100.00 72\n", " ends inside a record\n",
         "truncated: the last record has 12 of its 13 fields\n"},
        {good + "hit 3 a_b_c9 ctg_x 1 42 5475 5517 F 4x2 100.00 72 10112\n", " has a field that does not convert\n",
         "line 2: column 13: expected superlength, found \".00\"\n"},
        {good + "hit 3 a_b_c9 ctg_x one 42 5475 5517 F 42 100.00 72 10112\n", " has a field that does not convert\n",
         "line 2: column 5: expected hit_read1, found \"one\"\n"},
        {good + "hit 3 " + std::string(64, 'r') + "_x1234567 ctg_x 1 42 5475 5517 F 42 100.00 72 10112\n",
         " has a query name too long to split\n", "line 2: column 3: query name of 73 characters, the limit is 71\n"},
    };
    for (const Case &c : cases) {
        std::string path = tableFile(c.table);
        RunResult r = runProgram(BIN, {path});
        EXPECT_EQ(r.status, 1) << c.table;
        EXPECT_EQ(r.out, "ERROR main:: " + path + c.out) << c.table;
        EXPECT_EQ(r.err, "hitsieve2: " + path + ": " + c.err);
    }
}

// "-edge abc" is taken without complaint. The path must come last and stand alone: a path before
// an option, an unknown option, a stray word or a missing path all give the bare args message. A
// directory or a missing file gives that same message too.
TEST(Hitsieve2Cli, OptionsAndPaths)
{
    std::string path = tableFile(TABLE);
    std::string dir = tempDir();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"-edge", "2000", path}, 0, RELABELLED},
        {{"-edge", "abc", "-map", "1", path}, 0, RELABELLED},
        {{path, "-edge", "5"}, 1, "ERROR main:: args \n"},
        {{"-edges", "5", path}, 1, "ERROR main:: args \n"},
        {{"x", "-edge", "5", path}, 1, "ERROR main:: args \n"},
        {{"-max", "5"}, 1, "ERROR main:: args \n"},
        {{path, "-file"}, 1, "ERROR main:: option -file has no value\n"},
        {{dir}, 1, "ERROR main:: args \n"},
        {{dir + "/missing"}, 1, "ERROR main:: args \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        RunResult r = runProgram(BIN, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

// Standard output keeps the short ERROR line, while standard error adds the system's reason for
// each path.
TEST(Hitsieve2Cli, RefusalsSayWhyOnStandardError)
{
    std::string dir = tempDir();
    struct Case {
        std::string path, out, err;
    } cases[] = {
        {dir, "ERROR main:: args \n", "hitsieve2: " + dir + ": Is a directory\n"},
        {dir + "/missing", "ERROR main:: args \n", "hitsieve2: " + dir + "/missing: No such file or directory\n"},
        {"/proc/self/mem", "ERROR main:: cannot read /proc/self/mem\n",
         "hitsieve2: /proc/self/mem: Input/output error\n"},
    };
    for (const Case &c : cases) {
        RunResult r = runProgram(BIN, {c.path});
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_EQ(r.out, c.out) << c.path;
        EXPECT_EQ(r.err, c.err) << c.path;
    }
}

TEST(Hitsieve2Cli, ReadErrorEndsWithStatusOne)
{
    // opens as a regular file, but every read of it fails
    RunResult r = runProgram(BIN, {"/proc/self/mem"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR main:: cannot read /proc/self/mem\n");
}

// (A short record is refused: ARecordThatDoesNotConvertRefusesTheTable.)
TEST(Hitsieve2Cli, ExtraRecordsArePrintedAndReported)
{
    // Two records on one line: the counting pass sees one row, so the second record is printed but
    // not stored. That only warns, and the status stays 0.
    std::string path = tableFile("t1 1 a_x1 c_1 1 2 3 4 F 5 99 6 7 t2 2 b_x2 c_2 1 2 3 4 R 5 98 6 7\n");
    RunResult r = runProgram(BIN, {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "t1 1 a 1 1 1 2 3 4 F 5 99 6 7\nt2 2 b 2 2 1 2 3 4 R 5 98 6 7\n");
    EXPECT_EQ(r.err, "WARNING main:: 1 records beyond the 1 rows of " + path + " were printed but not stored\n");
}

TEST(Hitsieve2Cli, WriteFailuresEndWithStatusOne)
{
    expectWriteFailuresReported(BIN, EXAMPLE);
}

// Checks every line of the bundled table against its input line column by column instead of
// against a stored copy of the output.
TEST(Hitsieve2Cli, RealTableIsRelabelledLineForLine)
{
    RunResult r = runProgram(BIN, {EXAMPLE});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::istringstream in(readFile(EXAMPLE)), out(r.out);
    std::string a, b;
    int lines = 0;
    while (std::getline(in, a)) {
        ASSERT_TRUE(std::getline(out, b)) << "output ends before input line " << lines + 1;
        std::vector<std::string> w = words(a), v = words(b);
        ASSERT_EQ(w.size(), 13u);
        ASSERT_EQ(v.size(), 14u) << b;
        // column 3 is read name + "_x" + locus; column 4 ends in "_" + reference index
        size_t p = w[2].rfind('_');
        EXPECT_EQ(v[2], w[2].substr(0, p));
        EXPECT_EQ(v[3], w[2].substr(p + 2));
        EXPECT_EQ(v[4], w[3].substr(w[3].rfind('_') + 1));
        EXPECT_EQ(v[0], w[0]);
        EXPECT_EQ(v[1], w[1]);
        // Input columns 5 to 13 appear one place later in the output, because column 3 became two
        // columns.
        for (int c = 4; c < 13; c++)
            EXPECT_EQ(v[c + 1], w[c]) << "column " << c + 1 << " of line " << lines + 1;
        lines++;
    }
    // The example table has 2534 lines, and the check after this one makes sure no extra output
    // line follows them.
    EXPECT_EQ(lines, 2534);
    EXPECT_FALSE(std::getline(out, b));
}

// A table of many megabytes is relabelled whole, or, when its last record
// does not convert, refused with not a line printed; through a pipe (the
// passes then read a copy) it gives the same.  The tables (60 MB) stay in
// files: only their ends are read here.
TEST(Hitsieve2Cli, ALargeTableIsRelabelledWholeOrRefusedWhole)
{
    const std::string dir = tempDir();
    const std::string t = dir + "/big.hits13", out = dir + "/out", err = dir + "/err";
    // The doubled backslash leaves \n inside the awk format string. row and line take the same
    // arguments, so the input and the expected output are built from the same k values.
    const std::string row = "%s %d read%d_x%d chr_%d 1 72 100 172 R 72 98.50 72 10140\\n";
    const std::string line = "%s %d read%d %d %d 1 72 100 172 R 72 98.50 72 10140\\n";
    const std::string awk = "awk 'BEGIN { tag = \"hit_of_a_tag_long_enough_to_make_the_lines_longer\"; "
                            "for (k = 0; k < 600000; k++) printf \"";
    ASSERT_EQ(shell(awk + row + "\", tag, k, k, k, k }' > " + t), 0);
    ASSERT_EQ(shell(awk + line + "\", tag, k, k, k, k }' > " + dir + "/expected"), 0);
    // Makes sure the expected output passes 56 MiB, so the run really spans a large table.
    ASSERT_GT(std::filesystem::file_size(dir + "/expected"), 56u << 20);
    EXPECT_EQ(shell(BIN + " " + t + " > " + out + " 2> " + err + " && cmp -s " + out + " " + dir + "/expected"), 0);
    EXPECT_EQ(readFile(err), "");
    // "-" reads standard input, so the same table is read through a pipe and must give the same
    // bytes.
    EXPECT_EQ(shell("cat " + t + " | " + BIN + " - > " + out + " && cmp -s " + out + " " + dir + "/expected"), 0);

    const struct Case {
        std::string last_row, message;
    } cases[] = {
        {"hit 1 r7_L chr_1 1 42 5475 5517 F 2147483648 100.00 72 10112", " has an integer that does not fit 32 bits"},
        {"hit 1 r7_L chr_1 1 42 5475 5517 F 42 100.00 72", " ends inside a record"},
    };
    for (const Case &c : cases) {
        // Appends one bad last record so that everything before it is valid; exit status 1 and the
        // ERROR line alone show that none of the 600000 good lines were printed.
        ASSERT_EQ(shell("echo '" + c.last_row + "' >> " + t), 0);
        EXPECT_EQ(shell(BIN + " " + t + " > " + out + " 2> " + err), 1) << c.last_row;
        EXPECT_EQ(readFile(out), "ERROR main:: " + t + c.message + "\n");
        // Removes the appended record again, so that the next case starts from the good table.
        ASSERT_EQ(shell("sed -i '$d' " + t), 0);
    }
}
