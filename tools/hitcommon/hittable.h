// Mechanics that both hit-table tools share: the run's settings and output
// sink, the start of a run (diagnostic listing, usage text, option words),
// the counting and echo passes over the table, the allocation of per-row
// arrays and refusals.
#pragma once
#include <cstdint>

#include "common/infile.h"
#include "common/outbuf.h"
#include "tools/hitcommon/hitfields.h"

// The settings of the option words "-mod", "-type", "-edge" (which also sets
// edge_flag), "-tile", "-map", "-max" and "-file".  They are recorded; only
// the translocation scan reads one of them (edge_set).
struct HitOptions {
    int IMOD = 0;
    int n_type = 0;
    int edge_set = 2000;
    int edge_flag = 0;
    int tiles_flag = 0;
    int mapNumber = 2;
    int max_len = 100000;
    int file_flag = 2;
};

// One run of a hit tool: who is running (for the refusal lines on standard
// error), what it reads, and the one sink every standard-output line of the
// run goes through, so that their order is the order they were written in.
struct HitRun {
    const char *program;   // "hitsieve" or "hitsieve2"
    int path_pos;          // position of the table path in argv
    const char *path;      // argv[path_pos], or null when the line has none
    int64_t rows;          // rows of the table
    OutBuf out;
};

// Rows are addressed with int everywhere (record numbers, report fields) and
// hitsieve2 sizes its matrices with ten spare rows, so a table may not hold more.
constexpr int64_t HIT_ROWS_MAX = INT32_MAX - 16;

// Returns the position of the path argument, or -1 after a message (on out,
// standard output at once when null) when an option has no value.
int scanHitOptions(const char *program, int argc, char **argv, HitOptions *o, OutBuf *out = nullptr);

// Ignores SIGPIPE, runs "ps aux | grep widegap; date" (unless listing is
// false), prints the usage text
// when there are no arguments, and scans the options.  Returns the position of
// the path argument, or -1 when the run must end with status 1.
int hitCommandLine(const char *program, int argc, char **argv, HitOptions *o, OutBuf *out, bool listing);

// The start both tools share (run->program set): attaches run->out to
// standard output and takes the command line (hitCommandLine), --no-listing
// (which leaves the diagnostic listing out) first, wherever it stands.  0 with
// path_pos and path set; -1 when the run ends with status 1, its message
// printed.
int hitRunStart(int argc, char **argv, HitOptions *o, HitRun *run);

// Opens path and counts its rows as both tools count them: every line piece
// the 2000-byte line loop counts, plus a last line without a line feed, which
// the tools keep as a row of its own.  The programs tally the same rows in a
// pass that does more (hitsieve's sieving pass, hitsieve2's scanHitRows); the
// tests and fuzz targets count with this.  Prints the message and returns -1
// when the path cannot be opened ("ERROR main:: args "), cannot be read, or
// has too many rows; each refusal also names the path and the reason on
// standard error, as program.
int countHitRows(const char *program, const char *path, int64_t *rows, OutBuf *out);

// First pass of a tool that converts as it prints: counts the rows of the
// open table in as countHitRows does, and looks at its shape (fieldScanTable):
// only a table the shape leaves a doubt about can hold a record that does
// not convert whole; closes in.  -1 after the message when the table cannot
// be read or has too many rows.
int scanHitRows(const char *program, const char *path, InFile *in, int64_t *rows, TableShape *shape,
                OutBuf *out);

// The refusal of a table with more rows than HIT_ROWS_MAX: -1 after the
// message, else 0.
int checkHitRows(const char *program, const char *path, int64_t rows, OutBuf *out);

// The refusal of a table with a field that does not convert: "ERROR main::
// PATH has an integer that does not fit 32 bits" (or "... has a field that
// does not convert", "... ends inside a record") and the refusal line saying
// where ("line L: column C: \"TEXT\" does not fit a 32-bit integer", "line
// L: column C: expected NAME, found \"TEXT\"", "truncated: the last record
// has K of its N fields").
void refuseRange(const char *program, const char *path, const RangeFault *f, OutBuf *out);

// Opens path; false after message (to out) and the refusal line when it
// cannot be opened.
bool openHitTable(const char *program, const char *path, InFile *in, OutBuf *out, const char *message);

// "program: path: reason" on standard error: the second line of every refusal,
// for whoever reads the log rather than the report.
void hitRefusal(const char *program, const char *path, const char *reason);

// Why the last inOpen of path failed (inOpenError); with no path, that the
// command line gave none.
const char *hitOpenError(const char *path);

// One per-row array: exactly one of ints/floats is set.
struct RowArray {
    const char *name;
    int **ints;
    float **floats;
};

inline RowArray rowArray(const char *name, int **p)
{
    return RowArray{name, p, nullptr};
}

inline RowArray rowArray(const char *name, float **p)
{
    return RowArray{name, nullptr, p};
}

// The tools keep the columns of a hit row in one list each (HITSIEVE_COLUMNS,
// HITSIEVE2_COLUMNS), a macro that names every per-row array in the order it
// is allocated as KEPT(type, name, value) or RESERVED(type, name).  These
// make from it the pointers of the rows structure, the RowArray table of a
// rows structure t, and nothing.
#define HIT_ROW_POINTER(type, name, ...) type *name = nullptr;
#define HIT_ROW_ARRAY(type, name, ...) rowArray(#name, &t->name),
#define HIT_NO_COLUMN(...)

// Allocates the arrays in the order given, rows zero-filled elements each;
// at the first failure prints "fmate: calloc - <name>", frees those already
// allocated and returns -1.
int allocRowArrays(const RowArray *arrays, int n, int64_t rows, OutBuf *out);
void freeRowArrays(const RowArray *arrays, int n);

// The echo of hitsieve, its pass after the sieving pass: writes every line
// piece whose row has hit_mask 0 (rows beyond the counted ones have no mask
// and are written; a null mask withholds nothing), exactly as read; a file
// that does not end with a line feed gets one, so that what follows stands on
// a line of its own.  hitsieve itself withholds no row and passes no mask; the
// mask is for a caller that sieves rows out.  0 on success, -1 when the input
// could not be read.
int echoTable(InFile *in, const int *hit_mask, int64_t rows, OutBuf *out);

// The columns of a hit table as its refusals name them.
struct HitLayout {
    const char *const *names;   // names[c - 1]: column c
    int columns;
};

// A record's conversion stops at column col, which did not convert (k, a
// FIELD_ result): *stopped says where, r->range why.
void hitStopAt(HitReader *r, const HitLayout *layout, int *stopped, int col, int k);

// Integer column col into *v; false, after hitStopAt, when it does not
// convert.
bool hitIntColumn(HitReader *r, const HitLayout *layout, int *stopped, int col, int32_t *v);

// " %d" for each value, then a line feed: the report lines of the hit tools.
void outIntFields(OutBuf *out, const int32_t *values, int n);

// Text of a failed read of the table, for any pass, with its refusal line
// giving the reason in keeps (inReadError, closed or not).
void reportReadError(OutBuf *out, const char *program, const char *path, const InFile *in);

