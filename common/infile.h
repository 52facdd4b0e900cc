// The one place where the suite measures input files and reads their bytes.
// Every pass of every program goes through here, so that a new kind of input
// needs a change in this layer only.
//
// An input is a path: a regular file, "-" for standard input, a named pipe
// or /dev/fd/N (process substitution), a device.  Its bytes may be gzip
// (single or many members, BGZF) or zstd, told by the first bytes and
// decoded on a second thread.  A plain regular file is read directly; every
// other input is decoded once, at its first inMeasure or inOpen, into a
// nameless temporary file under $TMPDIR (default /tmp) that the later passes
// read (common/spool.h), so that a program may read it as often as a file.
// An input that does not decode makes its reads fail (its measure too); the
// layer prints nothing: inReadError (inOpenError for a measure or an open)
// keeps "REASON at byte N" (N counts compressed bytes) for the program's one
// refusal line.
#pragma once
#include <cstdint>

struct InSource;

struct InFile {
    int fd;              // a plain regular file read directly; else -1
    const char *mem;     // memory source (fuzzing and tests use it)
    int64_t mem_len;
    int64_t mem_pos;
    int failed;          // a read error happened (directory, I/O error, bad data)
    InSource *src = nullptr;   // with fd < 0 and no mem: a decoded copy or a stream
    char why[160] = {};  // failed: what the first failed read said (inReadError)
    // sequence text (inSequenceText): line ends and NUL bytes
    int seq_text = 0;
    int held = -1;       // a byte read but not yet given: a CR whose next byte is unknown
    int64_t raw_pos = 0; // bytes taken from the input so far, CRs included
    int64_t nul_at = -1; // where the first NUL byte stood, or -1
    int first_byte = -1; // the input's first byte as read, or -1
};

// Length in bytes of the input at path (decoded); -1 when it cannot be opened,
// is a directory, or does not decode.
int64_t inMeasure(const char *path);

// 0 on success, -1 when the path cannot be opened or is a directory.
int inOpen(InFile *f, const char *path);
void inOpenMemory(InFile *f, const char *data, int64_t len);

// Opens path (or "-" for standard input) for one sequential pass, for readers
// that never come back to an input: nothing is kept aside for a second look,
// and a compressed input is decoded on the second thread as it is read.
// 0 on success, -1 when the path cannot be opened.  A pipe, standard input or
// a device read this way is gone: a later inOpen or inMeasure of the same
// path is refused rather than given an empty input.  A path already read
// through inOpen reads its decoded copy.
int inOpenStream(InFile *f, const char *path);

// Why the last failed inMeasure, inOpen or inOpenStream of this thread failed:
// the system's words ("No such file or directory", "Is a directory"), or what
// went wrong with the input's decoding or its temporary copy.
const char *inOpenError();

// Frees the decoded copy kept for path, for a process that is done with it;
// no InFile may still be reading it.  A later open decodes the input again.
void inForget(const char *path);

// Whether f is already read on a thread of its own: a compressed stream,
// decoded by its worker.
bool inHasReader(const InFile *f);

// Lets inCancel end, from another thread, a read of f that waits on a pipe or
// device (it fails then, as does every later read); set before the reads.  A
// read of a file ends by itself.
void inAllowCancel(InFile *f);
void inCancel(InFile *f);

// Reads up to n bytes; returns the number read, 0 at the end of the input,
// -1 on a read error (and sets failed).
int64_t inRead(InFile *f, char *buf, int64_t n);

// Makes f read as sequence text (FASTQ, FASTA): a carriage return right
// before a line feed is dropped, so that a CRLF file reads as its LF twin (a
// carriage return anywhere else stays a byte), and the offset of the first
// NUL byte, which no sequence file holds, is kept in nul_at (counting from 0
// in the decoded input) for the reader to refuse the input once it has read
// it.  Set before the first read.
void inSequenceText(InFile *f);

// Drops every carriage return that stands right before a line feed in
// p[0, n); returns the bytes left.  The one rule of CRLF line ends, for
// readers that hold a text whole.
int64_t dropCarriageReturns(char *p, int64_t n);

// Why a read of f failed, for the program's refusal line: the decoder's words
// and where ("truncated gzip input at byte 1000") for bytes that do not
// decode, the system's words for a failed read ("Input/output error").  Kept
// after inClose; "read error" when no read of f failed.
const char *inReadError(const InFile *f);

void inClose(InFile *f);

// Bytes the input holds in all (a file's size when looked at now, the size of
// a decoded copy); -1 when that cannot be told (a stream).  A bound to size storage by, not a promise: a file
// may still grow.
int64_t inLength(const InFile *f);

// What tells one state of an open file from another, so that a pass can tell
// whether the bytes an earlier pass read are still the file's.
struct InFileId {
    int64_t dev, ino, size;
    int64_t mtime_ns, ctime_ns;
    int64_t taken_ns; // wall clock just before the file was looked at
};

// 0 on success; -1 for a memory source, a stream, or when the file cannot be
// looked at.  For an input read from its decoded copy this is the copy's
// identity: the copy is written whole before anything reads it and never
// after, so it counts as unchanged for as long as the process keeps it.
int inIdentify(const InFile *f, InFileId *id);

// True when `now` is the same file, of the same size and times, as `before`,
// and those times were already older than `before` by a margin.  File times
// come from a coarse clock (and from a server's clock on network file
// systems): a change made in the same tick as the earlier look leaves them
// alike, so a file touched shortly before that look is never taken as
// unchanged.
bool inUnchangedSince(const InFileId *before, const InFileId *now);
