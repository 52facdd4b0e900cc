// The one place where the suite measures input files and reads their bytes.
// Every pass of every program goes through here, so that a new kind of input
// (compressed files, say) needs a change in this file pair only.
#pragma once
#include <cstdint>

struct InFile {
    int fd;              // -1 for a memory source
    const char *mem;     // memory source (fuzzing and tests use it)
    int64_t mem_len;
    int64_t mem_pos;
    int failed;          // a read error happened (directory, I/O error)
};

// Length in bytes of the file at path; -1 when it cannot be opened or is a directory.
int64_t inMeasure(const char *path);

// 0 on success, -1 when the path cannot be opened or is a directory.
int inOpen(InFile *f, const char *path);
void inOpenMemory(InFile *f, const char *data, int64_t len);

// Reads up to n bytes; returns the number read, 0 at the end of the input,
// -1 on a read error (and sets failed).
int64_t inRead(InFile *f, char *buf, int64_t n);

void inClose(InFile *f);
