#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/bgzf_writer.h"
#include "common/outbuf.h"
#include "common/testutil.h"

// What a shell command prints; the test fails when it does not end with 0.
static std::string commandOutput(const std::string &cmd)
{
    FILE *p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr) << cmd;
    if (p == nullptr)
        return "";
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        s.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    return s;
}

static unsigned get16(const std::string &s, size_t at)
{
    return (unsigned char)s[at] | (unsigned)(unsigned char)s[at + 1] << 8;
}

// Walks the members of a BGZF file: each must have the BC field, a BSIZE
// that ends it exactly where the next begins, and decompress on its own to
// at most one block of input.  Returns the members' contents joined.
static std::string inflateMembers(const std::string &file, size_t *members)
{
    std::string out;
    *members = 0;
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    std::vector<char> block(BGZF_BLOCK_INPUT);
    size_t at = 0;
    while (at < file.size()) {
        EXPECT_GE(file.size() - at, 28u) << "member at " << at;
        if (file.size() - at < 28)
            break;
        static const unsigned char head[] = {0x1f, 0x8b, 8, 4};
        EXPECT_EQ(file.compare(at, 4, (const char *)head, 4), 0) << "member at " << at;
        EXPECT_EQ(get16(file, at + 10), 6u) << "XLEN at " << at;
        EXPECT_EQ(file.compare(at + 12, 4, std::string("BC\2\0", 4)), 0) << "BC field at " << at;
        size_t size = get16(file, at + 16) + 1;
        EXPECT_LE(at + size, file.size()) << "BSIZE at " << at;
        if (at + size > file.size())
            break;
        size_t n = 0;
        libdeflate_result r =
            libdeflate_gzip_decompress(d, file.data() + at, size, block.data(), block.size(), &n);
        EXPECT_EQ(r, LIBDEFLATE_SUCCESS) << "member at " << at;
        out.append(block.data(), n);
        at += size;
        ++*members;
    }
    libdeflate_free_decompressor(d);
    return out;
}

static std::string randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = (char)(rng() & 0xff);
    return s;
}

// Text that compresses like sequence data: records of bases and qualities.
static std::string readsText(size_t n)
{
    std::mt19937 rng(7);
    std::string s;
    for (int k = 0; s.size() < n; k++) {
        s += "@read_" + std::to_string(k) + "\n";
        for (int i = 0; i < 150; i++)
            s += "ACGT"[rng() & 3];
        s += "\n+\n";
        for (int i = 0; i < 150; i++)
            s += (char)('!' + rng() % 41);
        s += '\n';
    }
    s.resize(n);
    return s;
}

enum WriteStyle { IN_CHUNKS, BY_CHAR, AT_ONCE };

// Writes data through an OutBuf the way a program would.
static void writeThrough(OutBuf *o, const std::string &data, WriteStyle style)
{
    if (style == AT_ONCE) {
        outWrite(o, data.data(), data.size());
    } else if (style == BY_CHAR) {
        for (char c : data)
            outChar(o, c);
    } else {
        // uneven pieces, so that buffer edges fall inside a piece
        size_t at = 0;
        for (size_t piece = 1; at < data.size(); piece = piece * 7 % 100003 + 1) {
            size_t n = std::min(piece, data.size() - at);
            outWrite(o, data.data() + at, n);
            at += n;
        }
    }
}

struct RoundTripCase {
    const char *what;
    std::string data;
    WriteStyle style;
};

