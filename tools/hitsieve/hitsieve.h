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

// Rows of the 14-column hit table: one element per row in each array, row i
// of the table (or of the stretch of it being worked on) at index i.  The
// arrays are allocated together, zero-filled, in this order.
struct HitRows {
    int64_t n_rows = 0;         // elements in each array
    int *insert = nullptr;      // reserved
    int *hit_mask = nullptr;    // nonzero withholds the row from the echo
    int *hit_index = nullptr;   // column 3: query index
    int *hit_quelen = nullptr;  // column 4: offset of the query coordinates
    int *hit_refdex = nullptr;  // column 5: reference index
    int *hit_rcdex = nullptr;   // column 10: 0 forward ("F..."), 1 reverse
    int *hit_read1 = nullptr;   // column 6
    int *hit_read2 = nullptr;   // column 7
    int *hit_locus1 = nullptr;  // column 8
    int *hit_locus2 = nullptr;  // column 9
    int *hit_length = nullptr;  // column 11
    int *readlength = nullptr;  // column 13
    int *superlength = nullptr; // column 14
    int *pair_score = nullptr;  // reserved
    int *pair_loend = nullptr;  // reserved
    int *pair_insert = nullptr; // reserved
    int *pair_insert2 = nullptr;// reserved
    int *PairIndex = nullptr;   // reserved
    int *PairIndex1 = nullptr;  // reserved
    float *hit_identy = nullptr;// column 12
    int *indel2read = nullptr;  // reserved
    int *indel2ctgs = nullptr;  // reserved
    int *indel2copy = nullptr;  // reserved
};

// The 23 arrays for rows rows; prints "fmate: calloc - <name>" to out and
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
