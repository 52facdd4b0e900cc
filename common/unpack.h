// Decoding an input's bytes as they arrive: gzip (any number of members one
// after the other, which is also what BGZF is), zstd (any number of frames),
// bzip2 and xz (any number of streams) or plain bytes passed through.  The
// format is told by the first bytes, never by a file name, so a renamed or
// piped file reads the same.  Other compressed or binary formats that users
// hand over by mistake (BAM, CRAM, zip, lz4, ...) are told the same way and
// refused by name rather than read as text.
#pragma once
#include <atomic>
#include <cstdint>

enum {
    PACK_PLAIN = 0,
    PACK_GZIP,
    PACK_ZSTD,
    PACK_BZIP2,
    PACK_XZ,
    // refused: their first read fails, naming the format
    PACK_REFUSED,
    PACK_ZIP = PACK_REFUSED,
    PACK_7Z,
    PACK_LZ4,
    PACK_LZIP,
    PACK_COMPRESS,
    PACK_BAM,
    PACK_CRAM,
    PACK_SRA,
};

// How many first bytes packFormat looks at.
constexpr int PACK_HEAD = 12;

// The format the first n bytes of an input announce (n may be short of
// PACK_HEAD when the input is that short: what needs more is plain).
int packFormat(const unsigned char *head, int64_t n);

struct Unpacker;

// Decodes the bytes read from fd, from its current position, after the
// head_len bytes already taken from it (copied).  With fd < 0 the whole input
// is the head_len bytes at head, which must outlive the unpacker (not copied).
// A non-null cancel lets another thread end a read that waits on a pipe.
Unpacker *unpackOpen(int format, int fd, const char *head, int64_t head_len,
                     const std::atomic<int> *cancel);

// Gives an unpacker opened without a cancel flag one, for a reader that is
// handed to another thread after it was opened.
void unpackSetCancel(Unpacker *u, const std::atomic<int> *cancel);

// Fills out with n decoded bytes unless the input ends first.  Returns the
// number of bytes given, 0 at the end, -1 when the input cannot be decoded or
// read (see unpackFailure).  Bytes decoded before a failure are given first.
int64_t unpackRead(Unpacker *u, char *out, int64_t n);

// After unpackRead returned -1: why, and where in the raw (compressed) input.
// *bad_data is 1 when the bytes are not valid data of their format (corrupt,
// truncated, trailing garbage; *offset says where), 2 when the input is of a
// format that is not read at all (no offset), 0 when reading them failed.
const char *unpackFailure(const Unpacker *u, int64_t *offset, int *bad_data);

// Frees the decoder; the descriptor is the caller's.
void unpackClose(Unpacker *u);
