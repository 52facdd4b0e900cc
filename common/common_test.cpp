#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/cmdline.h"
#include "common/endrun.h"
#include "common/fields.h"
#include "common/infile.h"
#include "common/lines.h"
#include "common/outbuf.h"
#include "common/testutil.h"
#include "common/window.h"

// The count a loop of fgets(buf, 2000) / feof gives; the reference the
// counting pass must agree with.
static int64_t fgetsCount(const std::string &path)
{
    FILE *fp = fopen(path.c_str(), "r");
    char line[2000];
    int64_t n = 0;
    while (!feof(fp)) {
        if (fgets(line, 2000, fp) == nullptr && ferror(fp))
            break;
        if (feof(fp))
            break;
        n++;
    }
    fclose(fp);
    return n;
}

TEST(LineCount, AgreesWithLineReadLoop)
{
    std::string dir = tempDir();
    std::string l1998(1998, 'a'), l1999(1999, 'b'), l4000(4000, 'c');
    struct Case { std::string text; int lost_tail; };
    std::vector<Case> cases = {
        {"", 0},
        {"\n", 0},
        {"a\nb\n", 0},
        {"a\nb", 1},
        {"a\r\nb\r\n", 0},
        {l1998 + "\n", 0},
        {l1999 + "\n", 0},
        {l1999, 0},               // exactly one full piece, the read stops short of the end
        {l4000 + "\nx", 1},
        {l4000, 1},
        {std::string(3998, 'd'), 0},
        {std::string("\0\0\n\0", 4), 1},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        std::string p = dir + "/t" + std::to_string(i);
        writeFile(p, cases[i].text);
        InFile in;
        ASSERT_EQ(inOpen(&in, p.c_str()), 0);
        LineCount c;
        ASSERT_EQ(countLines(&in, &c), 0);
        inClose(&in);
        EXPECT_EQ(c.lines, fgetsCount(p)) << "case " << i;
        EXPECT_EQ(c.lost_tail, cases[i].lost_tail) << "case " << i;
    }
}

TEST(LineCount, LongFileAcrossBuffers)
{
    std::string text;
    for (int i = 0; i < 300000; i++)
        text += "row " + std::to_string(i) + (i % 1000 == 0 ? std::string(2500, 'z') : "") + "\n";
    std::string p = tempDir() + "/big";
    writeFile(p, text);
    InFile in;
    ASSERT_EQ(inOpen(&in, p.c_str()), 0);
    LineCount c;
    ASSERT_EQ(countLines(&in, &c), 0);
    EXPECT_EQ(c.lines, fgetsCount(p));
}

TEST(InFile, DirectoryAndMissingPathAreRefused)
{
    InFile in;
    EXPECT_EQ(inOpen(&in, "/"), -1);
    EXPECT_EQ(inOpen(&in, "/nonexistent/file"), -1);
    EXPECT_EQ(inOpen(&in, nullptr), -1);
    EXPECT_EQ(inMeasure("/"), -1);
    std::string p = tempDir() + "/f";
    writeFile(p, "12345");
    EXPECT_EQ(inMeasure(p.c_str()), 5);
}

// The numbers 0 to n - 1, a line each, read through a window of cap bytes.
struct NumberLines {
    std::string text;
    InFile in;
    InWindow w;
};

static void openNumberLines(NumberLines *t, int n, int64_t cap)
{
    for (int i = 0; i < n; i++)
        t->text += std::to_string(i) + "\n";
    inOpenMemory(&t->in, t->text.data(), (int64_t)t->text.size());
    winInit(&t->w, &t->in, (char *)malloc((size_t)cap), cap);
}

