#include "common/source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/pump.h"
#include "common/unpack.h"

struct InSource {
    int fd;
    // a replay of a decoded copy (fd is shared, not ours)
    int replay;
    int64_t pos, size;
    int bad;
    int64_t serial;
    // a replay's failure: the copy's own verdict, or the errno of a read
    char bad_why[160];
    int read_errno;
    // a stream: plain bytes straight from fd, or a worker decoding it
    Unpacker *plain;
    Pump *pump;
    std::atomic<int> cancel; // ends a plain stream's wait on a pipe (sourceCancel)
};

static int64_t readAt(int fd, char *buf, int64_t n, int64_t at)
{
    int64_t got = 0;
    while (got < n) {
        ssize_t r = pread(fd, buf + got, (size_t)(n - got < (1 << 30) ? n - got : (1 << 30)), at + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

// Standard input under its names: "-", /dev/stdin, /dev/fd/0, /proc/self/fd/0.
static bool namesStandardInput(const char *path)
{
    return strcmp(path, "-") == 0 || strcmp(path, "/dev/stdin") == 0 || strcmp(path, "/dev/fd/0") == 0 ||
           strcmp(path, "/proc/self/fd/0") == 0;
}

int sourceOpen(const char *path, Source *s)
{
    s->fd = -1;
    s->regular = 0;
    s->format = 0;
    s->head_len = 0;
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    struct stat st;
    int fd = -1, own_offset = 1;
    if (namesStandardInput(path) && fstat(0, &st) == 0 && S_ISREG(st.st_mode)) {
        // a file redirected into standard input: a fresh open of it has an
        // offset of its own, so that each pass can start over, but only
        // reads the same bytes when standard input stands at its start
        // (`{ read -r x; prog -; } < t.txt` has already taken a line)
        if (lseek(0, 0, SEEK_CUR) == 0)
            fd = open("/proc/self/fd/0", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fd = fcntl(0, F_DUPFD_CLOEXEC, 3);
            own_offset = 0;
        }
    } else if (strcmp(path, "-") == 0) {
        fd = fcntl(0, F_DUPFD_CLOEXEC, 3);
        own_offset = 0;
    } else {
        // no O_NONBLOCK: a named pipe waits for its writer, as with cat
        fd = open(path, O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        errno = e;
        return -1;
    }
    s->fd = fd;
    s->regular = S_ISREG(st.st_mode) && own_offset;
    int64_t n;
    if (s->regular) {
        n = readAt(fd, s->head, sizeof s->head, 0);
    } else {
        n = 0;
        while (n < (int64_t)sizeof s->head) {
            ssize_t r = read(fd, s->head + n, sizeof s->head - (size_t)n);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                if (r < 0)
                    n = -1;
                break;
            }
            n += r;
        }
        s->head_len = (int)(n > 0 ? n : 0);
    }
    // bytes that cannot be read open as plain ones: the reads that follow
    // fail then, and the program reports a failed read as it always has
    s->format = packFormat((const unsigned char *)s->head, n > 0 ? n : 0);
    return 0;
}

InSource *sourceStream(Source *s)
{
    InSource *src = new InSource();
    src->fd = s->fd;
    if (s->format == PACK_PLAIN)
        src->plain = unpackOpen(PACK_PLAIN, s->fd, s->head, s->head_len, nullptr);
    else
        src->pump = pumpStart(s->format, s->fd, s->head, s->head_len);
    s->fd = -1;
    return src;
}

InSource *sourceReplay(int fd, int64_t size, const char *bad_why, int64_t serial)
{
    InSource *src = new InSource();
    src->fd = fd;
    src->replay = 1;
    src->size = size;
    src->bad = bad_why != nullptr;
    if (bad_why != nullptr)
        snprintf(src->bad_why, sizeof src->bad_why, "%s", bad_why);
    src->serial = serial;
    return src;
}

static const Unpacker *unpackerOf(const InSource *src)
{
    return src->pump != nullptr ? pumpUnpacker(src->pump) : src->plain;
}

void sourceFailure(const InSource *src, char *why, size_t cap)
{
    if (src->replay) {
        snprintf(why, cap, "%s", src->read_errno != 0 ? strerror(src->read_errno) : src->bad_why);
        return;
    }
    int64_t at = 0;
    int bad_data = 0;
    const char *reason = unpackFailure(unpackerOf(src), &at, &bad_data);
    if (bad_data == 1)
        snprintf(why, cap, "%s at byte %lld", reason, (long long)at);
    else
        snprintf(why, cap, "%s", reason);
}

int64_t sourceRead(InSource *src, char *buf, int64_t n)
{
    if (n <= 0)
        return 0;
    if (src->replay) {
        int64_t left = src->size - src->pos;
        if (left == 0 && src->bad)
            return -1;
        int64_t got = readAt(src->fd, buf, n < left ? n : left, src->pos);
        if (got < 0) {
            src->read_errno = errno;
            return -1;
        }
        src->pos += got;
        return got;
    }
    return src->pump != nullptr ? pumpRead(src->pump, buf, n) : unpackRead(src->plain, buf, n);
}

bool sourceHasWorker(const InSource *src)
{
    return src->pump != nullptr;
}

void sourceAllowCancel(InSource *src)
{
    if (src->plain != nullptr)
        unpackSetCancel(src->plain, &src->cancel);
}

void sourceCancel(InSource *src)
{
    src->cancel.store(1);
}

int64_t sourceLength(const InSource *src)
{
    return src->replay ? src->size : -1;
}

int sourceIdentity(const InSource *src, int64_t *fixed_ns)
{
    *fixed_ns = src->serial;
    return src->replay ? src->fd : -1;
}

void sourceClose(InSource *src)
{
    if (src == nullptr)
        return;
    if (!src->replay) {
        pumpStop(src->pump);
        unpackClose(src->plain);
        close(src->fd);
    }
    delete src;
}
