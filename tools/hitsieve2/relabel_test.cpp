// Splitting of the combined query name, the reference number, and the
// 13-column conversion with its relabelled output lines.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "common/testutil.h"
#include "tools/hitcommon/hit_testutil.h"
#include "tools/hitcommon/hittable.h"
#include "libapi/libapi.h"
#include "tools/hitsieve2/hitsieve2.h"

using namespace hitsieve2;

namespace {

// The rows of the table the last relabel() converted.
HitRows T;

// Each count starts at -1, so a step that relabel() never reached (a failed count or allocation)
// shows as -1 rather than as zero.
struct Relabelled {
    int64_t rows = -1;
    int64_t records = -1;
    int64_t short_records = -1;
    std::string out;
};

// Count, allocate and relabel as the program does; the rows stay loaded
// until the next call.
Relabelled relabel(const std::string &table)
{
    // Every call writes the same file under the test directory, so each table replaces the one
    // before it.
    std::string path = tempDir() + "/t.hits";
    writeFile(path, table);
    Relabelled r;
    OutCapture cap;
    // Counting, allocation and relabelling all write to this one captured buffer, so r.out holds
    // anything any of them printed, in order.
    OutBuf *out = captureStart(&cap);
    // Only when both counting and allocation return 0 is the table relabelled; otherwise records
    // and short_records keep their -1.
    if (countHitRows("hitsieve2", path.c_str(), &r.rows, out) == 0 && allocateRows(&T, r.rows, out) == 0) {
        InFile in;
        EXPECT_EQ(inOpen(&in, path.c_str()), 0);
        // The error code, table row count and range fault outputs are not asked for here; tests
        // that need them call relabelHits directly.
        r.records = relabelHits(&T, &in, out, &r.short_records);
        inClose(&in);
    }
    r.out = captureEnd(&cap);
    return r;
}

}  // namespace

// Each case traces the split at the last "_": in "abc_def_x12" it is at index 7, the read name is
// "abc_def", the byte after it ("x") is skipped as the marker, and "12" is the locus. "r7_L" has a
// marker but nothing after it, so its locus is empty.
TEST(SplitQueryName, ReadNameBeforeTheLastUnderscoreLocusAfterTheMarker)
{
    struct Case {
        const char *text, *read, *locus;
    } cases[] = {
        {"abc_def_x12", "abc_def", "12"},
        {"r7_L", "r7", ""},
        {"a_b_c9", "a_b", "9"},
        {"SRR059298.2.2_x7868", "SRR059298.2.2", "7868"},
        {"_x5", "", "5"},
        // no locus part at all: the whole token names the read
        {"plainread", "plainread", ""},
        {"", "", ""},
        // ends at the "_": nothing after it is read
        {"read_", "read", ""},
        {"a__", "a_", ""},
    };
    for (const Case &c : cases) {
        // Both buffers start as "stale", so a path that forgets to write one of them fails the
        // comparison instead of passing on an empty default.
        char read[61] = "stale", locus[61] = "stale";
        splitQueryName(c.text, read, locus, 61);
        EXPECT_STREQ(read, c.read) << c.text;
        EXPECT_STREQ(locus, c.locus) << c.text;
    }
}

TEST(SplitQueryName, PartsAreCutToTheirRows)
{
    // 65 + 2 + 65 characters: each part is longer than the 60 characters a 61-byte row holds, so
    // both are cut to 60.
    std::string text = std::string(65, 'r') + "_x" + std::string(65, '9');
    char read[61], locus[61];
    splitQueryName(text.c_str(), read, locus, 61);
    EXPECT_EQ(std::string(read), std::string(60, 'r'));
    EXPECT_EQ(std::string(locus), std::string(60, '9'));
}

