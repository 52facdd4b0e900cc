#include "tools/linktable/linktable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/testutil.h"
#include "tools/linktable/testtables.h"

static std::vector<int64_t> rowOf(const LinkTable &t, int64_t r)
{
    return {t.ref_index[r], t.merge_index[r], t.strand[r], t.ref_start[r], t.ref_end[r], t.merge_start[r],
            t.merge_end[r]};
}

static std::vector<std::string> namesOf(const std::vector<ReadBack> &links)
{
    std::vector<std::string> out;
    for (const ReadBack &l : links)
        out.push_back(l.name);
    return out;
}

TEST(LinkRead, ConvertsTenFieldsPerLink)
{
    auto links = readBack("seq1 0 2 1 100 200 5 105 60 99\nseq2 1 3 0 7 9 0 2 1 2\n");
    ASSERT_EQ(links.size(), 2u);
    // the first link fills the window; a line after it is taken as written
    EXPECT_EQ(links[0].values, (std::vector<int64_t>{0, 2, 1, 100, 200, 5, 105, 60, 99}));
    EXPECT_EQ(links[1].values, (std::vector<int64_t>{1, 3, 0, 7, 9, 0, 2, 1, 2}));
    EXPECT_EQ(namesOf(links), (std::vector<std::string>{"seq1", "seq2"}));
    EXPECT_TRUE(links[1].plain);
}

TEST(LinkRead, LinkSpanningLinesIsOneLink)
{
    auto links = readBack("a 1 2\n3 4\n5 6 7\n8 9\n");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].values, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(links[0].plain);
}

