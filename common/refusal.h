// Refusals: the one record of a field that did not convert, and the one
// printer of the line every program refuses an input with,
//   NAME: PATH: line L: column C: reason
// on standard error ("line L: " and "column C: " left out where they are not
// known or do not apply).
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// A number or token that does not convert is quoted in messages by its
// first FIELD_SHOWN bytes as written, then "..." when it has more.
constexpr int FIELD_SHOWN = 64;

// What ended a record before its last column.
enum {
    FAULT_RANGE = 0,      // an integer whose digits do not fit its column's type
    FAULT_TOKEN = 1,      // a token the number conversion does not take at all
    FAULT_TRUNCATED = 2,  // the input ended inside the record
    FAULT_TOO_LONG = 3,   // a text longer than the reader keeps (text says how)
};

// A field of a table that did not convert: the first one met ends the run
// before anything of the table is written.
struct NumberFault {
    int64_t line = 0;      // 1-based line of the field (or of the input's end); 0 when not known
    int64_t offset = -1;   // input offset of the number or token; -1 when not known
    int column = 0;        // 1-based column of the record; 0 when every field converted
    int kind = FAULT_RANGE;
    int bits = 32;         // FAULT_RANGE: the column's type
    int fields = 0;        // FAULT_TRUNCATED: columns the last record has
    int of = 0;            // FAULT_TRUNCATED: columns a record has
    const char *expected = nullptr;   // FAULT_TOKEN: the column's name ("a number" when null)
    char text[FIELD_SHOWN + 4] = {};  // the number or token as messages quote it
};

// The reason of the fault, as the refusal line gives it:
//   "line L: column C: "TEXT" does not fit a B-bit integer"
//   "line L: column C: expected NAME, found "TEXT""
//   "truncated: the last record has K of its N fields"
//   "line L: column C: TEXT" (a text too long)
void faultReason(const NumberFault *f, char *buf, size_t cap);

// How a line number stands in a refusal's text.
enum {
    LINE_WORDED = 0,    // "PATH: line L: reason"
    LINE_COMPACT = 1,   // "PATH:L: reason", as compilers write it
};

// "PATH: " (with the line when line > 0, in the given style) and the
// formatted reason into buf, cut to cap.
void refusalText(char *buf, size_t cap, const char *path, int64_t line, int style, const char *fmt, va_list ap);

// A refusal kept for the program's driver to print (printRefusal): "PATH: "
// with the line in the program's style, then the reason.
struct RefusalText {
    char text[1024];
    int style = LINE_WORDED;
};

// Fills r (line 0 leaves the line number out).  Always returns -1, so that a
// failing step can end with `return keepRefusal(...)`.
int keepRefusal(RefusalText *r, const char *path, int64_t line, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// "NAME: TEXT" and a line feed on standard error.
void printRefusal(const char *program, const char *text);

// "NAME: PATH: reason" on standard error; a null path shows as "(no path)".
void refuse(const char *program, const char *path, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void vrefuse(const char *program, const char *path, const char *fmt, va_list ap) __attribute__((format(printf, 3, 0)));

// The refusal line of a field that did not convert.
void refuseFault(const char *program, const char *path, const NumberFault *f);
