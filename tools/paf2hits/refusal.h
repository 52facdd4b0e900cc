// Why a run cannot go on: one line, "PATH:LINE: reason" or "PATH: reason",
// that the driver prints after "paf2hits: " on standard error.
#pragma once
#include <cstdint>

struct Refusal {
    char text[1024];
};

// line 0 leaves the line number out.  Always returns -1, so that a failing
// step can end with `return refuse(...)`.
int refuse(Refusal *r, const char *path, int64_t line, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Names are quoted in messages up to this many bytes, so that a runaway
// name still gives a readable line.
constexpr int QUOTED_NAME_MAX = 100;