TEST(LinkRead, FieldThatIsNotANumberEndsTheLinkAndStartsTheNext)
{
    auto links = readBack("a 1 x 2 3 4 5 6 7 8 9\n");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].values, (std::vector<int64_t>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(links[1].values, (std::vector<int64_t>{2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_EQ(namesOf(links), (std::vector<std::string>{"a", "x"}));
}

TEST(LinkRead, NameAloneAtTheEndIsALinkOfZeros)
{
    auto links = readBack("a 1 2 3 4 5 6 7 8 9\nlonely", MERGE_INDEX_32);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1].values, (std::vector<int64_t>(9, 0)));
}

TEST(LinkRead, MergeIndexWidthFollowsTheTool)
{
    const char *text = "a 1 4294967297 +7 007 -3 6 7 8 9\n";
    EXPECT_EQ(readBack(text, MERGE_INDEX_64)[0].values,
              (std::vector<int64_t>{1, 4294967297, 7, 7, -3, 6, 7, 8, 9}));
    // too large for linkprune's column: the link stops there, nothing wraps
    EXPECT_EQ(readBack(text, MERGE_INDEX_32)[0].values, (std::vector<int64_t>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Every link of text as readLink gives it, with what stopped it.
static std::vector<Link> rangesOf(const std::string &text, int merge_width, int64_t cap = 4096)
{
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    std::vector<char> buf((size_t)cap);
    LinkReader r;
    linkReaderInit(&r, &in, buf.data(), cap, merge_width);
    std::vector<Link> out;
    Link l;
    while (readLink(&r, &l) == 1)
        out.push_back(l);   // the range text is a copy; the name is not looked at
    return out;
}

// A number too large for its column stops the link where it stands: it is
// consumed whole, the link says which column, how wide, where and what,
// and the next token starts the next link.  Leading zeros and signs within
// the range convert as before.
TEST(LinkRead, NumberTooLargeForItsColumnStopsTheLink)
{
    const std::string digits70(70, '9');
    struct {
        std::string text;
        int merge_width;
        int column;       // 0: every number fit
        int bits;
        int64_t offset;
        std::string shown;
        size_t links;
    } cases[] = {
        {"a 4294967306 0 0 0 0 0 0 0 0\n", MERGE_INDEX_32, 2, 32, 2, "4294967306", 2},
        {"a 0 2147483648 0 0 0 0 0 0 0\n", MERGE_INDEX_32, 3, 32, 4, "2147483648", 2},
        {"a 0 2147483648 0 0 0 0 0 0 0\n", MERGE_INDEX_64, 0, 0, 0, "", 1},
        {"a 0 9223372036854775808 0 0 0 0 0 0 0\n", MERGE_INDEX_64, 3, 64, 4, "9223372036854775808", 2},
        {"a 0 -9223372036854775808 0 0 0 0 0 0 0\n", MERGE_INDEX_64, 0, 0, 0, "", 1},
        {"a 0 0 0 0 4294967300 0 0 0 0\n", MERGE_INDEX_64, 6, 32, 10, "4294967300", 2},
        {"a 0 0 0 0 0 0 0 0\n  -99999999999999999999\n", MERGE_INDEX_32, 10, 32, 20, "-99999999999999999999", 1},
        {"a 0 0 0 0 0 -0002147483648 +0002147483647 0 0\n", MERGE_INDEX_32, 0, 0, 0, "", 1},
        {"a 0 0 0 0 0 -0002147483649 0 0 0\n", MERGE_INDEX_32, 7, 32, 12, "-0002147483649", 2},
        {"a 0 0 0 0 0 0 0 " + digits70 + "x 0\n", MERGE_INDEX_32, 9, 32, 16, digits70.substr(0, 64) + "...", 2},
    };
    for (const auto &c : cases) {
        auto links = rangesOf(c.text, c.merge_width);
        ASSERT_EQ(links.size(), c.links) << c.text;
        const LinkRange &g = links[0].range;
        EXPECT_EQ(g.column, c.column) << c.text;
        if (c.column == 0)
            continue;
        EXPECT_EQ(g.bits, c.bits) << c.text;
        EXPECT_EQ(g.offset, c.offset) << c.text;
        EXPECT_EQ(std::string(g.text), c.shown) << c.text;
        // what follows is no number that does not fit (a tail of zeros is
        // a link cut short by the end of the table)
        EXPECT_EQ(links.size() < 2 || links[1].range.column == 0 || links[1].range.kind != LINK_FAULT_RANGE, true)
            << c.text;
    }
    // the links after it read as usual
    auto links = rangesOf("a 1 4294967306 3\nb 1 2 3 4 5 6 7 8 9\n", MERGE_INDEX_32);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].ref_index, 1);
    EXPECT_EQ(links[0].merge_index, 0);
    EXPECT_EQ(links[0].range.column, 3);
    EXPECT_EQ(links[2].merge_end, 7);
    EXPECT_EQ(links[2].range.column, 0);
}

// A number that runs past the window is quoted from its first bytes, which
// the window no longer holds when the number ends.
TEST(LinkRead, NumberRunningPastTheWindowIsQuotedFromItsStart)
{
    const std::string filler = "f 0 0 0 0 0 0 0 0 0\n";
    std::string text;
    size_t fillers = 0;
    for (; text.size() < 4000; fillers++)
        text += filler;
    const size_t at = text.size() + 4;   // "a 0 " and then the number
    text += "a 0 -12345" + std::string(9000, '6') + " 0 0 0 0 0 0 0\n";
    auto links = rangesOf(text, MERGE_INDEX_64, 4096);
    ASSERT_GT(links.size(), fillers);
    const Link &l = links[fillers];
    EXPECT_EQ(l.range.column, 3);
    EXPECT_EQ(l.range.bits, 64);
    EXPECT_EQ(l.range.offset, (int64_t)at);
    EXPECT_EQ(std::string(l.range.text), "-12345" + std::string(58, '6') + "...");
}

TEST(LinkRead, EmptyAndBlankInputsHaveNoLinks)
{
    EXPECT_TRUE(readBack("").empty());
    EXPECT_TRUE(readBack(" \n\n\t\n").empty());
}

// A line is taken as written only when writing the link would give it back
// byte for byte; every other line goes through the field conversions.  Both
// ways must convert alike: the line with its blanks doubled (never plain) is
// the reference.
TEST(LinkRead, LinesTakenAsWrittenConvertLikeTheFieldConversions)
{
    std::string n99(99, 'n');
    struct {
        std::string line;
        bool plain;
    } cases[] = {
        {"a 0 1 2 3 4 5 6 7 8\n", true},
        {"a -1 -22 333 -4444 55555 -666666 7777777 -88888888 999999999\n", true},
        {"b 2147483647 -2147483648 1234567 12345678 -1234567 -12345678 1000000000 0 0\n", true},
        {n99 + " 0 0 0 0 0 0 0 0 0\n", true},
        {"\x01\x7f\xff 0 0 0 0 0 0 0 0 0\n", true},
        {"c 2147483648 0 0 0 0 0 0 0 0\n", false},    // does not fit 32 bits
        {"c -2147483649 0 0 0 0 0 0 0 0\n", false},
        {"c 99999999999 0 0 0 0 0 0 0 0\n", false},
        {"c 0 0 0 0 0 0 0 0 -0\n", false},            // prints as 0
        {"c 0 0 0 0 0 0 0 0 007\n", false},
        {"c +7 0 0 0 0 0 0 0 0\n", false},
        {"c 0 0 0 0 0 0 0 0 0 \n", false},            // trailing blank
        {"c 0 0 0 0 0 0 0 0 0\r\n", false},
        {"c\t0 0 0 0 0 0 0 0 0\n", false},
        {"c 0 0 0 0 0 0 0 0\n", false},               // nine fields
        {"c 0 0 0 0 0 0 0 0 0 0\n", false},           // eleven
        {"c 0 0 0 0 0 0 0 0 1x\n", false},
        {"c 0 0 0 0 0 0 0 0 - 5\n", false},
        {"c 0 0 0 0 0 0 0 0 --5\n", false},
        {std::string("n\0ul 1 2 3 4 5 6 7 8 9\n", 22), false},   // "%s" stops at the zero byte
        {n99 + "x 0 0 0 0 0 0 0 0 0\n", false},
        {"c 0 0 0 0 0 0 0 0 9", false},                // no line end
    };
    // after a first link, which fills the window
    const std::string first = "first  0 0 0 0 0 0 0 0 0\n";
    for (const auto &c : cases) {
        auto fast = readBack(first + c.line, MERGE_INDEX_32);
        std::string doubled = first;
        for (char ch : c.line)
            doubled += ch == ' ' ? std::string("  ") : std::string(1, ch);
        auto slow = readBack(doubled, MERGE_INDEX_32);
        ASSERT_GE(fast.size(), 2u) << c.line;
        EXPECT_EQ(fast[1].plain, c.plain) << c.line;
        ASSERT_EQ(fast.size(), slow.size()) << c.line;
        for (size_t i = 0; i < fast.size(); i++) {
            EXPECT_EQ(fast[i].values, slow[i].values) << c.line;
            EXPECT_EQ(fast[i].name, slow[i].name) << c.line;
            EXPECT_EQ(fast[i].name_len, slow[i].name_len) << c.line;
        }
    }
}

// A caller that reads a few columns has only those converted on a line taken
// as written; a link the field conversions take gets every column, which its
// writer then prints.
TEST(LinkRead, LinesTakenAsWrittenConvertOnlyTheColumnsAskedFor)
{
    const std::string first = "first 0 0 0 0 0 0 0 0 0\n";
    const std::string text = first + "a 1 -22 3 44 55 -66 77 8 9\n" + "b 1 +22 3 44 55 66 77 8 9\n" +
                             "c 1  22 3 44 55 66 77 8 9\n" + "d 1 22 3 44 55 66 77 8 9";
    const std::vector<int64_t> all[] = {{1, -22, 3, 44, 55, -66, 77, 8, 9},
                                        {1, 22, 3, 44, 55, 66, 77, 8, 9},
                                        {1, 22, 3, 44, 55, 66, 77, 8, 9},
                                        {1, 22, 3, 44, 55, 66, 77, 8, 9}};
    const uint32_t asked = linkColumn(3) | linkColumn(7) | linkColumn(8);
    for (int64_t cap : {4096, 64}) {
        auto links = readBack(text, MERGE_INDEX_32, cap, -1, asked);
        ASSERT_EQ(links.size(), 5u);
        for (size_t i = 1; i < links.size(); i++) {
            for (int c = 2; c <= 10; c++) {
                if (!links[i].plain || (asked & linkColumn(c)) != 0) {
                    EXPECT_EQ(links[i].values[(size_t)c - 2], all[i - 1][(size_t)c - 2])
                        << links[i].name << " column " << c << " window " << cap;
                }
            }
        }
        EXPECT_TRUE(links[1].plain);
        EXPECT_FALSE(links[2].plain);   // "+22" prints as "22"
        EXPECT_FALSE(links[3].plain);   // two blanks
        EXPECT_FALSE(links[4].plain);   // no line end
    }
}

// Thousands of lines of every shape through a window of 4096 bytes, so that
// lines run past the window's end at every position.
TEST(LinkRead, SmallWindowGivesTheLinksOfAWholeReading)
{
    srand48(7);
    const char *forms[] = {"%ld", "+%ld", "0%ld", "-%ld"};
    std::string text;
    for (int i = 0; i < 3000; i++) {
        text += 'l';
        text += std::to_string(i);
        int fields = lrand48() % 20 == 0 ? 8 + (int)(lrand48() % 4) : 9;
        for (int f = 0; f < fields; f++) {
            char num[40];
            long v = lrand48() % 10 == 0 ? lrand48() : lrand48() % 100000;
            snprintf(num, sizeof num, forms[lrand48() % 10 == 0 ? lrand48() % 4 : 0], v);
            text += lrand48() % 30 == 0 ? "\t" : " ";
            text += num;
        }
        text += lrand48() % 40 == 0 ? " \n" : "\n";
    }
    std::string doubled;
    for (char ch : text)
        doubled += ch == ' ' ? std::string("  ") : std::string(1, ch);
    auto fast = readBack(text, MERGE_INDEX_32, 4096);
    auto slow = readBack(doubled, MERGE_INDEX_32, 1 << 20);
    ASSERT_EQ(fast.size(), slow.size());
    int plain = 0;
    for (size_t i = 0; i < fast.size(); i++) {
        ASSERT_EQ(fast[i].values, slow[i].values) << i;
        ASSERT_EQ(fast[i].name, slow[i].name) << i;
        plain += fast[i].plain;
    }
    EXPECT_GT(plain, 1000);
}

TEST(LinkRead, NameOfHundredCharactersIsMarkedAndCut)
{
    std::string ok(99, 'n'), big(100, 'b');
    std::string text = ok + " 0 0 0 0 0 0 0 0 0\n" + big + " 1 1 1 1 1 1 1 1 1\n" + big + "x 2\n";
    auto links = readBack(text, MERGE_INDEX_32);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(namesOf(links), (std::vector<std::string>{ok, std::string(99, 'b'), std::string(99, 'b')}));
    EXPECT_EQ(links[1].name_len, 100);
    EXPECT_EQ(links[2].name_len, 101);
    EXPECT_EQ(links[1].values, (std::vector<int64_t>(9, 1)));
    // an over-long name always says where it stands
    EXPECT_EQ(links[0].offset, -1);
    EXPECT_EQ(links[1].offset, 118);
    EXPECT_EQ(links[2].offset, 118 + 119);

    LinkTable t = linksFromText(text, MERGE_INDEX_32);
    ASSERT_EQ(t.rows, 3);
    EXPECT_EQ(t.long_name_row, 1);
    EXPECT_EQ(t.long_name_len, 100);
    char msg[200];
    longNameMessage(t.long_name_row, t.long_name_len, msg, sizeof msg);
    EXPECT_STREQ(msg, "ERROR link 1: link_name of 100 characters, the limit is 99");
}

TEST(LinkRead, OffsetOfTheAskedLinkAndItsLine)
{
    const std::string text = "a 0 0 0 0 0 0 0 0 0\n\n  b 1 2\n3 4 5 6 7 8 9 c 1 2 3 4 5 6 7 8 9\nd 0 0 0 0 0 0 0 0 0\n";
    std::string path = tempDir() + "/o.links";
    writeFile(path, text);
    struct {
        int64_t row;
        int64_t offset;
        int64_t line;
    } cases[] = {{0, 0, 1}, {1, 23, 3}, {2, 43, 4}, {3, 63, 5}};
    for (const auto &c : cases) {
        auto links = readBack(text, MERGE_INDEX_64, 4096, c.row);
        ASSERT_EQ(links.size(), 4u);
        EXPECT_EQ(links[(size_t)c.row].offset, c.offset) << c.row;
        EXPECT_EQ(lineAtOffset(path.c_str(), c.offset), c.line) << c.row;
        EXPECT_EQ(linkLineNumber(path.c_str(), c.row, MERGE_INDEX_64), c.line) << c.row;
    }
    EXPECT_EQ(linkLineNumber(path.c_str(), 4, MERGE_INDEX_64), -1);
    EXPECT_EQ(linkLineNumber((path + ".none").c_str(), 0, MERGE_INDEX_64), -1);
}

TEST(LinkRead, LongTokensAnywhereAreFound)
{
    std::string t99(99, 't'), t100(100, 't');
    struct {
        std::string text;
        int found;
    } cases[] = {
        {"", 0},
        {t99 + " " + t99 + "\n" + t99, 0},
        {t99 + "\t\r\v\f" + t99 + "\n", 0},
        {"a " + t100 + "\n", 1},
        {"a 1\n" + t100, 1},   // the tail without a line end too
        // a token running over the 1999-byte pieces of a long line
        {std::string(1950, ' ') + t100 + "\n", 1},
        {std::string(1950, ' ') + t99 + " " + t99 + "\n", 0},
        // ten digits in a row may not fit 32 bits: only reading settles it
        {"a 1 123456789 -999999999 x99999999\n", 0},
        {"a 1 1234567890\n", 1},
        {"a 1 -0000000001\n", 1},
        {"a 1 name1234567890x\n", 1},
        {"a 1 12345.67890\n", 0},
        {std::string(61, ' ') + "1234567890", 1},   // across 64-byte blocks, at the end
        {std::string(58, ' ') + "123456789 " + std::string(60, ' ') + "987654321", 0},
        {std::string(4096 * 300 - 5, ' ') + "1234567890\n", 1},   // across window refills
        {std::string(4096 * 300 - 50, ' ') + t100 + "\n", 1},
    };
    for (const auto &c : cases) {
        InFile in;
        inOpenMemory(&in, c.text.data(), (int64_t)c.text.size());
        // every column takes any token: only the lengths can leave a doubt
        TableShape shape;
        shapeStart(&shape, 1, 1u, LINK_NAME_CAP);
        EXPECT_EQ(tableLeavesDoubt(&in, &shape), c.found) << c.text.size();
    }
}

// A merge-link table's shape leaves no doubt only where every link converts
// whole: ten tokens a link (spanning lines or sharing one), numbers of plain
// digits with at most a sign in front, names of any bytes.
TEST(LinkRead, ShapeLeavesADoubtWhereALinkMayNotConvert)
{
    const std::string row = "name_1.x 0 -1 +2 3 4 5 6 7 8\n";
    std::string many;
    for (int i = 0; i < 300; i++)
        many += row;
    struct {
        std::string text;
        int doubt;
    } cases[] = {
        {"", 0},
        {many, 0},
        {"a 0 0 0 1\n2 0 10 5 6 b 0 1 0 1 2 0 10 5 6\n", 0},
        {many + "a 0 0 0 1 2 0 10 5\n", 1},           // nine fields at the end
        {many + "a 0 0 0 1 2 0 10 5 6 7\n", 1},       // eleven
        {many + "a 0 0 x 1 2 0 10 5 6\n", 1},         // a letter in a number column
        {many + "a 0 0 0 1 2 0 10 5 6x\n", 1},        // a number with a tail
        {many + "a 0 0 - 1 2 0 10 5 6\n", 1},         // a lone sign
        {many + "a 0 0 0 1 2 0 10 5 -", 1},          // a lone sign at the very end
        {many + "a 0 0 0 1 2 0 10 5 4-2\n", 1},       // a sign inside a number
        {many + "a 0 0 0 1 2 0 10 5 1.5\n", 1},
        {many + std::string(99, 'n') + " 1 2 3 4 5 6 7 8 9\n", 0},
        {many + std::string(100, 'n') + " 1 2 3 4 5 6 7 8 9\n", 1},
        {many + "a 1 2 3 4 5 6 7 8 1234567890\n", 1},
        {std::string(63, ' ') + "-1 0 0 0 1 2 0 10 5 6\n", 0},   // a sign-led name across blocks
        {std::string(61, ' ') + "a -1 0 0 1 2 0 10 5 6\n", 0},   // a sign at a block's end
        {std::string(61, ' ') + "a - 0 0 1 2 0 10 5 6\n", 1},
        {std::string("a") + '\0' + "b 0 0 0 1 2 0 10 5 6\n", 0},   // any byte in a name
        {std::string("a 0 0 0 1 2 0 1") + '\0' + " 5 6\n", 1},
    };
    for (const auto &c : cases) {
        InFile in;
        inOpenMemory(&in, c.text.data(), (int64_t)c.text.size());
        TableShape shape;
        startLinkShape(&shape);
        EXPECT_EQ(tableLeavesDoubt(&in, &shape), c.doubt) << c.text.substr(c.text.size() > 60 ? c.text.size() - 60 : 0);
    }
}

// Links beyond the counted lines: a long line of many links and no line end.
TEST(LinkTableLoad, KeepsEveryLinkBeyondTheCountedLines)
{
    std::string text = "first 0 0 0 0 0 0 0 0 0\n";
    char link[64];
    for (int i = 1; i < 3000; i++) {
        snprintf(link, sizeof link, "l%d %d 0 0 0 0 0 %d 0 0 ", i, i, i);
        text += link;
    }
    std::string path = tempDir() + "/t.links";
    writeFile(path, text);
    LinkTable t;
    ASSERT_EQ(loadLinkTable("test", path.c_str(), &t, MERGE_INDEX_64), 0);
    ASSERT_EQ(t.rows, 3000);
    ASSERT_GE(t.cap, t.rows);
    for (int i = 1; i < 3000; i++) {
        ASSERT_EQ(t.ref_index[i], i);
        ASSERT_EQ(t.merge_end[i], i);
        ASSERT_EQ(t.strand[i], 0);
    }
    EXPECT_EQ(rowOf(t, 0), (std::vector<int64_t>(7, 0)));
}

// Sized by the line count: one row for each counted line and the tail.
TEST(LinkTableLoad, ColumnsHoldTheCountedLines)
{
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += "link" + std::to_string(i) + " 0 1 0 2 3 4 5 6 7\n";
    std::string path = tempDir() + "/n.links";
    writeFile(path, text + "last 1 0 0 0 0 0 0 0 0");
    LinkTable t;
    ASSERT_EQ(loadLinkTable("test", path.c_str(), &t, MERGE_INDEX_32), 0);
    EXPECT_EQ(t.rows, 5001);
    EXPECT_EQ(t.cap, 5001);
    EXPECT_EQ(rowOf(t, 4999), (std::vector<int64_t>{0, 1, 0, 2, 3, 4, 5}));
    EXPECT_EQ(rowOf(t, 5000), (std::vector<int64_t>{1, 0, 0, 0, 0, 0, 0}));
}

TEST(LinkTableLoad, UnopenableTableIsReportedAsTheTableFile)
{
    std::string dir = tempDir();
    struct {
        std::string path;
        const char *reason;
    } cases[] = {{dir + "/missing.links", "No such file or directory"}, {dir, "Is a directory"}};
    for (const auto &c : cases) {
        LinkTable t;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = loadLinkTable("tool", c.path.c_str(), &t, MERGE_INDEX_32);
        fflush(stdout);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR main:: reads group file \n");
        EXPECT_EQ(err, "tool: " + c.path + ": " + c.reason + "\n");
    }
}

TEST(LinkOptions, PositionalArgumentsFollowTheRecognisedOptions)
{
    struct Case {
        std::vector<const char *> args;
        int pos;
        int fastq_flag;
        int name_flag;
    } cases[] = {
        {{"p", "t", "r", "m", "o"}, 1, 1, 0},
        {{"p", "-fastq", "abc", "t", "r", "m", "o"}, 3, 1, 0},
        {{"p", "-name", "5", "-fastq", "-2", "t"}, 5, -2, 5},
        {{"p", "t", "-Name", "5"}, 1, 1, 0},
        {{"p", "t", "r", "-name", "3"}, 3, 1, 3},
    };
    for (const Case &c : cases) {
        LinkSettings s;
        int pos = scanLinkOptions("p", (int)c.args.size(), (char **)c.args.data(), &s);
        EXPECT_EQ(pos, c.pos) << c.args[1];
        EXPECT_EQ(s.fastq_flag, c.fastq_flag) << c.args[1];
        EXPECT_EQ(s.name_flag, c.name_flag) << c.args[1];
    }
}

TEST(LinkOptions, OptionWithoutValueIsRefused)
{
    const char *args[] = {"p", "t", "-fastq"};
    LinkSettings s;
    testing::internal::CaptureStdout();
    int pos = scanLinkOptions("p", 3, (char **)args, &s);
    fflush(stdout);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR main:: option -fastq has no value\n");
}
