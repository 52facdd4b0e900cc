// Test helpers for the hit-table tools: capture what an operation writes to
// its OutBuf, and run a statement in a child with a cap on address space so
// that a large allocation fails.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "common/outbuf.h"

struct OutCapture {
    char *data = nullptr;
    size_t size = 0;
    FILE *fp = nullptr;
    OutBuf buf;
};

inline OutBuf *captureStart(OutCapture *c)
{
    c->fp = open_memstream(&c->data, &c->size);
    outAttach(&c->buf, c->fp);
    return &c->buf;
}

inline std::string captureEnd(OutCapture *c)
{
    outClose(&c->buf);
    fclose(c->fp);
    std::string s(c->data, c->size);
    free(c->data);
    c->data = nullptr;
    return s;
}

// Caps the address space at what the process maps now plus extra bytes.
inline void capAddressSpace(size_t extra)
{
    long pages = 0;
    if (FILE *f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + extra;
    setrlimit(RLIMIT_AS, &lim);
}

// Address-space caps do not work under AddressSanitizer, which maps its shadow
// memory up front.
#if defined(__SANITIZE_ADDRESS__)
#define HIT_SKIP_UNDER_ASAN() GTEST_SKIP() << "address-space cap needs a build without AddressSanitizer"
#else
#define HIT_SKIP_UNDER_ASAN() (void)0
#endif
