// The suite's library interface: operations that no program runs, kept for
// the callers outside the programs (scripts and tools built on the suite's
// libraries, the tests and fuzz targets).  The programs do not link libapi.
//
// What is here: the one-call sequence loader and record utilities beside
// the sequence-file library fast/; the array utilities (libapi/arrayutil.h);
// the read-name matching of hit rows against a reads group file
// (libapi/readname_match.h); and, over hitsieve2's rows, their allocation
// and the translocation scan.
#pragma once
#include <cstdint>

#include "common/outbuf.h"
#include "fast/fast.h"
#include "libapi/arrayutil.h"
#include "libapi/readname_match.h"
#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve2/hitsieve2.h"

// One-call loader that also counts the bases whose quality reaches qthresh.
// The caller frees records[0].name (the block), then the array.  Its
// messages go to standard output through stdio.
SeqRecord *decodeFastq2(const char *path, int *count, int64_t *total, int qthresh);

// Takes over `block`, a malloc'd buffer whose first `length` bytes are the
// text.  On success with at least one record kept the block belongs to the
// caller through records[0].name; when no record is kept, and on failure
// (null), the block has been freed here.
SeqRecord *decodeFastq2Text(const char *path, int *count, int64_t *total, int qthresh, char *block,
                            int64_t length);

// Record utilities (fastaUC, which the programs run, is in fast/fast.h).
void fastaLC(SeqRecord *records, int count);
int duplicateRead(const SeqRecord *src, SeqRecord *dst);
int reverseCompliment(const SeqRecord *src, SeqRecord *dst);
int countQthresh(const SeqRecord *rec, int threshold);

namespace hitsieve2 {

// Rows for hitsieve2::HitRows: the arrays of HITSIEVE2_COLUMNS ("fmate:
// calloc - <name>" to out at the first failure) and then the five matrices
// (cmatrix's own message, also to out); -1 on the first failure, t then
// empty.
int allocateRows(HitRows *t, int64_t rows, OutBuf *out);
void releaseRows(HitRows *t);

// Translocation scan over rows 0..N-1 of t with the edge of o, printed to out
// (only N of the rest is used); ends the process.
int Indel_Process(const HitRows *t, const HitOptions *o, OutBuf *out, char **argv, int path_pos, int N);

}  // namespace hitsieve2
