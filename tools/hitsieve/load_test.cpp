// The three passes over a hit table: row counting, the 14-column conversion
// into the per-row arrays, and the echo.
#include <gtest/gtest.h>

#include <string>

#include "common/testutil.h"
#include "tools/hitcommon/hit_testutil.h"
#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve/hitsieve.h"

using namespace hitsieve;

namespace {

// The rows of the table the last load() converted.
HitRows T;

// Both counts start at -1, so a load whose counting or allocation failed leaves records at -1
// because the conversion never ran.
struct Loaded {
    int64_t rows = -1;
    int64_t records = -1;
    std::string out;   // messages of the passes
};

// Writes the table to a temporary file, counts its rows, sizes T for that count and converts into
// it, capturing every message into out. T stays allocated on return, so each test must call
// releaseRows.
Loaded load(const std::string &table)
{
    std::string path = tempDir() + "/t.hits";
    writeFile(path, table);
    Loaded l;
    OutCapture cap;
    OutBuf *out = captureStart(&cap);
    // The && chain runs allocateRows only after the count succeeded, and the conversion only after
    // both succeeded.
    if (countHitRows("hitsieve", path.c_str(), &l.rows, out) == 0 && allocateRows(&T, l.rows, out) == 0) {
        InFile in;
        EXPECT_EQ(inOpen(&in, path.c_str()), 0);
        l.records = loadHits(&T, &in);
        inClose(&in);
    }
    l.out = captureEnd(&cap);
    return l;
}

// Rows listed in masked get hit_mask set to 1 before echoTable reads the file again, so those
// lines are left out of the captured echo. T is released here, unlike in load.
std::string echo(const std::string &table, const std::vector<int64_t> &masked = {})
{
    std::string path = tempDir() + "/t.hits";
    writeFile(path, table);
    Loaded l = load(table);
    // Each index must be below the counted rows, because hit_mask has exactly that many entries.
    for (int64_t r : masked)
        T.hit_mask[r] = 1;
    OutCapture cap;
    OutBuf *o = captureStart(&cap);
    InFile in;
    EXPECT_EQ(inOpen(&in, path.c_str()), 0);
    EXPECT_EQ(echoTable(&in, T.hit_mask, l.rows, o), 0);
    inClose(&in);
    releaseRows(&T);
    return captureEnd(&cap);
}


}  // namespace

TEST(LoadHits, StoresEveryColumnOfARow)
{
    // The two name columns are not stored. "F" in column 10 becomes rcdex 0, and the other twelve
    // columns land in their arrays in order.
    Loaded l = load("read1 chr1 12 3 4 5 6 7 8 F 9 97.25 72 10140\n");
    ASSERT_EQ(l.rows, 1);
    EXPECT_EQ(l.records, 1);
    EXPECT_EQ(T.hit_index[0], 12);
    EXPECT_EQ(T.hit_quelen[0], 3);
    EXPECT_EQ(T.hit_refdex[0], 4);
    EXPECT_EQ(T.hit_read1[0], 5);
    EXPECT_EQ(T.hit_read2[0], 6);
    EXPECT_EQ(T.hit_locus1[0], 7);
    EXPECT_EQ(T.hit_locus2[0], 8);
    EXPECT_EQ(T.hit_rcdex[0], 0);
    EXPECT_EQ(T.hit_length[0], 9);
    EXPECT_FLOAT_EQ(T.hit_identy[0], 97.25f);
    EXPECT_EQ(T.readlength[0], 72);
    EXPECT_EQ(T.superlength[0], 10140);
    EXPECT_EQ(T.hit_mask[0], 0);
    releaseRows(&T);
}

TEST(LoadHits, DirectionIsForwardOnlyForAFirstCapitalF)
{
    // "Fwd" and "Forward-strand" give 0 while "f" and "R" give 1, so only the first character is
    // tested and case matters.
    Loaded l = load("q r 0 0 0 0 0 0 0 Fwd 0 0 0 0\n"
                    "q r 0 0 0 0 0 0 0 f 0 0 0 0\n"
                    "q r 0 0 0 0 0 0 0 R 0 0 0 0\n"
                    "q r 0 0 0 0 0 0 0 Forward-strand 0 0 0 0\n");
    ASSERT_EQ(l.records, 4);
    EXPECT_EQ(T.hit_rcdex[0], 0);
    EXPECT_EQ(T.hit_rcdex[1], 1);
    EXPECT_EQ(T.hit_rcdex[2], 1);
    EXPECT_EQ(T.hit_rcdex[3], 0);   // cut to 8 characters, still "F..."
    releaseRows(&T);
}

