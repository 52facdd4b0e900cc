// The streaming reader against the whole-block loader: the same records, the
// same warnings and messages, whatever window the bytes come through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/infile.h"
#include "fast/fast.h"
#include "fast/faststream.h"
#include "fast/loadcases.h"
#include "fast/readahead.h"
#include "fast/testsupport.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Everything a load shows: records as text, counts, both output streams.
struct Outcome {
    bool ok = false;
    int count = -1;
    int64_t total = -1;
    std::string records, out, err;
    std::string why;   // the refusal's reason
};

// The tools' two-pass protocol on a file holding text; *path receives it.
Outcome blockLoad(const std::string &text, std::string *path)
{
    Outcome R;
    *path = writeInput(text);
    const int64_t size = (int64_t)text.size() + 1;
    char *block = (char *)calloc((size_t)size, 1);
    CaptureStdout();
    CaptureStderr();
    const int counted = extractFastq(path->c_str(), block, size);
    SeqRecord *recs = (SeqRecord *)calloc((size_t)counted + 1, sizeof(SeqRecord));
    R.ok = decodeFastq(path->c_str(), &R.count, &R.total, block, size, recs) == recs;
    R.out = GetCapturedStdout();
    R.err = GetCapturedStderr();
    R.why = fastLoadFailure();
    if (R.ok)
        R.records = dumpRecords(recs, R.count);
    else
        R.count = -1, R.total = -1;
    free(recs);
    free(block);
    releaseQualityPads();
    return R;
}

// How a stream's records are read and shown: whole, as dumpRecord has them
// or as name=bases, or handed out in pieces, as name=bases.
enum ReadAs { WHOLE_RECORDS, NAMES_AND_BASES, IN_PIECES };

// The records in pieces, each checked against the length the stream gives:
// what the last call returned (0 at the end, -1 on a failure).
int pieceRecords(FastStream *s, std::string *records)
{
    const char *name;
    int got;
    for (int n = 0; (got = fastStreamStart(s, &name)) == 1; n++) {
        *records += (n > 0 ? " | " : "") + std::string(name) + "=";
        const size_t from = records->size();
        const char *bases;
        int64_t len;
        while ((got = fastStreamPiece(s, &bases, &len)) == 1) {
            EXPECT_GT(len, 0);
            records->append(bases, (size_t)len);
        }
        if (got < 0)
            return got;
        EXPECT_EQ(s->len, (int64_t)(records->size() - from));
        EXPECT_EQ(fastStreamPiece(s, &bases, &len), 0);
    }
    return got;
}

Outcome streamLoad(InFile *in, const std::string &path, int64_t window, ReadAs as = WHOLE_RECORDS)
{
    Outcome R;
    FastStream s;
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(fastStreamOpen(&s, in, path.c_str(), window), 0);
    SeqRecord rec;
    int got = as == IN_PIECES ? pieceRecords(&s, &R.records) : 1;
    int n = 0;
    while (as != IN_PIECES && (got = fastStreamNext(&s, &rec)) == 1) {
        if (n++ > 0)
            R.records += " | ";
        R.records += as == WHOLE_RECORDS ? dumpRecord(rec) : std::string(rec.name) + "=" + std::string(rec.bases, (size_t)rec.len);
        EXPECT_EQ(rec.is_fasta == 1, rec.quals == nullptr);
    }
    R.ok = fastStreamReport(&s, &R.count, &R.total) == 0;
    R.out = GetCapturedStdout();
    R.err = GetCapturedStderr();
    // a refused input is read to its end first; other failures stop it
    EXPECT_EQ(got == 0, R.ok || s.failure == STREAM_REFUSED);
    char buf[320];
    R.why = R.ok ? "" : fastStreamWhy(&s, buf, (int)sizeof buf);
    if (!R.ok)
        R.records.clear();
    fastStreamClose(&s);
    return R;
}

Outcome streamText(const std::string &text, const std::string &path, int64_t window, ReadAs as = WHOLE_RECORDS)
{
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    return streamLoad(&in, path, window, as);
}

void expectSame(const Outcome &a, const Outcome &b, const std::string &what)
{
    EXPECT_EQ(a.ok, b.ok) << what;
    EXPECT_EQ(a.count, b.count) << what;
    EXPECT_EQ(a.total, b.total) << what;
    EXPECT_EQ(a.records, b.records) << what;
    EXPECT_EQ(a.out, b.out) << what;
    EXPECT_EQ(a.err, b.err) << what;
    EXPECT_EQ(a.why, b.why) << what;
}

