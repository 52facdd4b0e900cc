// The hitsieve2 run: relabel every record straight to the output, counting
// the rows on the way.  No row is kept: nothing the run prints looks back at
// one.
#include <cstdio>

#include "tools/hitsieve2/hitsieve2.h"

namespace hitsieve2 {

int runHitsieve2(int argc, char **argv)
{
    HitOptions options = defaultOptions();
    HitRun run = {};
    run.program = "hitsieve2";
    if (hitRunStart(argc, argv, &options, &run) != 0)
        return finishOutput(&run.out, 1);
    InFile in;
    if (!openHitTable(run.program, run.path, &in, &run.out, "ERROR main:: args \n"))
        return finishOutput(&run.out, 1);
    // Each row takes at least one byte, so only a table this long can hold
    // more rows than allowed; such a table is counted before a line is printed.
    const int64_t length = inLength(&in);
    bool counted = false;
    if (length < 0 || length > HIT_ROWS_MAX) {
        inClose(&in);
        if (countHitRows(run.program, run.path, &run.rows, &run.out) != 0 ||
            !openHitTable(run.program, run.path, &in, &run.out, "ERROR main:: reads group file \n"))
            return finishOutput(&run.out, 1);
        counted = true;
    }
    HitRows none;   // the lines are printed as they are read; none is stored
    int64_t short_records = 0, tallied = 0;
    int err = 0;
    const int64_t records = relabelHits(&none, &in, &run.out, &short_records, &err, &tallied);
    inClose(&in);
    if (!counted)
        run.rows = tallied;
    if (records < 0) {
        reportReadError(&run.out, run.program, run.path, &in);
        return finishOutput(&run.out, 1);
    }
    if (short_records > 0)
        fprintf(stderr, "WARNING main:: %lld records of %s have fewer than 13 columns\n",
                (long long)short_records, run.path);
    if (records > run.rows)
        fprintf(stderr, "WARNING main:: %lld records beyond the %lld rows of %s were printed but not stored\n",
                (long long)(records - run.rows), (long long)run.rows, run.path);
    return finishOutput(&run.out, 0);
}

}  // namespace hitsieve2