// A window that grows keeps its unread bytes and their input offsets, and
// reads on into its new room; one restarted after every byte was taken reads
// on from the front of its buffer at the right offset.
TEST(Window, GrowKeepsTheBytesAndRestartReadsOnFromTheFront)
{
    NumberLines t;
    openNumberLines(&t, 3000, 4096);
    const std::string &text = t.text;
    InWindow &w = t.w;
    ASSERT_EQ(winFill(&w, 4096), 4096);
    w.pos = 1000;
    ASSERT_EQ(winGrow(&w, 8192), 0);
    EXPECT_EQ(w.cap, 8192);
    EXPECT_EQ(winOffset(&w), 1000);
    EXPECT_EQ(std::string(w.buf + w.pos, (size_t)(w.end - w.pos)), text.substr(1000, 3096));
    // more than the old window held, from where the parser stands
    ASSERT_GE(winFill(&w, 8000), 8000);
    EXPECT_EQ(std::string(w.buf + w.pos, 8000), text.substr(1000, 8000));
    EXPECT_EQ(winGrow(&w, 100), 0);   // a window never shrinks
    EXPECT_EQ(w.cap, 8192);
    w.pos = w.end;
    const int64_t taken = winOffset(&w);
    winRestart(&w);
    EXPECT_EQ(w.pos, 0);
    EXPECT_EQ(w.end, 0);
    EXPECT_EQ(winOffset(&w), taken);
    ASSERT_GT(winMore(&w), 0);
    EXPECT_EQ(std::string(w.buf, (size_t)w.end), text.substr((size_t)taken, (size_t)w.end));
    free(w.buf);
}

// A window grown into a mapping of its own keeps its bytes from the malloc
// block it began in and across every later growth (mremap moves them), and
// reads in steps of a given size land behind them.
TEST(Window, MappedGrowthKeepsTheBytesAndReadsInSteps)
{
    NumberLines t;
    openNumberLines(&t, 3000000, 5000);
    InWindow *w = &t.w;
    const int64_t size = (int64_t)t.text.size();
    for (int64_t cap = w->cap; w->end < size;) {
        if (w->end == w->cap) {
            ASSERT_EQ(winGrowMapped(w, w->cap * 2), 0);
            EXPECT_GE(w->cap, 2 * cap);
            EXPECT_EQ(w->cap % 4096, 0);   // whole pages
            cap = w->cap;
        }
        const int64_t before = w->end;
        const int64_t got = winMoreAtMost(w, 100000);
        ASSERT_GT(got, 0);
        EXPECT_LE(got, 100000);
        EXPECT_EQ(w->end, before + got);
    }
    EXPECT_EQ(w->pos, 0);
    EXPECT_EQ(std::string(w->buf, (size_t)w->end), t.text);
    EXPECT_EQ(winMoreAtMost(w, 100000), 0);
    winRelease(w);
    EXPECT_EQ(w->buf, nullptr);
}

// Once a long record held in a grown window has been taken, the bytes after
// it are read in at the window's front again, not on towards the far end of
// the mapping: the pages a later, shorter record touches are those the long
// one had already, so memory stays the long record's.  Bytes still being
// gathered (more than have been taken) stay where they are.
TEST(Window, GrownWindowReadsOnAtItsFrontOnceALongRecordIsTaken)
{
    NumberLines t;
    openNumberLines(&t, 1000000, 4096);
    InWindow *w = &t.w;
    ASSERT_EQ(winGrowMapped(w, 4 << 20), 0);
    while (w->end < 2 << 20)
        ASSERT_GT(winMoreAtMost(w, 1 << 20), 0);
    // a record still gathered from the front: nothing moves
    w->pos = 100;
    ASSERT_GT(winMoreAtMost(w, 4096), 0);
    EXPECT_EQ(w->pos, 100);
    EXPECT_EQ(w->base, 0);
    // the record taken but for its last bytes: they move to the front
    const int64_t taken = w->end - 10;
    w->pos = taken;
    ASSERT_GT(winMoreAtMost(w, 4096), 0);
    EXPECT_EQ(w->pos, 0);
    EXPECT_EQ(w->base, taken);
    EXPECT_EQ(std::string(w->buf, (size_t)w->end), t.text.substr((size_t)taken, (size_t)w->end));
    winRelease(w);
}