TEST(ReferenceNumber, NumberAfterTheLastUnderscore)
{
    // The number is read after the last "_": an optional sign, then digits up to the first
    // non-digit ("a_+7x" gives 7). A name without "_" ("99") gives 0, and a value outside int32
    // gives FIELD_RANGE with 0.
    struct Case {
        const char *name;
        int result;
        int32_t number;
    } cases[] = {
        {"chr2_15", FIELD_OK, 15},
        {"ctg_x", FIELD_OK, 0},
        {"u_-3", FIELD_OK, -3},
        {"a_+7x", FIELD_OK, 7},
        {"gi|56121875|ref|NC-006494.1|_1", FIELD_OK, 1},
        {"x_007", FIELD_OK, 7},
        {"a_b_12", FIELD_OK, 12},
        {"chr2_", FIELD_OK, 0},
        {"nounderscore", FIELD_OK, 0},
        {"99", FIELD_OK, 0},
        {"", FIELD_OK, 0},
        {"x_00000000001", FIELD_OK, 1},
        {"u_-0002147483648", FIELD_OK, INT32_MIN},
        {"big_2147483647", FIELD_OK, INT32_MAX},
        // beyond 32 bits: no value at all, rather than a wrapped one
        {"big_2147483648", FIELD_RANGE, 0},
        {"u_-2147483649", FIELD_RANGE, 0},
        {"chr_99999999999", FIELD_RANGE, 0},
        {"chr_99999999999999999999999", FIELD_RANGE, 0},
    };
    for (const Case &c : cases) {
        // The number starts at 7, so every case, including those that find no number, must
        // overwrite it.
        int32_t number = 7;
        EXPECT_EQ(referenceNumber(c.name, &number), c.result) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
}

TEST(RelabelHits, PrintsTheRelabelledLineAndStoresTheRow)
{
    // "0012", "007" and "+5" print as 12, 7 and 5 because they are printed from their values.
    // "abc_def_x12" splits into read "abc_def" and locus "12", and "chr2_15" adds the reference
    // number 15, giving 14 columns.
    Relabelled r = relabel("hit 0012 abc_def_x12 chr2_15 007 +5 3 4 R 10 98.50 72 1000\n");
    EXPECT_EQ(r.out, "hit 12 abc_def 12 15 7 5 3 4 R 10 98.50 72 1000\n");
    ASSERT_EQ(r.rows, 1);
    EXPECT_EQ(r.records, 1);
    EXPECT_EQ(r.short_records, 0);
    EXPECT_STREQ(T.tagname[0], "hit");
    EXPECT_STREQ(T.names.R_Name[0], "abc_def");
    EXPECT_STREQ(T.locname[0], "12");
    EXPECT_STREQ(T.names.S_Name[0], "chr2_15");
    // Columns the pass does not fill keep their allocated empty or zero values.
    EXPECT_STREQ(T.T_Name[0], "");
    EXPECT_EQ(T.hit_score[0], 12);
    EXPECT_EQ(T.hit_read1[0], 7);
    EXPECT_EQ(T.hit_read2[0], 5);
    EXPECT_EQ(T.hit_locus1[0], 3);
    EXPECT_EQ(T.hit_locus2[0], 4);
    EXPECT_EQ(T.hit_length[0], 10);
    EXPECT_EQ(T.readlength[0], 72);
    EXPECT_EQ(T.superlength[0], 1000);
    EXPECT_EQ(T.hit_rcdex[0], 0);
    EXPECT_EQ(T.hit_identy[0], 0.0f);
    EXPECT_EQ(T.hit_mask[0], 0);
}

TEST(RelabelHits, RecordsFollowOneAnotherAcrossLineBoundaries)
{
    Relabelled r = relabel("t1 5 r1_x10\nc_1 1 2 3 4\nF 5 99 6 7 t2 6 r2_y20 c_2 8 9 10 11 R 12 90.1 13 14\n");
    EXPECT_EQ(r.out, "t1 5 r1 10 1 1 2 3 4 F 5 99 6 7\nt2 6 r2 20 2 8 9 10 11 R 12 90.1 13 14\n");
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.records, 2);
    EXPECT_STREQ(T.names.R_Name[1], "r2");
    EXPECT_EQ(T.superlength[1], 14);
}

