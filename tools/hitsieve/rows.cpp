// Storage of hit rows and the conversion of records into them.
#include <memory>

#include "tools/hitsieve/hitsieve.h"

namespace hitsieve {

enum { LOAD_WINDOW = 2 << 20 };

// The arrays of t in the order of HITSIEVE_COLUMNS.
#define ROW_ARRAYS_OF(t) {HITSIEVE_COLUMNS(HIT_ROW_ARRAY, HIT_ROW_ARRAY)}

int allocateRows(HitRows *t, int64_t rows, OutBuf *out)
{
    const RowArray a[] = ROW_ARRAYS_OF(t);
    const int n = (int)(sizeof a / sizeof a[0]);
    freeRowArrays(a, n);
    const bool ok = allocRowArrays(a, n, rows, out) == 0;
    t->n_rows = ok ? rows : 0;
    return ok ? 0 : -1;
}

void releaseRows(HitRows *t)
{
    const RowArray a[] = ROW_ARRAYS_OF(t);
    freeRowArrays(a, (int)(sizeof a / sizeof a[0]));
    t->n_rows = 0;
}

// A whole record of plain tokens on the rest of one line; false (nothing
// consumed) for anything else.
static bool fastRecord(HitReader *r, HitRecord *h)
{
    const char *p, *nl;
    if (!fieldLine(r, &p, &nl))
        return false;
    const char *tok;
    int64_t len;
    if (!fastToken(&p, nl + 1, &tok, &len) || !fastToken(&p, nl + 1, &tok, &len))
        return false;
    if (!fastInt(&p, &h->index) || !fastInt(&p, &h->quelen) || !fastInt(&p, &h->refdex) ||
        !fastInt(&p, &h->read1) || !fastInt(&p, &h->read2) || !fastInt(&p, &h->locus1) ||
        !fastInt(&p, &h->locus2) || !fastToken(&p, nl + 1, &tok, &len))
        return false;
    const int64_t keep = len < 8 ? len : 8;
    if (!fastInt(&p, &h->length) || !fastFloat(&p, &h->identy) || !fastInt(&p, &h->readlen) ||
        !fastInt(&p, &h->superlen))
        return false;
    for (int64_t i = 0; i < keep; i++)
        h->direction[i] = tok[i];
    h->direction[keep] = 0;
    h->has_direction = true;
    fieldConsume(r, p);
    return true;
}

// The columns of the 14-column table as refusals name them.
static const char *const COLUMN_NAME[HIT_COLUMNS] = {
    "query name", "reference name", "hit_index",  "hit_quelen", "hit_refdex", "hit_read1",  "hit_read2",
    "hit_locus1", "hit_locus2",     "direction",  "hit_length", "hit_identy", "readlength", "superlength"};

static const HitLayout LAYOUT = {COLUMN_NAME, HIT_COLUMNS};

static void stopAt(HitReader *r, HitRecord *h, int col, int k)
{
    hitStopAt(r, &LAYOUT, &h->range_column, col, k);
}

static bool column(HitReader *r, HitRecord *h, int col, int32_t *v)
{
    return hitIntColumn(r, &LAYOUT, &h->range_column, col, v);
}

static bool textColumn(HitReader *r, HitRecord *h, int col, char *out, int64_t cap)
{
    if (readText(r, out, cap) != FIELD_END)
        return true;
    stopAt(r, h, col, FIELD_END);
    return false;
}

// Converts the columns after the first, stopping at the first that does not
// convert.
static void slowRecord(HitReader *r, HitRecord *h)
{
    char name[64];   // column 2, discarded: at most 63 characters
    if (!textColumn(r, h, 2, name, sizeof name))
        return;
    int32_t *before[] = {&h->index, &h->quelen, &h->refdex, &h->read1, &h->read2, &h->locus1, &h->locus2};
    for (int c = 0; c < 7; c++)
        if (!column(r, h, 3 + c, before[c]))
            return;
    if (!textColumn(r, h, 10, h->direction, sizeof h->direction))
        return;
    h->has_direction = true;
    if (!column(r, h, 11, &h->length))
        return;
    const int k = readFloat(r, &h->identy);
    if (k != FIELD_OK) {
        stopAt(r, h, 12, k);
        return;
    }
    if (column(r, h, 13, &h->readlen))
        column(r, h, 14, &h->superlen);
}

int readHit(HitReader *r, HitRecord *h)
{
    *h = HitRecord{};
    if (fastRecord(r, h))
        return 1;
    *h = HitRecord{};
    char name[64];   // column 1, discarded: at most 63 characters
    if (readText(r, name, sizeof name) == FIELD_END)
        return 0;
    slowRecord(r, h);
    return 1;
}

void storeHit(HitRows *t, int64_t i, const HitRecord *h)
{
#define STORE_COLUMN(type, name, value) t->name[i] = value;
    HITSIEVE_COLUMNS(STORE_COLUMN, HIT_NO_COLUMN)
#undef STORE_COLUMN
}

int64_t loadHits(HitRows *t, InFile *in, int *err, RangeFault *range)
{
    std::unique_ptr<char[]> buf(new char[LOAD_WINDOW]);
    HitReader r;
    hitReaderInit(&r, in, buf.get(), LOAD_WINDOW);
    int64_t records = 0;
    HitRecord h;
    while (readHit(&r, &h)) {
        if (h.range_column != 0) {
            if (hitFailed(&r))
                break;
            if (range != nullptr) {
                *range = r.range;
                range->column = h.range_column;
            }
            break;
        }
        // records beyond the rows (lines of more than 14 columns) are
        // counted but have no row to go to
        if (records < t->n_rows)
            storeHit(t, records, &h);
        records++;
    }
    if (hitFailed(&r)) {
        if (err != nullptr)
            *err = r.err;
        return -1;
    }
    return records;
}

}  // namespace hitsieve
