// Line pieces of a table exactly as a loop of 2000-byte line reads sees them:
// each piece runs up to and including the next line feed, but holds at most
// 1999 bytes, so a longer line comes in several pieces.  Such a loop stops when
// a read meets the end of the file, so a last piece without a line feed is not
// counted (unless it is exactly 1999 bytes long: that read stops short of the end).
#pragma once
#include <cstdint>
#include "common/infile.h"
#include "common/window.h"

constexpr int64_t LINE_PIECE_MAX = 1999;

struct LineReader {
    InWindow w;
};

// buf must hold at least 4096 bytes; larger buffers read faster.
void lineReaderInit(LineReader *r, InFile *in, char *buf, int64_t cap);

enum { PIECE_END = 0, PIECE_LINE = 1, PIECE_TAIL = 2, PIECE_ERROR = -1 };

// PIECE_LINE: a counted piece in *line/*len.
// PIECE_TAIL: the last piece of the file, without a line feed, that such a loop
//             would drop; callers that keep it decide what to do with it.
// PIECE_END:  nothing left.  PIECE_ERROR: the input could not be read.
int lineReaderNext(LineReader *r, const char **line, int64_t *len);

struct LineCount {
    int64_t lines;    // counted pieces
    int lost_tail;    // 1 when a last piece without a line feed was not counted
};

// Counts the pieces of a whole input; 0 on success, -1 on a read error.
int countLines(InFile *in, LineCount *count);