// An earlier look at a file stands only for the same file, size and times,
// and only when those times were settled before that look.
TEST(InFile, UnchangedOnlyWhenEverythingMatchesAndTheTimesHadSettled)
{
    const int64_t s = 1000000000;
    const InFileId before = {7, 42, 1000, 100 * s, 100 * s, 200 * s};
    struct Case {
        const char *what;
        InFileId before, now;
        bool unchanged;
    };
    auto with = [&](void (*change)(InFileId *)) {
        InFileId id = before;
        change(&id);
        return id;
    };
    const Case cases[] = {
        {"same", before, before, true},
        {"other device", before, with([](InFileId *i) { i->dev++; }), false},
        {"other inode", before, with([](InFileId *i) { i->ino++; }), false},
        {"other size", before, with([](InFileId *i) { i->size--; }), false},
        {"other mtime", before, with([](InFileId *i) { i->mtime_ns++; }), false},
        {"other ctime", before, with([](InFileId *i) { i->ctime_ns++; }), false},
        {"changed a moment before the look", with([](InFileId *i) { i->ctime_ns = i->taken_ns - 1000; }),
         with([](InFileId *i) { i->ctime_ns = i->taken_ns - 1000; }), false},
        {"modified a moment before the look", with([](InFileId *i) { i->mtime_ns = i->taken_ns; }),
         with([](InFileId *i) { i->mtime_ns = i->taken_ns; }), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(inUnchangedSince(&c.before, &c.now), c.unchanged) << c.what;

    std::string p = tempDir() + "/id";
    writeFile(p, "12345");
    InFile in;
    ASSERT_EQ(inOpen(&in, p.c_str()), 0);
    InFileId id;
    ASSERT_EQ(inIdentify(&in, &id), 0);
    EXPECT_EQ(id.size, 5);
    EXPECT_EQ(inLength(&in), 5);
    // written just now, so not yet settled
    EXPECT_FALSE(inUnchangedSince(&id, &id));
    inClose(&in);
    inOpenMemory(&in, "xy", 2);
    EXPECT_EQ(inIdentify(&in, &id), -1);
    EXPECT_EQ(inLength(&in), 2);
}

// In-range conversions give what sscanf gives for the same text; a value
// outside the field's type is refused.
TEST(Fields, IntegersConvertLikeScanfWithinTheirType)
{
    // in range of both types: converted as "%d" and "%ld" convert them
    const char *fits[] = {"7", "+7", "007", "-12", "  \t42", "12abc", "2147483647", "-2147483648",
                          "\r\n5", "-0", "000000000000000000000000000042",
                          "-00000000000000000000002147483648"};
    for (const char *t : fits) {
        int expect32 = 0;
        long expect64 = 0;
        ASSERT_EQ(sscanf(t, "%d", &expect32), 1) << t;
        ASSERT_EQ(sscanf(t, "%ld", &expect64), 1) << t;
        int32_t v32 = 0;
        int64_t v64 = 0;
        EXPECT_EQ(parseInt32(t, &v32), FIELD_OK) << t;
        EXPECT_EQ(parseInt64(t, &v64), FIELD_OK) << t;
        EXPECT_EQ(v32, expect32) << t;
        EXPECT_EQ(v64, expect64) << t;
    }
    // beyond 32 bits: refused as a 32-bit field, exact as a 64-bit one
    struct Wide { const char *text; int64_t value; };
    const Wide wide[] = {{"2147483648", 2147483648LL}, {"-2147483649", -2147483649LL},
                         {"4294967306", 4294967306LL}, {"4294967297", 4294967297LL},
                         {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
                         {"00009223372036854775807", INT64_MAX}};
    for (const Wide &c : wide) {
        int32_t v32 = 99;
        int64_t v64 = 0;
        EXPECT_EQ(parseInt32(c.text, &v32), FIELD_RANGE) << c.text;
        EXPECT_EQ(v32, 99) << c.text;
        EXPECT_EQ(parseInt64(c.text, &v64), FIELD_OK) << c.text;
        EXPECT_EQ(v64, c.value) << c.text;
    }
    // beyond 64 bits: refused by both
    const char *huge[] = {"9223372036854775808", "-9223372036854775809", "99999999999999999999",
                          "-99999999999999999999", "18446744073709551615", "18446744073709551616",
                          "92233720368547758070"};
    for (const char *t : huge) {
        int32_t v32 = 99;
        int64_t v64 = 99;
        EXPECT_EQ(parseInt32(t, &v32), FIELD_RANGE) << t;
        EXPECT_EQ(parseInt64(t, &v64), FIELD_RANGE) << t;
        EXPECT_EQ(v32, 99) << t;
        EXPECT_EQ(v64, 99) << t;
    }
    int32_t v = 99;
    EXPECT_EQ(parseInt32("abc", &v), FIELD_NONE);
    EXPECT_EQ(parseInt32("-", &v), FIELD_NONE);
    EXPECT_EQ(parseInt32("", &v), FIELD_NONE);
    EXPECT_EQ(v, 99);
}

// A number that does not fit is quoted as written, from its sign, whether
// it ends inside the buffer or runs past refills; up to FIELD_SHOWN bytes,
// then "...".
TEST(Fields, NumberThatDoesNotFitIsQuotedAsWritten)
{
    const std::string long_run = "+000" + std::string(9000, '7');
    const std::string text = "x  -2147483649\t" + long_run + " 4294967296" + std::string(60, '1') + "\n9";
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    char buf[4096];
    FieldReader r;
    fieldReaderInit(&r, &in, buf, sizeof buf);
    char tok[8], shown[FIELD_SHOWN + 4];
    int32_t v = 5;
    ASSERT_EQ(readText(&r, tok, sizeof tok), 1);
    struct {
        int64_t offset;
        std::string shown;
    } cases[] = {
        {3, "-2147483649"},
        {15, long_run.substr(0, 64) + "..."},
        {(int64_t)(16 + long_run.size()), "4294967296" + std::string(54, '1') + "..."},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(readInt32(&r, &v), FIELD_RANGE) << c.shown;
        EXPECT_EQ(r.range_offset, c.offset);
        rangeText(&r, shown);
        EXPECT_EQ(std::string(shown), c.shown);
    }
    EXPECT_EQ(readInt32(&r, &v), FIELD_OK);
    EXPECT_EQ(v, 9);
    shownNumber("-12", 3, shown);
    EXPECT_STREQ(shown, "-12");
    const char *start = nullptr;
    EXPECT_EQ(numberSpan(" \t-0042x", &start), 5);
    EXPECT_STREQ(start, "-0042x");
    EXPECT_EQ(numberSpan(" -x", &start), 0);
}

// A number longer than the reader's buffer converts across the refills, and
// one too long to fit is consumed whole.
TEST(Fields, NumbersLongerThanTheBufferAreConsumedWhole)
{
    const std::string text = std::string(9000, '9') + " -" + std::string(9000, '0') + "17 x";
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    char buf[4096];
    FieldReader r;
    fieldReaderInit(&r, &in, buf, sizeof buf);
    int64_t v = 0;
    EXPECT_EQ(readInt64(&r, &v), FIELD_RANGE);
    EXPECT_EQ(readInt64(&r, &v), FIELD_OK);
    EXPECT_EQ(v, -17);
    EXPECT_EQ(readInt64(&r, &v), FIELD_NONE);
}

TEST(OutBuf, FormatIntMatchesPrintf)
{
    std::vector<int64_t> values = {INT64_MIN, INT64_MAX, INT64_MIN + 1, 0};
    for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10)
        for (int64_t v : {p - 1, p, p + 1, 10 * p - 1})
            for (int64_t sign : {1, -1})
                values.push_back(sign * v);
    for (int64_t v : values) {
        char want[32], got[32];
        snprintf(want, sizeof want, "%lld", (long long)v);
        int n = formatInt(got, v);
        EXPECT_EQ(std::string(got, (size_t)n), want);
    }
}

TEST(Fields, RecordsRunAcrossLinesAndStopAtBadNumbers)
{
    std::string text = "name1 12\n -3 x7 +\nlongtoken_that_is_cut 5";
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    char buf[4096];
    FieldReader r;
    fieldReaderInit(&r, &in, buf, sizeof buf);
    char tok[8];
    int32_t v = 0;
    EXPECT_EQ(readText(&r, tok, sizeof tok), 5);
    EXPECT_STREQ(tok, "name1");
    EXPECT_EQ(readInt32(&r, &v), FIELD_OK);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(readInt32(&r, &v), FIELD_OK);
    EXPECT_EQ(v, -3);
    EXPECT_EQ(readInt32(&r, &v), FIELD_NONE);     // "x7" stays for the next field
    EXPECT_EQ(readText(&r, tok, sizeof tok), 2);
    EXPECT_STREQ(tok, "x7");
    EXPECT_EQ(readInt32(&r, &v), FIELD_NONE);     // a lone sign is consumed
    EXPECT_EQ(readText(&r, tok, sizeof tok), 21);  // cut to 7 characters, all consumed
    EXPECT_STREQ(tok, "longtok");
    EXPECT_EQ(readInt32(&r, &v), FIELD_OK);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(readText(&r, tok, sizeof tok), FIELD_END);
    EXPECT_EQ(readInt32(&r, &v), FIELD_END);
}

TEST(Fields, TokensSpanningRefillsAndFloats)
{
    std::string text;
    for (int i = 0; i < 2000; i++)
        text += "tok" + std::to_string(i) + " " + std::to_string(i * 7) + " 98.50\n";
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    char buf[4096];  // small on purpose: many refills in mid-token
    FieldReader r;
    fieldReaderInit(&r, &in, buf, sizeof buf);
    for (int i = 0; i < 2000; i++) {
        char tok[64];
        int32_t v;
        float f;
        ASSERT_GT(readText(&r, tok, sizeof tok), 0);
        ASSERT_EQ(std::string(tok), "tok" + std::to_string(i));
        ASSERT_EQ(readInt32(&r, &v), FIELD_OK);
        ASSERT_EQ(v, i * 7);
        ASSERT_EQ(readFloat(&r, &f), FIELD_OK);
        ASSERT_FLOAT_EQ(f, 98.5f);
    }
    char tok[4];
    EXPECT_EQ(readText(&r, tok, sizeof tok), FIELD_END);
}

// Real numbers are taken as glibc's "%f" takes them from a stream: the same
// stored value, the same bytes consumed (also on a failure), whatever the
// length of the number or where the window's edge falls.
TEST(Fields, RealNumbersAreTakenAsTheStreamConversionTakesThem)
{
    std::vector<std::string> cases = {
        "99.0e", "1e+", "1e+x", "1.5e-x", "0x1p", "0x1p+", "0x", "0x.", "0xg", "-0x", "inf", "infx",
        "infinity", "infinit", "infix", "nan", "nan(123)", "nanx", "nx", "na", "-", "-x", ".", "-.", ".e5",
        "e5", "1.e5", "1.5.6", "0x1.8p1q", "0X1P-2", "+.5e+3z", "1e", "0", "-0x1", "00x5", "1e5e6", "1p5",
        "0x1e5", "0x1e+5", "1e++5", "1e-+5", "INF", "NaN", "iNfInItY", "-inf", "+nan", "97.25 x", "5",
        "-0", "1e40", "1e-50", "3.4028235e38", "12abc",
    };
    // longer than any fixed copy: the whole token, and its last digits decide
    cases.push_back(std::string(63, '1').append(".5"));
    cases.push_back(std::string("0.").append(70, '0').append("1e70"));
    cases.push_back(std::string("1.").append(300, '0').append("1"));
    cases.push_back(std::string("1").append(500, '0').append("e-500 7"));
    for (const std::string &c : cases)
        for (size_t lead : {(size_t)0, (size_t)4094, (size_t)4090}) {
            const std::string input = std::string(lead, ' ') + c;
            FILE *f = fmemopen((void *)input.data(), input.size(), "r");
            ASSERT_NE(f, nullptr);
            float want = -7;
            const int got_want = fscanf(f, "%f", &want);
            const long want_pos = ftell(f);
            fclose(f);

            InFile in;
            inOpenMemory(&in, input.data(), (int64_t)input.size());
            char buf[4096];
            FieldReader r;
            fieldReaderInit(&r, &in, buf, sizeof buf);
            float v = -7;
            const int k = readFloat(&r, &v);
            EXPECT_EQ(k == FIELD_OK, got_want == 1) << c;
            EXPECT_EQ(winOffset(&r.w), want_pos) << c;
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(v)) << c;
            else
                EXPECT_EQ(v, want) << c;
        }
}

// The end of a run from library code: what the run's output holds goes out
// first, after anything standard output's stdio buffer held; a failed write
// makes the status 1 with its line on standard error.
TEST(EndRun, WritesTheOutputOutThenEndsWithTheStatus)
{
    for (int status : {0, 1}) {
        RunResult r = runInChild([status] {
            fputs("before\n", stdout);
            OutBuf out;
            outAttach(&out, stdout);
            outStr(&out, "held\n");
            endRun(&out, status);
        });
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.out, "before\nheld\n");
        EXPECT_EQ(r.err, "");
    }
    RunResult full = runInChild([] {
        dup2(open("/dev/full", O_WRONLY), 1);
        OutBuf out;
        outAttach(&out, stdout);
        outStr(&out, "held\n");
        endRun(&out, 0);
    });
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "ERROR main:: cannot write standard output\n");
    RunResult bare = runInChild([] {
        fputs("Stack error: NSTACK too small\n", stdout);
        endRun(nullptr, 1);
    });
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.out, "Stack error: NSTACK too small\n");
}

