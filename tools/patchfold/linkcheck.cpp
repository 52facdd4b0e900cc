#include "tools/patchfold/linkcheck.h"

#include <cinttypes>
#include <cstdio>

#include "tools/patchfold/splice.h"

static int checkReference(const LinkTable *t, int64_t r, const SeqRecord *refs, int nref, char *msg,
                          size_t cap)
{
    int32_t ri = t->ref_index[r];
    if (ri < 0 || ri >= nref) {
        snprintf(msg, cap, "ERROR link %" PRId64 ": ref_index %d outside the %d reference records", r,
                 ri, nref);
        return -1;
    }
    int64_t s = t->ref_start[r], e = t->ref_end[r], len = refs[ri].len;
    if (s >= e)
        return 0;
    int forward = t->strand[r] == 0;
    // a reverse segment reads R[ref_end] .. R[ref_start + 1]
    int inside = forward ? s >= 0 && e <= len : s >= -1 && e <= len - 1;
    if (!inside) {
        snprintf(msg, cap,
                 "ERROR link %" PRId64 ": %s segment ref_start %" PRId64 " to ref_end %" PRId64
                 " outside reference record %d of %" PRId64 " bases (a %s link uses %s)",
                 r, forward ? "forward" : "reverse", s, e, ri, len, forward ? "forward" : "reverse",
                 forward ? "ref_start to ref_end - 1" : "ref_start + 1 to ref_end");
        return -1;
    }
    return 0;
}

static int checkLink(const LinkTable *t, int64_t r, const SeqRecord *refs, int nref, int n, char *msg,
                     size_t cap)
{
    if (r == t->long_name_row) {
        longNameMessage(t->long_name_row, t->long_name_len, msg, cap);
        return -1;
    }
    if (t->merge_index[r] < 0 || t->merge_index[r] > n) {
        snprintf(msg, cap, "ERROR link %" PRId64 ": merge_index %" PRId64 " outside 0 to %d (%d merged records)",
                 r, t->merge_index[r], n, n);
        return -1;
    }
    return checkReference(t, r, refs, nref, msg, cap);
}

// The merged records as the checks see them: whole records, or lengths with
// the names of at most two records (a streamed merged file holds no names).
struct MergedView {
    const SeqRecord *records; // or null, with len
    const int32_t *len;
    const MergedName *names;  // MERGED_NAMES of them, with len
};

static int64_t viewLength(const MergedView *v, int m)
{
    return v->records != nullptr ? v->records[m].len : v->len[m];
}

static const char *viewName(const MergedView *v, int m)
{
    if (v->records != nullptr)
        return v->records[m].name;
    for (int i = 0; i < MERGED_NAMES; i++)
        if (v->names[i].record == m && v->names[i].name != nullptr)
            return v->names[i].name;
    return "";
}

// The links applied to merged record m (of len bases): the count rows from
// row position head.
static int checkGroup(const LinkTable *t, int m, int64_t head, int64_t count, int64_t len, const char *name,
                      int64_t *bad_row, char *msg, size_t cap)
{
    for (int64_t r = head; r < head + count; r++) {
        // the rows applied to record m are those of its place in the
        // table: a row of another record among them would be spliced in
        // here, and one of m's elsewhere
        if (t->merge_index[r] != m) {
            snprintf(msg, cap,
                     "ERROR link %" PRId64 ": merge_index %" PRId64
                     " among the links of merged record %d: the table must be sorted by merge_index",
                     r, t->merge_index[r], m);
            *bad_row = r;
            return -1;
        }
        int64_t ms = t->merge_start[r], me = t->merge_end[r];
        if (ms < 0 || ms > len || me < 0 || me > len) {
            snprintf(msg, cap,
                     "ERROR link %" PRId64 ": merge_start %" PRId64 ", merge_end %" PRId64
                     " outside merged record %d (%s) of %" PRId64 " bases",
                     r, ms, me, m, name, len);
            *bad_row = r;
            return -1;
        }
        // the kept stretch before it runs to merge_start and the one
        // after it starts at merge_end: the bases between would be
        // written twice
        if (ms > me) {
            snprintf(msg, cap, "ERROR link %" PRId64 ": merge_start %" PRId64 " is greater than merge_end %" PRId64,
                     r, ms, me);
            *bad_row = r;
            return -1;
        }
        // the kept stretch after it would start before where the link
        // before it resumed: those merged bases would be written twice
        if (r > head && me < t->merge_end[r - 1]) {
            snprintf(msg, cap,
                     "ERROR link %" PRId64 ": merge_end %" PRId64 " is below merge_end %d of link %" PRId64
                     ", where merged record %d already resumed: its bases would be written twice",
                     r, me, t->merge_end[r - 1], r - 1, m);
            *bad_row = r;
            return -1;
        }
    }
    return 0;
}

