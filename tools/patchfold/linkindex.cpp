#include "tools/patchfold/linkindex.h"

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
    for (int64_t m = 0; m < n; m++)
        idx->ctg_head[m + 1] = idx->ctg_head[m] + idx->ctg_list[m];
    return 0;
}
