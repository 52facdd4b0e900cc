// What the fuzz targets of both hit tools share: their start over a table,
// and the fault kind a stream conversion's result stands for.
#pragma once
#include <cstdint>
#include <cstdio>

#include "common/infile.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"
#include "tools/hitcommon/hittable.h"

// The table as a file (table) and in memory (in), output captured in out and
// its rows counted as program counts them.  False, with nothing opened, for
// an input the tools would unpack first: not the hit tables fuzzed here.
inline bool hitFuzzStart(const uint8_t *data, size_t size, const char *program, MemFile *table, OutputCapture *out,
                         int64_t *rows, InFile *in)
{
    if (looksPacked(data, size))
        return false;
    memFileOpen(table, data, size);
    outputStart(out);
    *rows = 0;
    FUZZ_CHECK(countHitRows(program, table->path, rows, &out->out) == 0);
    inOpenMemory(in, (const char *)data, (int64_t)size);
    return true;
}

// The fault of a column that the stream conversion gave got for (fits: the
// number it read fits the column), or -1 when the column converted whole.
inline int streamFault(int got, bool fits)
{
    if (got == 1 && fits)
        return -1;
    return got == EOF ? (int)HIT_FAULT_TRUNCATED : got == 0 ? (int)HIT_FAULT_TOKEN : (int)HIT_FAULT_RANGE;
}
