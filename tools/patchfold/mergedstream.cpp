#include "tools/patchfold/mergedstream.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

#include "tools/linktable/linktable.h"

// The stream's window to begin with; it grows for a record that does not fit.
constexpr int64_t MERGED_WINDOW = 4 << 20;

static int refuseOpen(const char *program, const char *path)
{
    printf("Cannot open file\n");
    refusal(program, path, "%s", inOpenError());
    return -1;
}

int scanMerged(const char *program, const char *path, MergedLengths *ml)
{
    // measured first, as the whole-file load did: an input that does not
    // decode is refused here, and a pipe is copied aside for the later passes
    if (inMeasure(path) < 0)
        return refuseOpen(program, path);
    InFile in;
    if (inOpen(&in, path) != 0)
        return refuseOpen(program, path);
    FastStream s;
    if (fastStreamOpen(&s, &in, path, MERGED_WINDOW) != 0) {
        inClose(&in);
        printf("calloc pdata\n");
        refusal(program, path, "no memory to read it");
        return -1;
    }
    SeqRecord rec;
    int got;
    bool no_memory = false;
    while (!no_memory && (got = fastStreamNext(&s, &rec)) == 1) {
        try {
            ml->len.push_back(rec.len);
        } catch (const std::exception &) {
            no_memory = true;
        }
    }
    int count = 0;
    int64_t total = 0;
    int loaded = no_memory ? 0 : fastStreamReport(&s, &count, &total);
    char why[320];
    const char *reason = fastStreamWhy(&s, why, (int)sizeof why);
    int status = 0;
    if (no_memory) {
        printf("calloc segg\n");
        refusal(program, path, "no memory for its records");
        status = -1;
    } else if (loaded == -2) {
        printf("calloc pdata\n");
        refusal(program, path, "no memory for a record of it");
        status = -1;
    } else if (loaded != 0) {
        printf("no query data found.\n");
        refusal(program, path, "%s", reason[0] != 0 ? reason : "could not be read whole");
        status = -1;
    }
    fastStreamClose(&s);
    inClose(&in);
    ml->count = status == 0 ? count : 0;
    return status;
}

// The first pass printed the loader's warnings (a dropped record, a first
// byte that starts no record) on standard error; the stream prints them
// again as it meets them, so the later passes run with standard error on
// /dev/null.
static int quietStderr()
{
    fflush(stderr);
    int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0 && dup2(null, STDERR_FILENO) < 0) {
        close(saved);
        saved = -1;
    }
    if (null >= 0)
        close(null);
    return saved;
}

static void restoreStderr(int saved)
{
    if (saved < 0)
        return;
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

int mergedOpen(MergedReader *r, const char *path, const MergedLengths *ml)
{
    r->ml = ml;
    r->open = 0;
    r->next = 0;
    r->why[0] = 0;
    r->saved_stderr = quietStderr();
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

int mergedNext(MergedReader *r, SeqRecord *rec)
{
    int got = fastStreamNext(&r->s, rec);
    if (got < 0) {
        char why[320];
        snprintf(r->why, sizeof r->why, "%s", fastStreamWhy(&r->s, why, (int)sizeof why));
        return -1;
    }
    const MergedLengths *ml = r->ml;
    if (got == 0) {
        if (r->next == ml->count)
            return 0;
        snprintf(r->why, sizeof r->why, "changed while it was read: %d records, then %d", ml->count, r->next);
        return -1;
    }
    if (r->next >= ml->count || rec->len != ml->len[(size_t)r->next]) {
        snprintf(r->why, sizeof r->why, "changed while it was read: record %d of %" PRId64 " bases, then %d",
                 r->next, r->next < ml->count ? (int64_t)ml->len[(size_t)r->next] : (int64_t)0, rec->len);
        return -1;
    }
    r->next++;
    fastaUC(rec, 1);
    return 1;
}

void mergedClose(MergedReader *r)
{
    if (r->open) {
        fastStreamClose(&r->s);
        inClose(&r->in);
        r->open = 0;
    }
    restoreStderr(r->saved_stderr);
    r->saved_stderr = -1;
}

void mergedName(const char *path, const MergedLengths *ml, int m, char *buf, size_t cap)
{
    buf[0] = 0;
    MergedReader r;
    if (mergedOpen(&r, path, ml) == 0) {
        SeqRecord rec;
        while (mergedNext(&r, &rec) == 1)
            if (r.next - 1 == m) {
                snprintf(buf, cap, "%s", rec.name);
                break;
            }
    }
    mergedClose(&r);
}
