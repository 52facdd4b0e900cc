// Names interned once: every distinct name lies once in one text arena and
// gets an id, counted from 0 in the order of first sight.  Rows then carry
// ids, so a run of millions of rows over a few thousand names holds each
// name's text only once and allocates nothing per row.
#pragma once
#include <cstdint>

struct NameTable {
    char *text;          // the names, back to back, not terminated
    int64_t text_len, text_cap;
    int64_t *start;      // [id] offset of the name in text
    int64_t *len;        // [id] its length
    int32_t count, cap;
    int32_t *slots;      // open-addressing hash of ids, -1 for empty
    int64_t nslots;      // a power of two, at least twice count
};

void namesInit(NameTable *t);
void namesFree(NameTable *t);

// Id of the name, or -1 when it has none.
int32_t namesFind(const NameTable *t, const char *name, int64_t len);

// Id of the name, given a new one when it has none (*added set to 1 then);
// -1 when memory runs out or there would be more than INT32_MAX names.
int32_t namesAdd(NameTable *t, const char *name, int64_t len, int *added);

inline const char *nameText(const NameTable *t, int32_t id)
{
    return t->text + t->start[id];
}

inline int64_t nameLen(const NameTable *t, int32_t id)
{
    return t->len[id];
}
