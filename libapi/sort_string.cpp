// String quicksort over a table of fixed slots: texts are copied between the
// slots (the slot table itself never changes), with one carried int array.
//
// Every text goes through 60-byte temporaries and row-form slots are 60 bytes,
// so a text counts as its first 59 characters: comparisons look no further,
// and a text that is moved arrives cut to 59 characters.  Nothing is ever read
// or written past the 60th byte of a slot.
#include <cstring>

#include "libapi/arrayutil.h"
#include "libapi/quicksort.h"

namespace {

constexpr int TEXT_SLOT = 60;
constexpr int TEXT_MAX = TEXT_SLOT - 1;

// memmove: in the pointer form two positions may share one slot.
void copyText(char *dst, const char *src)
{
    size_t len = strnlen(src, TEXT_MAX);
    memmove(dst, src, len);
    dst[len] = '\0';
}

int compareText(const char *a, const char *b) { return strncmp(a, b, TEXT_MAX); }

char *slotOf(char **slots, int64_t p) { return slots[p]; }
char *slotOf(char *rows, int64_t p) { return rows + p * TEXT_SLOT; }

template <typename Slots>
void swapTexts(Slots slots, int64_t p, int64_t q)
{
    if (p == q)
        return;
    char tmp[TEXT_SLOT];
    copyText(tmp, slotOf(slots, p));
    copyText(slotOf(slots, p), slotOf(slots, q));
    copyText(slotOf(slots, q), tmp);
}

template <typename Slots>
struct TextTable {
    Slots slots;
    int32_t *carried;
    char held[TEXT_SLOT];
    int32_t held_value;

    bool after(int64_t p, int64_t q) const { return compareText(slotOf(slots, p), slotOf(slots, q)) > 0; }
    bool afterHeld(int64_t p) const { return compareText(slotOf(slots, p), held) > 0; }
    bool beforeHeld(int64_t p) const { return compareText(slotOf(slots, p), held) < 0; }
    void hold(int64_t p)
    {
        copyText(held, slotOf(slots, p));
        held_value = carried[p];
    }
    void move(int64_t p, int64_t q)
    {
        copyText(slotOf(slots, q), slotOf(slots, p));
        carried[q] = carried[p];
    }
    void putHeld(int64_t p)
    {
        copyText(slotOf(slots, p), held);
        carried[p] = held_value;
    }
    void swap(int64_t p, int64_t q)
    {
        swapTexts(slots, p, q);
        int32_t v = carried[p];
        carried[p] = carried[q];
        carried[q] = v;
    }
};

template <typename Slots>
void sortTexts(int n, Slots slots, int32_t *carried)
{
    TextTable<Slots> t;
    t.slots = slots;
    t.carried = carried;
    t.held[0] = '\0';
    t.held_value = 0;
    quicksortTable(n, t);
}

} // namespace

void ArraySort_String(int n, char **slots, int32_t *carried) { sortTexts(n, slots, carried); }
void ArraySort_String(int n, char *rows, int32_t *carried) { sortTexts(n, rows, carried); }
void s_swap(char **slots, int p, int q) { swapTexts(slots, p, q); }
void s_swap(char *rows, int p, int q) { swapTexts(rows, p, q); }
