// The sieving pass of hitsieve: records converted, the first rows of them
// gathered in a block of whole queries and handed to the block rule a stretch
// at a time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tools/hitsieve/hitsieve.h"

namespace hitsieve {

enum { SIEVE_WINDOW = 2 << 20 };

bool holdReport(HeldReport *h)
{
    h->fp = open_memstream(&h->text, &h->size);
    if (h->fp == nullptr)
        return false;
    outAttach(&h->out, h->fp);
    return true;
}

void dropReport(HeldReport *h)
{
    if (h->fp == nullptr)
        return;
    outClose(&h->out);
    fclose(h->fp);
    free(h->text);
    h->fp = nullptr;
    h->text = nullptr;
    h->size = 0;
}

// Sieves rows 0..n-1 of the block (whole queries), then keeps the rows from n
// on at the block's front.
static void sieveStretch(SievePass *s, int64_t n)
{
    if (s->report != nullptr) {
        Indel_Process(&s->block, s->report, s->argv, s->path_pos, (int)n);
        if (s->held != nullptr) {
            outFlushBuffer(&s->held->out);
            if (fflush(s->held->fp) != 0 || s->held->size > s->hold_limit) {
                dropReport(s->held);
                s->report = nullptr;
            }
        }
    }
    const int64_t left = s->used - n;
    if (left > 0 && n > 0) {
        HitRows *b = &s->block;
#define MOVE_COLUMN(type, name, value) memmove(b->name, b->name + n, (size_t)left * sizeof *b->name);
        HITSIEVE_COLUMNS(MOVE_COLUMN, HIT_NO_COLUMN)
#undef MOVE_COLUMN
    }
    s->used = left;
}

// Room for one more row: whole queries are sieved, or a query that fills the
// block gets a block twice the size.
static int makeRoom(SievePass *s, OutBuf *out)
{
    if (s->used < s->block.n_rows)
        return 0;
    const int *idx = s->block.hit_index;
    int64_t start = s->used - 1;
    while (start > 0 && idx[start - 1] == idx[s->used - 1])
        start--;
    if (start > 0) {
        sieveStretch(s, start);
        return 0;
    }
    HitRows bigger;
    if (allocateRows(&bigger, s->block.n_rows * 2, out) != 0)
        return -1;
    const HitRows *b = &s->block;
    const size_t used = (size_t)s->used;
#define COPY_COLUMN(type, name, value) memcpy(bigger.name, b->name, used * sizeof *b->name);
    HITSIEVE_COLUMNS(COPY_COLUMN, HIT_NO_COLUMN)
#undef COPY_COLUMN
    releaseRows(&s->block);
    s->block = bigger;
    return 0;
}

// Converts every record of in; 0, or -1 with the message printed to out.
int sieveHits(SievePass *s, InFile *in, OutBuf *out)
{
    std::unique_ptr<char[]> buf(new char[SIEVE_WINDOW]);
    if (s->block.n_rows == 0 && allocateRows(&s->block, s->block_rows > 0 ? s->block_rows : 1, out) != 0)
        return -1;
    HitReader r;
    hitReaderInit(&r, in, buf.get(), SIEVE_WINDOW);
    HitRecord h;
    const bool tallying = s->rows < 0;
    while (readHit(&r, &h)) {
        if (h.range_column != 0 && !hitFailed(&r)) {
            s->range = r.range;
            s->range.column = h.range_column;
            s->table_rows = fieldRows(&r);
            return -1;
        }
        // records beyond the rows (lines of more than 14 columns) are
        // counted but have no row to go to
        bool has_row = s->records < (tallying ? fieldRows(&r) : s->rows);
        if (!has_row && tallying && !r.w.eof && s->report != nullptr) {
            // more records than rows read so far: whether this one has a row
            // is known only at the end, so the report is made again then
            if (s->held != nullptr)
                dropReport(s->held);
            s->report = nullptr;
        }
        if (has_row && s->report != nullptr) {
            if (makeRoom(s, out) != 0)
                return -1;
            storeHit(&s->block, s->used++, &h);
        }
        s->records++;
    }
    s->table_rows = fieldRows(&r);
    if (hitFailed(&r)) {
        s->err = r.err;
        return -1;
    }
    sieveStretch(s, s->used);
    return 0;
}

}  // namespace hitsieve
