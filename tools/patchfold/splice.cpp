#include "tools/patchfold/splice.h"

void spliceBegin(SpliceStream *sp, const char *name, const LinkTable *t, int64_t head, int64_t count,
                 const SeqRecord *refs, FastaOut *out, AgpOut *agp)
{
    *sp = {t, refs, out, agp, name, head, head + count, 0, 0, 0};
}

// Reference segment k, once the kept stretch before it is complete.
static void insertSegment(SpliceStream *sp, int64_t k)
{
    const LinkTable *t = sp->t;
    const int64_t s = t->ref_start[k], e = t->ref_end[k];
    if (s >= e)
        return;
    sp->spliced += e - s;
    const SeqRecord *ref = &sp->refs[t->ref_index[k]];
    const bool reverse = t->strand[k] != 0;
    if (sp->out != nullptr) {
        if (!reverse)
            fastaBases(sp->out, ref->bases + s, e - s);
        else
            fastaReverseComplement(sp->out, ref->bases + s + 1, e - s);
    }
    if (sp->agp != nullptr)
        agpPiece(sp->agp, ref->name, reverse ? s + 1 : s, e - s, reverse);
}

// The kept stretch [resume, to) is complete: its length and its AGP line.
static void closeStretch(SpliceStream *sp, int64_t to)
{
    if (to <= sp->resume)
        return;
    sp->spliced += to - sp->resume;
    if (sp->agp != nullptr)
        agpPiece(sp->agp, sp->name, sp->resume, to - sp->resume, false);
}

// For each link in table order the merged bases from where the link before
// resumed up to its merge_start are kept, then its segment goes in; after
// the last link the bases from its merge_end on are kept.  merge_end never
// falls below the link before's (checkLinks), so the kept stretches come in
// the order of the merged bases and each base is looked at once.
void spliceBases(SpliceStream *sp, const char *bases, int64_t n)
{
    const LinkTable *t = sp->t;
    const int64_t at = sp->pos, end = at + n;
    for (;;) {
        const bool linked = sp->next < sp->last;
        const int64_t to = linked ? t->merge_start[sp->next] : end;
        const int64_t from = sp->resume > at ? sp->resume : at;
        const int64_t stop = to < end ? to : end;
        if (from < stop && sp->out != nullptr)
            fastaBasesUpper(sp->out, bases + (from - at), stop - from);
        if (!linked || to > end)
            break;
        closeStretch(sp, to);
        insertSegment(sp, sp->next);
        sp->resume = t->merge_end[sp->next];
        sp->next++;
    }
    sp->pos = end;
}

int64_t spliceEnd(SpliceStream *sp)
{
    // links whose merge_start is the record's end
    spliceBases(sp, nullptr, 0);
    if (sp->next == sp->last)
        closeStretch(sp, sp->pos);
    return sp->spliced;
}

int64_t spliceRecord(const SeqRecord *merged, const LinkTable *t, int64_t head, int64_t count,
                     const SeqRecord *refs, FastaOut *out, AgpOut *agp)
{
    SpliceStream sp;
    spliceBegin(&sp, merged->name, t, head, count, refs, out, agp);
    spliceBases(&sp, merged->bases, merged->len);
    return spliceEnd(&sp);
}