TEST(CommandLine, PositionRuleAndValues)
{
    int num = 1, len = 10, edge = 2000, edge_flag = 0;
    char name[30] = "Contig";
    OptionDef defs[] = {
        {"-num", &num, nullptr, 0, nullptr},
        {"-len", &len, nullptr, 0, nullptr},
        {"-edge", &edge, nullptr, 0, &edge_flag},
        {"-name", nullptr, name, (int)sizeof name, nullptr},
    };
    {
        const char *a[] = {"prog", "-len", "0", "-edge", "abc", "-name", "  pre fix", "in", "out"};
        EXPECT_EQ(scanOptions(9, (char **)a, defs, 4, "prog"), 7);
        EXPECT_EQ(len, 0);
        EXPECT_EQ(edge, 2000);     // value that does not convert leaves the setting
        EXPECT_EQ(edge_flag, 1);
        EXPECT_STREQ(name, "pre");
    }
    {
        // options after a stray word still count, so the position moves
        const char *a[] = {"prog", "x", "-num", "-len", "t.txt"};
        EXPECT_EQ(scanOptions(5, (char **)a, defs, 4, "prog"), 3);
        EXPECT_EQ(num, 1);         // "-len" was the value of -num and did not convert
        EXPECT_EQ(argumentAt(5, (char **)a, 3), std::string("-len"));
        EXPECT_EQ(argumentAt(5, (char **)a, 5), nullptr);
    }
    {
        const char *a[] = {"prog", "-edges", "5", "t.txt"};
        EXPECT_EQ(scanOptions(4, (char **)a, defs, 4, "prog"), 1);
    }
    {
        std::string longname(40, 'q');
        const char *a[] = {"prog", "-name", longname.c_str(), "-name", ""};
        EXPECT_EQ(scanOptions(3, (char **)a, defs, 4, "prog"), 3);
        EXPECT_EQ(std::string(name), std::string(29, 'q'));
        EXPECT_EQ(scanOptions(5, (char **)a, defs, 4, "prog"), 5);
        EXPECT_STREQ(name, "");
    }
    {
        testing::internal::CaptureStdout();
        const char *a[] = {"prog", "in", "-len"};
        EXPECT_EQ(scanOptions(3, (char **)a, defs, 4, "prog"), OPTION_NO_VALUE);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR main:: option -len has no value\n");
    }
}

