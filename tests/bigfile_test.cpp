// Inputs beyond what 32-bit sizes hold: a sequence file of more than 2 GiB
// must load whole through the chunked reads, and a sequence, a record count or
// a table whose size does not fit a 32-bit field must be refused with a
// message instead of wrapping.  The sequence files are written sparse (holes
// of zero bytes, which the loader takes as bases), so they cost no disk space;
// the count and row tests write 2 GiB for real.  Each test needs a few GiB of
// memory and some seconds, so they run only with SUITE_SLOW_TESTS=1, which
// `make test` sets for the normal build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/testutil.h"
#include "fast/fast.h"
#include "libapi/libapi.h"

namespace {

#define REQUIRE_SLOW()                                                          \
    do {                                                                        \
        const char *v = getenv("SUITE_SLOW_TESTS");                             \
        if (v == nullptr || strcmp(v, "1") != 0)                                \
            GTEST_SKIP() << "needs a few GiB and some seconds: SUITE_SLOW_TESTS=1"; \
    } while (0)

constexpr int64_t GIB = 1LL << 30;

// A file of `length` bytes, zero except for the given pieces.
void writeSparse(const std::string &path, int64_t length,
                 const std::vector<std::pair<int64_t, std::string>> &pieces)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, length), 0);
    for (const auto &p : pieces)
        ASSERT_EQ(pwrite(fd, p.second.data(), p.second.size(), p.first), (ssize_t)p.second.size());
    close(fd);
}

// `length` copies of one byte, then the tail, written for real.
void writeFilled(const std::string &path, int64_t length, char byte, const std::string &tail)
{
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::vector<char> buf(1 << 20, byte);
    for (int64_t left = length; left > 0;) {
        size_t n = left < (int64_t)buf.size() ? (size_t)left : buf.size();
        ASSERT_EQ(fwrite(buf.data(), 1, n, fp), n);
        left -= (int64_t)n;
    }
    ASSERT_EQ(fwrite(tail.data(), 1, tail.size(), fp), tail.size());
    ASSERT_EQ(fclose(fp), 0);
}

// Three records of 750,000,000 bases and a short last one: 2.25 GB, so the
// reads cross the 2 GiB mark and several chunk seams.  Marker bases sit
// across the first chunk seam (1,024,000,000) and at the very end.
struct BigFasta {
    std::string path;
    int64_t seq_len = 750000000;
    int64_t b_start = 0;   // file offset of record b's first base
    int64_t length = 0;
};

BigFasta makeBigFasta(const std::string &dir)
{
    BigFasta f;
    f.path = dir + "/big.fa";
    const int64_t L = f.seq_len;
    // ">a\n" L "\n>b\n" L "\n>c\n" L "\n>z\nACGTTGCA\n"
    const int64_t a_start = 3;
    f.b_start = a_start + L + 4;
    const int64_t c_start = f.b_start + L + 4;
    const int64_t z_at = c_start + L;
    std::vector<std::pair<int64_t, std::string>> pieces = {
        {0, ">a\n"},
        {a_start + L, "\n>b\n"},
        {f.b_start + L, "\n>c\n"},
        {z_at, "\n>z\nACGTTGCA\n"},
        {1024000000 - 2, "TTTT"},   // inside record b, across the first chunk seam
    };
    f.length = z_at + 13;
    // the bases written for real: a NUL byte, which a hole would read as,
    // refuses a sequence file
    writeFilled(f.path, f.length, 'G', "");
    int fd = open(f.path.c_str(), O_WRONLY);
    EXPECT_GE(fd, 0);
    for (const auto &p : pieces)
        EXPECT_EQ(pwrite(fd, p.second.data(), p.second.size(), p.first), (ssize_t)p.second.size());
    close(fd);
    EXPECT_GT(f.length, 2 * GIB);
    return f;
}

TEST(BeyondTwoGiB, TwoPassLoaderReadsTheWholeFile)
{
    REQUIRE_SLOW();
    BigFasta f = makeBigFasta(tempDir());
    const int64_t size = f.length + 1;
    char *block = (char *)calloc((size_t)size, 1);
    ASSERT_NE(block, nullptr);
    int counted = extractFastq(f.path.c_str(), block, size);
    EXPECT_EQ(counted, 4);
    std::vector<SeqRecord> recs((size_t)counted + 1);
    int n = 0;
    int64_t total = 0;
    ASSERT_EQ(decodeFastq(f.path.c_str(), &n, &total, block, size, recs.data()), recs.data());
    ASSERT_EQ(n, 4);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(recs[(size_t)i].len, f.seq_len) << i;
    EXPECT_EQ(total, 3 * f.seq_len + 8);
    EXPECT_STREQ(recs[1].name, "b");
    const int64_t seam = 1024000000 - 2 - f.b_start;
    EXPECT_EQ(std::string(recs[1].bases + seam - 1, 6), "GTTTTG");
    EXPECT_EQ(std::string(recs[3].bases, 8), "ACGTTGCA");
    free(block);
}

TEST(BeyondTwoGiB, OneCallLoaderReadsTheWholeFile)
{
    REQUIRE_SLOW();
    BigFasta f = makeBigFasta(tempDir());
    int n = 0;
    int64_t total = 0;
    SeqRecord *recs = decodeFastq2(f.path.c_str(), &n, &total, 20);
    ASSERT_NE(recs, nullptr);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(total, 3 * f.seq_len + 8);
    EXPECT_EQ(std::string(recs[3].bases, 8), "ACGTTGCA");
    free(recs[0].name);
    free(recs);
}

