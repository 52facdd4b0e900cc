/*
 * Reads the merged file a record at a time and each record in pieces. A first pass stores every
 * record's length in fill, and mergedReport then gives the count. A second pass compares each
 * length and the count with expect, keeping its reason in why. mergedStart reads past what is left
 * of the current record before it starts the next one. mergedClose undoes the open and the
 * quieting in any state the reader is left in.
 */
#include "tools/patchfold/mergedstream.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unistd.h>

#include "common/outbuf.h"
#include "tools/linktable/linktable.h"
#include "tools/patchfold/quiet.h"

// The stream's window to begin with; it grows for a record that does not fit.
constexpr int64_t MERGED_WINDOW = 4 << 20;

// Every field is reset so that mergedClose is harmless after a failed open: open 0 skips the
// stream, and saved_stderr -1 is handed to quietEnd.
static void readerStart(MergedReader *r)
{
    r->fill = nullptr;
    r->expect = nullptr;
    r->open = 0;
    r->next = 0;
    r->in_record = 0;
    r->len = 0;
    r->no_memory = 0;
    r->saved_stderr = -1;
    r->why[0] = 0;
}

// Writes the tool's line to out and the reason to standard error, the pair the first pass prints
// on each failure.
static int refuseOpen(const char *program, const char *path, OutBuf *out)
{
    outStr(out, "Cannot open file\n");
    refusal(program, path, "%s", inOpenError());
    return -1;
}

int mergedOpenFirst(const char *program, const char *path, MergedReader *r, MergedLengths *fill, OutBuf *out)
{
    readerStart(r);
    r->fill = fill;
    // measured first, as the whole-file load did: an input that does not
    // decode is refused here, and a pipe or compressed file is decoded into
    // its copy, which the passes read
    if (inMeasure(path) < 0 || inOpenStream(&r->in, path) != 0)
        return refuseOpen(program, path, out);
    if (fastStreamOpen(&r->s, &r->in, path, MERGED_WINDOW) != 0) {
        inClose(&r->in);
        outStr(out, "calloc pdata\n");
        refusal(program, path, "no memory to read it");
        return -1;
    }
    r->open = 1;
    return 0;
}

int mergedOpenAgain(const char *path, MergedReader *r, const MergedLengths *expect)
{
    readerStart(r);
    r->expect = expect;
    // the first pass printed the loader's warnings (a dropped record, a
    // first byte that starts no record) already; the stream prints them
    // again as it meets them
    r->saved_stderr = quietStart(STDERR_FILENO);
    // On this failure standard error stays quiet until mergedClose.
    if (inOpenStream(&r->in, path) != 0) {
        snprintf(r->why, sizeof r->why, "cannot be read again: %s", inOpenError());
        return -1;
    }
    if (fastStreamOpen(&r->s, &r->in, path, MERGED_WINDOW) != 0) {
        inClose(&r->in);
        snprintf(r->why, sizeof r->why, "%s", strerror(ENOMEM));
        return -1;
    }
    r->open = 1;
    return 0;
}

// A second pass that finds the records the first pass measured: at the
// end of the file, at a record's start and at its end.
static int sameCount(MergedReader *r)
{
    // Runs when the file ends. A null expect, as in mergedName, skips the comparison.
    if (r->expect == nullptr || r->next == r->expect->count)
        return 0;
    snprintf(r->why, sizeof r->why, "changed while it was read: %d records, then %d", r->expect->count, r->next);
    return -1;
}

static int notMore(MergedReader *r)
{
    // next counts the records started so far. With 3 expected, a fourth start finds next 3 and
    // fails before next grows.
    if (r->expect == nullptr || r->next < r->expect->count)
        return 0;
    snprintf(r->why, sizeof r->why, "changed while it was read: %d records, then more", r->expect->count);
    return -1;
}