// A record whose columns do not all convert ends the pass: nothing of it is
// printed or stored, never an earlier record's text or zeros.
TEST(RelabelHits, RecordsThatDoNotConvertEndThePass)
{
    // The first record always converts and is printed; each case appends a second record that
    // stops the pass.
    const std::string good = "t1 5 r1_x10 c_1 1 2 3 4 F 5 99 6 7\n";
    const struct Case {
        std::string table;
        int64_t line;
        int column, kind, fields;
        std::string text;
    } cases[] = {
        // a truncated record's line is that of the input's end
        {good + "t2 6 q_x1 chr_3 1 2\n", 3, 7, HIT_FAULT_TRUNCATED, 6, ""},
        {good + "t1 x r1_x10 c_1 1 2 3 4 F 5 99 6 7\n", 2, 2, HIT_FAULT_TOKEN, 0, "x"},
        {good + "t1 1 r1_x10 c_1 1 2 3 4 F 5 99 6 -\n", 2, 13, HIT_FAULT_TOKEN, 0, "-"},
        {good + "t1 1 " + std::string(61, 'r') + "_x1 c_1 1 2 3 4 F 5 99 6 7\n", 2, 3, HIT_FAULT_TOO_LONG, 0,
         "read name of 61 characters, the limit is 60"},
        {good + "t1 1 r_x" + std::string(61, '7') + " c_1 1 2 3 4 F 5 99 6 7\n", 2, 3, HIT_FAULT_TOO_LONG, 0,
         "locus name of 61 characters, the limit is 60"},
        {good + "t1 1 " + std::string(60, 'r') + "_x12345678901 c_1 1 2 3 4 F 5 99 6 7\n", 2, 3, HIT_FAULT_TOO_LONG,
         0, "query name of 73 characters, the limit is 71"},
    };
    for (const Case &c : cases) {
        std::string path = tempDir() + "/t.hits";
        writeFile(path, c.table);
        OutCapture cap;
        OutBuf *out = captureStart(&cap);
        // Two rows are allocated, so the failing record would have had row 1 if it had been
        // stored.
        ASSERT_EQ(allocateRows(&T, 2, out), 0);
        InFile in;
        ASSERT_EQ(inOpen(&in, path.c_str()), 0);
        int64_t short_records = 0;
        RangeFault range;
        // The count is 1 because the faulting record is neither counted, printed nor stored.
        EXPECT_EQ(relabelHits(&T, &in, out, &short_records, nullptr, nullptr, &range), 1) << c.table;
        inClose(&in);
        EXPECT_EQ(captureEnd(&cap), "t1 5 r1 10 1 1 2 3 4 F 5 99 6 7\n");
        EXPECT_EQ(range.line, c.line) << c.table;
        EXPECT_EQ(range.column, c.column) << c.table;
        EXPECT_EQ(range.kind, c.kind) << c.table;
        if (c.kind == HIT_FAULT_TRUNCATED) {
            EXPECT_EQ(range.fields, c.fields);
            EXPECT_EQ(range.of, 13);
        } else {
            EXPECT_STREQ(range.text, c.text.c_str());
        }
        EXPECT_STREQ(T.names.R_Name[1], "");   // nothing of it is stored
        // the check pass finds the same
        ASSERT_EQ(inOpen(&in, path.c_str()), 0);
        RangeFault checked;
        // checkRanges reads the file again without printing anything. It stops at the same record
        // and returns the count of records before it.
        EXPECT_EQ(checkRanges(&in, &checked), 1);
        inClose(&in);
        EXPECT_EQ(checked.line, c.line);
        EXPECT_EQ(checked.column, c.column);
        EXPECT_STREQ(checked.text, range.text);
        // The rows are released on each iteration, so the next case's allocateRows starts afresh.
        releaseRows(&T);
    }
}

TEST(RelabelHits, RecordsBeyondTheRowsArePrintedNotStored)
{
    // Both records lie on one line, so only one row is counted. The second record has no row to go
    // to and is only printed.
    Relabelled r = relabel("t1 1 a_x1 c_1 1 2 3 4 F 5 99 6 7 t2 2 b_x2 c_2 1 2 3 4 R 5 98 6 7\n");
    EXPECT_EQ(r.out, "t1 1 a 1 1 1 2 3 4 F 5 99 6 7\nt2 2 b 2 2 1 2 3 4 R 5 98 6 7\n");
    EXPECT_EQ(r.rows, 1);
    EXPECT_EQ(r.records, 2);
    EXPECT_STREQ(T.names.R_Name[0], "a");
    EXPECT_STREQ(T.names.R_Name[1], "");   // a spare row, untouched
}

TEST(RelabelHits, LongTokensAreCutToTheirColumns)
{
    // The tag has 100 characters and is cut to 60. The query has 60 + 2 + 9 = 71 characters,
    // exactly the limit, so it is split whole. The reference is cut to its first 60 "c"
    // characters, which leaves no "_", so its number is 0. The direction's 70 characters are kept,
    // and the identity is cut to 63.
    const std::string tag(100, 't'), query = std::string(60, 'q') + "_x" + std::string(9, '5'),
                      ref = std::string(80, 'c') + "_4", dir(70, 'd'), ident(70, '9');
    Relabelled r = relabel(tag + " 1 " + query + " " + ref + " 1 2 3 4 " + dir + " 5 " + ident + " 6 7\n");
    // columns 1 and 4 keep 60 characters, column 11 63; column 9 has no
    // limit of its own; column 3 (71 characters here) is never cut
    EXPECT_EQ(r.out, std::string(60, 't') + " 1 " + std::string(60, 'q') + " " + std::string(9, '5') + " 0 1 2 3 4 " +
                         dir + " 5 " + std::string(63, '9') + " 6 7\n");
    EXPECT_EQ(r.short_records, 0);
}

