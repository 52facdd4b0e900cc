#include "common/infile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "common/source.h"
#include "common/spool.h"
#include "common/unpack.h"

// Why the last open of this thread failed; a message buffer like errno's.
static thread_local char open_error[256];

static void setOpenError(const char *why)
{
    snprintf(open_error, sizeof open_error, "%s", why);
}

const char *inOpenError()
{
    return open_error;
}

static void clearFile(InFile *f)
{
    f->fd = -1;
    f->mem = nullptr;
    f->mem_len = f->mem_pos = 0;
    f->failed = 0;
    f->src = nullptr;
    f->why[0] = 0;
    f->seq_text = 0;
    f->held = -1;
    f->raw_pos = 0;
    f->nul_at = -1;
    f->first_byte = -1;
}

// The record of an input already read: its decoded copy, or a refusal.
// Returns 1 with *sp usable, -1 refused (reason set), 0 no record.
static int recorded(const char *path, Spool *sp)
{
    if (path == nullptr || !spoolFind(path, sp))
        return 0;
    if (sp->state == SPOOL_DRAINED) {
        setOpenError("was read once as a stream already; it cannot be read again");
        return -1;
    }
    return 1;
}

// The input at path for a pass that may be one of several: a plain regular
// file opened to be read directly (1, *fd), or the record of its decoded
// copy, made now when there is none (0, *sp).  -1 with the reason set.
static int lookUp(const char *path, int *fd, Spool *sp)
{
    const int k = recorded(path, sp);
    if (k != 0)
        return k < 0 ? -1 : 0;
    Source s;
    if (sourceOpen(path, &s) != 0) {
        setOpenError(strerror(errno));
        return -1;
    }
    if (s.regular && s.format == PACK_PLAIN) {
        *fd = s.fd;
        return 1;
    }
    char why[256];
    if (spoolMake(path, &s, sp, why, sizeof why) != 0) {
        setOpenError(why);
        return -1;
    }
    return 0;
}

// A pass over a decoded copy; one of an input that did not decode opens, and
// its first read fails with the decoder's reason: the program then reports a
// failed read, as for any unreadable bytes.
static InSource *replayOf(const Spool *sp)
{
    return sourceReplay(sp->fd, sp->size, sp->state == SPOOL_BAD ? sp->why : nullptr, sp->serial);
}

int64_t inMeasure(const char *path)
{
    int fd;
    Spool sp;
    const int k = lookUp(path, &fd, &sp);
    if (k < 0)
        return -1;
    if (k > 0) {
        const off_t end = lseek(fd, 0, SEEK_END);
        if (end < 0)
            setOpenError(strerror(errno));
        close(fd);
        return end < 0 ? -1 : (int64_t)end;
    }
    if (sp.state == SPOOL_BAD) {
        setOpenError(sp.why);
        return -1;
    }
    return sp.size;
}

int inOpen(InFile *f, const char *path)
{
    clearFile(f);
    int fd;
    Spool sp;
    const int k = lookUp(path, &fd, &sp);
    if (k < 0)
        return -1;
    if (k > 0)
        f->fd = fd;
    else
        f->src = replayOf(&sp);
    return 0;
}

int inOpenStream(InFile *f, const char *path)
{
    clearFile(f);
    Spool sp;
    int k = recorded(path, &sp);
    if (k < 0)
        return -1;
    if (k > 0) {
        f->src = replayOf(&sp);
        return 0;
    }
    Source s;
    if (sourceOpen(path, &s) != 0) {
        setOpenError(strerror(errno));
        return -1;
    }
    if (s.regular && s.format == PACK_PLAIN) {
        f->fd = s.fd;
        return 0;
    }
    if (!s.regular)
        spoolMarkDrained(path);
    f->src = sourceStream(&s);
    return 0;
}

void inForget(const char *path)
{
    if (path != nullptr)
        spoolForget(path);
}

void inOpenMemory(InFile *f, const char *data, int64_t len)
{
    clearFile(f);
    f->mem = data;
    f->mem_len = len;
}

// A source object is looked at only when there is neither a descriptor nor
// memory: an InFile filled in by hand (tests do) has no such field set.
static InSource *sourceOf(const InFile *f)
{
    return f->fd < 0 && f->mem == nullptr ? f->src : nullptr;
}

static int64_t readRaw(InFile *f, char *buf, int64_t n);

bool inHasReader(const InFile *f)
{
    const InSource *src = sourceOf(f);
    return src != nullptr && sourceHasWorker(src);
}

void inAllowCancel(InFile *f)
{
    if (InSource *src = sourceOf(f))
        sourceAllowCancel(src);
}

void inCancel(InFile *f)
{
    if (InSource *src = sourceOf(f))
        sourceCancel(src);
}

void inSequenceText(InFile *f)
{
    f->seq_text = 1;
}

int64_t dropCarriageReturns(char *p, int64_t n)
{
    char *cr = (char *)memchr(p, '\r', (size_t)n);
    if (cr == nullptr)
        return n;
    int64_t out = cr - p;
    for (int64_t i = out; i < n; i++) {
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            continue;
        p[out++] = p[i];
    }
    return out;
}