TEST(LoadHits, IntegersAreConvertedWithSignsAndLeadingZeros)
{
    // Traced: "007" gives 7, "+5" gives 5, "-0002147483648" gives INT32_MIN, and "1e2" in the
    // identity column gives 100.0.
    Loaded l = load("q r 007 +5 -3 0012 +0 -0 2147483647 F 1 1e2 -0002147483648 00000000001\n");
    ASSERT_EQ(l.records, 1);
    EXPECT_EQ(T.hit_index[0], 7);
    EXPECT_EQ(T.hit_quelen[0], 5);
    EXPECT_EQ(T.hit_refdex[0], -3);
    EXPECT_EQ(T.hit_read1[0], 12);
    EXPECT_EQ(T.hit_locus2[0], 2147483647);
    EXPECT_FLOAT_EQ(T.hit_identy[0], 100.0f);
    EXPECT_EQ(T.readlength[0], INT32_MIN);
    EXPECT_EQ(T.superlength[0], 1);   // leading zeros, however many, do not count
    releaseRows(&T);
}

// Column 12 is read as the stream conversion "%f" reads it: the whole
// number however long, an exponent or prefix it cannot complete consumed with
// it; what follows is the next column.
TEST(LoadHits, IdentityIsReadAsTheRealNumberConversionReadsIt)
{
    // Each identity text is followed by " 72 9000", and those must still reach readlength and
    // superlength. The second record must then start cleanly with index 2.
    struct Case {
        std::string identity;
        float value;
    } cases[] = {
        {"99.0e", 99.0f},
        {"1e+", 1.0f},
        {"97.5E-", 97.5f},
        {"0x1p", 1.0f},
        {std::string(70, '0') + "1.5", 1.5f},
        {"1." + std::string(70, '0') + "1", 1.0f},
        {"0." + std::string(80, '0') + "1e82", 10.0f},
    };
    for (const Case &c : cases) {
        Loaded l = load("q r 1 0 7 1 50 1000 1049 F 50 " + c.identity + " 72 9000\nq r 2 0 7 1 50 1000 1049 F 50 98 72 9000\n");
        EXPECT_EQ(l.records, 2) << c.identity;
        EXPECT_FLOAT_EQ(T.hit_identy[0], c.value) << c.identity;
        EXPECT_EQ(T.readlength[0], 72) << c.identity;
        EXPECT_EQ(T.superlength[0], 9000) << c.identity;
        EXPECT_EQ(T.hit_index[1], 2) << c.identity;
        releaseRows(&T);
    }
}

// A record with an integer that does not fit ends the conversion before it,
// saying where.
TEST(LoadHits, AnIntegerThatDoesNotFitEndsTheConversion)
{
    std::string path = tempDir() + "/t.hits";
    writeFile(path, "q r 1 0 7 1 50 1000 1049 F 50 98 72 9000\nq r 2 0 7 1 50 1000 1049 F 50 98 72 4294967296\n");
    OutCapture cap;
    // Rows are allocated directly rather than counted, and the empty capture shows that a
    // successful allocation prints nothing.
    ASSERT_EQ(allocateRows(&T, 2, captureStart(&cap)), 0);
    EXPECT_EQ(captureEnd(&cap), "");
    InFile in;
    ASSERT_EQ(inOpen(&in, path.c_str()), 0);
    RangeFault range;
    // The first record converts before the fault, so 1 is returned; err is passed as null since no
    // read error is expected.
    EXPECT_EQ(loadHits(&T, &in, nullptr, &range), 1);
    inClose(&in);
    EXPECT_EQ(range.line, 2);
    EXPECT_EQ(range.column, 14);
    EXPECT_STREQ(range.text, "4294967296");
    EXPECT_EQ(T.hit_index[1], 0);   // nothing of it is stored
    releaseRows(&T);
}

TEST(LoadHits, RecordsFollowOneAnotherAcrossLineBoundaries)
{
    // one record over two lines, then one whole line: two rows counted, two records
    Loaded l = load("q r 1 2 3\n4 5 6 7 F 8 9.5 10 11\nq r 2 0 0 0 0 0 0 R 0 0 0 0\n");
    // Three lines are counted as rows, but the first record spans two of them, so only two records
    // result.
    ASSERT_EQ(l.rows, 3);
    EXPECT_EQ(l.records, 2);
    EXPECT_EQ(T.hit_index[0], 1);
    EXPECT_EQ(T.hit_locus2[0], 7);
    EXPECT_EQ(T.superlength[0], 11);
    EXPECT_EQ(T.hit_index[1], 2);
    EXPECT_EQ(T.hit_rcdex[1], 1);
    releaseRows(&T);
}

