/*
 * Holds the hitsieve2 run state as namespace globals: option values, the per-row arrays and name
 * matrices, the row count and the output buffer. ROW_ARRAYS ties each array to its name, so
 * allocateRows and releaseRows walk the same set. allocateRows always releases first. n_rows
 * records the size of a completed allocation, and releaseRows uses it to size its frees.
 * allocateRows reports through hit_out and flushes it before the matrices are made.
 */
#include "tools/hitsieve2/hitsieve2_state.h"

#include <initializer_list>

#include "arrayutil/arrayutil.h"
#include "tools/hitcommon/hittable.h"

namespace hitsieve2 {

int IMOD = 0;
int n_type = 0;
int edge_set = 2;
int edge_flag = 0;
int tiles_flag = 0;
int mapNumber = 2;
int max_len = 100000;
int file_flag = 2;

// Zero-initialised as globals, so each pointer is null until allocateRows runs; each one is listed
// in ROW_ARRAYS.
int *insert, *hit_mask, *hit_rcdex, *hit_read1, *hit_read2, *hit_locus1, *hit_locus2;
int *hit_length, *readlength, *superlength, *hit_score, *pair_loend, *pair_insert;
int *pair_insert2, *PairIndex, *PairIndex1;
float *hit_identy;
int *indel2read, *indel2ctgs, *indel2copy;

char **tagname, **locname, **T_Name;

int64_t n_rows = 0;
OutBuf *hit_out = nullptr;

// The order is the table's storage layout and decides which name a failure
// reports.
static const RowArray ROW_ARRAYS[] = {
    {"insert", &insert, nullptr},
    {"hit_mask", &hit_mask, nullptr},
    {"hit_rcdex", &hit_rcdex, nullptr},
    {"hit_read1", &hit_read1, nullptr},
    {"hit_read2", &hit_read2, nullptr},
    {"hit_locus1", &hit_locus1, nullptr},
    {"hit_locus2", &hit_locus2, nullptr},
    {"hit_length", &hit_length, nullptr},
    {"readlength", &readlength, nullptr},
    {"superlength", &superlength, nullptr},
    {"hit_score", &hit_score, nullptr},
    {"pair_loend", &pair_loend, nullptr},
    {"pair_insert", &pair_insert, nullptr},
    {"pair_insert2", &pair_insert2, nullptr},
    {"PairIndex", &PairIndex, nullptr},
    {"PairIndex1", &PairIndex1, nullptr},
    {"hit_identy", nullptr, &hit_identy},
    {"indel2read", &indel2read, nullptr},
    {"indel2ctgs", &indel2ctgs, nullptr},
    {"indel2copy", &indel2copy, nullptr},
};
// Counted from the array itself, so the count follows the entries when one is added or removed.
static const int N_ROW_ARRAYS = (int)(sizeof ROW_ARRAYS / sizeof ROW_ARRAYS[0]);

int allocateRows(int64_t rows)
{
    releaseRows();
    if (allocRowArrays(ROW_ARRAYS, N_ROW_ARRAYS, rows, hit_out) != 0)
        return -1;
    // cmatrix prints on stdout itself: what is buffered goes first
    outFlushBuffer(hit_out);
    char ***const names[] = {&R_Name, &S_Name, &tagname, &locname};
    for (char ***m : names) {
        *m = cmatrix(0, rows + 10, 0, 60);
        if (*m == nullptr)
            return -1;
    }
    T_Name = cmatrix(0, rows + 10, 0, 6);
    if (T_Name == nullptr)
        return -1;
    // Set only once every matrix exists, so it stays 0 if any step fails after the release at the
    // top.
    n_rows = rows;
    return 0;
}

void releaseRows()
{
    freeRowArrays(ROW_ARRAYS, N_ROW_ARRAYS);
    for (char ***m : {&R_Name, &S_Name, &tagname, &locname}) {
        free_cmatrix(*m, 0, n_rows + 10, 0, 60);
        *m = nullptr;
    }
    free_cmatrix(T_Name, 0, n_rows + 10, 0, 6);
    T_Name = nullptr;
    n_rows = 0;
}

}  // namespace hitsieve2