TEST(RelabelHits, EmptyTablePrintsNothing)
{
    // With no input there are 0 rows, 0 records and nothing printed.
    Relabelled r = relabel("");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(r.records, 0);
    releaseRows(&T);
}

TEST(RelabelHits, AReadErrorIsReported)
{
    OutCapture cap;
    OutBuf *out = captureStart(&cap);
    ASSERT_EQ(allocateRows(&T, 2, out), 0);
    InFile in = failingInput();
    int64_t short_records = 0;
    int err = 0;
    // The failed read makes relabelHits return -1, set a nonzero err and print nothing.
    EXPECT_EQ(relabelHits(&T, &in, out, &short_records, &err), -1);
    EXPECT_NE(err, 0);
    inClose(&in);
    EXPECT_EQ(captureEnd(&cap), "");
    releaseRows(&T);
}

TEST(Hitsieve2Rows, StopsAtTheFirstArrayOrMatrixThatCannotBeAllocated)
{
    SKIP_UNDER_ASAN();
    // 10 << 20 is 10,485,760 rows; at 4 bytes each that is 40 MiB per array, plus 4096 bytes of
    // slack.
    const int64_t rows = 10 << 20;            // 40 MiB per array
    const size_t array = rows * 4 + 4096;
    struct Case {
        size_t room;
        const char *message;
    } cases[] = {
        {10 * array + (16u << 20), "^fmate: calloc - hit_score\n$"},
        // the arrays fit; the first matrix's row pointers (80 MiB) do not
        {20 * array + (32u << 20), "^error cmatrix: calloc error No. 1 \n$"},
        // the row pointers fit; its text rows (610 MiB) do not
        {20 * array + (200u << 20), "^error cmatrix: calloc error No. 2 \n$"},
    };
    // EXPECT_EXIT runs each body in a child process, so the address-space cap and the stdout
    // redirection end with it. The child exits with 1 on any allocation failure, and its standard
    // error is matched against the message.
    for (const Case &c : cases)
        EXPECT_EXIT(
            {
                // cmatrix writes to stdout: let it reach the checked stream
                dup2(2, 1);
                static OutBuf err;
                outAttach(&err, stdout);
                capAddressSpace(c.room);
                HitRows t;
                int rc = allocateRows(&t, rows, &err);
                outClose(&err);
                exit(rc == 0 ? 0 : 1);
            },
            testing::ExitedWithCode(1), c.message);
}

TEST(RelabelHits, NumbersArePrintedFromTheirValuesWhateverTheirForm)
{
    struct Case {
        const char *column5;
        const char *printed;
    } cases[] = {
        {"0", "0"},       {"-0", "0"},          {"+5", "5"},          {"0012", "12"},
        {"-012", "-12"},  {"-7", "-7"},         {"-2147483648", "-2147483648"},
        {"1234567890", "1234567890"},           {"123456789", "123456789"},
        {"00000000001", "1"}, {"-0002147483648", "-2147483648"}, {"+02147483647", "2147483647"},
    };
    for (const Case &c : cases) {
        // Column 5 is hit_read1; whatever its written form, it is printed from the value it
        // converts to.
        Relabelled r = relabel(std::string("t 1 r_x1 c_2 ") + c.column5 + " 2 3 4 F 5 99 6 7\n");
        EXPECT_EQ(r.out, std::string("t 1 r 1 2 ") + c.printed + " 2 3 4 F 5 99 6 7\n") << c.column5;
    }
}

TEST(RelabelHits, ColumnsAreJoinedBySingleBlanks)
{
    // These lines use tabs, doubled blanks, a trailing blank, leading blanks and a carriage
    // return, so none of them can be printed straight from the line. The columns are rebuilt and
    // joined by single blanks, ending with a line feed.
    const char *lines[] = {
        "t 1 r_x1 c_2 1\t2  3 4 F 5 99 6 7\n",
        "t 1 r_x1 c_2 1 2 3 4  F 5 99 6 7\n",
        "t 1 r_x1 c_2 1 2 3 4 F 5 99\t6 7\n",
        "t 1 r_x1 c_2 1 2 3 4 F 5\t\t99 6 7 \n",
        "  t  1  r_x1  c_2  1  2  3  4  F  5  99  6  7\r\n",
    };
    for (const char *line : lines)
        EXPECT_EQ(relabel(line).out, "t 1 r 1 2 1 2 3 4 F 5 99 6 7\n") << line;
}
