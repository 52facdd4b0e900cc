/*
 * Checks the keyed quicksort entry points against exact expected orders, including the permutation
 * given to runs of equal keys, and against large random inputs. Carried arrays start as row
 * indices, so after a sort each carried value names the original position of the key beside it.
 * Any second carried array starts at a fixed offset from the first, so matching offsets show both
 * arrays moved together. A minimal table type drives quicksortTable directly, with a stack size
 * argument, to check how the sort ends the process when that stack is too small.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "libapi/arrayutil.h"
#include "libapi/quicksort.h"
#include "common/testutil.h"

using Ints = std::vector<int32_t>;
using Longs = std::vector<int64_t>;

// Returns from, from+1, …; as a carried array, after sorting v[i] is the original index of the key
// now at position i.
static Ints iota32(int n, int32_t from = 0)
{
    Ints v(n);
    for (int i = 0; i < n; i++)
        v[i] = from + i;
    return v;
}

// Every member that carries an array must leave equal keys in the same order.
struct EqualKeysCase {
    int n;
    Ints carried;
};

// gtest calls this to name the parameter in failure messages.
void PrintTo(const EqualKeysCase &c, std::ostream *os) { *os << c.n << " equal keys"; }

class EqualKeys : public testing::TestWithParam<EqualKeysCase> {};

TEST_P(EqualKeys, EveryCarryingMemberPermutesEqualKeysAlike)
{
    const EqualKeysCase &c = GetParam();
    {
        Ints k(c.n, 4), v = iota32(c.n);
        ArraySort_Int2(c.n, k.data(), v.data());
        EXPECT_EQ(v, c.carried) << "ArraySort_Int2";
    }
    {
        Ints k(c.n, 4), v = iota32(c.n);
        ArraySort2_Int2(c.n, k.data(), v.data());
        EXPECT_EQ(v, c.carried) << "ArraySort2_Int2";
    }
    {
        // 1 << 40 lies beyond the int32 range, so the 64-bit forms are exercised with a value that
        // cannot fit in 32 bits.
        Longs k(c.n, int64_t(1) << 40);
        Ints v = iota32(c.n);
        ArraySort_Mix(c.n, k.data(), v.data());
        EXPECT_EQ(v, c.carried) << "ArraySort_Mix";
    }
    {
        Longs k(c.n, -7);
        // The second array starts at 100, so its expected contents are the first array's plus 100,
        // showing that both carried arrays receive the same permutation.
        Ints v = iota32(c.n), w = iota32(c.n, 100), w_want = c.carried;
        for (int32_t &x : w_want)
            x += 100;
        ArraySort_Mix3(c.n, k.data(), v.data(), w.data());
        EXPECT_EQ(v, c.carried) << "ArraySort_Mix3 first";
        EXPECT_EQ(w, w_want) << "ArraySort_Mix3 second";
    }
}

// The name generator gives test names such as "8_keys".
INSTANTIATE_TEST_SUITE_P(Sizes, EqualKeys,
                         testing::Values(EqualKeysCase{7, {0, 1, 2, 3, 4, 5, 6}},
                                         EqualKeysCase{8, {0, 5, 6, 3, 4, 1, 2, 7}},
                                         EqualKeysCase{9, {0, 5, 7, 6, 4, 1, 3, 2, 8}}),
                         [](const testing::TestParamInfo<EqualKeysCase> &info) {
                             return std::to_string(info.param.n) + "_keys";
                         });

struct Int2Case {
    const char *what;
    bool descending;
    Ints keys, want_keys, want_carried;
};

TEST(KeyedSort, Int2OrdersMatchTheAlgorithm)
{
    // In the descending short case {2, 1, 2, 1}, the 2s at indices 0 and 2 come first, then the 1s
    // at 1 and 3, giving carried {0, 2, 1, 3}. In the signed case the minimum int sits at index 3
    // and must come first, ahead of -9.
    const Int2Case cases[] = {
        {"short range is a stable insertion", false, {2, 1, 2, 1}, {1, 1, 2, 2}, {1, 3, 0, 2}},
        {"short range descending", true, {2, 1, 2, 1}, {2, 2, 1, 1}, {0, 2, 1, 3}},
        {"nine mixed keys", false, {3, 1, 2, 1, 3, 2, 1, 2, 3}, {1, 1, 1, 2, 2, 2, 3, 3, 3},
         {3, 1, 6, 7, 2, 5, 0, 4, 8}},
        {"nine mixed keys descending", true, {3, 1, 2, 1, 3, 2, 1, 2, 3}, {3, 3, 3, 2, 2, 2, 1, 1, 1},
         {0, 4, 8, 2, 5, 7, 3, 1, 6}},
        {"ten falling keys", false, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, iota32(10),
         {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"signed, not unsigned", false, {5, -3, 0, -2147483647 - 1, 2147483647, -1, 7, 1, -9},
         {-2147483647 - 1, -9, -3, -1, 0, 1, 5, 7, 2147483647}, {3, 8, 1, 5, 2, 7, 0, 6, 4}},
    };
    for (const Int2Case &c : cases) {
        Ints k = c.keys, v = iota32((int)k.size());
        if (c.descending)
            ArraySort2_Int2((int)k.size(), k.data(), v.data());
        else
            ArraySort_Int2((int)k.size(), k.data(), v.data());
        EXPECT_EQ(k, c.want_keys) << c.what;
        EXPECT_EQ(v, c.want_carried) << c.what;
    }
}

TEST(KeyedSort, SixtyFourBitKeysCompareByFullSignedValue)
{
    // b31 is 2^31, just past the int32 maximum, and -b31 is the int32 minimum, so the keys
    // straddle the 32-bit boundary on both sides.
    const int64_t big = int64_t(1) << 40, b31 = int64_t(1) << 31;
    Longs keys = {big, -1, b31, -big, 0, INT64_MAX, INT64_MIN, 5, -b31};
    Longs want = {INT64_MIN, -big, -b31, -1, 0, 5, b31, big, INT64_MAX};
    Longs k = keys;
    ArraySort_Long((int)k.size(), k.data());
    EXPECT_EQ(k, want);
    k = keys;
    Ints v = iota32((int)k.size());
    ArraySort_Mix((int)k.size(), k.data(), v.data());
    EXPECT_EQ(k, want);
    // The carried values name where each sorted key began, e.g. INT64_MIN was at index 6 and
    // INT64_MAX at index 5.
    EXPECT_EQ(v, (Ints{6, 3, 8, 1, 4, 7, 2, 0, 5}));
}

TEST(KeyedSort, CountsBelowTwoChangeNothing)
{
    // Zero, one, negative and minimum-int counts must all leave the three-element arrays
    // untouched; ArraySort_Mix3 reuses k as its second carried array.
    for (int n : {0, 1, -1, -2147483647 - 1}) {
        Ints k = {3, 2, 1}, v = {0, 1, 2};
        ArraySort_Int2(n, k.data(), v.data());
        ArraySort2_Int2(n, k.data(), v.data());
        ArraySort_Int(n, k.data());
        EXPECT_EQ(k, (Ints{3, 2, 1})) << n;
        EXPECT_EQ(v, (Ints{0, 1, 2})) << n;
        Longs l = {3, 2, 1};
        ArraySort_Long(n, l.data());
        ArraySort_Mix(n, l.data(), v.data());
        ArraySort_Mix3(n, l.data(), v.data(), k.data());
        EXPECT_EQ(l, (Longs{3, 2, 1})) << n;
    }
}

// Large inputs: the keys come out ordered and every carried value still sits
// beside the key it started with.
TEST(KeyedSort, LargeInputsSortAndKeepPairs)
{
    // A fixed seed makes any failure repeat exactly.
    std::mt19937 rng(12345);
    for (int n : {8, 50, 1000, 100000}) {
        // A range of 3 gives keys in -1..1 with many duplicates; a range of 1000000 gives mostly
        // distinct keys.
        for (int range : {3, 1000000}) {
            Ints orig(n);
            for (int32_t &x : orig)
                x = (int32_t)(rng() % range) - range / 2;
            Ints k = orig, v = iota32(n);
            ArraySort_Int2(n, k.data(), v.data());
            EXPECT_TRUE(std::is_sorted(k.begin(), k.end())) << n;
            Ints d = orig, w = iota32(n);
            ArraySort2_Int2(n, d.data(), w.data());
            EXPECT_TRUE(std::is_sorted(d.rbegin(), d.rend())) << n;
            Ints seen(n, 0);
            for (int i = 0; i < n; i++) {
                // Each sorted key must equal the original key at its carried index; seen then
                // confirms that v is a permutation with no index lost or repeated.
                ASSERT_EQ(k[i], orig[v[i]]);
                ASSERT_EQ(d[i], orig[w[i]]);
                seen[v[i]]++;
            }
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);

            Longs l(n);
            for (int i = 0; i < n; i++)
                l[i] = (int64_t)orig[i] * 4000000007LL;
            Ints c1 = iota32(n), c2 = iota32(n, -n);
            ArraySort_Mix3(n, l.data(), c1.data(), c2.data());
            EXPECT_TRUE(std::is_sorted(l.begin(), l.end())) << n;
            for (int i = 0; i < n; i++) {
                ASSERT_EQ(l[i], (int64_t)orig[c1[i]] * 4000000007LL);
                // c2 started at index - n, so this holds only if both carried arrays received the
                // same moves.
                ASSERT_EQ(c2[i], c1[i] - n);
            }
            Ints plain = orig;
            ArraySort_Int(n, plain.data());
            // The keys-only sort must leave the same key order as the keyed sort.
            EXPECT_EQ(plain, k);
        }
    }
}

// A stack too small for the input must end the process with status 1: the
// arrays are then left unsorted, which must not pass for success.
struct PlainInts {
    // Minimal table with the operations quicksortTable uses, carrying nothing alongside the key.
    int32_t *key;
    int32_t held;
    bool after(int64_t p, int64_t q) const { return key[p] > key[q]; }
    bool afterHeld(int64_t p) const { return key[p] > held; }
    bool beforeHeld(int64_t p) const { return key[p] < held; }
    void hold(int64_t p) { held = key[p]; }
    void move(int64_t p, int64_t q) { key[q] = key[p]; }
    void putHeld(int64_t p) { key[p] = held; }
    void swap(int64_t p, int64_t q) { std::swap(key[p], key[q]); }
};

TEST(KeyedSort, FullRangeStackEndsWithStatusOne)
{
    Ints k(1000);
    for (int i = 0; i < 1000; i++)
        k[i] = (i * 7919) % 1000;
    PlainInts t{k.data(), 0};
    // The third argument, given here as 2, must make the sort report its stack error and exit
    // instead of returning.
    RunResult r = runInChild([&] { quicksortTable(1000, t, 2); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Stack error: NSTACK too small\n");
    // The full-size stack sorts the same input.
    RunResult ok = runInChild([&] { quicksortTable(1000, t); });
    // With its default stack the same sort must return normally and print nothing.
    EXPECT_EQ(ok.status, CHILD_RETURNED);
    EXPECT_EQ(ok.out, "");
}
