// Inputs as the operating system hands them over (files, standard input,
// pipes, devices) and the one-pass reading of those that are not plain
// regular files: decoded on a worker thread when compressed, read straight
// through when plain.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/unpack.h"

struct Source {
    int fd;
    int regular;          // a regular file: its bytes can be read again
    int format;           // PACK_* told by the first bytes
    char head[PACK_HEAD]; // the first bytes, already taken from a non-regular fd
    int head_len;
};

// Opens path, or standard input for "-", the way cat does: a named pipe waits
// for its writer.  A directory is refused (EISDIR).  Standard input ("-",
// /dev/stdin, /dev/fd/0) is read from where it stands, as through a pipe,
// also when a regular file is redirected into it.  0, or -1 with errno set.
int sourceOpen(const char *path, Source *s);

// One pass over an opened source, which it takes over.
struct InSource *sourceStream(Source *s);

// Reading a decoded copy from its start: pread at an offset of its own, so
// that any number of passes read one shared descriptor.  A copy of an input
// that did not decode (bad_why, its reason, not null) reads as a failure for
// that reason.  serial tells one copy from another made later in the process
// (see sourceIdentity).
struct InSource *sourceReplay(int fd, int64_t size, const char *bad_why, int64_t serial);

// Up to n bytes (n unless the input ends); 0 at the end; -1 on failure.
int64_t sourceRead(struct InSource *src, char *buf, int64_t n);

// Whether the bytes are decoded on a worker thread of the source's own.
bool sourceHasWorker(const struct InSource *src);

// Lets sourceCancel end, from another thread, a read of a plain stream that
// waits on a pipe: it fails then (ECANCELED), as does every later read.  Set
// before the reads; they look at the flag between waits from then on.
void sourceAllowCancel(struct InSource *src);
void sourceCancel(struct InSource *src);

// Bytes the input holds, when a replay can tell; else -1.
int64_t sourceLength(const struct InSource *src);
// The descriptor whose identity stands for the input's bytes, or -1.  A
// decoded copy is written whole before anything reads it and nothing writes
// it after, so its times are given as *fixed_ns, a settled time that differs
// for every copy of the process (its serial number), rather than the moment
// it was written, which would keep it from counting as unchanged.
int sourceIdentity(const struct InSource *src, int64_t *fixed_ns);

// Why the last sourceRead failed: "REASON at byte N" for bytes that do not
// decode, the system's words for a failed read.
void sourceFailure(const struct InSource *src, char *why, size_t cap);

void sourceClose(struct InSource *src);
