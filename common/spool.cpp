/*
 * Keeps one process-wide list that maps a path's text to its decoded copy, guarded by a mutex.
 * `spoolMake` streams an opened source into an unnamed temporary file in 4 MiB reads and records
 * the outcome. `spoolFind` copies out a path's record. `spoolMarkDrained` records a one-pass read
 * with no copy, and `spoolForget` drops a record. `record` overwrites any earlier record of the
 * same path and closes that record's descriptor.
 */
#include "common/spool.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    std::string path;
    Spool spool;
};

// The list and its lock, made on first use so that no order of static
// construction matters.
struct Registry {
    std::mutex m;
    std::vector<Entry> entries;
};

Registry &registry()
{
    static Registry r;
    return r;
}

void record(const char *path, const Spool &sp)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lk(r.m);
    // A linear scan, since the list is short.
    for (Entry &e : r.entries)
        if (e.path == path) {
            if (e.spool.fd >= 0)
                close(e.spool.fd);
            e.spool = sp;
            return;
        }
    r.entries.push_back({path, sp});
}

// A file no other process can reach: made without a name where the file
// system allows it, otherwise named and unlinked at once, so that it is gone
// however the process ends.
int tempFile(const char *dir)
{
    // These three errors are taken to mean the file system does not offer unnamed files, so a
    // named file is tried. Any other failure returns -1 with `errno` as `open` left it.
    int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    std::string name = std::string(dir) + "/spool.XXXXXX";
    // `mkostemp` rewrites the trailing XXXXXX in place, which needs the string's writable buffer.
    fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

int writeAll(int fd, const char *p, int64_t n)
{
    while (n > 0) {
        // Each write asks for at most 1 GiB. A write that takes nothing is reported as `ENOSPC`,
        // so the loop cannot spin.
        ssize_t w = write(fd, p, (size_t)(n < (1 << 30) ? n : (1 << 30)));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            return -1;
        }
        p += w;
        n -= w;
    }
    return 0;
}

} // namespace

// The caller gets a copy of the record; the descriptor stays with the list.
int spoolFind(const char *path, Spool *sp)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lk(r.m);
    for (const Entry &e : r.entries)
        if (e.path == path) {
            *sp = e.spool;
            return 1;
        }
    return 0;
}

int spoolMake(const char *path, Source *s, Spool *sp, char *reason, size_t reason_cap)
{
    // An empty `TMPDIR` counts as unset.
    const char *dir = getenv("TMPDIR");
    if (dir == nullptr || dir[0] == 0)
        dir = "/tmp";
    const int fd = tempFile(dir);
    if (fd < 0) {
        snprintf(reason, reason_cap, "cannot make a temporary file in %s: %s", dir, strerror(errno));
        // The source is taken over even on failure, so it is closed here.
        close(s->fd);
        s->fd = -1;
        return -1;
    }
    // `sourceStream` takes `s->fd` and sets it to -1.
    InSource *src = sourceStream(s);
    const int64_t cap = 4 << 20;
    std::unique_ptr<char[]> buf(new char[cap]);
    int64_t size = 0;
    int bad = 0;
    for (;;) {
        // A failed read ends the loop like the end of input does, with `bad` marking the
        // difference.
        const int64_t n = sourceRead(src, buf.get(), cap);
        if (n < 0)
            bad = 1;
        if (n <= 0)
            break;
        // Nothing is recorded for this path, so a later open tries again.
        if (writeAll(fd, buf.get(), n) != 0) {
            snprintf(reason, reason_cap, "cannot write a temporary copy in %s: %s", dir, strerror(errno));
            sourceClose(src);
            close(fd);
            return -1;
        }
        size += n;
    }
    // `++copies` makes the first copy 1. A bad copy takes a number too.
    static std::atomic<int64_t> copies{0};
    *sp = {fd, size, SPOOL_READY, ++copies, ""};
    if (bad) {
        // the copy is of no use and may be large: only the verdict is kept
        sourceFailure(src, sp->why, sizeof sp->why);
        close(fd);
        sp->fd = -1;
        sp->size = 0;
        sp->state = SPOOL_BAD;
    }
    sourceClose(src);
    record(path, *sp);
    return 0;
}

void spoolMarkDrained(const char *path)
{
    // A drained record has no descriptor and serial 0.
    record(path, {-1, 0, SPOOL_DRAINED, 0, ""});
}

void spoolForget(const char *path)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lk(r.m);
    for (size_t i = 0; i < r.entries.size(); i++)
        if (r.entries[i].path == path) {
            if (r.entries[i].spool.fd >= 0)
                close(r.entries[i].spool.fd);
            // Only the first record with this path is removed, since `record` keeps paths unique.
            r.entries.erase(r.entries.begin() + (long)i);
            return;
        }
}
