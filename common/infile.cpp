#include "common/infile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every program reads an input more than once (a measuring or counting pass,
// then the reading pass), which a pipe cannot give: the second pass would
// find it drained and the run would end as if the input were empty.  So a
// named pipe counts as a file that cannot be opened, as a directory does.
// O_NONBLOCK keeps open() from waiting for a writer on a pipe that has none;
// it is cleared again on what is kept.
static int openRegular(const char *path)
{
    if (path == nullptr)
        return -1;
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    int flags = -1;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) ||
        (flags = fcntl(fd, F_GETFL)) < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int64_t inMeasure(const char *path)
{
    int fd = openRegular(path);
    if (fd < 0)
        return -1;
    off_t end = lseek(fd, 0, SEEK_END);
    close(fd);
    return end < 0 ? -1 : (int64_t)end;
}

int inOpen(InFile *f, const char *path)
{
    f->mem = nullptr;
    f->mem_len = f->mem_pos = 0;
    f->failed = 0;
    f->fd = openRegular(path);
    return f->fd < 0 ? -1 : 0;
}

int inOpenStream(InFile *f, const char *path)
{
    return inOpen(f, path);
}

void inOpenMemory(InFile *f, const char *data, int64_t len)
{
    f->fd = -1;
    f->mem = data;
    f->mem_len = len;
    f->mem_pos = 0;
    f->failed = 0;
}

int64_t inRead(InFile *f, char *buf, int64_t n)
{
    if (n <= 0)
        return 0;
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
            f->failed = 1;
            return -1;
        }
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

void inClose(InFile *f)
{
    if (f->fd >= 0)
        close(f->fd);
    f->fd = -1;
}

int64_t inLength(const InFile *f)
{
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
    if (f->fd < 0 || clock_gettime(CLOCK_REALTIME, &now) != 0 || fstat(f->fd, &st) != 0)
        return -1;
    id->dev = (int64_t)st.st_dev;
    id->ino = (int64_t)st.st_ino;
    id->size = (int64_t)st.st_size;
    id->mtime_ns = nanoseconds(st.st_mtim);
    id->ctime_ns = nanoseconds(st.st_ctim);
    id->taken_ns = nanoseconds(now);
    return 0;
}

// Wider than any file-time tick and than the clock skew of a network file system
constexpr int64_t kSettledNs = 2000000000;

bool inUnchangedSince(const InFileId *before, const InFileId *now)
{
    const int64_t settled = before->taken_ns - kSettledNs;
    return before->mtime_ns < settled && before->ctime_ns < settled && now->dev == before->dev &&
           now->ino == before->ino && now->size == before->size && now->mtime_ns == before->mtime_ns &&
           now->ctime_ns == before->ctime_ns;
}