static int sameLength(MergedReader *r, int m, int64_t len)
{
    if (r->expect == nullptr || len == r->expect->len[(size_t)m])
        return 0;
    snprintf(r->why, sizeof r->why, "changed while it was read: record %d of %d bases, then %" PRId64, m,
             r->expect->len[(size_t)m], len);
    return -1;
}

static int streamFailed(MergedReader *r)
{
    char why[320];
    snprintf(r->why, sizeof r->why, "%s", fastStreamWhy(&r->s, why, (int)sizeof why));
    return -1;
}

int mergedStart(MergedReader *r, const char **name)
{
    const char *bases;
    int64_t n;
    // Drains the record before, so a caller may skip its pieces. A failure stops the drain and the
    // start.
    while (r->in_record)
        if (mergedPiece(r, &bases, &n) < 0)
            return -1;
    const int got = fastStreamStart(&r->s, name);
    if (got < 0)
        return streamFailed(r);
    if (got == 0)
        return sameCount(r);
    if (notMore(r) != 0)
        return -1;
    r->in_record = 1;
    // This is incremented after the start, so the record's position is next - 1.
    r->next++;
    return 1;
}

int mergedPiece(MergedReader *r, const char **bases, int64_t *n)
{
    if (!r->in_record)
        return 0;
    const int got = fastStreamPiece(&r->s, bases, n);
    if (got < 0) {
        r->in_record = 0;
        return streamFailed(r);
    }
    if (got == 1)
        return 1;
    // got 0 means the record has ended, and the stream's len holds its full length.
    r->in_record = 0;
    r->len = r->s.len;
    if (sameLength(r, r->next - 1, r->len) != 0)
        return -1;
    if (r->fill != nullptr) {
        try {
            r->fill->len.push_back((int32_t)r->len);
        } catch (const std::exception &) {
            r->no_memory = 1;
            return -1;
        }
    }
    return 0;
}

int mergedReport(const char *program, const char *path, MergedReader *r, OutBuf *out)
{
    int count = 0;
    int64_t total = 0;
    // Checked first, because the stream knows nothing of a failed push, and its report would
    // otherwise look whole.
    if (r->no_memory) {
        outStr(out, "calloc segg\n");
        refusal(program, path, "no memory for the lengths of its records");
        return -1;
    }
    int loaded = fastStreamReport(&r->s, &count, &total, out);
    // -2 is the stream's memory failure. Any other non-zero result is a read failure, and its
    // reason falls back to a fixed text when the stream gives none.
    if (loaded == -2) {
        outStr(out, "calloc pdata\n");
        refusal(program, path, "no memory for a record of it");
        return -1;
    }
    if (loaded != 0) {
        char why[320];
        const char *reason = fastStreamWhy(&r->s, why, (int)sizeof why);
        outStr(out, "no query data found.\n");
        refusal(program, path, "%s", reason[0] != 0 ? reason : "could not be read whole");
        return -1;
    }
    // Only valid for a reader opened by mergedOpenFirst, whose fill is set.
    r->fill->count = count;
    return 0;
}

void mergedClose(MergedReader *r)
{
    // quietEnd runs even when open is 0, since mergedOpenAgain quiets standard error before
    // anything can fail.
    if (r->open) {
        fastStreamClose(&r->s);
        inClose(&r->in);
        r->open = 0;
    }
    quietEnd(STDERR_FILENO, r->saved_stderr);
    r->saved_stderr = -1;
}

void mergedName(const char *path, int m, char *buf, size_t cap)
{
    buf[0] = 0;
    MergedReader r;
    // A pass of its own with no expect, so nothing is compared. buf stays "" when the file cannot
    // be opened or holds fewer than m + 1 records.
    if (mergedOpenAgain(path, &r, nullptr) == 0) {
        const char *name;
        while (mergedStart(&r, &name) == 1)
            if (r.next - 1 == m) {
                snprintf(buf, cap, "%s", name);
                break;
            }
    }
    mergedClose(&r);
}
