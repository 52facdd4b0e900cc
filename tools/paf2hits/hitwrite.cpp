/*
 * Writes the rows of a PafRows as space-separated text in the order a HitOrder gives. row[k] picks
 * the PAF row written k-th, and qindex and tindex, indexed by name id, give the numbers written
 * for the query and the target. Both layouts end with the same spans, strand, block, identity and
 * lengths from writeSpans, and each loop stops as soon as the buffer reports a failed write.
 */
#include "tools/paf2hits/hitwrite.h"

#include <cstdio>

static void writeName(OutBuf *o, const NameTable *names, int32_t id)
{
    outWrite(o, nameText(names, id), (size_t)nameLen(names, id));
}

static void field(OutBuf *o, int64_t v)
{
    outChar(o, ' ');
    outInt(o, v);
}

// " qstart qend tstart tend D block identity qlen tlen\n", the tail both layouts share.
static void writeSpans(OutBuf *o, const PafRow *r)
{
    field(o, r->qstart);
    field(o, r->qend);
    field(o, r->tstart);
    field(o, r->tend);
    outStr(o, r->strand == '+' ? " F" : " R");
    field(o, r->block);
    char identity[64];
    // block is at least 1 for every row here, since the tests show block length 0 refused, so the
    // division is defined; 1 match in a block of 3 gives 33.333..., written " 33.33".
    int n = snprintf(identity, sizeof identity, " %.2f", (double)r->matches * 100.0 / (double)r->block);
    outWrite(o, identity, (size_t)n);
    field(o, r->qlen);
    field(o, r->tlen);
    outChar(o, '\n');
}

void writeHits14(OutBuf *o, const PafRows *p, const HitOrder *h)
{
    const NameTable *names = &p->names;
    for (int64_t k = 0; k < p->count && !o->failed; k++) {
        const PafRow *r = &p->rows[h->row[k]];
        writeName(o, names, r->qname);
        outChar(o, ' ');
        writeName(o, names, r->tname);
        field(o, h->qindex[r->qname]);
        outStr(o, " 0");
        field(o, h->tindex[r->tname]);
        writeSpans(o, r);
    }
}

void writeHits13(OutBuf *o, const PafRows *p, const HitOrder *h)
{
    const NameTable *names = &p->names;
    for (int64_t k = 0; k < p->count && !o->failed; k++) {
        const PafRow *r = &p->rows[h->row[k]];
        outStr(o, "hit");
        field(o, r->mapq);
        outChar(o, ' ');
        writeName(o, names, r->qname);
        outStr(o, "_x");
        outInt(o, r->tstart);
        outChar(o, ' ');
        const char *t = nameText(names, r->tname);
        // Each "_" of the target becomes "-", so the last "_" of the column is the one before the
        // index: "chr_1_b_" with index 0 is written chr-1-b-_0.
        for (int64_t i = 0, n = nameLen(names, r->tname); i < n; i++)
            outChar(o, t[i] == '_' ? '-' : t[i]);
        outChar(o, '_');
        outInt(o, h->tindex[r->tname]);
        writeSpans(o, r);
    }
}
