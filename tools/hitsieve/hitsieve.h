// hitsieve: the co-linear blocks and indel candidates of a 14-column hit
// table.  A run's settings, rows and output are explicit structures handed
// down from runHitsieve; the tests and fuzz targets call the same operations.
#pragma once
#include <cstdint>
#include <cstdio>

#include "common/infile.h"
#include "common/outbuf.h"
#include "tools/hitcommon/hitfields.h"
#include "tools/hitcommon/hittable.h"

namespace hitsieve {

// The tool's settings: those of HitOptions with their defaults (edge_set 2000).
inline HitOptions defaultOptions()
{
    return HitOptions{};
}

// The per-row arrays of the 14-column hit table, in the order they are
// allocated (which decides the name an out-of-memory message gives).  A KEPT
// column is stored from the record h of row i as value (storeHit), and moves
// and is copied with its row in the sieve's block; a RESERVED one is only
// allocated and stays 0.  hit_mask stays 0 too: no pass withholds a row
// from the echo.
#define HITSIEVE_COLUMNS(KEPT, RESERVED)                                            \
    RESERVED(int, insert)                                                           \
    RESERVED(int, hit_mask)                                                         \
    KEPT(int, hit_index, h->index)    /* column 3: query index */                   \
    KEPT(int, hit_quelen, h->quelen)  /* column 4: offset of the query coordinates */ \
    KEPT(int, hit_refdex, h->refdex)  /* column 5: reference index */               \
    KEPT(int, hit_rcdex, directionCode(h)) /* column 10: 0 forward, 1 reverse */    \
    KEPT(int, hit_read1, h->read1)    /* column 6 */                                \
    KEPT(int, hit_read2, h->read2)    /* column 7 */                                \
    KEPT(int, hit_locus1, h->locus1)  /* column 8 */                                \
    KEPT(int, hit_locus2, h->locus2)  /* column 9 */                                \
    KEPT(int, hit_length, h->length)  /* column 11 */                               \
    KEPT(int, readlength, h->readlen) /* column 13 */                               \
    KEPT(int, superlength, h->superlen) /* column 14 */                             \
    RESERVED(int, pair_score)                                                       \
    RESERVED(int, pair_loend)                                                       \
    RESERVED(int, pair_insert)                                                      \
    RESERVED(int, pair_insert2)                                                     \
    RESERVED(int, PairIndex)                                                        \
    RESERVED(int, PairIndex1)                                                       \
    KEPT(float, hit_identy, h->identy) /* column 12 */                              \
    RESERVED(int, indel2read)                                                       \
    RESERVED(int, indel2ctgs)                                                       \
    RESERVED(int, indel2copy)

// Rows of the 14-column hit table: one element per row in each array, row i
// of the table (or of the stretch of it being worked on) at index i.
struct HitRows {
    int64_t n_rows = 0;   // elements in each array
    HITSIEVE_COLUMNS(HIT_ROW_POINTER, HIT_ROW_POINTER)
};

// The arrays of HITSIEVE_COLUMNS for rows rows; prints "fmate: calloc - <name>" to out and
// returns -1 at the first one that cannot be allocated (t is then empty).
int allocateRows(HitRows *t, int64_t rows, OutBuf *out);
void releaseRows(HitRows *t);

// The columns of one record as converted; a column the record did not reach
// stays 0, the direction too (forward): only a direction read decides.
struct HitRecord {
    int32_t index, quelen, refdex, read1, read2, locus1, locus2, length, readlen, superlen;
    float identy;
    char direction[9];   // column 10: at most 8 characters
    bool has_direction;  // column 10 was reached
    int range_column;    // nonzero: this column did not convert (r->range says why)
};

// hit_rcdex of a record: 1 (reverse) unless its direction begins with "F".
inline int directionCode(const HitRecord *h)
{
    return h->has_direction && h->direction[0] != 'F' ? 1 : 0;
}

enum { HIT_COLUMNS = 14 };

// The next record: 1 with *h filled, 0 at the end of the input.  Records
// follow one another whatever the line boundaries.  A record stops at the
// first column that does not convert (an integer that does not fit, a token
// the conversion does not take, the end of the input), with h->range_column
// set and the fault in r->range.
int readHit(HitReader *r, HitRecord *h);

// Row i of t takes record h.
void storeHit(HitRows *t, int64_t i, const HitRecord *h);

// Converts records until the end of the input, storing the first t->n_rows of
// them.  Returns the number of records converted (which may exceed
// t->n_rows), or -1 when the input could not be read (*err: its errno).  A
// record with a column that does not convert ends the conversion before it
// (*range tells where).
int64_t loadHits(HitRows *t, InFile *in, int *err = nullptr, RangeFault *range = nullptr);

// Co-linear blocks and indel candidates of rows 0..N-1 of t, printed to out.
// Of the rest only N is used.  Ends the process with status 1 when its
// working memory cannot be allocated.
int Indel_Process(const HitRows *t, OutBuf *out, char **argv, int path_pos, int N);

// A report held in memory (an OutBuf over a memory stream) while it waits for
// the record count that is printed before it.
struct HeldReport {
    OutBuf out;
    FILE *fp = nullptr;
    char *text = nullptr;
    size_t size = 0;
};
bool holdReport(HeldReport *h);   // false when no memory stream can be had
void dropReport(HeldReport *h);

// The sieving pass: every record converted and counted; the first `rows`
// gathered in a block of whole queries (block_rows rows at first, more for a
// query that fills it) and handed to Indel_Process a stretch at a time.
struct SievePass {
    char **argv = nullptr;       // passed on to Indel_Process
    int path_pos = 0;
    int64_t rows = 0;            // records that have a row; -1: as many as the table's rows,
                                 // tallied as the pass goes (the report is then dropped
                                 // when that cannot be told in time)
    int64_t block_rows = 1;
    OutBuf *report = nullptr;    // where the block rule prints; null: records are only counted
    HeldReport *held = nullptr;  // what report writes into when it is held:
    size_t hold_limit = 0;       // past this size the held report is dropped and report set to null
    HitRows block;               // rows of the stretch being gathered
    int64_t used = 0;
    int64_t records = 0;         // records converted
    int64_t table_rows = 0;      // rows of the table, as the counting pass counts them
    int err = 0;                 // errno of a failed read
    RangeFault range;            // the field that did not convert, when one ended the pass
};

// 0; -1 when the input could not be read (s->err set), a field did not
// convert (s->range set: the pass stops at its record, nothing of which is
// sieved), or
// the block could not grow (its message printed to out).  s->block is left
// allocated.
int sieveHits(SievePass *s, InFile *in, OutBuf *out);

// The whole run; returns the exit status.
int runHitsieve(int argc, char **argv);

}  // namespace hitsieve
