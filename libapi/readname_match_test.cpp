/*
 * Exercises Readname_match end to end. Each test shapes hit rows into name matrices, writes a
 * reads group file into a temporary directory, and calls the function with that file as argv[2].
 * It then checks the two printed summary lines and the tables left in ReadGroups. Refusals exit
 * the process, so those cases run in a child through runInChild and check its exit status,
 * standard output and standard error. The fixture owns both the name matrices and the ReadGroups
 * tables and frees them in TearDown, so a test may call setRows and run several times in a row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "libapi/arrayutil.h"
#include "common/testutil.h"
#include "tools/hitcommon/hit_testutil.h"
#include "tools/hitcommon/hitnames.h"
#include "libapi/readname_match.h"

namespace {

// One hit row: read goes into R_Name and ref into S_Name at the same row index.
struct HitRow {
    std::string read, ref;
};

// Hit rows in name matrices shaped as the loader makes them, a reads group
// file, and the call; stdout is captured.
class ReadnameMatch : public testing::Test {
protected:
    std::string dir = tempDir();
    // Standard output and error of the last run call; tests that use runInChild read the child's
    // streams from RunResult instead.
    std::string out, err;
    // Number of hit rows in the name matrices; dropNames frees with bounds derived from it, so it
    // must only change together with the matrices.
    int rows = 0;

    HitNames names;
    // Left filled after each call so tests can inspect cell2tag, refs2tag and the parsed entries.
    ReadGroups g;

    // Frees the hit matrices and whatever tables the last call left; a test that never ran still
    // passes its default ReadGroups to releaseReadGroups.
    void TearDown() override
    {
        dropNames();
        releaseReadGroups(&g);
    }

    // Readname_match as the tools call it, with standard output as its sink.
    void match(char **argv, int N, int M)
    {
        OutBuf out;
        outAttach(&out, stdout);
        // path_pos 1 makes argv[2] the reads group file; the 0 goes to the parameter the function
        // does not consult.
        Readname_match(&names, &g, &out, "hitsieve2", 0, argv, 1, N, M);
        // Closing the sink inside match keeps everything it writes within the capture window of
        // run.
        outClose(&out);
    }

    void setRows(const std::vector<HitRow> &hits)
    {
        dropNames();
        rows = (int)hits.size();
        // Rows reach rows+10 and columns 0..60; the strncpy below writes at most columns 0..59, so
        // column 60 is never written.
        names.R_Name = cmatrix(0, rows + 10, 0, 60);
        names.S_Name = cmatrix(0, rows + 10, 0, 60);
        for (int r = 0; r < rows; r++) {
            strncpy(names.R_Name[r], hits[r].read.c_str(), 60);
            strncpy(names.S_Name[r], hits[r].ref.c_str(), 60);
        }
    }

    void dropNames()
    {
        // Freed with the same bounds setRows allocated, which is why rows still holds the old
        // count here.
        free_cmatrix(names.R_Name, 0, rows + 10, 0, 60);
        free_cmatrix(names.S_Name, 0, rows + 10, 0, 60);
        // Resetting names leaves null matrices, not freed ones, for the next setRows or TearDown.
        names = HitNames{};
    }

    void run(const std::string &group_file, int N, int M)
    {
        // Only the path after hits_path is read; no hits file is written.
        std::string hits_path = dir + "/hits", group_path = dir + "/group";
        writeFile(group_path, group_file);
        // data() gives the writable char pointers that the char ** parameter takes, and the array
        // ends in nullptr like a real argv.
        char *argv[] = {(char *)"hitsieve2", hits_path.data(), group_path.data(), nullptr};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        match(argv, N, M);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }

    std::vector<int> tags(const int *t) const { return std::vector<int>(t, t + rows); }
};

} // namespace

// Entries are r0, r1, r2 as 0, 1, 2. Hit r1 matches entry 1 and zz matches none, giving cell2tag
// {1, -1} and "2 1 3". The two reference names differ, so refs2tag stays -1 and contigs found is
// "2 0 0".
TEST_F(ReadnameMatch, ReadFoundOnceGetsItsEntryNumber)
{
    setRows({{"r1", "c1"}, {"zz", "c2"}});
    run("r0 x 100 cell0.fq\nr1 x 350 cellA.fq\nr2 x 7 cellB.fq\n", 2, 3);
    EXPECT_EQ(out, "reads found: 2 1 3\ncontigs found: 2 0 0\n");
    EXPECT_EQ(tags(g.cell2tag), (std::vector<int>{1, -1}));
    EXPECT_EQ(tags(g.refs2tag), (std::vector<int>{-1, -1}));
}

TEST_F(ReadnameMatch, GroupFileFieldsSplitOnBlanksOnly)
{
    setRows({{"r1", "c"}});
    run("r1 x 350 cellA.fq\n"
        "r2  x   7 cellB\n"        // no ".": the line end stays on the cell name
        "r3\tx y 5 c.d.e extra\n"  // a tab is part of the first field
        "r4 x 12abc a\n",          // the size is its leading digits
        1, 4);
    EXPECT_STREQ(g.R_Name2[0], "r1");
    EXPECT_EQ(g.insert_size[0], 350);
    EXPECT_STREQ(g.cellname[0], "cellA");
    EXPECT_STREQ(g.R_Name2[1], "r2");
    EXPECT_EQ(g.insert_size[1], 7);
    EXPECT_STREQ(g.cellname[1], "cellB\n");
    EXPECT_STREQ(g.R_Name2[2], "r3\tx");
    EXPECT_EQ(g.insert_size[2], 5);
    EXPECT_STREQ(g.cellname[2], "c");
    EXPECT_EQ(g.insert_size[3], 12);
    EXPECT_EQ(out, "reads found: 1 1 4\ncontigs found: 1 0 0\n");
}

// An insert size that does not fit 32 bits ends the run before the summary
// lines, as an unreadable file does, saying where on standard error; sizes in
// range convert as ever, leading zeros and all.
TEST_F(ReadnameMatch, AnInsertSizeThatDoesNotFitEndsTheRun)
{
    setRows({{"r1", "c"}});
    std::string many;
    for (int k = 0; k < 300; k++)
        many.append("r").append(std::to_string(k)).append(" x ").append(std::to_string(k)).append(" cell.fq\n");
    // Refusals exit, hence the child per case. The 90-digit case shows the quoted text is cut to
    // 64 digits plus "...". The 300-line prefix and the 600-byte first line show that the reported
    // line counts line ends, not 500-byte read pieces.
    const struct Case {
        std::string file;
        int line;
        std::string text;
    } cases[] = {
        {"r1 x 4294967296 cellA.fq\n", 1, "4294967296"},
        {"r1 x -2147483649 cellA.fq\n", 1, "-2147483649"},
        {"r1 x 99999999999\n", 1, "99999999999"},   // the size ends its line
        {"r1 x " + std::string(90, '5') + "x cellA.fq\n", 1, std::string(64, '5') + "..."},
        {many + "r1 x 2147483648 cellA.fq\n", 301, "2147483648"},
        {std::string(600, 'n') + "\nr1 x 2147483648 cellA.fq\n", 2, "2147483648"},
    };
    for (const Case &c : cases) {
        writeFile(dir + "/group", c.file);
        std::string group = dir + "/group";
        RunResult r = runInChild([&] {
            char *argv[] = {(char *)"hitsieve2", (char *)"hits", group.data(), nullptr};
            match(argv, 1, 400);
        });
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_EQ(r.out, "ERROR Memory_Allocate:: reads group file \n") << c.line;
        EXPECT_EQ(r.err, "hitsieve2: " + group + ": line " + std::to_string(c.line) + ": column 3: \"" + c.text +
                             "\" does not fit a 32-bit integer\n");
    }

    // Leading zeros and a minus sign still convert, and -2147483648 is the lowest value that fits,
    // so neither is refused.
    run("r1 x 00000000350 cellA.fq\nr2 x -0002147483648 cellB.fq\n", 1, 2);
    EXPECT_EQ(g.insert_size[0], 350);
    EXPECT_EQ(g.insert_size[1], INT32_MIN);
    EXPECT_EQ(out, "reads found: 1 1 2\ncontigs found: 1 0 0\n");
    EXPECT_EQ(err, "");
}

// An insert size the conversion does not take at all, and a file cut inside
// its last entry (a last line without a line end that stops before its
// fourth field), end the run the same way: no entry gets a size of 0.
TEST_F(ReadnameMatch, AnEntryThatDoesNotConvertEndsTheRun)
{
    // A size with no leading digits and a last line without a line end that stops short of four
    // fields are both refused; the truncation message counts the fields that last record had.
    setRows({{"r1", "c"}});
    const struct Case {
        std::string file, err;   // after "hitsieve2: GROUP: "
    } cases[] = {
        {"r1 x 350 cellA.fq\nr5 x none b\n", "line 2: column 3: expected insert_size, found \"none\""},
        {"r1 x -x cellA.fq\n", "line 1: column 3: expected insert_size, found \"-x\""},
        {"r1 x 350 cellA.fq\n\nr5 x\tq n/a\n", "line 3: column 3: expected insert_size, found \"n/a\""},
        {"r1 x 350 cellA.fq\nr2 x 7", "truncated: the last record has 3 of its 4 fields"},
        {"r1 x 350 cellA.fq\nr2", "truncated: the last record has 1 of its 4 fields"},
    };
    for (const Case &c : cases) {
        writeFile(dir + "/group", c.file);
        std::string group = dir + "/group";
        RunResult r = runInChild([&] {
            char *argv[] = {(char *)"hitsieve2", (char *)"hits", group.data(), nullptr};
            match(argv, 1, 4);
        });
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "ERROR Memory_Allocate:: reads group file \n") << c.file;
        EXPECT_EQ(r.err, "hitsieve2: " + group + ": " + c.err + "\n");
    }
    // a three-field line with its line end is a line without an entry, as ever
    run("r1 x 350 cellA.fq\nr2 x 7\n", 1, 2);
    EXPECT_EQ(out, "reads found: 1 1 2\ncontigs found: 1 0 0\n");
    EXPECT_EQ(err, "");
}

TEST_F(ReadnameMatch, OnlyLinesWithFourFieldsFormEntries)
{
    setRows({{"r1", "c"}});
    // "r9 x 5" has three fields and a line end, so it makes no entry; r1 becomes entry 0. "r7 x 9"
    // likewise makes no entry but leaves r7 and 9 in slot 1, whose cell name stays empty.
    run("r9 x 5\n\nr1 x 350 cellA.fq\nr7 x 9\n", 1, 2);
    EXPECT_STREQ(g.R_Name2[0], "r1");
    EXPECT_EQ(g.insert_size[0], 350);
    EXPECT_STREQ(g.cellname[0], "cellA");
    // an unfinished last line leaves its name and size in the next entry
    EXPECT_STREQ(g.R_Name2[1], "r7");
    EXPECT_EQ(g.insert_size[1], 9);
    EXPECT_STREQ(g.cellname[1], "");
    EXPECT_EQ(tags(g.cell2tag), (std::vector<int>{0}));
}

// The file is read in 500-byte pieces: a line longer than 499 characters is
// parsed as two lines.
TEST_F(ReadnameMatch, LongLinesArePiecesOfFiveHundredBytes)
{
    setRows({{"tail", "c"}});
    std::string first = "r5 x 12 cellQ";
    // Padding to 499 characters ends one read piece exactly there, so "tail x 3 more" is parsed as
    // a line of its own without a preceding line end; cellQ ends at the first following blank.
    first += std::string(499 - first.size(), ' ');
    run(first + "tail x 3 more\n", 1, 2);
    EXPECT_STREQ(g.R_Name2[0], "r5");
    EXPECT_STREQ(g.cellname[0], "cellQ");
    EXPECT_STREQ(g.R_Name2[1], "tail");
    EXPECT_EQ(g.insert_size[1], 3);
    EXPECT_STREQ(g.cellname[1], "more\n");
    EXPECT_EQ(tags(g.cell2tag), (std::vector<int>{1}));
}

TEST_F(ReadnameMatch, GroupScanRemembersTheLastEntrySeen)
{
    // A lone hit row with no equal entry gets -1. Hit rows sharing one name take the entry seen
    // last before them in sorted order, or -N when none came before, and all of them count as
    // found.
    struct Case {
        const char *what;
        std::vector<HitRow> hits;
        const char *group;
        int M;
        int found;
        std::vector<int> cell;
    } cases[] = {
        {"no match anywhere", {{"zz", "c"}}, "r1 x 1 a\n", 1, 0, {-1}},
        {"two hit rows of one name inherit the entry met before", {{"q", "c"}, {"q", "d"}}, "a x 1 c\n", 1, 2,
         {0, 0}},
        {"with no entry met before they get -N", {{"a", "c"}, {"a", "d"}}, "z x 1 c\n", 1, 2, {-2, -2}},
        {"of entries sharing a name the last in sorted order", {{"r1", "c"}}, "r1 x 1 a\nr1 x 2 b\n", 2, 1, {1}},
        {"unfilled entries are empty names", {{"r1", "c"}}, "r1 x 1 a\n", 3, 1, {0}},
    };
    for (const Case &c : cases) {
        setRows(c.hits);
        run(c.group, rows, c.M);
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), "reads found: " + std::to_string(rows) + " " +
                                                        std::to_string(c.found) + " " + std::to_string(c.M) + "\n")
            << c.what;
        EXPECT_EQ(tags(g.cell2tag), c.cell) << c.what;
    }
}

TEST_F(ReadnameMatch, SharedReferenceNamesAreCounted)
{
    // chr1 appears on rows 0, 2 and 4, so those get -5 (minus N) and contigs found reports 3. The
    // empty file with M 0 leaves every read unmatched.
    setRows({{"a", "chr1"}, {"b", "chr2"}, {"c", "chr1"}, {"d", "chr3"}, {"e", "chr1"}});
    run("", 5, 0);
    EXPECT_EQ(out, "reads found: 5 0 0\ncontigs found: 5 3 0\n");
    EXPECT_EQ(tags(g.refs2tag), (std::vector<int>{-5, -1, -5, -1, -5}));
    EXPECT_EQ(tags(g.cell2tag), (std::vector<int>{-1, -1, -1, -1, -1}));
}

TEST_F(ReadnameMatch, NoHitRowsCountsNothing)
{
    setRows({});
    // With N 0 nothing is counted, even though the file holds two entries of one name; the third
    // number still reports M.
    run("r1 x 1 a\nr1 x 2 b\n", 0, 2);
    EXPECT_EQ(out, "reads found: 0 0 2\ncontigs found: 0 0 0\n");
}

TEST_F(ReadnameMatch, EntriesBeyondMAreIgnoredAndReported)
{
    setRows({{"r3", "c"}});
    // M caps loading at r1, so r3 is never an entry and the hit r3 stays unfound; standard error
    // reports the two entries past M.
    run("r1 x 10 a\nr2 x 20 b\nr3 x 30 c\n", 1, 1);
    EXPECT_STREQ(g.R_Name2[0], "r1");
    EXPECT_EQ(g.insert_size[0], 10);
    EXPECT_STREQ(g.R_Name2[1], "");
    EXPECT_EQ(out, "reads found: 1 0 1\ncontigs found: 1 0 0\n");
    EXPECT_NE(err.find("2 entries"), std::string::npos) << err;
}

TEST_F(ReadnameMatch, OverLongFieldsAreCut)
{
    // The size field is 112 characters long, so its last two digits fall outside what is read.
    std::string name(80, 'n'), cell(70, 'c'), size = std::string(110, '0') + "42";
    setRows({{name.substr(0, 59), "c"}});
    run(name + " x " + size + " " + cell + ".fq\n", 1, 1);
    EXPECT_EQ(std::string(g.R_Name2[0]), name.substr(0, 60));
    EXPECT_EQ(std::string(g.cellname[0]), cell.substr(0, 59));
    EXPECT_EQ(g.insert_size[0], 0);   // the digits past the 99th character are cut off
    // names are matched on their first 59 characters
    EXPECT_EQ(tags(g.cell2tag), (std::vector<int>{0}));
}

TEST_F(ReadnameMatch, FailuresEndWithStatusOne)
{
    setRows({{"r1", "c"}});
    // Each refusal prints the same line on standard output before its reason on standard error.
    RunResult missing = runInChild([&] {
        char *argv[] = {(char *)"hitsieve2", (char *)"hits", (char *)"/nonexistent/group", nullptr};
        match(argv, 1, 1);
    });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "ERROR Memory_Allocate:: reads group file \n");
    EXPECT_EQ(missing.err, "hitsieve2: /nonexistent/group: No such file or directory\n");

    // a reads group file that opens but does not read: the reason, once
    writeFile(dir + "/group.txt", "r1 x 1 a\nr2 x 2 b\n");
    // The expected reason shows gzip input is decompressed while read, so a stream cut after 20
    // bytes fails partway; this command needs gzip and head.
    ASSERT_EQ(system(("gzip -c '" + dir + "/group.txt' | head -c 20 > '" + dir + "/cut.gz'").c_str()), 0);
    const struct {
        std::string path, reason;
    } unreadable[] = {
        {dir + "/cut.gz", "truncated gzip input at byte 20"},
        {dir, "Is a directory"},
    };
    for (const auto &u : unreadable) {
        RunResult r = runInChild([&] {
            char *argv[] = {(char *)"hitsieve2", (char *)"hits", (char *)u.path.c_str(), nullptr};
            match(argv, 1, 1);
        });
        EXPECT_EQ(r.status, 1) << u.path;
        EXPECT_EQ(r.out, "ERROR Memory_Allocate:: reads group file \n") << u.path;
        EXPECT_EQ(r.err, "hitsieve2: " + u.path + ": " + u.reason + "\n");
    }

    // With no path after the hits path only the exit status and the output line are checked, since
    // the test expects no particular reason.
    RunResult no_path = runInChild([&] {
        char *argv[] = {(char *)"hitsieve2", (char *)"hits", nullptr};
        match(argv, 1, 1);
    });
    EXPECT_EQ(no_path.status, 1);
    EXPECT_EQ(no_path.out, "ERROR Memory_Allocate:: reads group file \n");
}

TEST_F(ReadnameMatch, SummaryThatCannotBeWrittenEndsWithStatusOne)
{
    setRows({{"r1", "c"}});
    std::string group = dir + "/group";
    writeFile(group, "r1 x 1 a\n");
    RunResult r = runInChild([&] {
        // The child's standard output is /dev/full, so writing the summary fails, and the run must
        // still end with status 1 and say it cannot write.
        dup2(open("/dev/full", O_WRONLY), 1);
        char *argv[] = {(char *)"hitsieve2", (char *)"hits", group.data(), nullptr};
        match(argv, 1, 1);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST_F(ReadnameMatch, FailedMatrixEndsWithStatusOne)
{
    // Capping address space does not work under AddressSanitizer, whose shadow memory needs far
    // more than the cap.
    SKIP_UNDER_ASAN();
    setRows({{"r1", "c"}});
    RunResult r = runInChild([&] {
        capAddressSpace((size_t)1 << 30);
        char *argv[] = {(char *)"hitsieve2", (char *)"hits", (char *)"group", nullptr};
        // M of 2^25 asks cmatrix for more than the 1 GiB cap, so allocation fails before the group
        // path, which is never written, is opened.
        match(argv, 1, 1 << 25);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "error cmatrix: calloc error No. 2 \n");
}
