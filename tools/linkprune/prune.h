// Dropping the links that overlap the link before them within the same
// merged record, and writing the rest as normalised table rows.
#pragma once
#include <cstdint>

#include "common/outbuf.h"
#include "tools/linktable/linktable.h"

// A link is dropped when it has the previous input link's merge_index and
// starts before that link's merge_end, whether that link was written or
// dropped.  The first link has no predecessor and is always kept.
bool keepLink(const LinkTable *t, int64_t r);

// Writes every kept link as "name ref_index merge_index strand ref_start
// ref_end merge_start merge_end col9 col10\n" with single blanks and plain
// decimal integers.  t must have been read with its names kept.  Stops early
// once a write failed (outClose reports it).  Returns the number of links
// written.
int64_t writePrunedLinks(OutBuf *o, const LinkTable *t);
