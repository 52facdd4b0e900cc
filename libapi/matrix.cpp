#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "libapi/arrayutil.h"
#include "common/bigalloc.h"
#include "common/outbuf.h"

// A handle is the row-pointer block shifted by the first row, and each row
// pointer its row's start shifted by the first column, so callers index with
// their own bounds.  The shifts are done on addresses (not on pointers), which
// keeps them defined for any bounds; only in-bounds elements are ever touched.

// Number of elements in the inclusive range, or 0 when the range is empty or
// larger than any allocation could be.
static size_t rangeSize(int64_t first, int64_t last)
{
    if (last < first)
        return 0;
    uint64_t n = (uint64_t)last - (uint64_t)first + 1;
    return n == 0 || n > SIZE_MAX ? 0 : (size_t)n;
}

template <typename T>
static T *shifted(T *p, int64_t by)
{
    return (T *)((uintptr_t)p - (uintptr_t)by * sizeof(T));
}

template <typename T>
static T **allocMatrix(const char *name, int64_t first_row, int64_t last_row, int64_t first_col,
                       int64_t last_col, OutBuf *out)
{
    size_t nrow = rangeSize(first_row, last_row);
    T **rows = nrow == 0 || nrow > SIZE_MAX / sizeof(T *) ? nullptr : (T **)callocTable(nrow, sizeof(T *));
    if (rows == nullptr) {
        MessageOut msg(out);
        outPrintf(msg.o, "error %s: calloc error No. 1 \n", name);
        return nullptr;
    }
    size_t ncol = rangeSize(first_col, last_col);
    T *data = ncol == 0 || nrow > SIZE_MAX / sizeof(T) / ncol ? nullptr : (T *)callocTable(nrow * ncol, sizeof(T));
    if (data == nullptr) {
        MessageOut msg(out);
        outPrintf(msg.o, "error %s: calloc error No. 2 \n", name);
        free(rows);
        return nullptr;
    }
    for (size_t i = 0; i < nrow; i++)
        rows[i] = shifted(data + i * ncol, first_col);
    return shifted(rows, first_row);
}

template <typename T>
static void freeMatrix(T **m, int64_t first_row, int64_t first_col)
{
    if (m == nullptr)
        return;
    T **rows = shifted(m, -first_row);
    free(shifted(rows[0], -first_col));
    free(rows);
}

char **cmatrix(int64_t first_row, int64_t last_row, int64_t first_col, int64_t last_col, OutBuf *out)
{
    return allocMatrix<char>("cmatrix", first_row, last_row, first_col, last_col, out);
}

int32_t **imatrix(int64_t first_row, int64_t last_row, int64_t first_col, int64_t last_col)
{
    return allocMatrix<int32_t>("imatrix", first_row, last_row, first_col, last_col, nullptr);
}

void free_cmatrix(char **m, int64_t first_row, int64_t last_row, int64_t first_col, int64_t last_col)
{
    (void)last_row;
    (void)last_col;
    freeMatrix(m, first_row, first_col);
}

void free_imatrix(int32_t **m, int64_t first_row, int64_t last_row, int64_t first_col, int64_t last_col)
{
    (void)last_row;
    (void)last_col;
    freeMatrix(m, first_row, first_col);
}
