/*
 * Gives the PAF rows an output order grouped by query and numbers queries and targets by first
 * appearance. orderHits first assigns query indices in file order. placeRows then counting-sorts
 * the rows by those indices into row. Last, orderHits assigns target indices in that output order.
 */
#include "tools/paf2hits/grouping.h"

#include <cstdlib>
#include <cstring>

static int32_t *newIndexArray(int32_t n)
{
    int32_t *a = (int32_t *)malloc((size_t)(n > 0 ? n : 1) * sizeof *a);
    // Each byte set to 0xff makes each int32_t -1, meaning "not seen".
    if (a != nullptr)
        memset(a, 0xff, (size_t)n * sizeof *a);
    return a;
}

// A counting sort on the query index: stable, so each query keeps its rows
// in file order, and linear in the rows.
static void placeRows(const PafRows *p, HitOrder *o, int64_t *next)
{
    memset(next, 0, (size_t)o->queries * sizeof *next);
    for (int64_t i = 0; i < p->count; i++)
        next[o->qindex[p->rows[i].qname]]++;
    int64_t at = 0;
    // Turns counts into start positions: counts {2, 1} become starts {0, 2}.
    for (int32_t q = 0; q < o->queries; q++) {
        int64_t n = next[q];
        next[q] = at;
        at += n;
    }
    for (int64_t i = 0; i < p->count; i++)
        o->row[next[o->qindex[p->rows[i].qname]]++] = i;
}

int orderHits(const PafRows *p, HitOrder *o)
{
    const int32_t names = p->names.count;
    // Zeroing first lets freeHitOrder release a partly allocated order, since the remaining
    // pointers are null.
    memset(o, 0, sizeof *o);
    o->qindex = newIndexArray(names);
    o->tindex = newIndexArray(names);
    o->row = (int64_t *)malloc((size_t)(p->count > 0 ? p->count : 1) * sizeof *o->row);
    if (o->qindex == nullptr || o->tindex == nullptr || o->row == nullptr) {
        freeHitOrder(o);
        return -1;
    }
    // queries appear in the output in the order of their first rows
    for (int64_t i = 0; i < p->count; i++) {
        int32_t q = p->rows[i].qname;
        if (o->qindex[q] < 0)
            o->qindex[q] = o->queries++;
    }
    int64_t *next = (int64_t *)malloc((size_t)(o->queries > 0 ? o->queries : 1) * sizeof *next);
    if (next == nullptr) {
        freeHitOrder(o);
        return -1;
    }
    placeRows(p, o, next);
    free(next);
    for (int64_t k = 0; k < p->count; k++) {
        int32_t t = p->rows[o->row[k]].tname;
        if (o->tindex[t] < 0)
            o->tindex[t] = o->targets++;
    }
    return 0;
}

void freeHitOrder(HitOrder *o)
{
    free(o->row);
    free(o->qindex);
    free(o->tindex);
    memset(o, 0, sizeof *o);
}
