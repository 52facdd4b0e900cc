#include "tools/patchfold/splice.h"

static void keep(FastaOut *out, int64_t *len, const char *bases, int64_t from, int64_t to)
{
    if (to <= from)
        return;
    *len += to - from;
    if (out != nullptr)
        fastaBases(out, bases + from, to - from);
}

int64_t spliceRecord(const SeqRecord *merged, const LinkTable *t, int64_t head, int64_t count,
                     const SeqRecord *refs, FastaOut *out)
{
    int64_t spliced = 0;
    int64_t len = merged->len;
    if (count == 0)
        keep(out, &spliced, merged->bases, 0, len);
    int64_t resume = 0;
    for (int64_t k = head; k < head + count; k++) {
        keep(out, &spliced, merged->bases, resume, t->merge_start[k]);
        int64_t s = t->ref_start[k], e = t->ref_end[k];
        if (s < e) {
            spliced += e - s;
            if (out != nullptr) {
                const char *r = refs[t->ref_index[k]].bases;
                if (t->strand[k] == 0)
                    fastaBases(out, r + s, e - s);
                else
                    fastaReverseComplement(out, r + s + 1, e - s);
            }
        }
        if (k == head + count - 1)
            keep(out, &spliced, merged->bases, t->merge_end[k], len);
        resume = t->merge_end[k];
    }
    return spliced;
}
