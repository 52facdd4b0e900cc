// Test helpers for the hit-table tools: capture what an operation writes to
// its OutBuf, inputs whose reads fail, shell runs with the diagnostic
// commands silenced, and a cap on address space so that a large allocation
// fails.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/infile.h"
#include "common/outbuf.h"
#include "common/testutil.h"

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

// An open descriptor whose reads fail, as an I/O error in mid-pass does.
inline InFile failingInput()
{
    InFile in;
    in.fd = open(tempDir().c_str(), O_RDONLY | O_DIRECTORY);
    in.mem = nullptr;
    in.mem_len = in.mem_pos = 0;
    in.failed = 0;
    return in;
}

// Runs a shell command line with silent `ps` and `date` first on PATH;
// returns the exit status of the shell.
inline int shell(const std::string &cmd)
{
    static std::string stubs;
    if (stubs.empty()) {
        stubs = tempDir();
        for (const char *name : {"/ps", "/date"}) {
            writeFile(stubs + name, "#!/bin/sh\nexit 0\n");
            chmod((stubs + name).c_str(), 0755);
        }
    }
    int st = system(("PATH=" + stubs + ":$PATH; " + cmd).c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Runs bin on table with standard output on a full disk and on a pipe whose
// reader goes away (the table must be larger than a pipe holds); both must
// end with status 1 and one line on standard error.
inline void expectWriteFailuresReported(const std::string &bin, const std::string &table)
{
    std::string dir = tempDir();
    EXPECT_EQ(shell(bin + " " + table + " > /dev/full 2> " + dir + "/err.txt"), 1);
    EXPECT_EQ(readFile(dir + "/err.txt"), "ERROR main:: cannot write standard output\n");
    EXPECT_EQ(shell("{ " + bin + " " + table + " 2> " + dir + "/err2.txt; echo $? > " + dir +
                    "/status.txt; } | true"),
              0);
    EXPECT_EQ(readFile(dir + "/status.txt"), "1\n");
    EXPECT_EQ(readFile(dir + "/err2.txt"), "ERROR main:: cannot write standard output\n");
}
