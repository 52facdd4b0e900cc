// The hitsieve2 run: relabel every record straight to the output, counting
// the rows on the way.  No row is kept: nothing the run prints looks back at
// one.
#include <cstdio>

#include "tools/hitsieve2/hitsieve2.h"

namespace hitsieve2 {

// A record that does not convert whole refuses the table before a line is
// printed: the counting pass looks at the table's shape, and only a table it
// leaves a doubt about is converted once more, printing nothing, to find the
// first.  0, or 1 with the refusal printed.
static int checkTable(HitRun *run)
{
    InFile in;
    if (!openHitTable(run->program, run->path, &in, &run->out, "ERROR main:: args \n"))
        return 1;
    TableShape shape;
    startShape(&shape);
    if (scanHitRows(run->program, run->path, &in, &run->rows, &shape, &run->out) != 0)
        return 1;
    if (!shapeDoubts(&shape))
        return 0;
    if (!openHitTable(run->program, run->path, &in, &run->out, "ERROR main:: reads group file \n"))
        return 1;
    RangeFault range;
    const int64_t checked = checkRanges(&in, &range);
    inClose(&in);
    if (checked < 0) {
        reportReadError(&run->out, run->program, run->path, &in);
        return 1;
    }
    if (range.line != 0) {
        refuseRange(run->program, run->path, &range, &run->out);
        return 1;
    }
    return 0;
}

int runHitsieve2(int argc, char **argv)
{
    HitOptions options = defaultOptions();
    HitRun run = {};
    run.program = "hitsieve2";
    if (hitRunStart(argc, argv, &options, &run) != 0 || checkTable(&run) != 0)
        return outFinishStdout(&run.out, 1);
    InFile in;
    if (!openHitTable(run.program, run.path, &in, &run.out, "ERROR main:: reads group file \n"))
        return outFinishStdout(&run.out, 1);
    HitRows none;   // the lines are printed as they are read; none is stored
    int64_t short_records = 0;
    int err = 0;
    RangeFault range;
    const int64_t records = relabelHits(&none, &in, &run.out, &short_records, &err, nullptr, &range);
    inClose(&in);
    if (records < 0) {
        reportReadError(&run.out, run.program, run.path, &in);
        return outFinishStdout(&run.out, 1);
    }
    if (range.line != 0) {
        // the table changed since it was checked
        refuseRange(run.program, run.path, &range, &run.out);
        return outFinishStdout(&run.out, 1);
    }
    if (records > run.rows)
        fprintf(stderr, "WARNING main:: %lld records beyond the %lld rows of %s were printed but not stored\n",
                (long long)(records - run.rows), (long long)run.rows, run.path);
    return outFinishStdout(&run.out, 0);
}

}  // namespace hitsieve2
