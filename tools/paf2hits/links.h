// The merge-link table of alignments of merged records (PAF queries) on
// reference records (PAF targets): one link per alignment,
//   name ref_index merged_index strand ref_start ref_end merged_start merged_end mapq block
// with the records' 0-based positions in their FASTA files, strand 0 for +
// and 1 for -, in order of merged index, then merged start, then file order
// (the order patchfold and linkprune expect).
//
// A forward link carries the aligned target span [tstart, tend) as it
// stands.  patchfold inserts the reverse complement of reference positions
// ref_start + 1 .. ref_end for a reverse link, so a reverse link carries
// tstart - 1 and tend - 1: both kinds insert exactly the aligned bases.
#pragma once
#include <cstdint>

#include "common/outbuf.h"
#include "tools/paf2hits/fastaheads.h"
#include "tools/paf2hits/pafread.h"
#include "tools/paf2hits/refusal.h"

struct LinkRows {
    int32_t *ref;     // [PAF row] reference record
    int32_t *merged;  // [PAF row] merged record
    int64_t *order;   // [k] the PAF row written k-th
};

struct LinkSources {
    const char *paf, *ref, *merged; // paths, for messages
    int long_names;                 // write link names of any length
};

// Finds every row's records and checks the aligner's lengths against them.
// 0; or -1 with the first bad row in *why: a name that is no record of its
// file, a length that differs from the record's, a link name patchfold would
// not take (unless long names are allowed), or no memory.
int matchLinks(const PafRows *p, const FastaHeads *refs, const FastaHeads *merged, const LinkSources *src,
               LinkRows *l, Refusal *why);
void freeLinkRows(LinkRows *l);

void writeLinks(OutBuf *o, const PafRows *p, const LinkRows *l);
