// The hit tables' field reader against the suite's own (common/fields.h) and
// counting pass (common/lines.h), on inputs that cross the window's edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fields.h"
#include "common/lines.h"
#include "tools/hitcommon/hitfields.h"

namespace {

// What a conversion gave: kind of field, result, and the value or text.
struct Step {
    int kind;
    int64_t result;
    std::string text;
};

// Converts the whole input with one conversion chosen per step by the
// pattern (t text, i integer, f identity), cycling, through both readers.
std::vector<Step> convertAll(const std::string &input, const char *pattern, bool hit, int64_t cap)
{
    InFile in;
    inOpenMemory(&in, input.data(), (int64_t)input.size());
    std::vector<char> buf((size_t)cap);
    FieldReader fr;
    HitReader hr;
    if (hit)
        hitReaderInit(&hr, &in, buf.data(), cap);
    else
        fieldReaderInit(&fr, &in, buf.data(), cap);
    std::vector<Step> steps;
    const size_t n = strlen(pattern);
    for (size_t k = 0; steps.size() < 100000; k++) {
        const char c = pattern[k % n];
        Step s = {c, 0, ""};
        if (c == 't') {
            char text[10];
            s.result = hit ? hitText(&hr, text, sizeof text) : readText(&fr, text, sizeof text);
            s.text = text;
        } else if (c == 'i') {
            int32_t v = 7;
            s.result = hit ? hitInt32(&hr, &v) : readInt32(&fr, &v);
            s.text = std::to_string(v);
        } else {
            float v = 7;
            s.result = hit ? hitFloat(&hr, &v) : readFloat(&fr, &v);
            s.text = std::to_string(v);
        }
        steps.push_back(s);
        if (s.result == FIELD_END)
            break;
    }
    return steps;
}

std::vector<std::string> inputs()
{
    std::vector<std::string> v = {
        "",
        "a 1 2.5\n",
        "  \t\n a  -12 +7 x 1e3 nan -- - + 9223372036854775808 -9223372036854775809 0x1p3 .5 5. 12abc\n",
        "tail-without-line-feed 42",
        std::string(5000, 'n') + " 17 3.25\n",
        std::string(4093, ' ') + "123456789012 98.61\n",
        std::string("zero\0byte 5\n", 12),
    };
    // numbers and texts lying across the edge of a 4096-byte window
    std::string many;
    for (int k = 0; many.size() < 30000; k++)
        many += "tok" + std::to_string(k) + " " + std::to_string(k * 7919 - 5000) + " " + std::to_string(k % 100) +
                "." + std::to_string(k % 7) + (k % 5 ? " " : "\n");
    v.push_back(many);
    return v;
}

}  // namespace

TEST(HitReader, ConvertsAsTheSuitesFieldReader)
{
    for (const std::string &input : inputs())
        for (const char *pattern : {"tif", "iii", "ttf", "fit", "t"})
            for (int64_t cap : {4096, 1 << 16}) {
                std::vector<Step> want = convertAll(input, pattern, false, cap);
                std::vector<Step> got = convertAll(input, pattern, true, cap);
                ASSERT_EQ(got.size(), want.size()) << pattern << " " << input.substr(0, 40);
                for (size_t k = 0; k < got.size(); k++) {
                    EXPECT_EQ(got[k].result, want[k].result) << pattern << " step " << k;
                    EXPECT_EQ(got[k].text, want[k].text) << pattern << " step " << k;
                }
            }
}

TEST(HitReader, TalliesTheRowsTheCountingPassCounts)
{
    std::vector<std::string> tables = {
        "",
        "a\n",
        "a\nb",
        "\n\n\n",
        std::string(1998, 'x') + "\n",
        std::string(1999, 'x') + "\n",
        std::string(1999, 'x'),
        std::string(4000, 'x') + "\n" + std::string(3998, 'y'),
        std::string(9000, 'z') + "\nq 1\n",
    };
    // short lines several to a 64-byte block, and lines around a piece long
    // lying across blocks and windows
    std::string mixed;
    for (int k = 0; mixed.size() < 60000; k++) {
        const int len = k % 11 == 0 ? 1997 + k % 5 : k % 70;
        mixed += std::string((size_t)len, 'm') + "\n";
    }
    tables.push_back(mixed);
    tables.push_back(mixed + "tail");
    for (const std::string &t : tables) {
        InFile in;
        inOpenMemory(&in, t.data(), (int64_t)t.size());
        LineCount count;
        ASSERT_EQ(countLines(&in, &count), 0);
        for (int64_t cap : {4096, 1 << 16}) {
            inOpenMemory(&in, t.data(), (int64_t)t.size());
            std::vector<char> buf((size_t)cap);
            HitReader r;
            hitReaderInit(&r, &in, buf.data(), cap);
            char text[8];
            while (hitText(&r, text, sizeof text) != FIELD_END) {
            }
            EXPECT_EQ(hitRows(&r), count.lines + count.lost_tail) << t.size() << " bytes, window " << cap;
        }
    }
}

