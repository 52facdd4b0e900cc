/*
 * Checks ArraySort_String in both slot forms (a table of pointers to slots, and one flat block of
 * 60-byte rows) and s_swap in both forms. Each case compares the sorted texts and the carried
 * permutation against expected values, and also checks that the pointer table itself is unchanged,
 * since the sort copies texts between slots. Guard bytes placed past each slot's 60th byte, and
 * after the last row, must survive every sort. Texts longer than 59 characters are checked to
 * compare by their first 59 and to arrive cut when moved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libapi/arrayutil.h"

using Ints = std::vector<int32_t>;
using Texts = std::vector<std::string>;

// Both slot-table forms over the same texts: pointer form with 61-byte slots
// (as matrix rows are), row form with 60-byte rows.
struct SortedBoth {
    // The sorted texts read back from each form, and each form's carried array, which starts as
    // the row index.
    Texts pointer_texts, row_texts;
    Ints pointer_carried, row_carried;
};

static SortedBoth sortBoth(const Texts &texts)
{
    int n = (int)texts.size();
    // Filled with 'x', so any byte not written by strcpy is non-zero; pointer-form slots are 61
    // bytes apart, row-form rows 60.
    std::vector<char> slot_block((size_t)n * 61, 'x'), rows((size_t)n * 60, 'x');
    std::vector<char *> slots(n);
    for (int i = 0; i < n; i++) {
        slots[i] = &slot_block[(size_t)i * 61];
        strcpy(slots[i], texts[i].c_str());
        strcpy(&rows[(size_t)i * 60], texts[i].c_str());
    }
    SortedBoth s;
    s.pointer_carried = s.row_carried = Ints(n);
    for (int i = 0; i < n; i++)
        s.pointer_carried[i] = s.row_carried[i] = i;
    // The pointer table is saved before sorting so the check below can show the sort moved texts,
    // not pointers.
    std::vector<char *> before = slots;
    ArraySort_String(n, slots.data(), s.pointer_carried.data());
    ArraySort_String(n, rows.data(), s.row_carried.data());
    EXPECT_EQ(slots, before) << "the pointer table itself must not change";
    for (int i = 0; i < n; i++) {
        s.pointer_texts.push_back(slots[i]);
        s.row_texts.push_back(&rows[(size_t)i * 60]);
    }
    return s;
}

struct StringCase {
    const char *what;
    Texts texts, want_texts;
    Ints want_carried;
};

TEST(StringSort, OrdersAndPermutationsMatchTheAlgorithm)
{
    // A single byte of value 233 must sort after "b" because strncmp compares bytes as unsigned
    // char. In the numbers case, "read_10" sorts before "read_2" because '1' < '2'. Eight equal
    // texts give the same permutation as eight equal integer keys.
    const std::string e233(1, (char)233);
    const StringCase cases[] = {
        {"short table", {"b", "a", "c", "a"}, {"a", "a", "b", "c"}, {1, 3, 0, 2}},
        {"eight equal texts", Texts(8, "same"), Texts(8, "same"), {0, 5, 6, 3, 4, 1, 2, 7}},
        {"bytes compare unsigned, empty first",
         {"a", "B", "", "ab", "abc", e233, "A", "b", "aa", "Z"},
         {"", "A", "B", "Z", "a", "aa", "ab", "abc", "b", e233},
         {2, 6, 1, 9, 0, 8, 3, 4, 7, 5}},
        {"numbers sort as text",
         {"read_7", "read_10", "read_2", "read_1", "read_10", "read_3", "read_20", "read_11", "read_2"},
         {"read_1", "read_10", "read_10", "read_11", "read_2", "read_2", "read_20", "read_3", "read_7"},
         {3, 4, 1, 7, 8, 2, 6, 5, 0}},
    };
    for (const StringCase &c : cases) {
        SortedBoth s = sortBoth(c.texts);
        EXPECT_EQ(s.pointer_texts, c.want_texts) << c.what;
        EXPECT_EQ(s.pointer_carried, c.want_carried) << c.what;
        EXPECT_EQ(s.row_texts, c.want_texts) << c.what << " (rows)";
        EXPECT_EQ(s.row_carried, c.want_carried) << c.what << " (rows)";
    }
}

TEST(StringSort, CountsBelowTwoChangeNothing)
{
    for (int n : {0, 1, -5}) {
        // 61-byte buffers, matching the pointer-form slot size used above.
        char a[61] = "zz", b[61] = "aa";
        char *slots[2] = {a, b};
        Ints v = {7, 8};
        ArraySort_String(n, slots, v.data());
        EXPECT_STREQ(a, "zz");
        EXPECT_STREQ(b, "aa");
        EXPECT_EQ(v, (Ints{7, 8}));
    }
}

TEST(StringSort, FiftyNineCharacterTextMovesWhole)
{
    // 59 characters is the longest text kept whole; the leading 'z' makes it sort last, and the
    // differing final 'e' would show if the text were cut.
    std::string longest(59, 'q');
    longest[0] = 'z';
    longest[58] = 'e';
    Texts texts = {longest, "m", "c", "b", "a", "k", "j", "i", "h"};
    SortedBoth s = sortBoth(texts);
    EXPECT_EQ(s.pointer_texts.back(), longest);
    EXPECT_EQ(s.row_texts.back(), longest);
    EXPECT_EQ(s.pointer_carried.back(), 0);
}

// Over-long texts count as their first 59 characters and arrive cut when moved;
// no byte past the 60th of any slot is read or written.
TEST(StringSort, OverLongTextsAreCutNeverOverrun)
{
    const int n = 9;
    // Slots lie 100 bytes apart: 90 letters, a terminator at offset 90, and guard bytes at offsets
    // 91..99.
    std::vector<char> block((size_t)n * 100, '\0');
    std::vector<char *> slots(n);
    for (int i = 0; i < n; i++) {
        slots[i] = &block[(size_t)i * 100];
        // Slot i holds 90 copies of 'a' + 9 - i, so slot 0 is all 'j' and slot 8 all 'b'.
        // Ascending, slot i must then start with 'a' + 1 + i and carry 8 - i.
        std::string t(90, (char)('a' + (n - i)));
        strcpy(slots[i], t.c_str());
        memset(slots[i] + 91, '#', 9);   // guard bytes
    }
    Ints v = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    ArraySort_String(n, slots.data(), v.data());
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(slots[i][0], (char)('a' + 1 + i));
        EXPECT_EQ(v[i], n - 1 - i);
        EXPECT_LE(strlen(slots[i]), 90u);
        EXPECT_EQ(std::string(slots[i] + 91, 9), std::string(9, '#'));
    }
    // A moved text comes out cut to 59 characters.
    EXPECT_EQ(strlen(slots[0]), 59u);

    // Row form: rows of 60 bytes with no terminator at all.
    std::vector<char> rows((size_t)n * 60 + 8, '#');
    // Every row is 60 letters with no terminator, in the same reverse order; the 8 bytes after the
    // last row stay '#'.
    for (int i = 0; i < n; i++)
        memset(&rows[(size_t)i * 60], 'a' + (n - i), 60);
    ArraySort_String(n, rows.data(), v.data());
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(rows[(size_t)i * 60], (char)('a' + 1 + i));
        // Every row moves in this reversed input, so each comes out as 59 letters followed by a
        // terminator written into its 60th byte.
        EXPECT_EQ(strnlen(&rows[(size_t)i * 60], 60), 59u);
    }
    EXPECT_EQ(std::string(&rows[(size_t)n * 60], 8), std::string(8, '#'));
}

TEST(StringSort, SwapExchangesTextsInBothForms)
{
    char a[61] = "alpha", b[61] = "be", c[61] = "gamma_gamma";
    char *slots[3] = {a, b, c};
    s_swap(slots, 0, 2);
    EXPECT_STREQ(slots[0], "gamma_gamma");
    EXPECT_STREQ(slots[1], "be");
    EXPECT_STREQ(slots[2], "alpha");
    // The pointer in slot 0 still points at buffer a: s_swap copies the texts and leaves the
    // pointers in place.
    EXPECT_EQ(slots[0], a);
    // Swapping a slot with itself leaves its text unchanged.
    s_swap(slots, 1, 1);
    EXPECT_STREQ(slots[1], "be");

    // Zeroed, so each 60-byte row stays terminated after its text.
    char rows[180] = {};
    strcpy(rows, "alpha");
    strcpy(rows + 60, "be");
    strcpy(rows + 120, "gamma_gamma");
    s_swap(rows, 0, 2);
    EXPECT_STREQ(rows, "gamma_gamma");
    EXPECT_STREQ(rows + 60, "be");
    EXPECT_STREQ(rows + 120, "alpha");
}