TEST(Bgzf, RoundTripsThroughEveryGzipReader)
{
    const RoundTripCase cases[] = {
        {"empty", "", IN_CHUNKS},
        {"small", "@r\nACGT\n+\n!!!!\n", BY_CHAR},
        {"exactly 64 KiB", readsText(65536), IN_CHUNKS},
        {"exactly one block", readsText(BGZF_BLOCK_INPUT), BY_CHAR},
        {"one buffer and a byte", readsText(BGZF_BUFFER + 1), IN_CHUNKS},
        {"multi-megabyte", readsText(9 << 20), IN_CHUNKS},
        {"multi-megabyte in one write", readsText(5 << 20), AT_ONCE},
        {"random", randomBytes(3 << 20, 1), IN_CHUNKS},
        {"random, one block", randomBytes(BGZF_BLOCK_INPUT, 2), AT_ONCE},
    };
    std::string dir = tempDir();
    for (const RoundTripCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir + "/x.gz";
        OutBuf o;
        ASSERT_EQ(outOpenFile(&o, path.c_str()), 0);
        writeThrough(&o, c.data, c.style);
        ASSERT_EQ(outClose(&o), 0);

        for (const char *reader : {"gzip -dc", "zcat", "bgzip -dc"})
            EXPECT_TRUE(commandOutput(std::string(reader) + " '" + path + "'") == c.data) << reader;

        std::string file = readFile(path);
        ASSERT_GE(file.size(), sizeof BGZF_EOF);
        EXPECT_EQ(file.substr(file.size() - sizeof BGZF_EOF), std::string((const char *)BGZF_EOF, sizeof BGZF_EOF));
        size_t members = 0;
        EXPECT_TRUE(inflateMembers(file, &members) == c.data);
        size_t blocks = (c.data.size() + BGZF_BLOCK_INPUT - 1) / BGZF_BLOCK_INPUT;
        EXPECT_EQ(members, blocks + 1);
    }
}

TEST(Bgzf, FlushInTheMiddleKeepsTheFileWhole)
{
    std::string path = tempDir() + "/f.gz";
    std::string data = readsText(3 << 20);
    OutBuf o;
    ASSERT_EQ(outOpenFile(&o, path.c_str()), 0);
    outWrite(&o, data.data(), 1000);
    EXPECT_EQ(outFlush(&o), 0);
    // what was flushed is on disk already, as whole members, under the
    // temporary name that takes the file's name at the close
    ASSERT_NE(o.file.temp, nullptr);
    EXPECT_FALSE(fileExists(path));
    size_t members = 0;
    EXPECT_EQ(inflateMembers(readFile(o.file.temp), &members), data.substr(0, 1000));
    EXPECT_EQ(members, 1u);
    outWrite(&o, data.data() + 1000, data.size() - 1000);
    EXPECT_EQ(outFlush(&o), 0);
    outInt(&o, -42);
    ASSERT_EQ(outClose(&o), 0);
    EXPECT_EQ(commandOutput("gzip -dc '" + path + "'"), data + "-42");
}

// ".gz" and ".bgz" give BGZF, ".zst" zstd; nothing else is compressed.
TEST(Bgzf, OnlyNamesEndingInGzBgzOrZstAreCompressed)
{
    std::string dir = tempDir();
    const struct {
        const char *name;
        const char *compressed; // the command that reads it back, or null for plain text
    } cases[] = {{"a.gz", "gzip -dc"},   {"a.fq.gz", "gzip -dc"}, {".gz", "gzip -dc"},     {"a.bgz", "bgzip -dc <"},
                 {"a.fa.bgz", "gzip -dc"}, {"a.zst", "zstd -qdc"},  {"a.fq.zst", "zstd -qdc"}, {"a.GZ", nullptr},
                 {"a.gzip", nullptr},    {"a.gz.txt", nullptr},   {"agz", nullptr},        {"a.ZST", nullptr},
                 {"a.zstd", nullptr},    {"a.bgzf", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name;
        OutBuf o;
        ASSERT_EQ(outOpenFile(&o, path.c_str()), 0);
        outStr(&o, "text\n");
        ASSERT_EQ(outClose(&o), 0);
        std::string file = readFile(path);
        if (c.compressed != nullptr) {
            EXPECT_NE(file, "text\n");
            EXPECT_EQ(commandOutput(std::string(c.compressed) + " '" + path + "'"), "text\n");
        } else {
            EXPECT_EQ(file, "text\n");
        }
    }
    OutBuf o;
    EXPECT_EQ(outOpenFile(&o, (dir + "/no/such/dir/x.gz").c_str()), -1);
    EXPECT_EQ(outClose(&o), -1);
}

TEST(Bgzf, WriteFailureIsReported)
{
    const struct {
        const char *what;
        const char *device;
        int flags;
        size_t size;
        int flush;   // what outFlush says before the close
    } cases[] = {
        // the only write is the end-of-file member, in the close
        {"full disk, nothing written", "/dev/full", O_WRONLY, 0, 0},
        {"full disk, small", "/dev/full", O_WRONLY, 100, -1},
        {"full disk, many buffers", "/dev/full", O_WRONLY, 8 * BGZF_BUFFER, -1},
        {"descriptor not open for writing", "/dev/null", O_RDONLY, 2 * BGZF_BUFFER, -1},
    };
    std::string data = readsText(8 * BGZF_BUFFER);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int fd = open(c.device, c.flags);
        ASSERT_GE(fd, 0);
        OutBuf o;
        ASSERT_EQ(outOpenCompressed(&o, fd), 0);
        writeThrough(&o, data.substr(0, c.size), IN_CHUNKS);
        // the writer holds only a few buffers: a failure long before the end
        // shows while writing, so that a program can stop early
        if (c.size >= 8 * BGZF_BUFFER) {
            EXPECT_TRUE(o.failed);
        }
        EXPECT_EQ(outFlush(&o), c.flush);
        EXPECT_EQ(outClose(&o), -1);
    }
}

