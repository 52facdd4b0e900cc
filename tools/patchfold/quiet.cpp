/*
 * Points a descriptor at /dev/null and back again, keeping its old target in a close-on-exec
 * duplicate.
 */
#include "tools/patchfold/quiet.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int quietStart(int fd)
{
    // Text already buffered must reach the old target before fd is redirected.
    fflush(stdout);
    fflush(stderr);
    int saved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (saved < 0)
        return -1;
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, fd) < 0) {
        if (null >= 0)
            close(null);
        close(saved);
        return -1;
    }
    close(null);
    return saved;
}

void quietEnd(int fd, int saved)
{
    if (saved < 0)
        return;
    fflush(stdout);
    fflush(stderr);
    dup2(saved, fd);
    close(saved);
}