// Windows from one byte up: every record and every line crosses a window end
// somewhere, and a look-ahead (the 20-byte quality form, the byte after a
// line feed) runs off the window.
const int64_t WINDOWS[] = {1, 2, 3, 5, 8, 13, 21, 64, 1 << 16};

class StreamTable : public testing::TestWithParam<LoadCase> {};

TEST_P(StreamTable, SameRecordsAndMessagesAsTheBlockLoadInAnyWindow)
{
    const LoadCase &c = GetParam();
    std::string path;
    const Outcome block = blockLoad(c.text, &path);
    ASSERT_EQ(block.ok, c.why == nullptr);
    ASSERT_EQ(block.records, c.why == nullptr ? c.records : "");
    for (int64_t window : WINDOWS)
        expectSame(streamText(c.text, path, window), block, "window " + std::to_string(window));
}

// Records in pieces: the same names, bases, messages and counts as whole
// records, in any window, a record's bases never held whole.
TEST_P(StreamTable, PiecesGiveTheRecordsAndMessagesOfWholeRecords)
{
    const LoadCase &c = GetParam();
    const std::string path = writeInput(c.text);
    for (int64_t window : WINDOWS)
        expectSame(streamText(c.text, path, window, IN_PIECES), streamText(c.text, path, window, NAMES_AND_BASES),
                   "window " + std::to_string(window));
}

INSTANTIATE_TEST_SUITE_P(Stream, StreamTable, testing::ValuesIn(LOAD_CASES),
                         [](const testing::TestParamInfo<LoadCase> &info) { return caseName(info.param.what); });

TEST(Stream, EdgeInputsMatchTheBlockLoad)
{
    const std::string long_seq = repeatTo("ACGTN", 5000);
    const std::vector<std::pair<const char *, std::string>> inputs = {
        {"empty", ""},
        {"one line feed", "\n"},
        {"zero byte first", std::string("\0@r\nA\n+\nI\n", 10)},
        {"long record over many windows", "@long x\n" + long_seq + "\n+\n" + repeatTo("I", 5000) + "\n@b\nA\n+\nI\n"},
        {"long wrapped fasta", ">a\n" + repeatTo("ACGT\n", 20000) + ">b\nCC\n"},
        {"short quality kept before @, no room in place", "@r\n" + long_seq + "\n+\nII\n@s\nA\n+\nI\n"},
        {"dropped records in a row", "@a\nACGT\n+\nI\nI\n@b\nACGT\n+\nI\nI\n@c\nACGT\n+\nI\nI\n@d\nA\n+\nI\n"},
        {"last counted record kept with a short line", "@a\nA\n+\nI\n@b\nACGT\n+\nII\nxx\nyy\n"},
        {"record held while the count reads far ahead", "@a\nA\n+\nI\n@b\nACGTTGCA\n+\nII\n" + repeatTo("x\n", 3000)},
        {"numeric line longer than the window", "@r\nACGTACGT\n+\n" + repeatTo("40 ", 300) + "\n@s\nA\n+\nI\n"},
        {"count stops the walk (fasta mode)", ">s1\nA\n+\n@s2\nC\n+\n@s3\nG\n+\n@s4\nT\n+\n@s5\nA\n"},
        {"junk between records", "@a\nAC\n+\nII\njunk\nmore junk\n@b\nA\n+\nI\n"},
        {"quality line at the very end without a line feed", "@a\nACGT\n+\nIIII"},
        {"crlf file", "@a x\r\nACGT\r\n+\r\nIIII\r\n@b\r\nAC\r\n+\r\nII\r\n"},
        {"no header, many lines", repeatTo("xyz\n", 3000)},
        // lines longer than the stream's read step, each searched in pieces
        {"header, sequence and quality lines of megabytes",
         "@" + repeatTo("n", 1500000) + " " + repeatTo("c", 1200000) + "\n" + repeatTo("ACGTN", 3000000) + "\n+" +
             repeatTo("p", 1100000) + "\n" + repeatTo("I", 3000000) + "\n@b\nA\n+\nI\n"},
        {"fasta line of megabytes", ">a\n" + repeatTo("ACGT", 2500000) + "\n>b\nCC\n"},
    };
    for (const auto &[what, text] : inputs) {
        std::string path;
        const Outcome block = blockLoad(text, &path);
        for (int64_t window : WINDOWS) {
            const std::string where = std::string(what) + ", window " + std::to_string(window);
            expectSame(streamText(text, path, window), block, where);
            expectSame(streamText(text, path, window, IN_PIECES), streamText(text, path, window, NAMES_AND_BASES),
                       "in pieces: " + where);
        }
    }
}

