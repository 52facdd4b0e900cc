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

// Length in bytes of the file at path; -1 when it cannot be opened or is a
// directory or a named pipe (which a second pass would find drained).
int64_t inMeasure(const char *path);

// 0 on success, -1 when the path cannot be opened or is a directory or a named pipe.
int inOpen(InFile *f, const char *path);
void inOpenMemory(InFile *f, const char *data, int64_t len);

// Opens path (or "-" for standard input) for one sequential pass, for readers
// that never come back to an input: nothing is kept aside for a second look.
// 0 on success, -1 when the path cannot be opened.
int inOpenStream(InFile *f, const char *path);

// Reads up to n bytes; returns the number read, 0 at the end of the input,
// -1 on a read error (and sets failed).
int64_t inRead(InFile *f, char *buf, int64_t n);

void inClose(InFile *f);

// Bytes the input holds in all (a file's size when looked at now); -1 when
// that cannot be told.  A bound to size storage by, not a promise: a file
// may still grow.
int64_t inLength(const InFile *f);

// What tells one state of an open file from another, so that a pass can tell
// whether the bytes an earlier pass read are still the file's.
struct InFileId {
    int64_t dev, ino, size;
    int64_t mtime_ns, ctime_ns;
    int64_t taken_ns; // wall clock just before the file was looked at
};

// 0 on success; -1 for a memory source or when the file cannot be looked at.
int inIdentify(const InFile *f, InFileId *id);

// True when `now` is the same file, of the same size and times, as `before`,
// and those times were already older than `before` by a margin.  File times
// come from a coarse clock (and from a server's clock on network file
// systems): a change made in the same tick as the earlier look leaves them
// alike, so a file touched shortly before that look is never taken as
// unchanged.
bool inUnchangedSince(const InFileId *before, const InFileId *now);