TEST(BeyondTwoGiB, SequenceLongerThanA32BitLengthIsRefused)
{
    REQUIRE_SLOW();
    std::string dir = tempDir();
    std::string path = dir + "/long.fa";
    const int64_t bases = 2 * GIB + 16;
    writeSparse(path, 3 + bases + 1, {{0, ">r\n"}, {3 + bases, "\n"}});

    int n = -1;
    int64_t total = -1;
    EXPECT_EQ(decodeFastq2(path.c_str(), &n, &total, 20), nullptr);

    RunResult r = runProgram(TAGWRIGHT_BIN, {path, dir + "/out.fq"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("r has more than 2147483647 bases"), std::string::npos) << r.out;
    EXPECT_FALSE(fileExists(dir + "/out.fq"));
}

// A failure that comes after records were written: the file of the output's
// name stays as it was, the messages are those of the whole-load run, and one
// line names the cause.
TEST(BeyondTwoGiB, RefusalAfterWrittenRecordsKeepsThePreviousOutput)
{
    REQUIRE_SLOW();
    const std::string dir = tempDir();
    // a sequence over a 32-bit length after a few good records, written
    // sparse: its bases are zero bytes
    const std::string path = dir + "/long.fa";
    std::string head;
    for (int i = 0; i < 50; i++)
        head += ">r" + std::to_string(i) + "\n" + std::string(1200, 'A') + "\n";
    head += ">big\n";
    const int64_t bases = 2 * GIB + 16;
    writeSparse(path, (int64_t)head.size() + bases, {{0, head}});
    writeFile(dir + "/out.fq", "kept until the run starts writing");
    RunResult r = runProgram(TAGWRIGHT_BIN, {path, dir + "/out.fq"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "name:  Contig\nerror decodeFastq: big has more than 2147483647 bases\nno query data found.\n");
    EXPECT_EQ(r.err, "tagwright: " + path + ": record big has more than 2147483647 bases\n");
    EXPECT_EQ(readFile(dir + "/out.fq"), "kept until the run starts writing");
}

TEST(BeyondTwoGiB, RecordCountBeyondAnIntIsRefused)
{
    REQUIRE_SLOW();
    std::string path = tempDir() + "/many.fa";
    // every ">" on a header line counts as a record
    const int64_t marks = 2 * GIB + 16;
    writeFilled(path, marks, '>', "\nACGT\n");
    const int64_t size = marks + 6 + 1;
    char *block = (char *)calloc((size_t)size, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(extractFastq(path.c_str(), block, size), 0);
    SeqRecord spare[2] = {};
    int n = -1;
    int64_t total = -1;
    EXPECT_EQ(decodeFastq(path.c_str(), &n, &total, block, size, spare), nullptr);
    free(block);
}

TEST(BeyondTwoGiB, HitTableWithMoreRowsThanAnIntIsRefused)
{
    REQUIRE_SLOW();
    std::string path = tempDir() + "/rows.txt";
    writeFilled(path, 2 * GIB + 16, '\n', "");
    for (const char *bin : {HITSIEVE_BIN, HITSIEVE2_BIN}) {
        RunResult r = runProgram(bin, {path});
        EXPECT_EQ(r.status, 1) << bin;
        EXPECT_FALSE(r.out.empty()) << bin;
        EXPECT_EQ(r.out.find("Job finished"), std::string::npos) << bin;
    }
}

// A long FASTQ stream (30 GB unless SUITE_STREAM_BYTES says otherwise) fed
// through a pipe into `tagwright -`: every record is counted, and the
// program's peak resident memory stays under 64 MiB however long the input.
TEST(StreamThroughAPipe, ThirtyGigabytesOfReadsInBoundedMemory)
{
    REQUIRE_SLOW();
    int64_t want_bytes = 30000000000LL;
    if (const char *v = getenv("SUITE_STREAM_BYTES"))
        want_bytes = strtoll(v, nullptr, 10);

    // one block of 150-base records, written again and again
    std::string block;
    int64_t per_block = 0;
    const std::string seq(150, 'A'), qual(150, 'I');
    while (block.size() < (1u << 20)) {
        block += "@read" + std::to_string(per_block) + "\n" + seq + "\n+\n" + qual + "\n";
        per_block++;
    }
    const int64_t blocks = (want_bytes + (int64_t)block.size() - 1) / (int64_t)block.size();

    const std::string dir = tempDir();
    const std::string path = silentStubPath();
    const std::string report = dir + "/stdout";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        int out = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        close(out);
        setenv("PATH", path.c_str(), 1);
        execl(TAGWRIGHT_BIN, TAGWRIGHT_BIN, "-", "/dev/null", (char *)nullptr);
        _exit(127);
    }
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);
    bool wrote_all = true;
    for (int64_t b = 0; b < blocks && wrote_all; b++) {
        for (size_t done = 0; done < block.size();) {
            ssize_t n = write(fds[1], block.data() + done, block.size() - done);
            if (n <= 0) {
                wrote_all = false;
                break;
            }
            done += (size_t)n;
        }
    }
    close(fds[1]);
    int status = 0;
    struct rusage ru;
    ASSERT_EQ(wait4(pid, &status, 0, &ru), pid);
    EXPECT_TRUE(wrote_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const int64_t records = blocks * per_block;
    const std::string out = readFile(report);
    EXPECT_NE(out.find("Number of shotgun reads  " + std::to_string(records) + " \n"), std::string::npos) << out;
    EXPECT_NE(out.find("Job finished for " + std::to_string(records) + " contigs!\n"), std::string::npos) << out;
    EXPECT_LT(ru.ru_maxrss, 64L * 1024) << "peak resident memory in KiB";
}

}  // namespace
