// hitsieve2: relabels a 13-column hit table as 14-column lines.  A run's
// settings, rows and output are explicit structures handed down from
// runHitsieve2; the scans over loaded rows, the tests and the fuzz targets
// call the same operations.
#pragma once
#include <cstdint>

#include "common/infile.h"
#include "common/outbuf.h"
#include "tools/hitcommon/hitfields.h"
#include "tools/hitcommon/hitnames.h"
#include "tools/hitcommon/hittable.h"

namespace hitsieve2 {

// The tool's settings: those of HitOptions, with an edge of 2 hits (though
// the usage text shows 2000); edge_set is read by the translocation scan.
inline HitOptions defaultOptions()
{
    HitOptions o;
    o.edge_set = 2;
    return o;
}

// Rows of the 13-column hit table: one element (one matrix row) per row.
// The arrays are allocated in this order, zero-filled, then the matrices.
struct HitRows {
    int64_t n_rows = 0;          // elements in each array
    int *insert = nullptr;       // reserved
    int *hit_mask = nullptr;     // 0 for every row read
    int *hit_rcdex = nullptr;    // stays 0: the direction is kept as text
    int *hit_read1 = nullptr;    // column 5
    int *hit_read2 = nullptr;    // column 6
    int *hit_locus1 = nullptr;   // column 7
    int *hit_locus2 = nullptr;   // column 8
    int *hit_length = nullptr;   // column 10
    int *readlength = nullptr;   // column 12
    int *superlength = nullptr;  // column 13
    int *hit_score = nullptr;    // column 2
    int *pair_loend = nullptr;   // reserved
    int *pair_insert = nullptr;  // reserved
    int *pair_insert2 = nullptr; // reserved
    int *PairIndex = nullptr;    // reserved
    int *PairIndex1 = nullptr;   // reserved
    float *hit_identy = nullptr; // stays 0: the identity is kept as text
    int *indel2read = nullptr;   // reserved
    int *indel2ctgs = nullptr;   // reserved
    int *indel2copy = nullptr;   // reserved
    // Name matrices with rows 0..n_rows + 10: texts of up to 60 characters,
    // T_Name of up to 6.  names holds R_Name and S_Name.
    HitNames names;
    char **tagname = nullptr;    // column 1
    char **locname = nullptr;    // locus name split out of column 3
    char **T_Name = nullptr;     // reserved
};

// The 20 arrays ("fmate: calloc - <name>" to out at the first failure) and
// then the five matrices (cmatrix's own message, also to out); -1 on the
// first failure, t then empty.
int allocateRows(HitRows *t, int64_t rows, OutBuf *out);
void releaseRows(HitRows *t);

// Converts 13-column records until the end of the input, stores the first
// t->n_rows of them and prints one relabelled line per record to out.
// Returns the number of records, or -1 when the input could not be read
// (*err: its errno); *short_records counts those that ended before their 13th
// column, *table_rows the table's rows as the counting pass counts them (when
// the input was read to its end).  A record that does not convert whole (an
// integer that does not fit, column 4's number included; a token the
// conversion does not take; the end of the input inside it; a column 3 too
// long to split whole) ends the pass before it: *range tells where
// (range->line 0 when none did).
int64_t relabelHits(HitRows *t, InFile *in, OutBuf *out, int64_t *short_records, int *err = nullptr,
                    int64_t *table_rows = nullptr, RangeFault *range = nullptr);

// relabelHits over a reader the caller made: the records printed and stored
// are the same with or without a padded window (with one, most lines go
// through a line map).  Returns the number of records; a failed read, or an
// integer that does not fit (r->range.column nonzero), shows in the reader.
int64_t relabelRecords(HitRows *t, HitReader *r, OutBuf *out, int64_t *short_records);

// The shape of a 13-column table (common/tableshape.h) that leaves no doubt
// that every record converts whole: columns 1, 3, 4, 9 and 11 take any
// token, and no token has as many as 61 bytes (a column 3 of up to 60 is
// never cut).
void startShape(TableShape *shape);

// Converts the records as relabelHits does, printing and storing nothing,
// up to the first that does not convert whole (*range; range->line 0 when
// there is none).  The number of records before it, -1 when the input could
// not be read; *table_rows (when not null) the rows of what was read, as the
// counting pass counts them: of the whole table when none was refused.
int64_t checkRanges(InFile *in, RangeFault *range, int64_t *table_rows = nullptr);

// Column 3 split at its last "_": the read name before it, the locus name
// after the "_" and one marker character.  Both are cut to cap - 1 bytes.
void splitQueryName(const char *text, char *read_name, char *locus_name, int cap);

// The number after the last "_" of a reference name into *number (0 when
// there is none): FIELD_OK, or FIELD_RANGE when it does not fit 32 bits
// (*number 0).
int referenceNumber(const char *name, int32_t *number);

// Translocation scan over rows 0..N-1 of t with the edge of o, printed to out
// (only N of the rest is used); ends the process.
int Indel_Process(const HitRows *t, const HitOptions *o, OutBuf *out, char **argv, int path_pos, int N);

// The whole run; returns the exit status.
int runHitsieve2(int argc, char **argv);

}  // namespace hitsieve2