// A record whose columns do not all convert ends the conversion before it,
// saying where and why; nothing of it is stored.
TEST(LoadHits, ARecordThatDoesNotConvertEndsTheConversion)
{
    // Every case starts with this record, so exactly one record converts and the fault always lies
    // on a later line.
    const std::string good = "q r 1 0 7 1 50 1000 1049 F 50 98 72 9000\n";
    const struct Case {
        std::string table;
        int64_t records, line;
        int column, kind, fields;
        std::string text, expected;
    } cases[] = {
        {good + "q r 1 2 x\ny 5 6 7 8 9 10 11 F 12 13.5 14 15\n", 1, 2, 5, HIT_FAULT_TOKEN, 0, "x", "hit_refdex"},
        {good + "q r 1 2 3 4 5 6 7 F 8 nax 10 11\n", 1, 2, 12, HIT_FAULT_TOKEN, 0, "nax", "hit_identy"},
        {good + "q r 1 2 3 4 5 6 7 F 8 9.5 10 -z\n", 1, 2, 14, HIT_FAULT_TOKEN, 0, "-z", "superlength"},
        {good + "q r 5 0 7 60 100 1100 1149\n", 1, 3, 10, HIT_FAULT_TRUNCATED, 9, "", ""},
        {good + "q", 1, 2, 2, HIT_FAULT_TRUNCATED, 1, "", ""},
    };
    for (const Case &c : cases) {
        std::string path = tempDir() + "/t.hits";
        writeFile(path, c.table);
        OutCapture cap;
        // Three zeroed rows, more than any case needs, so a nonzero hit_index[1] would show a
        // partly stored bad record.
        ASSERT_EQ(allocateRows(&T, 3, captureStart(&cap)), 0);
        EXPECT_EQ(captureEnd(&cap), "");
        InFile in;
        ASSERT_EQ(inOpen(&in, path.c_str()), 0);
        RangeFault range;
        EXPECT_EQ(loadHits(&T, &in, nullptr, &range), c.records) << c.table;
        inClose(&in);
        EXPECT_EQ(range.line, c.line) << c.table;
        EXPECT_EQ(range.column, c.column) << c.table;
        EXPECT_EQ(range.kind, c.kind) << c.table;
        if (c.kind == HIT_FAULT_TOKEN) {
            EXPECT_STREQ(range.text, c.text.c_str());
            EXPECT_STREQ(range.expected, c.expected.c_str());
        } else {
            // For a truncated record, fields counts the columns found out of 14: 9 for the
            // nine-column line and 1 for the lone "q".
            EXPECT_EQ(range.fields, c.fields);
            EXPECT_EQ(range.of, 14);
        }
        EXPECT_EQ(T.hit_index[1], 0);   // nothing of it is stored
        releaseRows(&T);
    }
}

TEST(LoadHits, ExtraRecordsAreCountedNotStored)
{
    // Two records on one line count as one row, so the second is counted but has no row to be
    // stored in.
    Loaded l = load("q r 1 0 0 0 0 0 0 F 0 0 0 0 q r 2 0 0 0 0 0 0 F 0 0 0 0\n");
    EXPECT_EQ(l.rows, 1);
    EXPECT_EQ(l.records, 2);
    EXPECT_EQ(T.hit_index[0], 1);
    releaseRows(&T);
}

TEST(LoadHits, LongTokensAreCut)
{
    std::string name(5000, 'n');
    // The 5000-character names and the 300-character direction are cut, yet later columns still
    // line up. The direction still starts with F, so rcdex is 0.
    Loaded l = load(name + " " + name + " 4 0 0 0 0 0 0 " + std::string(300, 'F') + " 0 0 0 9\n");
    EXPECT_EQ(l.records, 1);
    EXPECT_EQ(T.hit_index[0], 4);
    EXPECT_EQ(T.hit_rcdex[0], 0);
    EXPECT_EQ(T.superlength[0], 9);
    releaseRows(&T);
}

TEST(LoadHits, AReadErrorIsReported)
{
    OutCapture cap;
    OutBuf *out = captureStart(&cap);
    ASSERT_EQ(allocateRows(&T, 4, out), 0);
    InFile in = failingInput();
    int err = 0;
    // With a failing input, -1 is returned, err gets a nonzero code, and nothing is printed.
    EXPECT_EQ(loadHits(&T, &in, &err), -1);
    EXPECT_NE(err, 0);
    inClose(&in);
    releaseRows(&T);
    EXPECT_EQ(captureEnd(&cap), "");
}

