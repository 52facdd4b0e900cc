/*
 * Writes patchfold's report lines about a link table and its index to an OutBuf. Each line is a
 * tag followed by space-separated int64 values, formatted by printLine.
 */
#include "tools/patchfold/diagnostics.h"

static void printLine(OutBuf *o, const char *tag, const int64_t *values, int count)
{
    outStr(o, tag);
    for (int i = 0; i < count; i++) {
        outChar(o, ' ');
        outInt(o, values[i]);
    }
    outChar(o, '\n');
}

void printProbLines(OutBuf *o, const LinkTable *t)
{
    for (int64_t r = 1; r < t->rows; r++) {
        // A row is reported only when the previous row's merge_end is past its merge_start,
        // whatever the merge_index of the two rows.
        if (t->merge_end[r - 1] <= t->merge_start[r])
            continue;
        // The cast makes the subtraction 64-bit, so merge_end 2147483647 against merge_start
        // -2147483648 prints 4294967295.
        int64_t v[] = {r,
                       t->ref_index[r],
                       t->merge_index[r],
                       t->strand[r],
                       t->merge_start[r],
                       t->merge_end[r],
                       (int64_t)t->merge_end[r - 1] - t->merge_start[r]};
        printLine(o, "prob:", v, 7);
    }
}

void printListLines(OutBuf *o, const LinkIndex *idx, int64_t n)
{
    for (int64_t m = 0; m <= n; m++) {
        int64_t v[] = {m, idx->ctg_list[m], idx->ctg_head[m]};
        printLine(o, "list:", v, 3);
    }
}

void printReadsLines(OutBuf *o, const LinkIndex *idx, int64_t n, int64_t links)
{
    for (int64_t m = 0; m < n; m++) {
        int64_t v[] = {m, idx->ctg_list[m], idx->ctg_head[m], n, links};
        printLine(o, "reads:", v, 5);
    }
}
