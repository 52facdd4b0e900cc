// The report lines patchfold prints about its table on standard output.
#pragma once
#include <cstdint>

#include "common/outbuf.h"
#include "tools/linktable/linktable.h"
#include "tools/patchfold/linkindex.h"

// "prob: r ref_index merge_index strand merge_start merge_end overlap" for
// every link r >= 1 that starts before the previous link's merge_end,
// whatever the merged records of the two.  The overlap is computed in 64 bits,
// so extreme positions print their true difference.
void printProbLines(OutBuf *o, const LinkTable *t);

// "list: m ctg_list ctg_head" for m = 0..n.
void printListLines(OutBuf *o, const LinkIndex *idx, int64_t n);

// "reads: m ctg_list ctg_head n links" for m = 0..n-1.
void printReadsLines(OutBuf *o, const LinkIndex *idx, int64_t n, int64_t links);
