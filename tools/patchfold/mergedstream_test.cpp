// The merged file read as a stream: written as it is read where the output
// is published only on success, read twice where it is not, and the same
// bytes, messages and statuses either way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/testutil.h"

static const std::string EXE = PATCHFOLD_BIN;

struct MergedStream : testing::Test {
    std::string dir = tempDir();
    std::string table = dir + "/t.links", ref = dir + "/ref.fa", merged = dir + "/m.fa";

    void SetUp() override
    {
        writeFile(ref, ">r0\nGGGTTT\n>r1\nACGTAC\n");
        // m1 is a FASTQ record cut short before another record: dropped with
        // a warning on standard error, which must come once
        writeFile(merged, "@m0\nACGTACGTAC\n+\nIIIIIIIIII\n@m1\nACGT\n+\nII\nxx\n@m2\nttttt\n+\nIIIII\n"
                          "@m3\nacgn\n+\nIIII\n");
    }
};

// One table, every way of giving the output: a file (one pass), standard
// output and /dev/stdout (two passes), the null device (one pass).  The
// refused tables include a fault in the last merged record, found only
// after the records before it were written, and faults whose messages name
// a merged record.
TEST_F(MergedStream, OnePassAndTwoPassesSayAndWriteTheSame)
{
    struct Case {
        const char *what;
        std::string links;
        int status;
    } cases[] = {
        {"splices", "l 0 0 0 1 4 3 5 0 0\nl 1 1 1 1 4 0 2 0 0\n", 0},
        {"no links", "", 0},
        {"last record outside", "l 0 0 0 1 4 3 5 0 0\nl 0 2 0 1 4 3 9 0 0\n", 1},
        {"first record outside", "l 0 0 0 1 4 3 50 0 0\nl 0 1 0 1 4 3 9 0 0\n", 1},
        {"unsorted", "l 0 1 0 1 4 3 4 0 0\nl 0 0 0 1 4 3 5 0 0\n", 1},
        {"bad reference then bad record", "l 0 0 0 1 4 3 50 0 0\nl 9 1 0 1 4 3 4 0 0\n", 1},
        {"merge_index beyond the count", "l 0 0 0 1 4 3 5 0 0\nl 0 7 0 1 4 3 5 0 0\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(table, c.links);
        std::string file = dir + "/out.fa";
        RunResult one = runProgram(EXE, {table, ref, merged, file});
        EXPECT_EQ(one.status, c.status) << one.out << one.err;
        std::string written = fileExists(file) ? readFile(file) : "";
        EXPECT_EQ(fileExists(file), c.status == 0);
        EXPECT_EQ(std::count(one.err.begin(), one.err.end(), '\n'), c.status == 0 ? 1 : 2) << one.err;
        EXPECT_EQ(one.err.find("Warning: m1"), 0u) << one.err;
        unlink(file.c_str());

        RunResult null_run = runProgram(EXE, {table, ref, merged, "/dev/null"});
        EXPECT_EQ(null_run.status, one.status);
        EXPECT_EQ(null_run.out, one.out);
        EXPECT_EQ(null_run.err, one.err);

        RunResult dev_stdout = runProgram("/bin/sh", {"-c", "exec \"$0\" \"$@\" 2>/dev/null", EXE, table, ref,
                                                      merged, "/dev/stdout"});
        EXPECT_EQ(dev_stdout.status, one.status);
        // the records go out when the output is closed, the report lines at the end
        EXPECT_EQ(dev_stdout.out, written + one.out);

        // "-": the records on standard output, every line on standard error
        RunResult dash = runProgram(EXE, {table, ref, merged, "-"});
        EXPECT_EQ(dash.status, one.status);
        EXPECT_EQ(dash.out, written);
        EXPECT_EQ(dash.err, one.err + one.out);
    }
}

// The messages name the merged record as the loaded file has it, in both
// passes.
TEST_F(MergedStream, RefusalsNameTheMergedRecord)
{
    writeFile(table, "l 0 0 0 1 4 3 5 0 0\nl 0 2 0 1 4 3 9 0 0\n");
    for (const char *out : {"/dev/null", "-"}) {
        RunResult r = runProgram(EXE, {table, ref, merged, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE((r.out + r.err).find("outside merged record 2 (m3) of 4 bases"), std::string::npos) << r.out;
    }
}

// A merged file far larger than the memory the run is given, through a
// pipe: only the reference and one merged record at a time are held.
TEST_F(MergedStream, LargeMergedFileOnAPipeRunsInBoundedMemory)
{
    SKIP_UNDER_ASAN();
    const int records = 300;
    const std::string bases = repeatTo("ACGTTGCAAC", 1000000);   // 1 MB a record
    std::string fasta;
    fasta.reserve((size_t)records * (bases.size() + 20));
    for (int i = 0; i < records; i++)
        fasta += ">c" + std::to_string(i) + "\n" + bases + "\n";
    // a link into every tenth record
    std::string links;
    for (int i = 0; i < records; i += 10)
        links += "l 0 " + std::to_string(i) + " 1 1 4 100 200 0 0\n";
    writeFile(table, links);
    std::string out = dir + "/big.fa";
    // 120 MB of address space for a 300 MB merged file
    RunResult r = runProgram("/bin/sh", {"-c", "ulimit -v 120000; exec \"$0\" \"$@\"", EXE, table, ref, "-", out},
                             fasta);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // every tenth record loses 100 bases and gains 3; every line holds 60
    auto size = [](int64_t name_len, int64_t n) { return 2 + name_len + n + (n + 59) / 60; };
    int64_t expected = 0;
    for (int i = 0; i < records; i++)
        expected += size((int64_t)std::to_string(i).size() + 1, i % 10 == 0 ? 1000000 - 97 : 1000000);
    EXPECT_EQ(st.st_size, expected);
    // c0: 100 bases kept, the reverse complement of GGGTTT[2..4], then from 200 on
    std::string text = readFile(out);
    EXPECT_EQ(text.substr(0, 125), ">c0\n" + bases.substr(0, 60) + "\n" + bases.substr(60, 40) + "AAC" +
                                       bases.substr(200, 17));
    unlink(out.c_str());
}

// One merged record far larger than the memory the run is given, spliced
// across the stream's reads (links on both sides of a 1 MiB mark, one at
// the very end): held a piece at a time, in one pass into a file and in two
// passes onto standard output with an AGP file, with the bytes of the
// whole-record splice.
TEST_F(MergedStream, MergedRecordLargerThanTheMemoryIsSplicedInPieces)
{
    SKIP_UNDER_ASAN();
    const int64_t len = 160000000;
    const std::string bases = repeatTo("acgtACGTNnacgtACGTNnacgtACGTNnacgtACGTNnacgtACGTNnacgtACGTNnacgtACGTNnacgtA", len);
    std::string text = ">big one\n";
    text.reserve((size_t)len + (size_t)len / 70 + 100);
    for (int64_t at = 0; at < len; at += 77)
        text.append(bases, (size_t)at, 77).push_back('\n');
    text += ">small\nACGT\n";
    writeFile(merged, text);
    const int64_t mark = 1 << 20;
    writeFile(table, "a 1 0 0 0 6 1000 1010 0 0\nb 0 0 1 1 5 " + std::to_string(mark - 6) + " " +
                         std::to_string(mark + 4) + " 0 0\nc 0 0 0 0 3 " + std::to_string(len) + " " +
                         std::to_string(len) + " 0 0\n");
    std::string upper = bases;
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);
    // b: the reverse complement of GGGTTT[2..5]
    const std::string spliced = upper.substr(0, 1000) + "ACGTAC" + upper.substr(1010, (size_t)(mark - 6 - 1010)) +
                                "AAAC" + upper.substr((size_t)(mark + 4)) + "GGG";
    upper.clear();
    std::string want = ">big\n";
    for (size_t at = 0; at < spliced.size(); at += 60)
        want.append(spliced, at, 60).push_back('\n');
    want += ">small\nACGT\n";
    const std::string m1 = std::to_string(mark - 6), m2 = std::to_string(mark + 4), n = std::to_string(len);
    const std::string tail_to = std::to_string(spliced.size() - 3);
    const std::string agp = "##agp-version\t2.1\n"
                            "big\t1\t1000\t1\tW\tbig\t1\t1000\t+\n"
                            "big\t1001\t1006\t2\tW\tr1\t1\t6\t+\n"
                            "big\t1007\t" + std::to_string(mark - 6 - 4) + "\t3\tW\tbig\t1011\t" + m1 + "\t+\n"
                            "big\t" + std::to_string(mark - 6 - 3) + "\t" + std::to_string(mark - 6) +
                            "\t4\tW\tr0\t3\t6\t-\n"
                            "big\t" + std::to_string(mark - 5) + "\t" + tail_to + "\t5\tW\tbig\t" +
                            std::to_string(mark + 5) + "\t" + n + "\t+\n"
                            "big\t" + std::to_string(spliced.size() - 2) + "\t" + std::to_string(spliced.size()) +
                            "\t6\tW\tr0\t1\t3\t+\n"
                            "small\t1\t4\t1\tW\tsmall\t1\t4\t+\n";
    // 120 MB of address space for a record of 160 MB
    const std::string limit = "ulimit -v 120000; exec \"$0\" \"$@\"";
    const std::string out = dir + "/big.fa";
    RunResult one = runProgram("/bin/sh", {"-c", limit, EXE, table, ref, merged, out});
    ASSERT_EQ(one.status, 0) << one.out << one.err;
    EXPECT_TRUE(readFile(out) == want);
    unlink(out.c_str());
    const std::string agp_file = dir + "/big.agp";
    RunResult two = runProgram("/bin/sh", {"-c", limit, EXE, "-agp", agp_file, table, ref, merged, "-"});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(two.out == want);
    EXPECT_EQ(readFile(agp_file), agp);
    EXPECT_EQ(two.err, one.out);
}

// Standard output gets nothing before every link has passed, so the merged
// file is read twice; a file that changes in between is refused, not
// spliced by the positions checked on what it held before.
TEST_F(MergedStream, MergedFileChangedBeforeTheSecondPassIsRefused)
{
    const std::string bases = repeatTo("ACGTTGCAAC", 1000000);
    std::string fasta;
    for (int i = 0; i < 40; i++)
        fasta += ">c" + std::to_string(i) + "\n" + bases + "\n";
    writeFile(merged, fasta);
    writeFile(table, "l 0 39 0 1 4 999000 999990 0 0\n");
    std::string err = dir + "/err";
    FILE *p = popen(("exec '" + EXE + "' '" + table + "' '" + ref + "' '" + merged + "' - 2>'" + err + "'").c_str(),
                    "r");
    ASSERT_NE(p, nullptr);
    // the first bytes on standard output come from the second pass, which
    // then waits on the full pipe, far from the last record
    char first[4096];
    ASSERT_GT(fread(first, 1, sizeof first, p), 0u);
    ASSERT_EQ(truncate(merged.c_str(), (off_t)fasta.size() - 100), 0);
    while (fread(first, 1, sizeof first, p) > 0) {
    }
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string said = readFile(err);
    EXPECT_NE(said.find("ERROR main:: cannot read merged file " + merged + " again\n"), std::string::npos) << said;
    EXPECT_NE(said.find("patchfold: " + merged + ": changed while it was read: record 39 of 1000000 bases, then"),
              std::string::npos)
        << said;
}
