// Helpers for fuzz targets that drive code which opens its inputs by path:
// in-memory files (memfd) reachable through /proc/self/fd, the input cut into
// several files, and standard output captured while a program runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/outbuf.h"

struct MemFile {
    int fd;
    char path[40];   // "/proc/self/fd/N": open() reaches the same file
};

// A fresh in-memory file holding n bytes of data.
void memFileOpen(MemFile *f, const void *data, size_t n);
void memFileClose(MemFile *f);
// True when data begins as a gzip or zstd stream (or zstd skippable frame) does.  The input layer
// decodes such files, so targets that check a parser against the plain bytes
// leave them out; fuzz_input covers the decoders.
bool looksPacked(const void *data, size_t n);
bool anyLooksPacked(const std::vector<std::string> &parts);

// The file's whole content, whatever was written to it through its path.
std::string memFileRead(const MemFile *f);

// The input cut at every byte 0x1e (record separator) into exactly `parts`
// pieces: missing pieces are empty, the last piece keeps any further 0x1e.
std::vector<std::string> splitInput(const uint8_t *data, size_t size, int parts);

// Standard output goes to an in-memory file between captureStart and
// captureEnd, which restores it and returns what was written.
struct StdoutCapture {
    int saved;
    MemFile file;
};
void captureStart(StdoutCapture *c);
std::string captureEnd(StdoutCapture *c);

// An OutBuf writing into a fresh in-memory file, for code that takes the
// buffer it prints to; outputEnd checks the close and returns what was written.
struct OutputCapture {
    MemFile file;
    OutBuf out;
};
void outputStart(OutputCapture *c);
std::string outputEnd(OutputCapture *c);