// An integer value too large for an int ends the scan with one line on each
// stream, naming the option and the number as written; within an int every
// value converts exactly, and a value that is no number still changes nothing.
TEST(CommandLine, ValuesBeyondAnIntAreRefused)
{
    const std::string digits70(70, '5');
    struct {
        std::vector<const char *> args;
        const char *program;
        int pos;
        int len;   // afterwards, from 10
        std::string out, err;
    } cases[] = {
        {{"p", "-len", "2147483647", "in"}, "tool", 3, 2147483647, "", ""},
        {{"p", "-len", "-0002147483648", "in"}, "tool", 3, INT32_MIN, "", ""},
        {{"p", "-len", "+0x7", "in"}, "tool", 3, 0, "", ""},
        {{"p", "-len", "x99999999999", "in"}, "tool", 3, 10, "", ""},
        {{"p", "-len", "2147483648", "in"}, "tool", OPTION_OUT_OF_RANGE, 10,
         "ERROR main:: option -len value \"2147483648\" does not fit a 32-bit integer\n",
         "tool: option -len: \"2147483648\" does not fit a 32-bit integer\n"},
        {{"/usr/bin/p", "-len", " \t-2147483649 and more", "in"}, "tool", OPTION_OUT_OF_RANGE, 10,
         "ERROR main:: option -len value \"-2147483649\" does not fit a 32-bit integer\n",
         "tool: option -len: \"-2147483649\" does not fit a 32-bit integer\n"},
        {{"p", "-len", digits70.c_str(), "in"}, "tool", OPTION_OUT_OF_RANGE, 10,
         "ERROR main:: option -len value \"" + digits70.substr(0, 64) + "...\" does not fit a 32-bit integer\n",
         "tool: option -len: \"" + digits70.substr(0, 64) + "...\" does not fit a 32-bit integer\n"},
        // the first refusal ends the scan, before a later option is looked at
        {{"p", "-name", "99999999999", "-len", "99999999999", "-len"}, "tool", OPTION_OUT_OF_RANGE, 10,
         "ERROR main:: option -len value \"99999999999\" does not fit a 32-bit integer\n",
         "tool: option -len: \"99999999999\" does not fit a 32-bit integer\n"},
    };
    for (const auto &c : cases) {
        int len = 10;
        char name[30] = "";
        OptionDef defs[] = {
            {"-len", &len, nullptr, 0, nullptr},
            {"-name", nullptr, name, (int)sizeof name, nullptr},
        };
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int pos = scanOptions((int)c.args.size(), (char **)c.args.data(), defs, 2, c.program);
        fflush(stdout);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.args[2];
        EXPECT_EQ(err, c.err) << c.args[2];
        EXPECT_EQ(pos, c.pos) << c.args[2];
        EXPECT_EQ(len, c.len) << c.args[2];
    }
}

TEST(OutBuf, WritesBlocksAndReportsFullDisk)
{
    std::string p = tempDir() + "/o";
    OutBuf o;
    ASSERT_EQ(outOpenFile(&o, p.c_str()), 0);
    std::string expect;
    for (int i = -1000; i < 200000; i++) {
        outInt(&o, i);
        outChar(&o, ' ');
        expect += std::to_string(i) + " ";
    }
    outInt(&o, INT64_MIN);
    expect += std::to_string(INT64_MIN);
    outPrintf(&o, "%s|%d\n", "x", 5);
    expect += "x|5\n";
    EXPECT_EQ(outClose(&o), 0);
    EXPECT_EQ(readFile(p), expect);

    OutBuf full;
    ASSERT_EQ(outOpenFile(&full, "/dev/full"), 0);
    outStr(&full, "some bytes\n");
    EXPECT_EQ(outClose(&full), -1);
    EXPECT_EQ(outOpenFile(&full, "/nonexistent/dir/file"), -1);
}
