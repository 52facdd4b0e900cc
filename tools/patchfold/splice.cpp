#include "tools/patchfold/splice.h"

static void keep(FastaOut *out, AgpOut *agp, int64_t *len, const SeqRecord *merged, int64_t from,
                 int64_t to)
{
    if (to <= from)
        return;
    *len += to - from;
    if (out != nullptr)
        fastaBasesUpper(out, merged->bases + from, to - from);
    if (agp != nullptr)
        agpPiece(agp, merged->name, from, to - from, false);
}

int64_t spliceRecord(const SeqRecord *merged, const LinkTable *t, int64_t head, int64_t count,
                     const SeqRecord *refs, FastaOut *out, AgpOut *agp)
{
    int64_t spliced = 0;
    int64_t len = merged->len;
    if (count == 0)
        keep(out, agp, &spliced, merged, 0, len);
    int64_t resume = 0;
    for (int64_t k = head; k < head + count; k++) {
        keep(out, agp, &spliced, merged, resume, t->merge_start[k]);
        int64_t s = t->ref_start[k], e = t->ref_end[k];
        if (s < e) {
            spliced += e - s;
            const SeqRecord *ref = &refs[t->ref_index[k]];
            bool reverse = t->strand[k] != 0;
            if (out != nullptr) {
                if (!reverse)
                    fastaBases(out, ref->bases + s, e - s);
                else
                    fastaReverseComplement(out, ref->bases + s + 1, e - s);
            }
            if (agp != nullptr)
                agpPiece(agp, ref->name, reverse ? s + 1 : s, e - s, reverse);
        }
        if (k == head + count - 1)
            keep(out, agp, &spliced, merged, t->merge_end[k], len);
        resume = t->merge_end[k];
    }
    return spliced;
}
