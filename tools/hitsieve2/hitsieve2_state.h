// Process-wide state of hitsieve2: the settings from the command line, the
// per-row arrays and the name matrices of the 13-column hit table, one element
// (one matrix row) per counted row.  The driver, the scans that work on the
// loaded rows, and the tests reach the same objects through this header.
#pragma once
#include <cstdint>

#include "common/infile.h"
#include "common/outbuf.h"
#include "tools/hitcommon/hitnames.h"   // R_Name, S_Name

namespace hitsieve2 {

// Settings ("-mod", "-type", "-edge", "-tile", "-map", "-max", "-file").
extern int IMOD;
extern int n_type;
extern int edge_set;     // 2 (the usage text shows 2000); read by the translocation scan
extern int edge_flag;    // 1 once "-edge" was given
extern int tiles_flag;
extern int mapNumber;    // 2
extern int max_len;      // 100000
extern int file_flag;    // 2

// Per-row arrays, allocated in this order, zero-filled, never freed.
extern int *insert;        // reserved
extern int *hit_mask;      // 0 for every row read
extern int *hit_rcdex;     // stays 0: the direction is kept as text
extern int *hit_read1;     // column 5
extern int *hit_read2;     // column 6
extern int *hit_locus1;    // column 7
extern int *hit_locus2;    // column 8
extern int *hit_length;    // column 10
extern int *readlength;    // column 12
extern int *superlength;   // column 13
extern int *hit_score;     // column 2
extern int *pair_loend;    // reserved
extern int *pair_insert;   // reserved
extern int *pair_insert2;  // reserved
extern int *PairIndex;     // reserved
extern int *PairIndex1;    // reserved
extern float *hit_identy;  // stays 0: the identity is kept as text
extern int *indel2read;    // reserved
extern int *indel2ctgs;    // reserved
extern int *indel2copy;    // reserved

// Name matrices with rows 0..n_rows + 10 (R_Name and S_Name are the shared
// ones of hitnames.h): texts of up to 60 characters, T_Name of up to 6.
extern char **tagname;     // column 1
extern char **locname;     // locus name split out of column 3
extern char **T_Name;      // reserved

extern int64_t n_rows;     // elements in each array

// Where the output lines go: standard output in the program, a memory stream
// in the tests.
extern OutBuf *hit_out;

// The 20 arrays ("fmate: calloc - <name>" at the first failure) and then the
// five matrices (cmatrix's own message); -1 on the first failure.
int allocateRows(int64_t rows);   // frees a table loaded before

// Frees the arrays and the name matrices (tests load one table after another).
void releaseRows();

// Second pass: converts 13-column records until the end of the input, stores
// the first n_rows of them and prints one relabelled line per record to
// hit_out.  Returns the number of records, or -1 when the input could not be
// read; *short_records counts those that ended before their 13th column.
int64_t relabelHits(InFile *in, int64_t *short_records);

// Column 3 split at its last "_": the read name before it, the locus name
// after the "_" and one marker character.  Both are cut to cap - 1 bytes.
void splitQueryName(const char *text, char *read_name, char *locus_name, int cap);

// The number after the last "_" of a reference name, 0 when there is none.
int32_t referenceNumber(const char *name);

// Translocation scan over rows 0..N-1 (only N is used); ends the process.
int Indel_Process(char **argv, int path_pos, int N);

// The whole run; returns the exit status.
int runHitsieve2(int argc, char **argv);

}  // namespace hitsieve2