// A FASTA record far longer than the window goes out in pieces that each
// fit the window, the window as it was; lines of any length, a ">" or "+"
// inside a line, which is no record start, and a line without a line feed
// at the end.
TEST(Stream, PiecesOfALongRecordLeaveTheWindowAsItWas)
{
    const std::string line = repeatTo("ACGT>+acgt", 700000);
    const std::string text = ">long one\n" + repeatTo("ACGTN\n", 300000) + line + "\n" + line + ">\n" + line +
                             "\n>next\n" + line;
    const std::string bases = replaceAll(repeatTo("ACGTN\n", 300000), "\n", "") + line + line + ">" + line;
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    FastStream s;
    ASSERT_EQ(fastStreamOpen(&s, &in, "in", 4096), 0);
    const char *name, *piece;
    int64_t n;
    ASSERT_EQ(fastStreamStart(&s, &name), 1);
    EXPECT_STREQ(name, "long");
    std::string got;
    int pieces = 0;
    while (fastStreamPiece(&s, &piece, &n) == 1) {
        EXPECT_LE(n, 4096);
        got.append(piece, (size_t)n);
        pieces++;
    }
    EXPECT_EQ(got, bases);
    EXPECT_EQ(s.len, (int64_t)bases.size());
    EXPECT_GT(pieces, 100);
    // the next record is left after its first piece: the rest is read past
    ASSERT_EQ(fastStreamStart(&s, &name), 1);
    EXPECT_STREQ(name, "next");
    ASSERT_EQ(fastStreamPiece(&s, &piece, &n), 1);
    EXPECT_EQ(std::string(piece, (size_t)n), line.substr(0, (size_t)n));
    EXPECT_EQ(fastStreamStart(&s, &name), 0);
    EXPECT_EQ(s.w.cap, 4096);
    int count = 0;
    int64_t total = 0;
    EXPECT_EQ(fastStreamReport(&s, &count, &total), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(total, (int64_t)(bases.size() + line.size()));
    fastStreamClose(&s);
}

TEST(Stream, ReadErrorFailsWithTheTwoPassMessages)
{
    // a descriptor open for writing only: every read fails
    const std::string path = writeInput("@a\nACGT\n+\nIIII\n");
    InFile in;
    ASSERT_EQ(inOpen(&in, path.c_str()), 0);
    close(in.fd);
    in.fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(in.fd, 0);
    FastStream s;
    CaptureStdout();
    ASSERT_EQ(fastStreamOpen(&s, &in, path.c_str(), 64), 0);
    SeqRecord rec;
    EXPECT_EQ(fastStreamNext(&s, &rec), -1);
    int count = 0;
    int64_t total = 0;
    EXPECT_EQ(fastStreamReport(&s, &count, &total), -1);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "error: file is too small\n" + path + "\nerror: file is too small\n");
    char why[256];
    EXPECT_STREQ(fastStreamWhy(&s, why, sizeof why), strerror(EBADF));
    fastStreamClose(&s);
    inClose(&in);
}

TEST(Stream, WindowGrowsForARecordAndTheRecordIsWhole)
{
    const std::string seq = repeatTo("ACGTTGCA", 70000);
    const std::string text = "@r\n" + seq + "\n+\n" + repeatTo("5", seq.size()) + "\n";
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    FastStream s;
    ASSERT_EQ(fastStreamOpen(&s, &in, "in", 4096), 0);
    SeqRecord rec;
    ASSERT_EQ(fastStreamNext(&s, &rec), 1);
    EXPECT_EQ(std::string(rec.bases, (size_t)rec.len), seq);
    EXPECT_EQ(rec.quals[0], 20);
    EXPECT_EQ(rec.quals[rec.len - 1], 20);
    EXPECT_LE(s.w.cap, 4 * (int64_t)text.size());
    EXPECT_EQ(fastStreamNext(&s, &rec), 0);
    fastStreamClose(&s);
}

// A file or a pipe is read on a second thread (fast/readahead.h), which
// also drops the CRs, looks for NUL bytes and counts: the text through one
// must load as from memory.
Outcome streamFile(const std::string &path, int64_t window)
{
    InFile in;
    EXPECT_EQ(inOpenStream(&in, path.c_str()), 0);
    Outcome R = streamLoad(&in, path, window);
    inClose(&in);
    return R;
}

