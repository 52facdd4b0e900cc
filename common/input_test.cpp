// Every kind of input the layer takes (a file, standard input redirected from
// a file or a pipe, a named pipe, a /dev/fd path as process substitution
// gives, a device) in every encoding (plain, gzip, gzip members, BGZF, zstd
// frames) must read as the same bytes, as often as a program asks; inputs that
// do not decode must fail their reads, keeping the reason and offset for the
// program's refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <isa-l/crc.h>

#include "common/fields.h"
#include "common/infile.h"
#include "common/lines.h"
#include "common/testutil.h"

namespace {

// Runs a shell command line; fails the test when it does not succeed.
void sh(const std::string &cmd)
{
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

// Sample reads, repeated to more than the decoder's blocks and raw buffers
// hold, so that every hand-over between them is crossed.
struct Fixture {
    std::string dir, text, plain;
    std::vector<std::pair<std::string, std::string>> encoded;   // (kind, path)
};

const Fixture &fixture()
{
    static Fixture f;
    if (!f.dir.empty())
        return f;
    f.dir = tempDir();
    std::string reads = readFile(EXAMPLES_DIR "/bee_virus_reads_4k.fastq");
    for (int i = 0; i < 6; i++)
        f.text += reads;
    f.plain = f.dir + "/reads.fq";
    writeFile(f.plain, f.text);
    // three parts cut in mid-record, each compressed on its own
    const size_t third = f.text.size() / 3;
    for (int i = 0; i < 3; i++)
        writeFile(f.dir + "/part" + std::to_string(i),
                  f.text.substr(i * third, i == 2 ? std::string::npos : third));
    const std::string d = "'" + f.dir + "'";
    sh("gzip -c " + d + "/reads.fq > " + d + "/reads.gz");
    sh("for i in 0 1 2; do gzip -c " + d + "/part$i; done > " + d + "/members.gz");
    sh("bgzip -c " + d + "/reads.fq > " + d + "/reads.bgzf");
    sh("zstd -q -c " + d + "/reads.fq > " + d + "/reads.zst");
    sh("for i in 0 1 2; do zstd -q -c " + d + "/part$i; done > " + d + "/frames.zst");
    sh("bzip2 -c " + d + "/reads.fq > " + d + "/reads.bz2");
    sh("for i in 0 1 2; do bzip2 -c " + d + "/part$i; done > " + d + "/streams.bz2");
    sh("xz -c " + d + "/reads.fq > " + d + "/reads.xz");
    // xz allows zero bytes, four at a time, between streams
    sh("for i in 0 1 2; do xz -c " + d + "/part$i; printf '\\0\\0\\0\\0'; done > " + d + "/streams.xz");
    f.encoded = {{"plain", f.plain},
                 {"bzip2", f.dir + "/reads.bz2"},
                 {"bzip2 streams", f.dir + "/streams.bz2"},
                 {"xz", f.dir + "/reads.xz"},
                 {"xz streams and padding", f.dir + "/streams.xz"},
                 {"gzip", f.dir + "/reads.gz"},
                 {"gzip members", f.dir + "/members.gz"},
                 {"bgzf", f.dir + "/reads.bgzf"},
                 {"zstd", f.dir + "/reads.zst"},
                 {"zstd frames", f.dir + "/frames.zst"}};
    return f;
}

// All bytes of an open input, read in pieces of an odd size; "<read failed>"
// appended when a read fails.
std::string drain(InFile *in)
{
    std::string s;
    std::vector<char> buf(100003);
    for (;;) {
        int64_t n = inRead(in, buf.data(), (int64_t)buf.size());
        if (n < 0)
            return s + "<read failed>";
        if (n == 0)
            return s;
        s.append(buf.data(), (size_t)n);
    }
}

enum Mode { ONE_STREAM, PASSES };

// What a program reading path that way sees: one stream pass, or a measure
// and two full passes, which must agree (reported as a mismatch otherwise).
std::string readAs(const std::string &path, Mode mode)
{
    InFile in;
    if (mode == ONE_STREAM) {
        if (inOpenStream(&in, path.c_str()) != 0)
            return std::string("<cannot open: ") + inOpenError() + ">";
        std::string s = drain(&in);
        inClose(&in);
        return s;
    }
    const int64_t size = inMeasure(path.c_str());
    if (size < 0)
        return std::string("<cannot measure: ") + inOpenError() + ">";
    std::string passes[2];
    for (std::string &s : passes) {
        if (inOpen(&in, path.c_str()) != 0)
            return std::string("<cannot open: ") + inOpenError() + ">";
        s = drain(&in);
        inClose(&in);
    }
    if (passes[0] != passes[1] || (int64_t)passes[0].size() != size)
        return "<passes disagree: measured " + std::to_string(size) + ", read " +
               std::to_string(passes[0].size()) + " and " + std::to_string(passes[1].size()) + ">";
    return passes[0];
}

enum Kind { FILE_PATH, FIFO, DEV_FD, STDIN_FILE, STDIN_PIPE };
const char *const KIND_NAME[] = {"file", "named pipe", "/dev/fd pipe", "stdin from a file", "stdin from a pipe"};

// Reads the bytes of `file` delivered as the given kind of input.
std::string readVia(Kind kind, const std::string &file, Mode mode)
{
    static int serial = 0;
    const std::string bytes = readFile(file);
    if (kind == FILE_PATH)
        return readAs(file, mode);
    if (kind == FIFO) {
        std::string fifo = tempDir() + "/fifo" + std::to_string(serial++);
        if (mkfifo(fifo.c_str(), 0600) != 0)
            return "<mkfifo failed>";
        std::thread w = feedFifo(fifo, bytes);
        std::string s = readAs(fifo, mode);
        w.join();
        return s;
    }
    if (kind == DEV_FD) {
        int p[2];
        if (pipe(p) != 0)
            return "<pipe failed>";
        std::thread w = feedDescriptor(p[1], bytes);
        const std::string path = "/dev/fd/" + std::to_string(p[0]);
        std::string s = readAs(path, mode);
        close(p[0]);
        w.join();
        inForget(path.c_str());   // the descriptor number is used again
        return s;
    }
    // standard input is the process's own: read it in a child
    RunResult r = runInChild([&] {
        if (kind == STDIN_FILE) {
            int fd = open(file.c_str(), O_RDONLY);
            dup2(fd, 0);
            close(fd);
            std::string s = readAs("-", mode);
            fwrite(s.data(), 1, s.size(), stdout);
            return;
        }
        int p[2];
        if (pipe(p) != 0)
            return;
        dup2(p[0], 0);
        close(p[0]);
        std::thread w = feedDescriptor(p[1], bytes);
        std::string s = readAs("-", mode);
        close(0);
        w.join();
        fwrite(s.data(), 1, s.size(), stdout);
    });
    if (r.status != CHILD_RETURNED)
        return "<child ended with " + std::to_string(r.status) + ": " + r.err + ">";
    return r.out;
}

// A short description instead of megabytes of text when reads differ.
::testing::AssertionResult sameBytes(const std::string &got, const std::string &want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        at++;
    return ::testing::AssertionFailure() << "read " << got.size() << " bytes, want " << want.size()
                                         << ", first difference at " << at << ": "
                                         << got.substr(at, 80);
}

} // namespace

TEST(InputKinds, EverySourceAndEncodingReadsAsThePlainFile)
{
    const Fixture &f = fixture();
    for (Kind kind : {FILE_PATH, FIFO, DEV_FD, STDIN_FILE, STDIN_PIPE})
        for (const auto &[name, path] : f.encoded)
            for (Mode mode : {ONE_STREAM, PASSES})
                EXPECT_TRUE(sameBytes(readVia(kind, path, mode), f.text))
                    << KIND_NAME[kind] << ", " << name << (mode == PASSES ? ", measured and read twice" : ", one stream");
}

TEST(InputKinds, DeviceAndEmptyInputsReadEmpty)
{
    std::string dir = tempDir();
    writeFile(dir + "/empty", "");
    sh("gzip -c < /dev/null > '" + dir + "/empty.gz'");
    sh("zstd -q -c < /dev/null > '" + dir + "/empty.zst'");
    sh("printf '' | gzip -c > '" + dir + "/two.gz' && gzip -c < /dev/null >> '" + dir + "/two.gz'");
    for (const char *name : {"/empty", "/empty.gz", "/empty.zst", "/two.gz"})
        for (Mode mode : {ONE_STREAM, PASSES}) {
            EXPECT_EQ(readAs(dir + name, mode), "") << name;
            EXPECT_EQ(readVia(DEV_FD, dir + name, mode), "") << name << " through a pipe";
        }
    EXPECT_EQ(readAs("/dev/null", PASSES), "");
    EXPECT_EQ(readAs("/dev/null", ONE_STREAM), "");
    EXPECT_EQ(inMeasure((dir + "/empty.gz").c_str()), 0);
}

// A short gzip member among others, and input shorter than any magic number.
TEST(InputKinds, TinyInputsAreTheirFormatOrPlain)
{
    std::string dir = tempDir();
    for (const char *text : {"x", "\x1f", "\x1f\x8b", "(\xb5/", "ab\n"}) {
        writeFile(dir + "/t", text);
        EXPECT_EQ(readAs(dir + "/t", ONE_STREAM), text);
    }
    sh("printf 'a b' | gzip -c > '" + dir + "/m.gz' && printf '' | gzip -c >> '" + dir +
       "/m.gz' && printf ' c\\n' | gzip -c >> '" + dir + "/m.gz'");
    EXPECT_EQ(readAs(dir + "/m.gz", PASSES), "a b c\n");
}

namespace {

void put16(std::string *s, unsigned v)
{
    s->push_back((char)(v & 0xff));
    s->push_back((char)(v >> 8 & 0xff));
}

void put32(std::string *s, uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

uint32_t crc32Of(const std::string &s)
{
    return crc32_gzip_refl(0, (const unsigned char *)s.data(), s.size());
}

// A gzip member of data in stored deflate blocks, its header with a file
// name and, when hcrc is set, the header CRC-16 (FHCRC) that gzip -d checks.
std::string gzipMember(const std::string &data, const std::string &name, bool hcrc)
{
    std::string m = "\x1f\x8b\x08";
    m.push_back((char)(8 | (hcrc ? 2 : 0)));
    m += std::string(5, '\0') + "\x03" + name + std::string(1, '\0');
    if (hcrc)
        put16(&m, crc32Of(m) & 0xffff);
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(65535, data.size() - at);
        m.push_back(at + n == data.size() ? 1 : 0);
        put16(&m, (unsigned)n);
        put16(&m, (unsigned)~n & 0xffff);
        m += data.substr(at, n);
        at += n;
    } while (at < data.size());
    put32(&m, crc32Of(data));
    put32(&m, (uint32_t)data.size());
    return m;
}

struct Broken {
    const char *what;
    std::string bytes;
    const char *reason;
    int64_t offset;   // -1: not checked
    bool clean_prefix = true;   // the bytes before the failure are the input's
};

std::vector<Broken> brokenInputs()
{
    const Fixture &f = fixture();
    const std::string gz = readFile(f.dir + "/reads.gz");
    const std::string members = readFile(f.dir + "/members.gz");
    const std::string zst = readFile(f.dir + "/frames.zst");
    const std::string bz = readFile(f.dir + "/streams.bz2");
    const std::string xz = readFile(f.dir + "/streams.xz");
    const std::string bz_one = readFile(f.dir + "/reads.bz2");
    const std::string xz_one = readFile(f.dir + "/reads.xz");
    std::string bad_bz = bz_one, bad_xz = xz_one;
    bad_bz[bad_bz.size() / 2] ^= 0x40;
    bad_xz[bad_xz.size() / 2] ^= 0x40;
    std::string bad_hcrc = gzipMember("@r\nACGT\n+\nIIII\n", "name.fq", true);
    bad_hcrc[10 + 8] ^= 1;   // the header's CRC-16, after the fixed part and the name
    std::string bad_crc = gz;
    bad_crc[bad_crc.size() - 8] ^= 1;   // the CRC-32 of the member's bytes
    std::string bad_size = gz;
    bad_size[bad_size.size() - 1] ^= 1;
    std::string bad_block = gz;
    // the first deflate block header, after the stored file name: type 3 is invalid
    const size_t deflate_at = (gz[3] & 8) != 0 ? gz.find('\0', 10) + 1 : 10;
    bad_block[deflate_at] = (char)0xff;
    std::string bad_zst = zst;
    bad_zst[zst.size() / 2] ^= 0x40;
    const int64_t gz_n = (int64_t)gz.size(), members_n = (int64_t)members.size(), zst_n = (int64_t)zst.size();
    return {
        {"gzip cut in its trailer", gz.substr(0, gz.size() - 3), "truncated gzip input", gz_n - 3},
        {"gzip cut in mid-stream", gz.substr(0, gz.size() / 2), "truncated gzip input", gz_n / 2},
        {"gzip cut in its header", gz.substr(0, 5), "truncated gzip input", 5},
        {"last member cut", members.substr(0, members.size() - 100), "truncated gzip input", members_n - 100},
        {"trailing garbage", members + "garbage\n", "trailing data that is not a gzip member", members_n},
        {"trailing zeros", gz + std::string(4, '\0'), "trailing data that is not a gzip member", gz_n},
        {"bad CRC", bad_crc, "gzip checksum mismatch", -1},
        {"bad length", bad_size, "gzip checksum mismatch", -1},
        {"bad deflate block", bad_block, "invalid deflate data", -1},
        {"zstd cut", zst.substr(0, zst.size() - 10), "truncated zstd input", zst_n - 10},
        {"zstd trailing garbage", zst + "garbage", "Unknown frame descriptor", -1},
        {"zstd corrupt", bad_zst, "", -1, false},
        {"bzip2 cut", bz.substr(0, bz.size() - 10), "truncated bzip2 input", (int64_t)bz.size() - 10},
        {"bzip2 trailing garbage", bz + "garbage\n", "trailing data that is not a bzip2 stream", (int64_t)bz.size()},
        {"bzip2 corrupt", bad_bz, "corrupt bzip2 data", -1, false},
        {"xz cut", xz.substr(0, xz.size() - 10), "truncated xz input", (int64_t)xz.size() - 10},
        {"xz trailing garbage", xz + "garbage\n", "trailing data that is not an xz stream", (int64_t)xz.size()},
        {"xz corrupt", bad_xz, "corrupt xz data", -1, false},
        {"gzip header checksum", bad_hcrc, "gzip header checksum mismatch", 18, false},
    };
}

} // namespace

// The read fails (after the bytes before the damage, for a stream) and keeps
// the reason and where for the program's one refusal line; the layer itself
// prints nothing.  Each line the child prints ends with the reason it got.
TEST(BrokenInput, ReadsFailKeepingReasonAndOffsetAndPrintNothing)
{
    std::string dir = tempDir();
    int i = 0;
    for (const Broken &b : brokenInputs()) {
        for (Mode mode : {ONE_STREAM, PASSES}) {
            const std::string path = dir + "/broken" + std::to_string(i++);
            writeFile(path, b.bytes);
            RunResult r = runInChild([&] {
                InFile in;
                if (mode == PASSES) {
                    // measuring fails; opening works and its reads fail, twice
                    const long long size = inMeasure(path.c_str());
                    printf("measure %lld: %s\n", size, inOpenError());
                    for (int pass = 0; pass < 2; pass++) {
                        if (inOpen(&in, path.c_str()) != 0)
                            return;
                        std::string s = drain(&in);
                        inClose(&in);
                        printf("pass %d %s: %s\n", pass, s == "<read failed>" ? "failed at once" : "",
                               inReadError(&in));
                    }
                    return;
                }
                if (inOpenStream(&in, path.c_str()) != 0)
                    return;
                std::string s = drain(&in);
                const std::string mark = "<read failed>";
                const bool failed = s.size() >= mark.size() && s.compare(s.size() - mark.size(), mark.size(), mark) == 0;
                if (failed)
                    s.resize(s.size() - mark.size());
                const bool clean = fixture().text.compare(0, s.size(), s) == 0;
                inClose(&in);
                printf("stream %s %d: %s\n", failed ? "failed" : "ended", clean || !b.clean_prefix, inReadError(&in));
            });
            const std::string what = std::string(b.what) + (mode == PASSES ? ", passes" : ", stream");
            ASSERT_EQ(r.status, CHILD_RETURNED) << what << "\n" << r.err;
            EXPECT_EQ(r.err, "") << what;
            std::vector<std::string> heads, reasons;
            for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) {
                const size_t colon = r.out.find(": ", at);
                ASSERT_LT(colon, nl) << what << "\n" << r.out;
                heads.push_back(r.out.substr(at, colon - at));
                reasons.push_back(r.out.substr(colon + 2, nl - colon - 2));
            }
            if (mode == PASSES) {
                EXPECT_EQ(heads, (std::vector<std::string>{"measure -1", "pass 0 failed at once", "pass 1 failed at once"}))
                    << what;
            } else {
                EXPECT_EQ(heads, std::vector<std::string>{"stream failed 1"}) << what << ": the bytes before the damage are the input's";
            }
            // the measure, every pass and the stream name the same damage at the same place
            for (const std::string &why : reasons) {
                EXPECT_EQ(why.rfind(b.reason, 0), 0u) << what << ": " << why;
                const size_t at = why.rfind(" at byte ");
                ASSERT_NE(at, std::string::npos) << what << ": " << why;
                if (b.offset >= 0) {
                    EXPECT_EQ(why.substr(at), " at byte " + std::to_string(b.offset)) << what;
                }
                EXPECT_EQ(why, reasons[0]) << what;
            }
        }
    }
}

