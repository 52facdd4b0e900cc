/*
 * Holds hitsieve's process-wide settings with their starting values and the pointers to its
 * per-row arrays. It allocates or frees all of those arrays as one set by handing a static table
 * of name and slot entries to allocRowArrays and freeRowArrays. allocateRows always releases
 * whatever a previous call left before it allocates again. It sets n_rows only once allocRowArrays
 * reports success, so after a failure n_rows stays 0.
 */
#include "tools/hitsieve/hitsieve_state.h"

#include "tools/hitcommon/hittable.h"

namespace hitsieve {

int IMOD = 0;
int n_type = 0;
int edge_set = 2000;
int edge_flag = 0;
int tiles_flag = 0;
int mapNumber = 2;
int max_len = 100000;
int file_flag = 2;

// Each pointer is filled through its entry in ROW_ARRAYS below; hit_identy is the one float array
// and is reached through the entry's second slot instead of the first.
int *insert, *hit_mask, *hit_index, *hit_quelen, *hit_refdex, *hit_rcdex;
int *hit_read1, *hit_read2, *hit_locus1, *hit_locus2, *hit_length;
int *readlength, *superlength, *pair_score, *pair_loend, *pair_insert;
int *pair_insert2, *PairIndex, *PairIndex1;
float *hit_identy;
int *indel2read, *indel2ctgs, *indel2copy;

int64_t n_rows = 0;
OutBuf *hit_out = nullptr;

// The order is the table's storage layout and decides which name a failure
// reports.
static const RowArray ROW_ARRAYS[] = {
    {"insert", &insert, nullptr},
    {"hit_mask", &hit_mask, nullptr},
    {"hit_index", &hit_index, nullptr},
    {"hit_quelen", &hit_quelen, nullptr},
    {"hit_refdex", &hit_refdex, nullptr},
    {"hit_rcdex", &hit_rcdex, nullptr},
    {"hit_read1", &hit_read1, nullptr},
    {"hit_read2", &hit_read2, nullptr},
    {"hit_locus1", &hit_locus1, nullptr},
    {"hit_locus2", &hit_locus2, nullptr},
    {"hit_length", &hit_length, nullptr},
    {"readlength", &readlength, nullptr},
    {"superlength", &superlength, nullptr},
    {"pair_score", &pair_score, nullptr},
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
// Counted from the table's size, 23 entries as written, so adding an array to ROW_ARRAYS needs no
// other change here.
static const int N_ROW_ARRAYS = (int)(sizeof ROW_ARRAYS / sizeof ROW_ARRAYS[0]);

int allocateRows(int64_t rows)
{
    releaseRows();
    if (allocRowArrays(ROW_ARRAYS, N_ROW_ARRAYS, rows, hit_out) != 0)
        return -1;
    // Set only after success; releaseRows above has already left n_rows at 0, so a failed call
    // leaves an empty table behind.
    n_rows = rows;
    return 0;
}

void releaseRows()
{
    freeRowArrays(ROW_ARRAYS, N_ROW_ARRAYS);
    n_rows = 0;
}

}  // namespace hitsieve