// The spliced length of merged record m, whose links passed checkGroup.
static int checkSplicedLength(const LinkTable *t, int m, int64_t head, int64_t count, int64_t len,
                              const char *name, const SeqRecord *refs, int64_t *bad_row, char *msg, size_t cap)
{
    if (count == 0)
        return 0;
    SeqRecord sized = {};
    sized.len = (int32_t)len;
    int64_t spliced = spliceRecord(&sized, t, head, count, refs, nullptr);
    if (spliced <= SPLICED_MAX)
        return 0;
    *bad_row = head;
    snprintf(msg, cap, "ERROR merged record %d (%s): spliced sequence of %" PRId64 " bases is longer than %" PRId64,
             m, name, spliced, SPLICED_MAX);
    return -1;
}

static int checkAll(const LinkTable *t, const LinkIndex *idx, const SeqRecord *refs, int nref,
                    const MergedView *merged, int n, int64_t *bad_row, int *bad_record, char *msg, size_t cap)
{
    *bad_record = -1;
    for (int64_t r = 0; r < t->rows; r++)
        if (checkLink(t, r, refs, nref, n, msg, cap) != 0) {
            *bad_row = r;
            return -1;
        }
    // every merge_index is now in 0..n, so the groups cover rows 0 .. rows - 1
    for (int m = 0; m < n; m++)
        if (checkGroup(t, m, idx->ctg_head[m], idx->ctg_list[m], viewLength(merged, m), viewName(merged, m),
                       bad_row, msg, cap) != 0) {
            *bad_record = m;
            return -1;
        }
    for (int m = 0; m < n; m++)
        if (checkSplicedLength(t, m, idx->ctg_head[m], idx->ctg_list[m], viewLength(merged, m),
                               viewName(merged, m), refs, bad_row, msg, cap) != 0) {
            *bad_record = m;
            return -1;
        }
    return 0;
}

int checkLinks(const LinkTable *t, const LinkIndex *idx, const SeqRecord *refs, int nref,
               const SeqRecord *merged, int n, int64_t *bad_row, char *msg, size_t cap)
{
    MergedView v = {merged, nullptr, nullptr};
    int bad_record;
    return checkAll(t, idx, refs, nref, &v, n, bad_row, &bad_record, msg, cap);
}

int checkLinksByLength(const LinkTable *t, const LinkIndex *idx, const SeqRecord *refs, int nref,
                       const int32_t *merged_len, int n, const MergedName *names, int64_t *bad_row,
                       int *bad_record, char *msg, size_t cap)
{
    MergedView v = {nullptr, merged_len, names};
    return checkAll(t, idx, refs, nref, &v, n, bad_row, bad_record, msg, cap);
}

// checkOneRecord's verdict on the links alone, for a record of len bases.
static int linkVerdict(const LinkTable *t, int64_t head, int64_t count, const SeqRecord *refs, int nref, int m,
                       int64_t len)
{
    int64_t bad_row;
    char msg[512];
    for (int64_t r = head; r < head + count; r++)
        if (checkLink(t, r, refs, nref, INT32_MAX, msg, sizeof msg) != 0)
            return RECORD_BAD_LINK;
    if (checkGroup(t, m, head, count, len, "", &bad_row, msg, sizeof msg) != 0)
        return RECORD_BAD_GROUP;
    return RECORD_OK;
}

int checkOneRecord(const LinkTable *t, int64_t head, int64_t count, const SeqRecord *refs, int nref, int m,
                   int64_t len)
{
    const int verdict = linkVerdict(t, head, count, refs, nref, m, len);
    if (verdict != RECORD_OK)
        return verdict;
    int64_t bad_row;
    char msg[512];
    if (checkSplicedLength(t, m, head, count, len, "", refs, &bad_row, msg, sizeof msg) != 0)
        return RECORD_TOO_LONG;
    return RECORD_OK;
}

bool linksSpliceable(const LinkTable *t, int64_t head, int64_t count, const SeqRecord *refs, int nref, int m)
{
    // merge_start and merge_end are 32-bit: no position is beyond this length
    return linkVerdict(t, head, count, refs, nref, m, INT32_MAX) == RECORD_OK;
}
