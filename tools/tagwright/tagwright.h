// Read renaming: the records of a FASTQ or FASTA file, those shorter than a
// minimum length dropped, written as FASTQ under a fixed prefix and a running
// number.  Records without quality values get made-up quality characters.
#pragma once
#include <cstdint>

#include "common/outbuf.h"
#include "fast/fast.h"

constexpr int PREFIX_CAP = 30; // the prefix holds at most 29 characters

struct TagSettings {
    int header_style;       // -num: 1, 2, 3, anything else writes no header
    int min_length;         // -len: records with fewer bases are not written
    int IMOD;               // -mod: accepted for old command lines, used by nothing
    char prefix[PREFIX_CAP];
};

void tagDefaults(TagSettings *s);

// Position of the input file on the command line, or OPTION_NO_VALUE after
// a one-line message when an option is the last argument, or
// OPTION_OUT_OF_RANGE after the refusal of a number too large for an int.
int tagScanOptions(int argc, char **argv, TagSettings *s, OutBuf *out = nullptr);

// The made-up qualities follow the unseeded drand48() sequence of the C
// library (glibc and musl start it from a state of 0), one 48-bit step per
// base, so output is the same on every run without a library call per base.
constexpr uint64_t DRAND48_START = 0;

inline uint64_t drand48Step(uint64_t x)
{
    return (0x5DEECE66DULL * x + 0xB) & ((1ULL << 48) - 1);
}

// drand48() returns the state divided by 2^48 exactly, so the integer part of
// ten times the draw is (state * 10) >> 48, which fits in 52 bits.
inline char madeUpQuality(uint64_t x)
{
    return (char)(73 + (int)((x * 10) >> 48));
}

// k steps at once: X_{n+k} = a * X_n + c (mod 2^48).
struct Drand48Jump {
    uint64_t a, c;
};

constexpr Drand48Jump drand48JumpOf(int k)
{
    Drand48Jump j = {1, 0};
    for (int i = 0; i < k; i++)
        j = {(0x5DEECE66DULL * j.a) & ((1ULL << 48) - 1), (0x5DEECE66DULL * j.c + 0xB) & ((1ULL << 48) - 1)};
    return j;
}

// Made-up quality characters for n bases, one step of *state per base:
// "#" under N and X, the drawn character elsewhere.
void drawQualities(char *dst, const char *bases, int64_t n, uint64_t *state);

// The ways of drawing them, the same characters from each: plain 64-bit
// arithmetic, AVX-512 64-bit multiplies, AVX512-IFMA multiply-adds.
enum { DRAW_PORTABLE, DRAW_AVX512, DRAW_IFMA, DRAW_PATHS };
bool drawPathAvailable(int path); // the processor running us has it
void drawQualitiesOn(int path, char *dst, const char *bases, int64_t n, uint64_t *state);

// printf("%0*d", width, v) by hand; returns the number of bytes written
// (at most 20 + width).
int formatZeroPadded(char *dst, int64_t v, int width);

// The running number of the written records as the decimal text its header
// shows, zero-padded to the width of the header style, stepped by one in place
// so that no record pays for a conversion.  Also keeps the prefix's length.
struct RecordName {
    size_t prefix_len;
    int first;       // the number is digits[first..NAME_DIGITS)
    char digits[24]; // right-aligned: room for any int64_t and its padding
};
constexpr int NAME_DIGITS = 24;

// Numbering from k (not negative) under the prefix and header style of s.
void recordNameStart(RecordName *n, const TagSettings *s, int64_t k);
void recordNameNext(RecordName *n);

// Writes the four FASTQ lines of one record under the running number in n.
void writeRenamedRecord(OutBuf *o, const SeqRecord *r, const RecordName *n, const TagSettings *s,
                        uint64_t *draw_state);

// Writes the four FASTQ lines of every record of at least min_length bases, in
// input order, numbering the written ones from 0.  *draw_state carries the
// made-up quality sequence across records.  Stops early once a write failed
// (outClose reports it).  Returns the number of records written.
int writeRenamed(OutBuf *o, const SeqRecord *records, int count, const TagSettings *s,
                 uint64_t *draw_state);

// The whole program; returns its exit status.
int tagwrightRun(int argc, char **argv);
