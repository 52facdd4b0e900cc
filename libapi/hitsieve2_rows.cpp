// hitsieve2's rows: the per-row arrays and the name matrices.
#include <initializer_list>

#include "libapi/arrayutil.h"
#include "libapi/libapi.h"
#include "tools/hitcommon/hittable.h"

namespace hitsieve2 {

// The arrays of t in the order of HITSIEVE2_COLUMNS.
#define ROW_ARRAYS_OF(t) {HITSIEVE2_COLUMNS(HIT_ROW_ARRAY, HIT_ROW_ARRAY)}

int allocateRows(HitRows *t, int64_t rows, OutBuf *out)
{
    // Releasing first gives back any earlier rows of t. It also leaves every matrix pointer null,
    // and freeMatrix skips null, so a failure below frees only what has been made.
    releaseRows(t);
    const RowArray a[] = ROW_ARRAYS_OF(t);
    if (allocRowArrays(a, (int)(sizeof a / sizeof a[0]), rows, out) != 0)
        return -1;
    t->n_rows = rows;
    char ***const names[] = {&t->names.R_Name, &t->names.S_Name, &t->tagname, &t->locname};
    for (char ***m : names) {
        *m = cmatrix(0, rows + 10, 0, 60, out);
        if (*m == nullptr) {
            releaseRows(t);
            return -1;
        }
    }
    t->T_Name = cmatrix(0, rows + 10, 0, 6, out);
    if (t->T_Name == nullptr) {
        releaseRows(t);
        return -1;
    }
    return 0;
}

void releaseRows(HitRows *t)
{
    const RowArray a[] = ROW_ARRAYS_OF(t);
    freeRowArrays(a, (int)(sizeof a / sizeof a[0]));
    for (char ***m : {&t->names.R_Name, &t->names.S_Name, &t->tagname, &t->locname}) {
        // These bounds must match those allocateRows used; T_Name's columns stop at 6.
        free_cmatrix(*m, 0, t->n_rows + 10, 0, 60);
        *m = nullptr;
    }
    free_cmatrix(t->T_Name, 0, t->n_rows + 10, 0, 6);
    t->T_Name = nullptr;
    t->n_rows = 0;
}

}  // namespace hitsieve2
