// Whole lines of a text table, through the common input layer, split into
// whitespace-separated fields in place.  A line longer than the window's
// largest size is refused rather than cut, so that a field is never split.
#pragma once
#include <cstdint>

#include "common/infile.h"
#include "common/window.h"
#include "tools/plotwright/plotwright.h"

constexpr int64_t TABLE_LINE_MAX = 1 << 20;
constexpr int TABLE_FIELDS_MAX = 16;

struct TableLines {
    InFile in;
    InWindow w;
    const char *path;
    int64_t line;      // number of the line last returned, from 1
    bool open;
};

struct Fields {
    int count;                          // fields on the line (at most TABLE_FIELDS_MAX kept)
    const char *text[TABLE_FIELDS_MAX];
    int64_t len[TABLE_FIELDS_MAX];
};

// Opens path for a pass from its start (each pass calls it again).  -1 with
// the reason in *e.
int tableOpen(TableLines *t, const char *path, PlotError *e);
void tableClose(TableLines *t);

// 1 and the next line (without its line feed; a last line without one
// counts); 0 at the end; -1 with the reason in *e.
int tableNext(TableLines *t, const char **line, int64_t *len, PlotError *e);

// Splits a line at blanks and tabs (tabs only with tabs_only).
void splitFields(const char *line, int64_t len, bool tabs_only, Fields *f);

// A field as a whole decimal integer in [lo, hi]; false when it is not one.
bool fieldInt(const Fields *f, int i, int64_t lo, int64_t hi, int64_t *v);
