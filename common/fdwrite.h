// What the compressing writers (common/bgzf_writer.h, common/zstd_writer.h)
// share: taking over a descriptor, and writing their blocks to it whole.
#pragma once
#include <cerrno>
#include <cstddef>
#include <new>
#include <unistd.h>

// Writes all n bytes to fd, again after an interrupted write; 0, or the errno
// of the failed write (EIO for one that wrote nothing).
inline int writeFully(int fd, const void *data, size_t n)
{
    const char *p = (const char *)data;
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return k < 0 ? errno : EIO;
        p += k;
        n -= (size_t)k;
    }
    return 0;
}

// A zero-filled writer W that owns fd from now on, or null when out of
// memory (fd is then closed).
template <typename W>
W *newFdWriter(int fd)
{
    W *w = new (std::nothrow) W();
    if (w == nullptr) {
        close(fd);
        return nullptr;
    }
    w->fd = fd;
    return w;
}
