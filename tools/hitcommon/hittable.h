// Mechanics that both hit-table tools share: the start of a run (diagnostic
// listing, usage text, option words), the counting and echo passes over the
// table, the allocation of per-row arrays, and the end of a run.
#pragma once
#include <cstdint>

#include "common/infile.h"
#include "common/outbuf.h"

// Each tool keeps its settings in globals of its own; the option scan gets
// their addresses.
struct HitSettings {
    int *IMOD;
    int *n_type;
    int *edge_set;
    int *edge_flag;
    int *tiles_flag;
    int *mapNumber;
    int *max_len;
    int *file_flag;
};

// Rows are addressed with int everywhere (record numbers, report fields) and
// hitsieve2 sizes its matrices with ten spare rows, so a table may not hold more.
constexpr int64_t HIT_ROWS_MAX = INT32_MAX - 16;

// The option words "-mod", "-type", "-edge" (which also sets edge_flag),
// "-tile", "-map", "-max" and "-file".  Returns the position of the path
// argument, or -1 after a message when an option has no value.
int scanHitOptions(int argc, char **argv, const HitSettings &settings);

// Ignores SIGPIPE, runs "ps aux | grep widegap; date", prints the usage text
// when there are no arguments, and scans the options.  Returns the position of
// the path argument, or -1 when the run must end with status 1.
int hitCommandLine(int argc, char **argv, const HitSettings &settings);

// The start both tools share, up to the reading pass: attaches out to
// standard output, takes the command line (hitCommandLine), counts the rows of
// the table it names (countHitRows), lets the tool allocate its per-row arrays
// and opens the table for reading.  0 with *path_pos, *rows and *in set; -1
// when the run ends with status 1, its message printed.
int hitRunStart(int argc, char **argv, const HitSettings &settings, int (*allocate)(int64_t rows),
                OutBuf *out, int *path_pos, int64_t *rows, InFile *in);

// First pass: opens path and counts its rows: every line piece the 2000-byte
// line loop counts, plus a last line without a line feed, which the tools keep
// as a row of its own.  Prints the message and returns -1 when the path cannot
// be opened ("ERROR main:: args "), cannot be read, or has too many rows.
int countHitRows(const char *path, int64_t *rows, OutBuf *out);

// One per-row array: exactly one of ints/floats is set.
struct RowArray {
    const char *name;
    int **ints;
    float **floats;
};

// Allocates the arrays in the order given, rows zero-filled elements each;
// at the first failure prints "fmate: calloc - <name>" and returns -1.
int allocRowArrays(const RowArray *arrays, int n, int64_t rows, OutBuf *out);
void freeRowArrays(const RowArray *arrays, int n);

// Third pass of hitsieve: writes every line piece whose row has hit_mask 0
// (rows beyond the counted ones have no mask and are written), exactly as read;
// a file that does not end with a line feed gets one, so that what follows
// stands on a line of its own.  0 on success, -1 when the input could not be
// read.
int echoTable(InFile *in, const int *hit_mask, int64_t rows, OutBuf *out);

// " %d" for each value, then a line feed: the report lines of the hit tools.
void outIntFields(OutBuf *out, const int32_t *values, int n);

// Text of a failed read of the table, for any pass.
void reportReadError(OutBuf *out, const char *path);

// Flushes and checks standard output.  Returns status: 0, or 1 after a line on
// standard error (standard output itself is what failed).
int finishOutput(OutBuf *out, int status);
