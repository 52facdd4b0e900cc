#include "tools/linkprune/prune.h"

#include <cstring>

bool keepLink(const LinkTable *t, int64_t r)
{
    if (r == 0)
        return true;
    return t->merge_index[r] != t->merge_index[r - 1] || t->merge_end[r - 1] <= t->merge_start[r];
}

int64_t writePrunedLinks(OutBuf *o, const LinkTable *t)
{
    const char *name = t->names.data();
    int64_t written = 0;
    for (int64_t r = 0; r < t->rows && !o->failed; r++) {
        size_t name_len = strlen(name);
        if (keepLink(t, r)) {
            outWrite(o, name, name_len);
            int64_t v[] = {t->ref_index[r],   t->merge_index[r], t->strand[r],
                           t->ref_start[r],   t->ref_end[r],     t->merge_start[r],
                           t->merge_end[r],   t->col9[r],        t->col10[r]};
            for (int64_t x : v) {
                outChar(o, ' ');
                outInt(o, x);
            }
            outChar(o, '\n');
            written++;
        }
        name += name_len + 1;
    }
    return written;
}
