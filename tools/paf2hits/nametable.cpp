/*
 * Interns names in an open-addressing hash table with linear probing: slots holds ids, and each id
 * points through start and len into the shared text arena. namesAdd creates the slot array on
 * first use and doubles it whenever it would be more than half full, so every probe sequence meets
 * an empty slot and findSlot always ends. namesFind on a table never added to returns -1 without
 * touching slots.
 */
#include "tools/paf2hits/nametable.h"

#include <cstdlib>
#include <cstring>

void namesInit(NameTable *t)
{
    memset(t, 0, sizeof *t);
}

void namesFree(NameTable *t)
{
    free(t->text);
    free(t->start);
    free(t->len);
    free(t->slots);
    namesInit(t);
}

static uint64_t hashName(const char *s, int64_t n)
{
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (int64_t i = 0; i < n; i++) {
        h ^= (unsigned char)s[i];
        h *= 1099511628211ull;
    }
    // The mask keeps only low bits, so the high bits are folded down before use.
    return h ^ (h >> 29);
}

// Slot that holds the name's id, or the empty slot where it would go.
static int64_t findSlot(const NameTable *t, const char *name, int64_t len)
{
    const int64_t mask = t->nslots - 1;
    int64_t s = (int64_t)(hashName(name, len) & (uint64_t)mask);
    while (t->slots[s] >= 0) {
        int32_t id = t->slots[s];
        if (t->len[id] == len && memcmp(t->text + t->start[id], name, (size_t)len) == 0)
            return s;
        s = (s + 1) & mask;
    }
    return s;
}

int32_t namesFind(const NameTable *t, const char *name, int64_t len)
{
    if (t->count == 0)
        return -1;
    return t->slots[findSlot(t, name, len)];
}

static int growSlots(NameTable *t)
{
    int64_t n = t->nslots == 0 ? 1024 : t->nslots * 2;
    int32_t *slots = (int32_t *)malloc((size_t)n * sizeof *slots);
    if (slots == nullptr)
        return -1;
    memset(slots, 0xff, (size_t)n * sizeof *slots);
    free(t->slots);
    t->slots = slots;
    t->nslots = n;
    // Each id is reinserted into the new, larger array, because a name's slot depends on nslots.
    for (int32_t id = 0; id < t->count; id++)
        t->slots[findSlot(t, t->text + t->start[id], t->len[id])] = id;
    return 0;
}

static int growIds(NameTable *t)
{
    // At INT32_MAX ids the table is full; otherwise the capacity doubles from 256, clamped to
    // INT32_MAX.
    if (t->cap == INT32_MAX)
        return -1;
    int64_t n = t->cap == 0 ? 256 : (int64_t)t->cap * 2;
    if (n > INT32_MAX)
        n = INT32_MAX;
    int64_t *start = (int64_t *)realloc(t->start, (size_t)n * sizeof *start);
    if (start == nullptr)
        return -1;
    t->start = start;
    int64_t *len = (int64_t *)realloc(t->len, (size_t)n * sizeof *len);
    if (len == nullptr)
        return -1;
    t->len = len;
    t->cap = (int32_t)n;
    return 0;
}

static int growText(NameTable *t, int64_t need)
{
    int64_t n = t->text_cap == 0 ? 4096 : t->text_cap;
    // Doubles until the free space holds need: with a capacity of 4096, 100 bytes used and a name
    // of 5000, n goes from 4096 to 8192.
    while (n - t->text_len < need)
        n *= 2;
    char *text = (char *)realloc(t->text, (size_t)n);
    if (text != nullptr) {
        t->text = text;
        t->text_cap = n;
    }
    return text != nullptr ? 0 : -1;
}

int32_t namesAdd(NameTable *t, const char *name, int64_t len, int *added)
{
    *added = 0;
    if (t->nslots == 0 && growSlots(t) != 0)
        return -1;
    int64_t s = findSlot(t, name, len);
    if (t->slots[s] >= 0)
        return t->slots[s];
    // Room for the id and for the text is made before count changes, so a failure here leaves the
    // table as it was.
    if (t->count == t->cap && growIds(t) != 0)
        return -1;
    if (t->text_cap - t->text_len < len && growText(t, len) != 0)
        return -1;
    int32_t id = t->count++;
    memcpy(t->text + t->text_len, name, (size_t)len);
    t->start[id] = t->text_len;
    t->len[id] = len;
    t->text_len += len;
    t->slots[s] = id;
    *added = 1;
    // keep the table at most half full, so that probes stay short
    if ((int64_t)t->count * 2 > t->nslots && growSlots(t) != 0)
        return -1;
    return id;
}
