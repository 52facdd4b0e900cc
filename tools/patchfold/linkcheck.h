// The ranges splicing relies on, checked for the whole table before the
// output file is opened, so a bad table leaves no half-written output.
#pragma once
#include <cstddef>
#include <cstdint>

#include "fast/fast.h"
#include "tools/linktable/linktable.h"
#include "tools/patchfold/linkindex.h"

// A spliced sequence's length is a 32-bit count.
constexpr int64_t SPLICED_MAX = INT32_MAX;

// Checks, naming the first offending link by its row position (from 0, as in
// the "prob:" lines):
//   - every link: a link_name under LINK_NAME_CAP characters, ref_index a
//     reference record, merge_index 0..n, and when ref_start < ref_end the
//     reference positions used (forward ref_start .. ref_end - 1, reverse
//     ref_start + 1 .. ref_end) inside that reference record;
//   - every applied link: its own merge_index that of the merged record it
//     is applied to (the table grouped by ascending merge_index),
//     merge_start and merge_end within 0..len of that record, merge_start
//     not beyond merge_end (equal is an insertion), and merge_end not below
//     that of the record's link before it (where splicing resumed);
//   - every merged record with links: a spliced length up to SPLICED_MAX.
// Returns 0, or -1 with one line (no line end) in msg and in *bad_row the
// link to point at (for a spliced length, the record's first link).
int checkLinks(const LinkTable *t, const LinkIndex *idx, const SeqRecord *refs, int nref,
               const SeqRecord *merged, int n, int64_t *bad_row, char *msg, size_t cap);

// A merged record's name, for the messages of checkLinksByLength.
struct MergedName {
    int record = -1;   // -1: none
    const char *name = nullptr;
};
constexpr int MERGED_NAMES = 2;

// The same checks over merged records known by their lengths only (a
// streamed merged file).  A message names a merged record by one of the
// MERGED_NAMES names given, "" when it is not among them; *bad_record is the
// record a message names (-1: none), for a caller that has to look its name
// up and check again.  checkOneRecord tells, as the file is read, which
// records may need their names.
int checkLinksByLength(const LinkTable *t, const LinkIndex *idx, const SeqRecord *refs, int nref,
                       const int32_t *merged_len, int n, const MergedName *names, int64_t *bad_row,
                       int *bad_record, char *msg, size_t cap);

// The checks of one merged record m of len bases, before the merged count is
// known: its links (the count rows from row position head) and its spliced
// length.  RECORD_OK when it may be spliced.  Any other verdict means that
// checkLinks refuses the table: with RECORD_BAD_GROUP its message names the
// first such record, or else, with RECORD_TOO_LONG, the first such record,
// unless a message that names no merged record comes first.
enum { RECORD_OK = 0, RECORD_BAD_LINK, RECORD_BAD_GROUP, RECORD_TOO_LONG };
int checkOneRecord(const LinkTable *t, int64_t head, int64_t count, const SeqRecord *refs, int nref, int m,
                   int64_t len);

// Whether record m's links may be spliced into its bases as they are read,
// before its length is known: the checks of checkOneRecord that need no
// length, those that keep every reference segment inside its record among
// them.
bool linksSpliceable(const LinkTable *t, int64_t head, int64_t count, const SeqRecord *refs, int nref, int m);