TEST(HitReader, LinesForTheFastPath)
{
    const std::string t = "  a b\nc d\nno line feed";
    InFile in;
    inOpenMemory(&in, t.data(), (int64_t)t.size());
    char buf[4096];
    HitReader r;
    hitReaderInit(&r, &in, buf, sizeof buf);
    const char *p, *nl;
    ASSERT_TRUE(hitLine(&r, &p, &nl));
    // from the first unread byte to the last line feed read: white space
    // before the line is left to the token scans
    EXPECT_EQ(std::string(p, nl), "  a b\nc d");
    hitConsume(&r, p + 5);
    ASSERT_TRUE(hitLine(&r, &p, &nl));
    EXPECT_EQ(std::string(p, nl), "c d");
    hitConsume(&r, nl);
    EXPECT_FALSE(hitLine(&r, &p, &nl));
    char text[16];
    EXPECT_EQ(hitText(&r, text, sizeof text), 2);
    EXPECT_STREQ(text, "no");
}

TEST(HitReader, MapsLinesOfSingleBlankSeparatedTokens)
{
    struct Case {
        const char *line;
        int n;
        bool mapped;
    } cases[] = {
        {"a bb 12 -3\n", 4, true},
        {"a bb 12 -3 more\n", 4, true},     // what follows the tokens is not looked at
        {"a bb 12 -3\tx\n", 4, true},      // the last token may end in any white space
        {"a bb 12 -3\r\n", 4, true},
        {"a bb 12\n", 4, false},            // the line ends first
        {"a  bb 12 -3\n", 4, false},        // two blanks
        {"a\tbb 12 -3\n", 4, false},       // a tab between tokens
        {"a bb\x01 12 -3\n", 4, false},    // a control byte
        {"a bb 12 -3\x01\n", 4, false},
    };
    // a control byte that is the last white space of a 64-byte block but
    // not the end of the last token
    const std::string blocked = "a 1\x1c" + std::string(70, 'q') + " 2 3\n";
    {
        InFile in;
        inOpenMemory(&in, blocked.data(), (int64_t)blocked.size());
        std::vector<char> buf(4096 + HIT_PAD);
        HitReader r;
        hitReaderInit(&r, &in, buf.data(), 4096, HIT_PAD);
        const char *p, *nl;
        ASSERT_TRUE(hitLine(&r, &p, &nl));
        HitMap m;
        EXPECT_FALSE(hitMapLine(&r, p, nl, 5, &m));
        EXPECT_FALSE(hitMapLine(&r, p, nl, 3, &m));
    }
    for (const Case &c : cases) {
        const std::string t = c.line;
        InFile in;
        inOpenMemory(&in, t.data(), (int64_t)t.size());
        std::vector<char> buf(4096 + HIT_PAD);
        HitReader r;
        hitReaderInit(&r, &in, buf.data(), 4096, HIT_PAD);
        const char *p, *nl;
        ASSERT_TRUE(hitLine(&r, &p, &nl)) << c.line;
        HitMap m;
        EXPECT_EQ(hitMapLine(&r, p, nl, c.n, &m), c.mapped) << c.line;
        if (c.mapped) {
            EXPECT_EQ(m.end[0], 1);
            EXPECT_EQ(m.end[3], 10);
            EXPECT_EQ(hitTokenStart(&m, 2), 5);
        }
        // without the padding a line is never mapped
        inOpenMemory(&in, t.data(), (int64_t)t.size());
        hitReaderInit(&r, &in, buf.data(), 4096);
        ASSERT_TRUE(hitLine(&r, &p, &nl));
        EXPECT_FALSE(hitMapLine(&r, p, nl, c.n, &m)) << c.line;
    }
}

TEST(HitReader, PlainNumbersAreTheirOwnPrintedForm)
{
    struct Case {
        const char *token;
        bool plain;
    } cases[] = {
        {"0", true}, {"7", true}, {"-7", true}, {"123456789", true}, {"-123456789", true},
        {"1234567890", false}, {"-0", false}, {"05", false}, {"+5", false}, {"-", false},
        {"5x", false}, {"x5", false}, {"1.5", false}, {"--5", false}, {"00", false},
    };
    for (const Case &c : cases) {
        // the token at every offset in a block, across the edge of one word
        for (int shift = 1; shift < 70; shift++) {
            const std::string t = std::string((size_t)shift, 'a') + " " + c.token + " z\n";
            InFile in;
            inOpenMemory(&in, t.data(), (int64_t)t.size());
            std::vector<char> buf(4096 + HIT_PAD);
            HitReader r;
            hitReaderInit(&r, &in, buf.data(), 4096, HIT_PAD);
            const char *p, *nl;
            HitMap m;
            ASSERT_TRUE(hitLine(&r, &p, &nl));
            ASSERT_TRUE(hitMapLine(&r, p, nl, 3, &m)) << c.token;
            EXPECT_EQ(hitPlainInt(&m, 1), c.plain) << c.token << " at " << shift;
        }
    }
}

