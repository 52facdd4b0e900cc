/*
 * Gives a HitRows table storage for a given number of rows and takes it back. rowArrays lists the
 * twenty per-row number arrays with their names, so allocateRows and releaseRows walk the same set
 * through allocRowArrays and freeRowArrays. The five name matrices are handled beside those
 * arrays. releaseRows reads n_rows to size its frees, so allocateRows sets it before the first
 * matrix is made. Each failure path in allocateRows releases what was made and returns -1.
 */
#include "tools/hitsieve2/hitsieve2.h"

#include <initializer_list>

#include "arrayutil/arrayutil.h"
#include "tools/hitcommon/hittable.h"

namespace hitsieve2 {

// The order is the table's storage layout and decides which name a failure
// reports.
enum { ROW_ARRAYS = 20 };

// Copies into a the entries for t's arrays. Each entry carries either an int pointer slot or, for
// hit_identy only, a float one, with the other slot left null.
static void rowArrays(HitRows *t, RowArray a[ROW_ARRAYS])
{
    const RowArray arrays[ROW_ARRAYS] = {
        {"insert", &t->insert, nullptr},
        {"hit_mask", &t->hit_mask, nullptr},
        {"hit_rcdex", &t->hit_rcdex, nullptr},
        {"hit_read1", &t->hit_read1, nullptr},
        {"hit_read2", &t->hit_read2, nullptr},
        {"hit_locus1", &t->hit_locus1, nullptr},
        {"hit_locus2", &t->hit_locus2, nullptr},
        {"hit_length", &t->hit_length, nullptr},
        {"readlength", &t->readlength, nullptr},
        {"superlength", &t->superlength, nullptr},
        {"hit_score", &t->hit_score, nullptr},
        {"pair_loend", &t->pair_loend, nullptr},
        {"pair_insert", &t->pair_insert, nullptr},
        {"pair_insert2", &t->pair_insert2, nullptr},
        {"PairIndex", &t->PairIndex, nullptr},
        {"PairIndex1", &t->PairIndex1, nullptr},
        {"hit_identy", nullptr, &t->hit_identy},
        {"indel2read", &t->indel2read, nullptr},
        {"indel2ctgs", &t->indel2ctgs, nullptr},
        {"indel2copy", &t->indel2copy, nullptr},
    };
    for (int i = 0; i < ROW_ARRAYS; i++)
        a[i] = arrays[i];
}

int allocateRows(HitRows *t, int64_t rows, OutBuf *out)
{
    // Frees any earlier allocation using its own row count, so the same table can be allocated
    // again with a different size.
    releaseRows(t);
    RowArray a[ROW_ARRAYS];
    rowArrays(t, a);
    if (allocRowArrays(a, ROW_ARRAYS, rows, out) != 0) {
        releaseRows(t);
        return -1;
    }
    // Set before the matrices because a failure below reaches releaseRows, which frees them with
    // bounds taken from n_rows.
    t->n_rows = rows;
    char ***const names[] = {&t->names.R_Name, &t->names.S_Name, &t->tagname, &t->locname};
    for (char ***m : names) {
        *m = cmatrix(0, rows + 10, 0, 60, out);
        if (*m == nullptr) {
            releaseRows(t);
            return -1;
        }
    }
    // T_Name's columns run only from 0 to 6, and releaseRows frees it with those same bounds.
    t->T_Name = cmatrix(0, rows + 10, 0, 6, out);
    if (t->T_Name == nullptr) {
        releaseRows(t);
        return -1;
    }
    return 0;
}

void releaseRows(HitRows *t)
{
    RowArray a[ROW_ARRAYS];
    rowArrays(t, a);
    freeRowArrays(a, ROW_ARRAYS);
    for (char ***m : {&t->names.R_Name, &t->names.S_Name, &t->tagname, &t->locname}) {
        free_cmatrix(*m, 0, t->n_rows + 10, 0, 60);
        *m = nullptr;
    }
    free_cmatrix(t->T_Name, 0, t->n_rows + 10, 0, 6);
    t->T_Name = nullptr;
    t->n_rows = 0;
}

}  // namespace hitsieve2
