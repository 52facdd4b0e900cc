// Keyed quicksorts: integer keys with zero, one or two carried int arrays that
// follow every move of their key.
#include "libapi/arrayutil.h"
#include "libapi/quicksort.h"

namespace {

// Adapter passed to quicksortTable: every comparison reads only key, and every hold, move, putHeld
// and swap applies to the key and to whichever of c1 and c2 is non-null, so a carried value always
// stays at the same index as its key.
template <typename Key, bool Descending>
struct KeyedTable {
    Key *key;
    int32_t *c1;   // may be null
    int32_t *c2;   // may be null
    // Holds the element taken out by hold until putHeld writes it back; held1 and held2 are filled
    // only when c1 and c2 are non-null.
    Key held_key;
    int32_t held1, held2;

    // Strict comparison, so equal keys never sort after each other; with Descending the test
    // flips, e.g. sortsAfter(3, 5) is true and 5 ends up first.
    bool sortsAfter(Key a, Key b) const { return Descending ? a < b : a > b; }
    bool after(int64_t p, int64_t q) const { return sortsAfter(key[p], key[q]); }
    bool afterHeld(int64_t p) const { return sortsAfter(key[p], held_key); }
    bool beforeHeld(int64_t p) const { return sortsAfter(held_key, key[p]); }
    void hold(int64_t p)
    {
        held_key = key[p];
        if (c1)
            held1 = c1[p];
        if (c2)
            held2 = c2[p];
    }
    void move(int64_t p, int64_t q)
    {
        key[q] = key[p];
        if (c1)
            c1[q] = c1[p];
        if (c2)
            c2[q] = c2[p];
    }
    void putHeld(int64_t p)
    {
        key[p] = held_key;
        if (c1)
            c1[p] = held1;
        if (c2)
            c2[p] = held2;
    }
    void swap(int64_t p, int64_t q)
    {
        Key k = key[p];
        key[p] = key[q];
        key[q] = k;
        if (c1) {
            int32_t v = c1[p];
            c1[p] = c1[q];
            c1[q] = v;
        }
        if (c2) {
            int32_t v = c2[p];
            c2[p] = c2[q];
            c2[q] = v;
        }
    }
};

template <typename Key, bool Descending>
void sortKeyed(int n, Key *keys, int32_t *c1, int32_t *c2)
{
    // The held fields start at zero so they have a defined value before the first hold.
    KeyedTable<Key, Descending> t{keys, c1, c2, 0, 0, 0};
    quicksortTable(n, t);
}

} // namespace

// Keys-only forms pass null for both carried arrays, so only the key array is touched.
void ArraySort_Int(int n, int32_t *keys) { sortKeyed<int32_t, false>(n, keys, nullptr, nullptr); }
void ArraySort_Long(int n, int64_t *keys) { sortKeyed<int64_t, false>(n, keys, nullptr, nullptr); }

void ArraySort_Int2(int n, int32_t *keys, int32_t *carried)
{
    sortKeyed<int32_t, false>(n, keys, carried, nullptr);
}

// The same ascending entry, instantiated with Descending set to true.
void ArraySort2_Int2(int n, int32_t *keys, int32_t *carried)
{
    sortKeyed<int32_t, true>(n, keys, carried, nullptr);
}

void ArraySort_Mix(int n, int64_t *keys, int32_t *carried)
{
    sortKeyed<int64_t, false>(n, keys, carried, nullptr);
}

void ArraySort_Mix3(int n, int64_t *keys, int32_t *carried1, int32_t *carried2)
{
    sortKeyed<int64_t, false>(n, keys, carried1, carried2);
}
