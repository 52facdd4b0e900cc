// The byte classes and their masks, the table-shape look 64 bytes at a time
// against its byte-at-a-time form, and the refusal lines.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/byteclass.h"
#include "common/fields.h"
#include "common/infile.h"
#include "common/refusal.h"
#include "common/tableshape.h"
#include "common/testutil.h"

// Every byte value stands in every place of a block, so that a vector
// kernel that mistakes a signed byte or a lane is caught.
TEST(ByteClass, MasksAgreeWithTheByteTestsForEveryByteValue)
{
    unsigned char block[64 + 16];
    for (int shift = 0; shift < 256; shift += 7) {
        for (int i = 0; i < 64 + 16; i++)
            block[i] = (unsigned char)(i * 4 + shift + (i >> 4));
        const char *q = (const char *)block;
        const Bytes64 b = load64(q);
        uint64_t space = 0, digit = 0, lf = 0, low = 0, sign = 0, zero = 0;
        for (int i = 0; i < 64; i++) {
            const int c = block[i];
            space |= (uint64_t)isTableSpace(c) << i;
            digit |= (uint64_t)isDigitByte(c) << i;
            lf |= (uint64_t)(c == '\n') << i;
            low |= (uint64_t)(c <= ' ') << i;
            sign |= (uint64_t)(c == '+' || c == '-') << i;
            zero |= (uint64_t)(c == 0) << i;
        }
        EXPECT_EQ(spaceMask64(q), space) << shift;
        EXPECT_EQ(spaceMask(b), space) << shift;
        EXPECT_EQ(digitMask64(q), digit) << shift;
        EXPECT_EQ(lineFeedMask64(q), lf) << shift;
        EXPECT_EQ(lowMask(b), low) << shift;
        EXPECT_EQ(signMask(b), sign) << shift;
        EXPECT_EQ(byteMask64(q, 0), zero) << shift;
        EXPECT_EQ(digitMask16(q), (unsigned)(digit & 0xFFFF)) << shift;
        EXPECT_EQ(bitCount64(space), __builtin_popcountll(space)) << shift;
    }
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(isTableSpace(c), c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') << c;
}

// A table of `columns` fields a record, text columns of letters and number
// columns of digits with now and then a sign, separated by runs of white
// space; some bytes then changed at random.
static std::string randomTable(std::mt19937_64 &rng, int columns, uint32_t text, size_t size)
{
    std::string t;
    int col = 0;
    while (t.size() < size) {
        const bool is_text = (text >> col) & 1;
        const int len = 1 + (int)(rng() % (rng() % 8 == 0 ? 40 : 9));
        if (!is_text && rng() % 6 == 0)
            t += rng() % 2 ? '-' : '+';
        for (int k = 0; k < len; k++)
            t += is_text ? "abc+-.01x"[rng() % 9] : (char)('0' + rng() % 10);
        col = (col + 1) % columns;
        const int sep = 1 + (rng() % 3 == 0 ? (int)(rng() % 3) : 0);
        for (int k = 0; k < sep; k++)
            t += col == 0 ? '\n' : " \t"[rng() % 2];
    }
    t.resize(size);
    static const char other[] = "0123456789 \t\n+-ax.\r";
    for (int m = (int)(rng() % 3); m > 0 && size > 0; m--)
        t[rng() % size] = other[rng() % (sizeof other - 1)];
    return t;
}

// shapeBlock reads 64 bytes at a time with masks; shapeBytes one byte at a
// time is the rule it stands for.  Both must find the same doubt, and where
// there is none, the same tokens and column.  deposit: whether the blocks'
// tokens are placed by a deposit, where the processor can, or one bad byte
// at a time.
static void blocksFindWhatBytesFind(bool deposit)
{
    std::mt19937_64 rng(20);
    int clean = 0;
    for (int run = 0; run < 20000; run++) {
        const int columns = 1 + (int)(rng() % 14);
        const uint32_t text = (uint32_t)rng() & ((1u << columns) - 1);
        const int64_t cap = 2 + (int64_t)(rng() % 120);
        const std::string t = randomTable(rng, columns, text, rng() % 700);
        TableShape blocks, bytes;
        shapeStart(&blocks, columns, text, cap);
        shapeStart(&bytes, columns, text, cap);
        blocks.deposit = blocks.deposit && deposit;
        size_t p = 0;
        for (; t.size() - p >= 64; p += 64)
            shapeBlock(&blocks, t.data() + p);
        shapeBytes(&blocks, t.data() + p, (int64_t)(t.size() - p));
        shapeBytes(&bytes, t.data(), (int64_t)t.size());
        ASSERT_EQ(blocks.doubt, bytes.doubt) << run << ": " << t;
        if (!bytes.doubt) {
            clean++;
            ASSERT_EQ(blocks.tokens, bytes.tokens) << run;
            ASSERT_EQ(blocks.column, bytes.column) << run;
            ASSERT_EQ(blocks.after_sign, bytes.after_sign) << run;
        }
    }
    EXPECT_GT(clean, 1000);   // the tables without doubt are tested too
}

TEST(TableShape, BlocksFindWhatBytesFind)
{
    blocksFindWhatBytesFind(true);
}

TEST(TableShape, BlocksFindWhatBytesFindPlacingEachBadByte)
{
    blocksFindWhatBytesFind(false);
}

TEST(Refusal, FaultReasonsInEveryForm)
{
    struct {
        NumberFault f;
        const char *reason;
    } cases[] = {
        {{.line = 3, .column = 5, .kind = FAULT_RANGE, .text = "4294967296"},
         "line 3: column 5: \"4294967296\" does not fit a 32-bit integer"},
        {{.line = -1, .column = 3, .kind = FAULT_RANGE, .bits = 64, .text = "-9"},
         "column 3: \"-9\" does not fit a 64-bit integer"},
        {{.line = 7, .column = 2, .kind = FAULT_TOKEN, .text = "x1"}, "line 7: column 2: expected a number, found \"x1\""},
        {{.line = 0, .column = 4, .kind = FAULT_TOKEN, .expected = "strand", .text = "+"},
         "column 4: expected strand, found \"+\""},
        {{.line = 9, .column = 4, .kind = FAULT_TRUNCATED, .fields = 3, .of = 10},
         "truncated: the last record has 3 of its 10 fields"},
        {{.line = 2, .column = 3, .kind = FAULT_TOO_LONG, .text = "read name of 65 characters, the limit is 60"},
         "line 2: column 3: read name of 65 characters, the limit is 60"},
    };
    for (const auto &c : cases) {
        char reason[256];
        faultReason(&c.f, reason, sizeof reason);
        EXPECT_STREQ(reason, c.reason);
    }
}

static std::string textOf(const char *path, int64_t line, int style, const char *reason)
{
    char buf[64];
    auto put = [&](const char *fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        refusalText(buf, sizeof buf, path, line, style, fmt, ap);
        va_end(ap);
    };
    put("%s", reason);
    return buf;
}

TEST(Refusal, TextAndLineOnStandardError)
{
    EXPECT_EQ(textOf("t.paf", 12, LINE_COMPACT, "bad"), "t.paf:12: bad");
    EXPECT_EQ(textOf("a.agp", 4, LINE_WORDED, "bad"), "a.agp: line 4: bad");
    EXPECT_EQ(textOf("a.agp", 0, LINE_WORDED, "bad"), "a.agp: bad");
    // cut to the buffer, never past it
    EXPECT_EQ(textOf("p", 1, LINE_WORDED, std::string(100, 'r').c_str()), "p: line 1: " + std::string(52, 'r'));
    const RunResult r = runInChild([] {
        NumberFault f;
        f.line = 2;
        f.column = 6;
        snprintf(f.text, sizeof f.text, "99999999999");
        refuseFault("linkprune", "t.links", &f);
        refuse("hitsieve", nullptr, "%d rows", 5);
    });
    EXPECT_EQ(r.err, "linkprune: t.links: line 2: column 6: \"99999999999\" does not fit a 32-bit integer\n"
                     "hitsieve: (no path): 5 rows\n");
    EXPECT_EQ(r.out, "");
}

// The one table reader places a field that does not convert both by its
// input offset and, when it tallies the rows, by its line, wherever the
// window's refills fall; a reader that does not tally leaves the line out.
TEST(FieldReader, FaultsArePlacedByOffsetAndByLine)
{
    const std::string rows = std::string("r 1 0.5\n") + "r 2 1.5\n";
    std::string head;
    while (head.size() < 8160)
        head += rows;
    const int64_t head_lines = (int64_t)head.size() / 8;
    // the faults run across the end of the second window
    head += std::string(8192 - 3 - head.size(), ' ');
    struct {
        std::string tail;
        int kind;
        int64_t at;     // offset in tail
        int64_t line;   // line in tail, from 1
    } cases[] = {
        {"r 4294967296 1\n", FAULT_RANGE, 2, 1},
        {"r 7 2\nr\n-2147483649 1\n", FAULT_RANGE, 8, 3},
        {"r x 1\n", FAULT_TOKEN, 2, 1},
        {"r 3 1\nr -\n5 1\n", FAULT_TOKEN, 8, 2},
        {"r 3 1\nr 4 -. 1\n", FAULT_TOKEN, 10, 2},
        {"r 3 1\nr 4 infix\n", FAULT_TOKEN, 10, 2},
        {"r 3 nan1 4\nr\n", FAULT_TOKEN, 11, 2},
    };
    for (const auto &c : cases) {
        for (bool count : {false, true}) {
            const std::string text = head + c.tail;
            InFile in;
            inOpenMemory(&in, text.data(), (int64_t)text.size());
            std::vector<char> buf(4096);
            FieldReader r;
            fieldReaderInit(&r, &in, buf.data(), (int64_t)buf.size(), 0, count);
            char name[8];
            int32_t n = 0;
            float f = 0;
            int k = FIELD_OK;
            while (k == FIELD_OK && readText(&r, name, sizeof name) != FIELD_END) {
                k = readInt32(&r, &n);
                if (k == FIELD_OK)
                    k = readFloat(&r, &f);
            }
            ASSERT_NE(k, FIELD_OK) << c.tail;
            EXPECT_EQ(r.range.kind, c.kind) << c.tail;
            EXPECT_EQ(r.range.offset, (int64_t)head.size() + c.at) << c.tail;
            EXPECT_EQ(r.range.line, count ? head_lines + c.line : 0) << c.tail << " counting " << count;
        }
    }
}