// The fast integer never takes a value that does not fit 32 bits, whatever
// its length (it would wrap); those, and longer in-range forms, are left to
// hitInt32, which tells them apart.
TEST(HitReader, FastIntegersNeverTakeAValueOutOfRange)
{
    struct Case {
        const char *token;
        bool fast;
        int32_t value;
    } cases[] = {
        {"2147483647", true, INT32_MAX},  {"-2147483648", true, INT32_MIN}, {"+2147483647", true, INT32_MAX},
        {"2147483648", false, 0},         {"-2147483649", false, 0},        {"4294967296", false, 0},
        {"4294968296", false, 0},         {"9999999999", false, 0},         {"99999999999", false, 0},
        {"999999999999999999", false, 0}, {"00000000001", false, 0},        {"0000000001", true, 1},
    };
    for (const Case &c : cases) {
        const std::string t = std::string(c.token) + "\n";
        const char *p = t.c_str();
        int32_t v = 0;
        EXPECT_EQ(fastInt(&p, &v), c.fast) << c.token;
        if (c.fast) {
            EXPECT_EQ(v, c.value) << c.token;
        }
    }
}

// An integer that does not fit leaves its text (cut to 64 characters) and its
// line in the reader, also when it lies across the window's edge.
TEST(HitReader, AnIntegerThatDoesNotFitIsNotedWithItsLine)
{
    struct Case {
        std::string before, number, text;
        int64_t line;
    } cases[] = {
        {"\n \n", "4294967296", "4294967296", 3},
        {"", "-2147483649", "-2147483649", 1},
        {std::string(4090, ' '), "12345678901", "12345678901", 1},
        {std::string(4000, '\n'), std::string(200, '8'), std::string(64, '8') + "...", 4001},
        {std::string(4094, ' '), "+" + std::string(5000, '3'), "+" + std::string(63, '3') + "...", 1},
    };
    for (const Case &c : cases) {
        const std::string t = c.before + c.number + " 5\n";
        InFile in;
        inOpenMemory(&in, t.data(), (int64_t)t.size());
        std::vector<char> buf(4096);
        HitReader r;
        hitReaderInit(&r, &in, buf.data(), 4096);
        int32_t v = 7;
        ASSERT_EQ(hitInt32(&r, &v), FIELD_RANGE) << c.text;
        EXPECT_EQ(v, 7);
        EXPECT_EQ(std::string(r.range.text), c.text);
        EXPECT_EQ(r.range.line, c.line) << c.text;
        // the whole number is consumed
        ASSERT_EQ(hitInt32(&r, &v), FIELD_OK);
        EXPECT_EQ(v, 5);
    }
}

// The counting pass flags a run of ten digits anywhere, also one lying across
// two reads or two 64-byte blocks, and no shorter run.
TEST(HitReader, ScanFlagsRunsOfTenDigits)
{
    for (size_t at : {(size_t)0, (size_t)5, (size_t)58, (size_t)60, (size_t)63, (size_t)64, (size_t)4090, (size_t)5000})
        for (int len : {9, 10, 11, 70}) {
            std::string t(6000, 'x');
            for (size_t k = 0; k < t.size(); k += 9)
                t[k] = '\n';
            for (int k = 0; k < len; k++)
                t[at + (size_t)k] = (char)('0' + k % 10);
            // shorter runs everywhere else
            for (size_t k = 100; k + 9 < 4000; k += 200)
                t.replace(k, 9, "123456789");
            InFile in;
            inOpenMemory(&in, t.data(), (int64_t)t.size());
            std::vector<char> buf(4096);
            HitReader r;
            hitReaderInit(&r, &in, buf.data(), 4096);
            // every column takes any token: only the digits can leave a doubt
            TableShape shape;
            shapeStart(&shape, 1, 1u, 1 << 20);
            hitScanTable(&r, &shape);
            EXPECT_EQ(shapeDoubts(&shape), len >= 10) << at << " " << len;
            inOpenMemory(&in, t.data(), (int64_t)t.size());
            LineCount count;
            ASSERT_EQ(countLines(&in, &count), 0);
            EXPECT_EQ(hitRows(&r), count.lines + count.lost_tail);
        }
}

// Nine digits or fewer fit 32 bits whatever they are and convert without a
// range test; ten are tested; none, or more than ten, are left to hitInt32.
// Every length from none to twelve, each sign and digits of every kind, held
// to that rule and to strtoll's value.
TEST(HitReader, FastIntegersDecideTheRangeOnlyForTenDigits)
{
    for (const char *sign : {"", "-", "+"})
        for (char lead : {'0', '1', '2', '9'})
            for (char rest : {'0', '4', '9'})
                for (int n = 0; n <= 12; n++) {
                    std::string t = sign;
                    if (n > 0)
                        t.append(1, lead).append((size_t)n - 1, rest);
                    t += " \n";
                    const long long want = strtoll(t.c_str(), nullptr, 10);
                    const bool fits = want >= INT32_MIN && want <= INT32_MAX;
                    const char *p = t.c_str();
                    int32_t v = 0;
                    const bool fast = fastInt(&p, &v);
                    EXPECT_EQ(fast, n >= 1 && n <= 10 && fits) << t;
                    if (fast) {
                        EXPECT_EQ(v, want) << t;
                        EXPECT_EQ(*p, ' ') << t;
                    }
                }
}