// Messages name path, as for the file, though the bytes come through a pipe.
Outcome streamPipe(const std::string &text, const std::string &path, int64_t window)
{
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        for (size_t at = 0; at < text.size();) {
            const ssize_t k = write(fds[1], text.data() + at, text.size() - at);
            if (k <= 0)
                break;
            at += (size_t)k;
        }
        close(fds[1]);
    });
    const std::string dev = "/dev/fd/" + std::to_string(fds[0]);
    InFile in;
    EXPECT_EQ(inOpenStream(&in, dev.c_str()), 0);
    Outcome R = streamLoad(&in, path, window);
    inClose(&in);
    close(fds[0]);
    writer.join();
    inForget(dev.c_str());
    return R;
}

void expectReadAheadLoadsAlike(const std::string &text, const std::string &what)
{
    std::string path;
    const Outcome block = blockLoad(text, &path);
    for (int64_t window : {1, 64, 1 << 16}) {
        const std::string in_window = what + ", window " + std::to_string(window);
        expectSame(streamFile(path, window), block, "file: " + in_window);
        expectSame(streamPipe(text, path, window), block, "pipe: " + in_window);
    }
}

TEST(StreamReadAhead, TableCasesThroughAFileAndAPipe)
{
    for (const LoadCase &c : LOAD_CASES)
        expectReadAheadLoadsAlike(c.text, c.what);
}

// Texts of several of the reader's 1 MiB blocks, whose count runs ahead of
// the records handed out: a CRLF line end split by a block's end, a NUL byte
// far from the start, a record dropped and the last one cut short.
TEST(StreamReadAhead, TextsOfManyBlocks)
{
    const int64_t block = 1 << 20;
    std::string crlf;
    for (int i = 0; (int64_t)crlf.size() < block - 300; i++)
        crlf += "@r" + std::to_string(i) + " c\r\n" + repeatTo("ACGT", 30 + i % 90) + "\r\n+\r\n" +
                repeatTo("I", 30 + i % 90) + "\r\n";
    // the CR of this header ends the first block; its LF begins the second
    crlf += "@" + std::string((size_t)(block - 2 - (int64_t)crlf.size()), 'x') + "\r\nACGT\r\n+\r\nIIII\r\n";
    ASSERT_EQ(crlf[(size_t)block - 1], '\r');
    std::string tail;
    for (int i = 0; tail.size() < 3 * (size_t)block; i++)
        tail += "@t" + std::to_string(i) + "\n" + repeatTo("GATTACA", 10 + i % 50) + "\n+\n" +
                repeatTo("5", 10 + i % 50) + (i == 5000 ? "\nII\n" : "\n");
    const std::string fastq = crlf + tail;
    std::string nul = fastq;
    nul[nul.size() - 1000] = '\0';
    std::string fasta;
    for (int i = 0; fasta.size() < 3 * (size_t)block; i++)
        fasta += ">c" + std::to_string(i) + "\n" + repeatTo("ACGTTGCAN\n", 50 + i % 300);
    const std::vector<std::pair<const char *, std::string>> texts = {
        {"crlf and lf records", fastq},
        {"a NUL byte near the end", nul},
        {"last record cut short", fastq + "@last\nACGT\n+\nII\n"},
        {"wrapped fasta", fasta},
    };
    for (const auto &[what, text] : texts)
        expectReadAheadLoadsAlike(text, what);
}

// A reader that stops before the input ends (the stream's failures other than
// a refusal do) must not wait for a pipe whose writer neither writes nor
// closes: the worker's read gives up.  Without that, this test never ends.
TEST(StreamReadAhead, StopEndsAWaitOnAnIdlePipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // more than the head bytes the open takes to tell the format
    ASSERT_EQ(write(fds[1], "@a\nACGT\n+\nIIII\n@b\n", 19), 19);
    const std::string dev = "/dev/fd/" + std::to_string(fds[0]);
    InFile in;
    ASSERT_EQ(inOpenStream(&in, dev.c_str()), 0);
    inSequenceText(&in);
    InWindow w;
    winInit(&w, &in, (char *)malloc(4096), 4096);
    ReadAhead *r = readAheadStart(&in, &w);
    ASSERT_NE(r, nullptr);
    // once the worker took the bytes, it waits on the pipe for more
    int left = 1;
    while (ioctl(fds[0], FIONREAD, &left) == 0 && left > 0)
        sched_yield();
    readAheadStop(r);
    winRelease(&w);
    inClose(&in);
    close(fds[0]);
    close(fds[1]);
    inForget(dev.c_str());
}

}  // namespace

