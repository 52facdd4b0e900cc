// The hitsieve run: count the rows, convert and sieve the records query by
// query, in one pass; report; then echo the table.  Only the rows of the
// queries being sieved are held, so memory does not grow with the table.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tools/hitsieve/hitsieve.h"

namespace hitsieve {

// Rows held at first; a query with more rows than this makes room for itself.
enum { BLOCK_ROWS = 1 << 16 };
// The report waits in memory for the record count that is printed before it;
// a report larger than this is made again after the count instead.
enum { REPORT_HOLD = 8 << 20 };

static void printCountLine(OutBuf *out, const char *label, int64_t count, const char *path)
{
    outStr(out, label);
    outInt(out, count);
    outChar(out, ' ');
    outStr(out, path);
    outChar(out, '\n');
}

// A pass of the sieve over the open table, with rows rows (-1: tallied as it
// goes); 0, or 1 with its messages printed.
static int sievePass(HitRun *run, char **argv, InFile *in, int64_t rows, OutBuf *report, HeldReport *held,
                     SievePass *s)
{
    s->argv = argv;
    s->path_pos = run->path_pos;
    s->rows = rows;
    s->block_rows = BLOCK_ROWS;
    s->hold_limit = REPORT_HOLD;
    s->report = report;
    s->held = held;
    const int rc = sieveHits(s, in, &run->out);
    inClose(in);
    releaseRows(&s->block);
    if (rc != 0 && s->range.line != 0) {
        refuseRange(run->program, run->path, &s->range, &run->out);
        return 1;
    }
    if (rc != 0 && s->err != 0) {
        reportReadError(&run->out, run->program, run->path, in);
        return 1;
    }
    if (rc != 0) {
        hitRefusal(run->program, run->path, "no memory for the rows of one query");
        return 1;
    }
    return 0;
}

// The working memory the block rule reserves for N rows, asked for once for
// the whole table as it always was: a table too large for it is refused.
static bool workingMemory(int64_t N)
{
    const size_t count = N > 0 ? (size_t)N : 1;
    int *a = (int *)calloc(count, sizeof(int));
    int *b = (int *)calloc(count, sizeof(int));
    free(a);
    free(b);
    return a != nullptr && b != nullptr;
}

// The row count, the record count and the report, in that order, from one
// pass that counts, converts and sieves at once (the report waits in memory
// for the counts), or, when the report could not wait, a second pass for the
// report.
static int countAndReport(HitRun *run, char **argv)
{
    SievePass first;
    InFile in;
    if (!openHitTable(run->program, run->path, &in, &run->out, "ERROR main:: args \n"))
        return 1;
    if (allocateRows(&first.block, BLOCK_ROWS, &run->out) != 0) {
        inClose(&in);
        return 1;
    }
    HeldReport held;
    const bool holding = holdReport(&held);
    if (sievePass(run, argv, &in, -1, holding ? &held.out : nullptr, holding ? &held : nullptr, &first) != 0) {
        dropReport(&held);
        return 1;
    }
    run->rows = first.table_rows;
    if (checkHitRows(run->program, run->path, run->rows, &run->out) != 0) {
        dropReport(&held);
        return 1;
    }
    const int64_t records = first.records;
    printCountLine(&run->out, "name: ", run->rows, run->path);
    printCountLine(&run->out, "reads: ", records, run->path);
    if (records > run->rows)
        fprintf(stderr, "WARNING main:: %lld records beyond the %lld rows of %s were not stored\n",
                (long long)(records - run->rows), (long long)run->rows, run->path);
    const int64_t N = records < run->rows ? records : run->rows;
    if (!workingMemory(N)) {
        dropReport(&held);
        outStr(&run->out, "ERROR Memory_Allocate: calloc - readIndex\n");
        hitRefusal(run->program, run->path, "no memory for the block rule's working arrays");
        return 1;
    }
    if (first.report != nullptr) {
        outFlushBuffer(&held.out);
        fflush(held.fp);
        outWrite(&run->out, held.text, held.size);
        dropReport(&held);
        return 0;
    }
    // the report could not wait: made again, straight to the output
    dropReport(&held);
    SievePass second;
    if (allocateRows(&second.block, BLOCK_ROWS, &run->out) != 0)
        return 1;
    if (!openHitTable(run->program, run->path, &in, &run->out, "ERROR main:: reads group file \n")) {
        releaseRows(&second.block);
        return 1;
    }
    return sievePass(run, argv, &in, run->rows, &run->out, nullptr, &second);
}

int runHitsieve(int argc, char **argv)
{
    HitOptions options = defaultOptions();
    HitRun run = {};
    run.program = "hitsieve";
    if (hitRunStart(argc, argv, &options, &run) != 0)
        return outFinishStdout(&run.out, 1);
    if (countAndReport(&run, argv) != 0 || run.out.failed)
        return outFinishStdout(&run.out, 1);

    InFile in;
    if (!openHitTable(run.program, run.path, &in, &run.out, "ERROR main:: args \n"))
        return outFinishStdout(&run.out, 1);
    const int rc = echoTable(&in, nullptr, run.rows, &run.out);
    inClose(&in);
    if (rc != 0) {
        reportReadError(&run.out, run.program, run.path, &in);
        return outFinishStdout(&run.out, 1);
    }
    outStr(&run.out, "Job finished for ");
    outInt(&run.out, run.rows);
    outStr(&run.out, " reads!\n");
    return outFinishStdout(&run.out, 0);
}

}  // namespace hitsieve