// inRead for sequence text.  A carriage return that ends what was read is
// held back until the byte after it is known.
static int64_t readSequenceText(InFile *f, char *buf, int64_t n)
{
    if (f->failed)
        return -1;
    for (;;) {
        int64_t have = 0;
        if (f->held >= 0) {
            buf[have++] = (char)f->held;
            f->held = -1;
        }
        if (have == n && buf[0] != '\r')
            return have;
        char one;
        // one byte of room and a held CR: the byte after it decides alone
        const bool peek = have == n;
        const int64_t want = peek ? 1 : n - have;
        const int64_t got = readRaw(f, peek ? &one : buf + have, want);
        if (got < 0)
            return -1;
        const char *fresh = peek ? &one : buf + have;
        if (f->raw_pos == 0 && got > 0)
            f->first_byte = (unsigned char)fresh[0];
        if (f->nul_at < 0)
            if (const char *nul = (const char *)memchr(fresh, 0, (size_t)got))
                f->nul_at = f->raw_pos + (nul - fresh);
        f->raw_pos += got;
        const bool at_end = got < want;
        if (peek) {
            if (got == 0)
                return 1;   // the held CR ends the input: a byte like any other
            if (one == '\n') {
                buf[0] = '\n';
                return 1;
            }
            f->held = (unsigned char)one;
            return 1;
        }
        int64_t total = dropCarriageReturns(buf, have + got);
        if (!at_end && total > 0 && buf[total - 1] == '\r') {
            f->held = '\r';
            total--;
        }
        if (total > 0 || at_end)
            return total;
    }
}

int64_t inRead(InFile *f, char *buf, int64_t n)
{
    if (n > 0 && f->seq_text)
        return readSequenceText(f, buf, n);
    return readRaw(f, buf, n);
}

static int64_t readRaw(InFile *f, char *buf, int64_t n)
{
    if (n <= 0)
        return 0;
    if (InSource *src = sourceOf(f)) {
        int64_t got = sourceRead(src, buf, n);
        if (got < 0 && !f->failed) {
            f->failed = 1;
            sourceFailure(src, f->why, sizeof f->why);
        }
        return got;
    }
    if (f->fd < 0) {
        int64_t left = f->mem_len - f->mem_pos;
        if (n > left)
            n = left;
        if (n > 0)
            memcpy(buf, f->mem + f->mem_pos, (size_t)n);
        f->mem_pos += n;
        return n;
    }
    int64_t got = 0;
    while (got < n) {
        // one read() call moves at most about 2 GiB on Linux
        int64_t want = n - got;
        if (want > (1 << 30))
            want = 1 << 30;
        ssize_t r = read(f->fd, buf + got, (size_t)want);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            if (!f->failed)
                snprintf(f->why, sizeof f->why, "%s", strerror(err));
            f->failed = 1;
            errno = err;
            return -1;
        }
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

const char *inReadError(const InFile *f)
{
    return f->failed && f->why[0] != 0 ? f->why : "read error";
}

void inClose(InFile *f)
{
    if (InSource *src = sourceOf(f)) {
        sourceClose(src);
        f->src = nullptr;
    }
    if (f->fd >= 0)
        close(f->fd);
    f->fd = -1;
}

int64_t inLength(const InFile *f)
{
    if (const InSource *src = sourceOf(f))
        return sourceLength(src);
    if (f->fd < 0)
        return f->mem_len;
    struct stat st;
    return fstat(f->fd, &st) == 0 ? (int64_t)st.st_size : -1;
}

static int64_t nanoseconds(struct timespec t)
{
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

int inIdentify(const InFile *f, InFileId *id)
{
    struct timespec now;
    struct stat st;
    const InSource *src = sourceOf(f);
    int64_t fixed_ns = -1;
    const int fd = src != nullptr ? sourceIdentity(src, &fixed_ns) : f->fd;
    if (fd < 0 || clock_gettime(CLOCK_REALTIME, &now) != 0 || fstat(fd, &st) != 0)
        return -1;
    id->dev = (int64_t)st.st_dev;
    id->ino = (int64_t)st.st_ino;
    id->size = (int64_t)st.st_size;
    id->mtime_ns = fixed_ns >= 0 ? fixed_ns : nanoseconds(st.st_mtim);
    id->ctime_ns = fixed_ns >= 0 ? fixed_ns : nanoseconds(st.st_ctim);
    id->taken_ns = nanoseconds(now);
    return 0;
}

// Wider than any file-time tick and than the clock skew of a network file system
constexpr int64_t SETTLED_NS = 2000000000;

bool inUnchangedSince(const InFileId *before, const InFileId *now)
{
    const int64_t settled = before->taken_ns - SETTLED_NS;
    return before->mtime_ns < settled && before->ctime_ns < settled && now->dev == before->dev &&
           now->ino == before->ino && now->size == before->size && now->mtime_ns == before->mtime_ns &&
           now->ctime_ns == before->ctime_ns;
}
