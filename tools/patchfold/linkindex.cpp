/*
 * Counts each merged record's links and works out the row position where each record's group
 * starts, for a table already grouped by merge_index. A second form, for when the merged count is
 * not yet known, keeps the non-negative merge_index values sorted, so that one record's group can
 * be found by binary search.
 */
#include "tools/patchfold/linkindex.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "common/outbuf.h"

int buildLinkIndex(const LinkTable *t, int64_t n, LinkIndex *idx, OutBuf *out)
{
    MessageOut msg(out);
    try {
        idx->ctg_list.assign((size_t)n + 1, 0);
    } catch (const std::exception &) {
        outStr(msg.o, "ERROR Contig_Hist: calloc - ctg_list\n");
        return -1;
    }
    try {
        idx->ctg_head.assign((size_t)n + 1, 0);
    } catch (const std::exception &) {
        outStr(msg.o, "ERROR Contig_Hist: calloc - ctg_head\n");
        return -1;
    }
    for (int64_t r = 0; r < t->rows; r++) {
        int64_t m = t->merge_index[r];
        if (m >= 0 && m <= n)
            idx->ctg_list[m]++;
    }
    // These are prefix sums: counts 2, 0, 3 give heads 0, 2, 2. Each group begins where the one
    // before it ends, and ctg_head[n] is set as well.
    for (int64_t m = 0; m < n; m++)
        idx->ctg_head[m + 1] = idx->ctg_head[m] + idx->ctg_list[m];
    return 0;
}

int buildLinkGroups(const LinkTable *t, LinkGroups *g)
{
    try {
        g->sorted.reserve((size_t)t->rows);
    } catch (const std::exception &) {
        return -1;
    }
    for (int64_t r = 0; r < t->rows; r++)
        if (t->merge_index[r] >= 0)
            g->sorted.push_back(t->merge_index[r]);
    std::sort(g->sorted.begin(), g->sorted.end());
    return 0;
}

void linkGroup(const LinkGroups *g, int64_t m, int64_t *head, int64_t *count)
{
    // head is the number of non-negative merge_index values below m, which is the same sum
    // ctg_head[m] holds once the count is beyond m.
    auto range = std::equal_range(g->sorted.begin(), g->sorted.end(), m);
    *head = range.first - g->sorted.begin();
    *count = range.second - range.first;
}