// A failed read of a plain file keeps the system's words; an input that
// never failed says only that reading failed, for a reader that gave up on
// its own.
TEST(BrokenInput, ReadErrorOfAFileKeepsTheSystemsWords)
{
    InFile in;
    ASSERT_EQ(inOpen(&in, "/proc/self/mem"), 0);
    char buf[64];
    EXPECT_EQ(inRead(&in, buf, sizeof buf), -1);
    inClose(&in);
    EXPECT_STREQ(inReadError(&in), "Input/output error");
    ASSERT_EQ(inOpen(&in, fixture().plain.c_str()), 0);
    EXPECT_GT(inRead(&in, buf, sizeof buf), 0);
    EXPECT_STREQ(inReadError(&in), "read error");
    inClose(&in);
}

// A writer that stops in mid-record leaves exactly what it wrote, for line
// and field readers alike.
TEST(PipeInput, WriterClosingInMidRecordGivesTheBytesWritten)
{
    const std::string written = "r1 10 20\nr2 30 4";
    std::string dir = tempDir();
    writeFile(dir + "/cut", written);
    for (Mode mode : {ONE_STREAM, PASSES}) {
        EXPECT_EQ(readVia(DEV_FD, dir + "/cut", mode), written);
        EXPECT_EQ(readVia(FIFO, dir + "/cut", mode), written);
    }
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::thread w = feedDescriptor(p[1], written);
    const std::string path = "/dev/fd/" + std::to_string(p[0]);
    InFile in;
    ASSERT_EQ(inOpenStream(&in, path.c_str()), 0);
    char buf[4096];
    FieldReader r;
    fieldReaderInit(&r, &in, buf, sizeof buf);
    char name[16];
    int64_t a = 0, b = 0;
    EXPECT_EQ(readText(&r, name, sizeof name), 2);
    EXPECT_EQ(readInt64(&r, &a), FIELD_OK);
    EXPECT_EQ(readInt64(&r, &b), FIELD_OK);
    EXPECT_EQ(a + b, 30);
    EXPECT_EQ(readText(&r, name, sizeof name), 2);
    EXPECT_EQ(readInt64(&r, &a), FIELD_OK);
    EXPECT_EQ(readInt64(&r, &b), FIELD_OK);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(readInt64(&r, &b), FIELD_END);
    EXPECT_FALSE(fieldReaderFailed(&r));
    inClose(&in);
    close(p[0]);
    w.join();
    // read once as a stream, the pipe is gone: a second look is refused
    EXPECT_EQ(inMeasure(path.c_str()), -1);
    EXPECT_STREQ(inOpenError(), "was read once as a stream already; it cannot be read again");
    EXPECT_EQ(inOpen(&in, path.c_str()), -1);
    inForget(path.c_str());
}

