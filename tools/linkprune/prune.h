// Dropping the links that overlap the link before them within the same
// merged record, and writing the rest as normalised table rows, one link at
// a time as the table is read.
#pragma once
#include <cstdint>

#include "common/outbuf.h"
#include "tools/linktable/linktable.h"

// The link before the next one, as the drop rule sees it.
struct PruneState {
    int64_t links = 0;            // links seen
    int64_t prev_merge_index = 0;
    int32_t prev_merge_end = 0;
};

// The columns the drop rule reads: a link taken whole from its line is
// written as it stands, so its other columns need no converting.
constexpr uint32_t PRUNE_COLUMNS = linkColumn(3) | linkColumn(7) | linkColumn(8);

// A link is dropped when it has the previous input link's merge_index and
// starts before that link's merge_end, whether that link was written or
// dropped.  The first link has no predecessor and is always kept.  Moves the
// state on to l.
bool keepLink(PruneState *s, const Link *l);

// "name ref_index merge_index strand ref_start ref_end merge_start merge_end
// col9 col10\n" with single blanks and plain decimal integers; the name up
// to its first zero byte, as "%s" prints it.
void writeLinkRow(OutBuf *o, const Link *l);

enum { PRUNE_DONE = 0, PRUNE_READ_FAILED = -1, PRUNE_REFUSED = 1 };

// Writes every kept link that r reads, until the input ends (PRUNE_DONE), a
// read fails (PRUNE_READ_FAILED) or a link has an over-long name or a number
// that does not fit (PRUNE_REFUSED, that link in *stop and its number in
// stop_row, nothing of it written).  Stops early once a write failed
// (outClose reports it).
int writePrunedLinks(OutBuf *o, LinkReader *r, Link *stop, int64_t *stop_row);