// The count walk byte by byte, as the two passes define it: every "@" and ">"
// of a header line counts; a line feed leads on by the byte after it.
static RecordCount countByteByByte(const std::string &t)
{
    enum { H, S, P, Q };
    int state = H;
    RecordCount rc = {0, RecordCount::CLEAN};
    for (size_t i = 0; i < t.size(); i++) {
        const char ch = t[i];
        if (ch != '\n') {
            rc.count += state == H && (ch == '@' || ch == '>');
            continue;
        }
        if (i + 1 == t.size()) {
            if (state == H)
                rc.ending = RecordCount::HEADER_AT_END;
            else if (state == P)
                rc.ending = RecordCount::PLUS_AT_END;
            break;
        }
        const char next = t[i + 1];
        if (state == H)
            state = S;
        else if (state == P)
            state = Q;
        else if (next == '@' || next == '>')
            state = H;
        else if (state == S && next == '+')
            state = P;
    }
    return rc;
}

// Texts of short and long lines around the 64-byte blocks the count steps
// through, fed whole and in pieces of every size, count as byte by byte.
TEST(Count, PiecesOfAnySizeCountAsByteByByte)
{
    unsigned seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const char alphabet[] = "@>+\nACGT @@\n>";
    for (int round = 0; round < 300; round++) {
        std::string t;
        const size_t len = next() % 700;
        for (size_t k = 0; k < len; k++)
            t += (next() % (round % 2 ? 40 : 4) == 0) ? alphabet[next() % (sizeof alphabet - 1)] : "ACGT"[next() % 4];
        if (round % 3 == 0)
            t += "\n";
        const RecordCount want = countByteByByte(t);
        const RecordCount whole = countRecords(t.data(), (int64_t)t.size());
        EXPECT_EQ(whole.count, want.count) << t;
        EXPECT_EQ(whole.ending, want.ending) << t;
        for (int64_t piece : {1, 7, 63, 64, 65, 130}) {
            CountWalk c;
            countStart(&c);
            for (size_t at = 0; at < t.size(); at += (size_t)piece)
                countBytes(&c, t.data() + at, std::min<int64_t>(piece, (int64_t)(t.size() - at)));
            countFinish(&c);
            EXPECT_EQ(c.rc.count, want.count) << "pieces of " << piece << ": " << t;
            EXPECT_EQ(c.rc.ending, want.ending) << "pieces of " << piece << ": " << t;
        }
    }
}

// Each line-feed mask path this processor has marks what the plain one does.
TEST(Count, LineFeedMaskPathsAgree)
{
    std::string t;
    unsigned seed = 777;
    for (int k = 0; k < 64 * 300; k++) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = (seed >> 16) % 40;
        t += r == 0 ? '\n' : r == 1 ? '@' : r == 2 ? '+' : (char)((seed >> 8) & 0xff);
    }
    // longer than one run of masks the count takes at a time
    const RecordCount whole = countRecords(t.data(), (int64_t)t.size());
    EXPECT_EQ(whole.count, countByteByByte(t).count);
    EXPECT_EQ(whole.ending, countByteByByte(t).ending);
    const int64_t blocks = (int64_t)t.size() / 64;
    std::vector<uint64_t> want((size_t)blocks), got((size_t)blocks);
    lineFeedMasks(LF_PORTABLE, t.data(), blocks, want.data());
    for (int64_t b = 0; b < blocks; b++)
        for (int j = 0; j < 64; j++)
            ASSERT_EQ((want[(size_t)b] >> j) & 1, (uint64_t)(t[(size_t)(64 * b + j)] == '\n')) << b << " " << j;
    for (int path = LF_PORTABLE + 1; path < LF_PATHS; path++) {
        if (!lineFeedPathAvailable(path))
            continue;
        // also from a byte that is no multiple of 64 into the text
        std::vector<uint64_t> plain((size_t)blocks - 1), fast((size_t)blocks - 1);
        lineFeedMasks(LF_PORTABLE, t.data() + 1, blocks - 1, plain.data());
        lineFeedMasks(path, t.data() + 1, blocks - 1, fast.data());
        EXPECT_EQ(fast, plain) << "path " << path;
        lineFeedMasks(path, t.data(), blocks, got.data());
        EXPECT_EQ(got, want) << "path " << path;
    }
}
