/*
 * Resolves each PAF row's query and target to records of the merged and reference FASTA files,
 * checks the PAF lengths against them, then sorts a permutation of the rows for writing.
 * matchLinks fills the three per-row arrays of LinkRows and must succeed before writeLinks, which
 * reads them through order. freeLinkRows releases them whether or not matchLinks finished.
 */
#include "tools/paf2hits/links.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tools/linktable/linktable.h"

static int quoted(int64_t n)
{
    return n < QUOTED_NAME_MAX ? (int)n : QUOTED_NAME_MAX;
}

// Record of the row's query or target in its FASTA file, or -1 with *why set.
static int32_t findRecord(const NameTable *names, int32_t id, int64_t paf_len, const FastaHeads *fa,
                          const char *what, const char *fa_path, const char *paf, int64_t line, Refusal *why)
{
    const char *name = nameText(names, id);
    const int64_t n = nameLen(names, id);
    int32_t rec = namesFind(&fa->names, name, n);
    if (rec < 0)
        return keepRefusal(why, paf, line, "%s '%.*s' is not a record of %s", what, quoted(n), name, fa_path);
    if (fa->len[rec] != paf_len)
        return keepRefusal(why, paf, line, "%s length %lld differs from the %lld bases of record '%.*s' in %s", what,
                      (long long)paf_len, (long long)fa->len[rec], quoted(n), name, fa_path);
    return rec;
}

int matchLinks(const PafRows *p, const FastaHeads *refs, const FastaHeads *merged, const LinkSources *src,
               LinkRows *l, Refusal *why)
{
    // Zeroing first lets the caller's freeLinkRows work when an allocation below fails.
    memset(l, 0, sizeof *l);
    // At least one element, so an empty PAF does not ask malloc for zero bytes, which may return
    // null and would be taken for running out of memory.
    const size_t rows = (size_t)(p->count > 0 ? p->count : 1);
    l->ref = (int32_t *)malloc(rows * sizeof *l->ref);
    l->merged = (int32_t *)malloc(rows * sizeof *l->merged);
    l->order = (int64_t *)malloc(rows * sizeof *l->order);
    if (l->ref == nullptr || l->merged == nullptr || l->order == nullptr)
        return keepRefusal(why, src->paf, 0, "out of memory");
    const NameTable *names = &p->names;
    for (int64_t i = 0; i < p->count; i++) {
        const PafRow *r = &p->rows[i];
        const int64_t n = nameLen(names, r->qname);
        // The name length is checked before the FASTA lookups, and the query before the target, so
        // a row with several faults reports the first of these; i + 1 is the row's 1-based
        // position in the PAF, reported as its line.
        if (!src->long_names && n >= LINK_NAME_CAP)
            return keepRefusal(why, src->paf, i + 1,
                          "query name '%.*s' has %lld characters; link tables take at most %d "
                          "(--allow-long-names writes it anyway)",
                          quoted(n), nameText(names, r->qname), (long long)n, LINK_NAME_CAP - 1);
        l->merged[i] = findRecord(names, r->qname, r->qlen, merged, "query", src->merged, src->paf, i + 1, why);
        if (l->merged[i] < 0)
            return -1;
        l->ref[i] = findRecord(names, r->tname, r->tlen, refs, "target", src->ref, src->paf, i + 1, why);
        if (l->ref[i] < 0)
            return -1;
        l->order[i] = i;
    }
    std::sort(l->order, l->order + p->count, [&](int64_t a, int64_t b) {
        if (l->merged[a] != l->merged[b])
            return l->merged[a] < l->merged[b];
        if (p->rows[a].qstart != p->rows[b].qstart)
            return p->rows[a].qstart < p->rows[b].qstart;
        return a < b;
    });
    return 0;
}

void freeLinkRows(LinkRows *l)
{
    // free ignores null pointers, and the reset makes a second call harmless.
    for (void *block : {(void *)l->ref, (void *)l->merged, (void *)l->order})
        free(block);
    *l = LinkRows{};
}

static void field(OutBuf *o, int64_t v)
{
    outChar(o, ' ');
    outInt(o, v);
}

void writeLinks(OutBuf *o, const PafRows *p, const LinkRows *l)
{
    for (int64_t k = 0; k < p->count && !o->failed; k++) {
        const int64_t i = l->order[k];
        const PafRow *r = &p->rows[i];
        // A reverse link is written one base back: target span 0-10 on strand - gives ref_start -1
        // and ref_end 9.
        const int64_t shift = r->strand == '+' ? 0 : 1;
        outWrite(o, nameText(&p->names, r->qname), (size_t)nameLen(&p->names, r->qname));
        field(o, l->ref[i]);
        field(o, l->merged[i]);
        outStr(o, r->strand == '+' ? " 0" : " 1");
        field(o, r->tstart - shift);
        field(o, r->tend - shift);
        field(o, r->qstart);
        field(o, r->qend);
        field(o, r->mapq);
        field(o, r->block);
        outChar(o, '\n');
    }
}
