// AGP 2.1 provenance of patchfold's output: for every output record, W lines
// that tile it exactly, in order, each naming where its bases came from.
// A kept stretch of the merged record names the merged record with its
// 1-based range and orientation +; an inserted reference segment names the
// reference record with the 1-based range it was taken from, + for a forward
// link and - for a reverse one (its bases are the reverse complement of
// that range).  Columns, tab-separated: object, object_beg, object_end,
// part_number, component_type (W), component_id, component_beg,
// component_end, orientation.  A record of 0 bases has no line: AGP has no
// empty object.
#pragma once
#include <cstdint>

#include "common/outbuf.h"

struct AgpOut {
    OutBuf *o;
    const char *object;  // the output record's name
    int64_t length;      // bases of the object tiled so far
    int part;            // part_number of the last line
};

// "##agp-version\t2.1\n".
void agpHeader(OutBuf *o);

// Starts the lines of one output record.
void agpStart(AgpOut *a, OutBuf *o, const char *object);

// The next n bases of the object are component[from, from + n) (0-based,
// half-open), reverse-complemented when reverse.  n of 0 writes nothing.
void agpPiece(AgpOut *a, const char *component, int64_t from, int64_t n, bool reverse);