namespace {

// Descriptors of this process that point into dir.
int descriptorsInto(const std::string &dir)
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (struct dirent *e = readdir(d)) {
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t k = readlink(link.c_str(), target, sizeof target - 1);
        if (k > 0 && std::string(target, (size_t)k).rfind(dir + "/", 0) == 0)
            n++;
    }
    closedir(d);
    return n;
}

bool emptyDir(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    int n = 0;
    while (struct dirent *e = readdir(d))
        n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
    return n == 0;
}

// Runs body with TMPDIR set to dir.
void withTmpdir(const std::string &dir, const std::function<void()> &body)
{
    const char *old = getenv("TMPDIR");
    std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", dir.c_str(), 1);
    body();
    if (old != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace

// The decoded copy has no name from the start and its space is freed with it.
TEST(Spool, CopyHasNoNameAndGoesWithItsRecord)
{
    const Fixture &f = fixture();
    const std::string spools = tempDir();
    const std::string gz = f.dir + "/reads.gz";
    inForget(gz.c_str());   // copied by an earlier test
    withTmpdir(spools, [&] {
        EXPECT_EQ(inMeasure(gz.c_str()), (int64_t)f.text.size());
        EXPECT_TRUE(emptyDir(spools));
        EXPECT_EQ(descriptorsInto(spools), 1);
        InFile a, b;
        ASSERT_EQ(inOpen(&a, gz.c_str()), 0);
        ASSERT_EQ(inOpen(&b, gz.c_str()), 0);
        EXPECT_EQ(descriptorsInto(spools), 1) << "one copy, however many opens";
        // each open reads at its own offset
        char x[5], y[5];
        ASSERT_EQ(inRead(&a, x, 5), 5);
        ASSERT_EQ(inRead(&a, x, 5), 5);
        ASSERT_EQ(inRead(&b, y, 5), 5);
        EXPECT_EQ(std::string(y, 5), f.text.substr(0, 5));
        EXPECT_EQ(std::string(x, 5), f.text.substr(5, 5));
        // the identity is the copy's, the same for every open, and its size the decoded size
        InFileId ia, ib;
        ASSERT_EQ(inIdentify(&a, &ia), 0);
        ASSERT_EQ(inIdentify(&b, &ib), 0);
        EXPECT_EQ(ia.ino, ib.ino);
        // written once and never again: unchanged from one pass to the next
        EXPECT_TRUE(inUnchangedSince(&ia, &ib));
        EXPECT_EQ(ia.size, (int64_t)f.text.size());
        struct stat st;
        ASSERT_EQ(stat(gz.c_str(), &st), 0);
        EXPECT_NE(ia.ino, (int64_t)st.st_ino);
        EXPECT_EQ(inLength(&a), (int64_t)f.text.size());
        inClose(&a);
        inClose(&b);
        inForget(gz.c_str());
        EXPECT_EQ(descriptorsInto(spools), 0);
        // a copy made afresh is another file, though it may get the same inode
        ASSERT_EQ(inOpen(&b, gz.c_str()), 0);
        ASSERT_EQ(inIdentify(&b, &ib), 0);
        EXPECT_FALSE(inUnchangedSince(&ia, &ib));
        inClose(&b);
        inForget(gz.c_str());
        // a stream keeps nothing and cannot be measured
        ASSERT_EQ(inOpenStream(&a, gz.c_str()), 0);
        EXPECT_EQ(inLength(&a), -1);
        EXPECT_EQ(inIdentify(&a, &ia), -1);
        EXPECT_EQ(descriptorsInto(spools), 0);
        inClose(&a);
        // a process that ends leaves nothing behind
        RunResult r = runInChild([&] { printf("%lld", (long long)inMeasure((f.dir + "/reads.zst").c_str())); });
        EXPECT_EQ(r.out, std::to_string(f.text.size()));
        EXPECT_TRUE(emptyDir(spools));
    });
}

// Failed opens keep the system's reason for the program's message.
TEST(OpenErrors, ReasonIsKeptForTheProgramsMessage)
{
    const Fixture &f = fixture();
    InFile in;
    struct Case {
        std::string path;
        const char *reason;
    };
    const std::string dir = tempDir();
    const Case cases[] = {
        {"/nonexistent/file", "No such file or directory"},
        {dir, "Is a directory"},
        {dir + "/missing.gz", "No such file or directory"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(inMeasure(c.path.c_str()), -1) << c.path;
        EXPECT_STREQ(inOpenError(), c.reason) << c.path;
        EXPECT_EQ(inOpen(&in, c.path.c_str()), -1) << c.path;
        EXPECT_STREQ(inOpenError(), c.reason) << c.path;
        EXPECT_EQ(inOpenStream(&in, c.path.c_str()), -1) << c.path;
        EXPECT_STREQ(inOpenError(), c.reason) << c.path;
    }
    // no folder for the copy
    inForget((f.dir + "/reads.zst").c_str());
    inForget((f.dir + "/reads.gz").c_str());
    withTmpdir(dir + "/gone", [&] {
        EXPECT_EQ(inMeasure((f.dir + "/reads.zst").c_str()), -1);
        EXPECT_EQ(std::string(inOpenError()), "cannot make a temporary file in " + dir + "/gone: No such file or directory");
    });
    // a copy that cannot be written whole (a full disk, here a file size limit)
    withTmpdir(dir, [&] {
        RunResult r = runInChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim = {1 << 20, 1 << 20};
            setrlimit(RLIMIT_FSIZE, &lim);
            printf("%lld %s", (long long)inMeasure((f.dir + "/reads.gz").c_str()), inOpenError());
        });
        EXPECT_EQ(r.out, "-1 cannot write a temporary copy in " + dir + ": File too large");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(emptyDir(dir));
    });
}

// The line and field readers see a decoded input exactly as the plain file.
TEST(InputKinds, ReadersOnDecodedInputAgreeWithThePlainFile)
{
    const Fixture &f = fixture();
    LineCount plain;
    InFile in;
    ASSERT_EQ(inOpen(&in, f.plain.c_str()), 0);
    ASSERT_EQ(countLines(&in, &plain), 0);
    inClose(&in);
    EXPECT_EQ(plain.lines, 6 * 4000 * 4);   // six copies of 4000 records
    for (const auto &[name, path] : f.encoded) {
        ASSERT_EQ(inOpenStream(&in, path.c_str()), 0);
        LineCount c;
        ASSERT_EQ(countLines(&in, &c), 0) << name;
        inClose(&in);
        EXPECT_EQ(c.lines, plain.lines) << name;
        EXPECT_EQ(c.lost_tail, plain.lost_tail) << name;
    }
}

// Formats that are not text are refused by name, as a file or a pipe, in one
// pass or several, before any byte is given out; text that merely begins
// with the letters of such a magic number is text.
TEST(RefusedInput, KnownFormatsThatAreNotTextAreRefusedByName)
{
    const std::string dir = tempDir();
    const std::string body = "@r\nACGT\n+\nIIII\n";
    sh("printf 'BAM\\001\\000\\000\\000\\000' | bgzip -c > '" + dir + "/reads.bam'");
    sh("printf 'BCF\\002\\002' | bgzip -c > '" + dir + "/calls.bcf'");
    writeFile(dir + "/reads.fq", body);
    sh("cd '" + dir + "' && zip -q reads.zip reads.fq && lz4 -q -c reads.fq > reads.lz4");
    struct Case {
        std::string what, bytes;
        const char *reason;
    };
    const Case cases[] = {
        {"BAM in BGZF", readFile(dir + "/reads.bam"), "a BAM file, which is not read"},
        {"BCF in BGZF", readFile(dir + "/calls.bcf"), "a BCF file, which is not read"},
        {"zip", readFile(dir + "/reads.zip"), "a zip archive, which is not read"},
        {"lz4 frame", readFile(dir + "/reads.lz4"), "an lz4 file, which is not read"},
        {"7-Zip", std::string("7z\xbc\xaf\x27\x1c\0\x04", 8) + body, "a 7-Zip archive, which is not read"},
        {"lzip", std::string("LZIP\x01\x0c", 6) + body, "an lzip file, which is not read"},
        {"compress", std::string("\x1f\x9d\x90", 3) + body, "a compress (.Z) file, which is not read"},
        {"plain BAM", std::string("BAM\x01\0\0\0\0", 8), "a BAM file, which is not read"},
        {"CRAM", std::string("CRAM\x03\x00", 6) + body, "a CRAM file, which is not read"},
        {"SRA", std::string("NCBI.sra\x88\x19\x03\x05", 12) + body, "an SRA file, which is not read"},
    };
    int i = 0;
    for (const Case &c : cases) {
        const std::string path = dir + "/in" + std::to_string(i++);
        writeFile(path, c.bytes);
        for (Kind kind : {FILE_PATH, DEV_FD})
            for (Mode mode : {ONE_STREAM, PASSES}) {
                const std::string want = mode == PASSES ? std::string("<cannot measure: ") + c.reason + ">"
                                                        : "<read failed>";
                EXPECT_EQ(readVia(kind, path, mode), want) << c.what << ", " << KIND_NAME[kind];
            }
        InFile in;
        ASSERT_EQ(inOpenStream(&in, path.c_str()), 0);
        EXPECT_EQ(drain(&in), "<read failed>");
        EXPECT_STREQ(inReadError(&in), c.reason) << c.what;
        inClose(&in);
    }
    for (const char *text : {"BZh9 is a link name\n", "CRAM 1 2\n", "LZIP\n", "NCBI.sra 3 4\n", "PK 1 2\n"}) {
        writeFile(dir + "/text", text);
        EXPECT_EQ(readAs(dir + "/text", ONE_STREAM), text);
    }
}

// A gzip header with a CRC-16 (FHCRC) reads however its bytes arrive: a few
// at a time through a pipe, or split by the read boundary of a file (a second
// member whose long name runs past the first raw buffer).
TEST(InputKinds, GzipHeaderChecksumIsCheckedWholeWhateverPiecesItCameIn)
{
    const std::string data = "@r1 x\nACGT\n+\nIIII\n";
    const std::string member = gzipMember(data, "reads.fq", true);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::thread w([&] {
        for (size_t at = 0; at < member.size(); at += 3) {
            const std::string piece = member.substr(at, 3);
            if (write(p[1], piece.data(), piece.size()) != (ssize_t)piece.size())
                break;
            usleep(2000);
        }
        close(p[1]);
    });
    const std::string path = "/dev/fd/" + std::to_string(p[0]);
    EXPECT_EQ(readAs(path, ONE_STREAM), data);
    w.join();
    close(p[0]);
    inForget(path.c_str());
    const std::string dir = tempDir();
    const std::string two = member + gzipMember(data, std::string(3 << 19, 'n'), true);
    writeFile(dir + "/two.gz", two);
    EXPECT_EQ(readAs(dir + "/two.gz", ONE_STREAM), data + data);
    EXPECT_EQ(readAs(dir + "/two.gz", PASSES), data + data);
}

// zstd damage is placed where the decoder finds it: at the start of the block
// that does not decode (at or before the bad bytes, within one block of 128
// KiB and its 3-byte header), or at the frame's checksum when every block
// decoded into wrong bytes; never at the end of whatever the decoder had been
// handed.
TEST(BrokenInput, ZstdDamageIsPlacedAtItsBlock)
{
    const std::string dir = tempDir();
    sh("zstd -q -1 -c '" + fixture().plain + "' > '" + dir + "/reads.zst'");
    const std::string zst = readFile(dir + "/reads.zst");
    int at_block = 0;
    for (size_t bad = 1000; bad + 8 < zst.size() - 4; bad += zst.size() / 17) {
        std::string bytes = zst;
        for (size_t i = bad; i < bad + 8; i++)
            bytes[i] = (char)(bytes[i] ^ 0x5a);
        writeFile(dir + "/bad.zst", bytes);
        InFile in;
        ASSERT_EQ(inOpenStream(&in, (dir + "/bad.zst").c_str()), 0);
        std::string got = drain(&in);
        const std::string why = inReadError(&in);
        inClose(&in);
        ASSERT_GE(got.size(), 13u);
        EXPECT_EQ(got.substr(got.size() - 13), "<read failed>");
        got.resize(got.size() - 13);
        const size_t at = why.rfind(" at byte ");
        ASSERT_NE(at, std::string::npos) << why;
        const long long where = atoll(why.c_str() + at + 9);
        if (why.rfind("Restored data doesn't match checksum", 0) == 0) {
            EXPECT_EQ(where, (long long)zst.size() - 4) << why;
            continue;
        }
        at_block++;
        EXPECT_EQ(fixture().text.compare(0, got.size(), got), 0) << "the blocks before the damage are the input's";
        EXPECT_LE(where, (long long)bad + 7) << why;
        EXPECT_GT(where + (128 << 10) + 3, (long long)bad) << why;
    }
    EXPECT_GT(at_block, 0);
}

// "-" and /dev/stdin on a file redirected into standard input read from
// where standard input stands, as the same bytes through a pipe would.
TEST(InputKinds, StandardInputFromAFileReadsFromWhereItStands)
{
    const std::string dir = tempDir();
    const std::string text = "first line\nsecond line\nthird\n";
    writeFile(dir + "/t.txt", text);
    for (const char *path : {"-", "/dev/stdin", "/dev/fd/0"})
        for (Mode mode : {ONE_STREAM, PASSES}) {
            RunResult r = runInChild([&] {
                int fd = open((dir + "/t.txt").c_str(), O_RDONLY);
                dup2(fd, 0);
                close(fd);
                char line[11];
                if (read(0, line, sizeof line) != (ssize_t)sizeof line)
                    return;
                const std::string s = readAs(path, mode);
                fwrite(s.data(), 1, s.size(), stdout);
            });
            EXPECT_EQ(r.out, "second line\nthird\n") << path << (mode == PASSES ? ", passes" : ", stream");
        }
}
