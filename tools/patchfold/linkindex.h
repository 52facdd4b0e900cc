// Where each merged record's links stand in the table.  Splicing applies to
// merged record m the ctg_list[m] links from row position ctg_head[m] on,
// whatever their own merge_index says: the table is grouped by merged record
// and nothing sorts it.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/linktable/linktable.h"

struct LinkIndex {
    // n + 1 entries for n merged records; entry n counts the links whose
    // merge_index equals n, which are never applied
    std::vector<int64_t> ctg_list;
    std::vector<int64_t> ctg_head;
};

// Counts the links of every merged record 0..n.  A link whose merge_index is
// outside 0..n is not counted (checkLinks refuses it).  Returns -1 after the
// array's message when memory runs out.
int buildLinkIndex(const LinkTable *t, int64_t n, LinkIndex *idx, OutBuf *out = nullptr);

// The links of each merged record before the merged count is known (the
// merged file is still being read): the merge_index values of the links,
// sorted, those below 0 left out.
struct LinkGroups {
    std::vector<int64_t> sorted;
};

// -1 when memory runs out (nothing printed).
int buildLinkGroups(const LinkTable *t, LinkGroups *g);

// Where buildLinkIndex will put merged record m's links once the count is
// known to be beyond m: the count rows from row position head.
void linkGroup(const LinkGroups *g, int64_t m, int64_t *head, int64_t *count);
