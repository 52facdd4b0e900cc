// Decoded copies ("spools") of the inputs that cannot simply be read again: a
// pipe, standard input, a device, any compressed file.  The programs read
// each input in several passes (measure, count, read); the first open of
// such a path decodes it once into a temporary file with no name, and every
// later open of the same path reads that copy.
//
// The record of which paths have a copy is the process's own by nature: it
// stands for what the process has already taken from its pipes.  It is a
// short list keyed by the path text ("-" for standard input) and lives until
// the process ends, when the system frees the copies' disk space with their
// descriptors.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/source.h"

enum { SPOOL_READY = 0, SPOOL_BAD = 1, SPOOL_DRAINED = 2 };

struct Spool {
    int fd;           // the copy, read with pread; -1 unless SPOOL_READY
    int64_t size;
    int state;        // SPOOL_BAD: the input did not decode; its reads fail
                      // SPOOL_DRAINED: read once as a stream, nothing kept
    int64_t serial;   // copies made so far in the process, this one included
    char why[160];    // SPOOL_BAD: what was wrong, for inOpenError
};

// 1 and *sp when path has a record, else 0.
int spoolFind(const char *path, Spool *sp);

// Decodes the opened source s (closed here) into a fresh temporary file under
// $TMPDIR (default /tmp) and records it for path.  0 and *sp on success, and
// also when the input did not decode (recorded as SPOOL_BAD, the copy
// dropped); -1 with a reason when the copy cannot be made or written (nothing
// recorded).
int spoolMake(const char *path, Source *s, Spool *sp, char *reason, size_t reason_cap);

// Records that path, which cannot be read again, was read once as a stream.
void spoolMarkDrained(const char *path);

// Drops the record of path and frees its copy; a later open starts afresh.
void spoolForget(const char *path);
