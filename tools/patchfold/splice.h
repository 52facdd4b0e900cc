// Splicing reference segments into a merged record.
//
// For each of the record's links, in table order: the merged bases from where
// the previous link resumed up to merge_start are kept, then the reference
// segment goes in; after the last link the bases from its merge_end to the
// end are kept.  A forward link (strand 0) inserts R[ref_start] ..
// R[ref_end - 1] as they are; a reverse link inserts the complements of
// R[ref_end] down to R[ref_start + 1], one position further along than a
// forward link, with every byte other than A, C, G, T becoming N.  Overlapping
// links put their segments back to back without repeating merged bases.
#pragma once
#include <cstdint>

#include "fast/fast.h"
#include "tools/linktable/linktable.h"
#include "tools/patchfold/agp.h"
#include "tools/patchfold/fastawrite.h"

// A merged record spliced as its bases are read, piece by piece: each kept
// stretch goes out as its bases come, each reference segment once the merged
// bases before its merge_start have, so the record is never held whole.
struct SpliceStream {
    const LinkTable *t;
    const SeqRecord *refs;
    FastaOut *out;   // null: measured only
    AgpOut *agp;     // null: no AGP lines
    const char *name;
    int64_t next, last; // the next link to splice in, one past the record's last
    int64_t resume;     // where the kept stretch before link `next` starts
    int64_t pos;        // merged bases taken so far
    int64_t spliced;    // bases spliced before the kept stretch under way
};

// Starts merged record `name`, whose links are the `count` rows from row
// position `head` of t.
void spliceBegin(SpliceStream *sp, const char *name, const LinkTable *t, int64_t head, int64_t count,
                 const SeqRecord *refs, FastaOut *out, AgpOut *agp);

// The record's next n bases.
void spliceBases(SpliceStream *sp, const char *bases, int64_t n);

// The record ends with the bases given so far: returns the spliced length.
int64_t spliceEnd(SpliceStream *sp);

// The spliced sequence of `merged`, whose links are the `count` rows from row
// position `head` of t, appended piece by piece to out; with out null it is
// only measured.  The merged record's bases go out upper-cased (the
// reference records were upper-cased on loading).  With agp not null every
// piece also gets its AGP line.
// Returns the spliced length.  The links' positions must have passed
// checkLinks.
int64_t spliceRecord(const SeqRecord *merged, const LinkTable *t, int64_t head, int64_t count,
                     const SeqRecord *refs, FastaOut *out, AgpOut *agp = nullptr);
