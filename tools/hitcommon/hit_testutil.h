// Test helpers for the hit-table tools: inputs whose reads fail, write
// failures of a whole run, and a cap on address space so that a large
// allocation fails (capturing an OutBuf, shell runs with the diagnostic
// commands silenced and SKIP_UNDER_ASAN are in common/testutil.h).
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
