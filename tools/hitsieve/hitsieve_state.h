// Process-wide state of hitsieve: the settings from the command line and the
// per-row arrays of the 14-column hit table, one element per counted row.
// The driver and the tests reach the same objects through this header.
#pragma once
#include <cstdint>

#include "common/infile.h"
#include "common/outbuf.h"

namespace hitsieve {

// Settings ("-mod", "-type", "-edge", "-tile", "-map", "-max", "-file").
// They are recorded only; the indel processing reads none of them.
extern int IMOD;
extern int n_type;
extern int edge_set;     // 2000
extern int edge_flag;    // 1 once "-edge" was given
extern int tiles_flag;
extern int mapNumber;    // 2
extern int max_len;      // 100000
extern int file_flag;    // 2

// Per-row arrays, allocated in this order, zero-filled, never freed.
extern int *insert;        // reserved
extern int *hit_mask;      // nonzero withholds the row from the echo
extern int *hit_index;     // column 3: query index
extern int *hit_quelen;    // column 4: offset of the query coordinates
extern int *hit_refdex;    // column 5: reference index
extern int *hit_rcdex;     // column 10: 0 forward ("F..."), 1 reverse
extern int *hit_read1;     // column 6
extern int *hit_read2;     // column 7
extern int *hit_locus1;    // column 8
extern int *hit_locus2;    // column 9
extern int *hit_length;    // column 11
extern int *readlength;    // column 13
extern int *superlength;   // column 14
extern int *pair_score;    // reserved
extern int *pair_loend;    // reserved
extern int *pair_insert;   // reserved
extern int *pair_insert2;  // reserved
extern int *PairIndex;     // reserved
extern int *PairIndex1;    // reserved
extern float *hit_identy;  // column 12
extern int *indel2read;    // reserved
extern int *indel2ctgs;    // reserved
extern int *indel2copy;    // reserved

extern int64_t n_rows;     // elements in each array

// Where every report line goes: standard output in the program, a memory
// stream in the tests.
extern OutBuf *hit_out;

// The 23 arrays for rows rows; prints "fmate: calloc - <name>" and returns -1
// at the first one that cannot be allocated.
int allocateRows(int64_t rows);   // frees a table loaded before

// Frees the arrays (tests load one table after another).
void releaseRows();

// Second pass: converts 14-column records until the end of the input, storing
// the first n_rows of them.  Returns the number of records converted (which
// may exceed n_rows), or -1 when the input could not be read.
int64_t loadHits(InFile *in);

// Co-linear blocks and indel candidates of rows 0..N-1, printed to hit_out.
// Only N is used.  Ends the process with status 1 when its working memory
// cannot be allocated.
int Indel_Process(char **argv, int path_pos, int N);

// The whole run; returns the exit status.
int runHitsieve(int argc, char **argv);

}  // namespace hitsieve