// A file-size limit stands in for a disk that fills up part way: the write
// that crosses it comes back short, the next one fails.
TEST(Bgzf, DiskFillingUpFailsTheClose)
{
    std::string path = tempDir() + "/limited.gz";
    std::string data = randomBytes(3 << 20, 3);
    RunResult r = runInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {200000, 200000};
        setrlimit(RLIMIT_FSIZE, &lim);
        OutBuf o;
        if (outOpenFile(&o, path.c_str()) != 0)
            exit(2);
        writeThrough(&o, data, IN_CHUNKS);
        exit(outClose(&o) == -1 ? 0 : 1);
    });
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Bgzf, ProgramOutputMatchesThePlainRun)
{
    std::string dir = tempDir();
    std::string in = std::string(EXAMPLES_DIR) + "/bee_virus_reads_4k.fastq";
    RunResult plain = runProgram(TAGWRIGHT_BIN, {in, dir + "/out.fq"});
    RunResult packed = runProgram(TAGWRIGHT_BIN, {in, dir + "/out.fq.gz"});
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(packed.status, 0);
    EXPECT_EQ(packed.out, plain.out);
    EXPECT_EQ(packed.err, plain.err);
    std::string expect = readFile(dir + "/out.fq");
    EXPECT_GT(expect.size(), BGZF_BUFFER);
    EXPECT_TRUE(commandOutput("gzip -dc '" + dir + "/out.fq.gz'") == expect);
    EXPECT_TRUE(commandOutput("bgzip -dc '" + dir + "/out.fq.gz'") == expect);
}

TEST(Bgzf, ProgramReportsAFailedWriteAsForAPlainFile)
{
    std::string dir = tempDir();
    std::string in = std::string(EXAMPLES_DIR) + "/bee_virus_reads_4k.fastq";
    // a file-size limit of a few kilobytes, far below either output
    const char *limited = "ulimit -f 16; trap '' XFSZ; exec \"$0\" \"$@\"";
    RunResult plain = runProgram("/bin/sh", {"-c", limited, TAGWRIGHT_BIN, in, dir + "/out.fq"});
    RunResult packed = runProgram("/bin/sh", {"-c", limited, TAGWRIGHT_BIN, in, dir + "/out.fq.gz"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(packed.status, plain.status);
    std::string expect = plain.out;
    size_t at = expect.find(dir + "/out.fq");
    ASSERT_NE(at, std::string::npos) << plain.out;
    expect.insert(at + dir.size() + 7, ".gz");
    EXPECT_EQ(packed.out, expect);
}