TEST(CountHitRows, KeepsALastLineWithoutLineFeed)
{
    // Repeated loads do not leak, because allocateRows frees T's previous arrays before
    // allocating; one releaseRows at the end suffices.
    EXPECT_EQ(load("").rows, 0);
    EXPECT_EQ(load("a\nb\n").rows, 2);
    EXPECT_EQ(load("a\nb").rows, 2);
    EXPECT_EQ(load("\n\n\n").rows, 3);
    // lines longer than 1998 characters count once per 1999-byte piece
    EXPECT_EQ(load(std::string(4000, 'x') + "\n").rows, 3);
    EXPECT_EQ(load(std::string(1999, 'x')).rows, 1);
    releaseRows(&T);
}

TEST(CountHitRows, MessagesForAPathThatCannotBeReadAsATable)
{
    OutCapture cap;
    OutBuf *o = captureStart(&cap);
    int64_t rows = 0;
    // A missing file, a directory and a null path each return -1 with the same one-line message.
    EXPECT_EQ(countHitRows("hitsieve", (tempDir() + "/missing").c_str(), &rows, o), -1);
    EXPECT_EQ(countHitRows("hitsieve", tempDir().c_str(), &rows, o), -1);
    EXPECT_EQ(countHitRows("hitsieve", nullptr, &rows, o), -1);
    EXPECT_EQ(captureEnd(&cap), "ERROR main:: args \nERROR main:: args \nERROR main:: args \n");
}

TEST(EchoTable, ReproducesTheTableAndEndsTheLastLine)
{
    const std::string t = "q r 0 0 0 0 0 0 0 F 0 0 0 0\nq r 1 0 0 0 0 0 0 R 0 0 0 0\n";
    EXPECT_EQ(echo(t), t);
    // A last line without a line feed gets one, and an empty table echoes as nothing.
    EXPECT_EQ(echo(t + "tail"), t + "tail\n");
    EXPECT_EQ(echo(""), "");
    std::string piece(1999, 'y');
    EXPECT_EQ(echo(piece), piece + "\n");
    // 3 << 20 is 3145728 bytes on one line, followed by a short last line without a line feed.
    std::string big(3 << 20, 'z');
    big += "\nlast";
    EXPECT_EQ(echo(big), big + "\n");
}

TEST(EchoTable, WithholdsMaskedRows)
{
    const std::string t = "a\nb\nc\nd";
    EXPECT_EQ(echo(t, {1}), "a\nc\nd\n");
    EXPECT_EQ(echo(t, {3}), "a\nb\nc\n");
    // Masked rows are dropped wherever they fall, including the last line, which had no line feed
    // of its own.
    EXPECT_EQ(echo(t, {0, 2}), "b\nd\n");
}

TEST(EchoTable, AReadErrorIsReported)
{
    int mask = 0;
    OutCapture cap;
    OutBuf *o = captureStart(&cap);
    InFile in = failingInput();
    // The read error is returned as -1 whether the single row is masked or not, and no message is
    // printed.
    EXPECT_EQ(echoTable(&in, &mask, 1, o), -1);
    inClose(&in);
    mask = 1;
    in = failingInput();
    EXPECT_EQ(echoTable(&in, &mask, 1, o), -1);
    inClose(&in);
    EXPECT_EQ(captureEnd(&cap), "");
}

// message is a regular expression that the child's stderr must match.
struct AllocCase {
    int64_t rows;
    size_t room;   // address space left for the arrays
    const char *message;
};

TEST(HitsieveRows, NamesTheFirstArrayThatCannotBeAllocated)
{
    SKIP_UNDER_ASAN();
    const int64_t small = 10 << 20;   // 40 MiB per array
    // The third case leaves room for 22 arrays of that size with page slack plus 16 MiB, so the
    // failure falls after them, at indel2copy.
    const AllocCase cases[] = {
        {1000000000, 64u << 20, "^fmate: calloc - insert\n$"},
        {300000000, 1400u << 20, "^fmate: calloc - hit_mask\n$"},
        {small, 22 * (size_t)(small * 4 + 4096) + (16u << 20), "^fmate: calloc - indel2copy\n$"},
    };
    // Each case runs in a child process, so capping the address space does not affect the test
    // runner. The child exits 1 only when allocation fails.
    for (const AllocCase &c : cases)
        EXPECT_EXIT(
            {
                static OutBuf err;
                outAttach(&err, stderr);
                capAddressSpace(c.room);
                HitRows t;
                int rc = allocateRows(&t, c.rows, &err);
                outClose(&err);
                exit(rc == 0 ? 0 : 1);
            },
            testing::ExitedWithCode(1), c.message);
}
