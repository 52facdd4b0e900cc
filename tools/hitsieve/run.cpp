// The hitsieve run: count the rows, convert and sieve the records query by
// query, report, then echo the table.  Only the rows of the queries being
// sieved are held, so memory does not grow with the table.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tools/hitsieve/hitsieve.h"

namespace hitsieve {

enum { SIEVE_WINDOW = 2 << 20 };
// Rows held at first; a query with more rows than this makes room for itself.
enum { BLOCK_ROWS = 1 << 16 };
// The report waits in memory for the record count that is printed before it;
// a report larger than this is made again after the count instead.
enum { REPORT_HOLD = 8 << 20 };

// The report as it waits for the record count.
struct HeldReport {
    OutBuf out;
    FILE *fp = nullptr;
    char *text = nullptr;
    size_t size = 0;
};

// The second pass: records converted, the first `rows` of them sieved a
// stretch of whole queries at a time.
struct SievePass {
    char **argv;
    int path_pos;
    int64_t rows;          // records that have a row
    OutBuf *report;        // null once the report has outgrown its hold
    HeldReport *held;      // what report writes into, when it is held
    HitRows block;         // rows of the stretch being gathered
    int64_t used = 0;
    int64_t records = 0;
    int err = 0;
};

static void printCountLine(OutBuf *out, const char *label, int64_t count, const char *path)
{
    outStr(out, label);
    outInt(out, count);
    outChar(out, ' ');
    outStr(out, path);
    outChar(out, '\n');
}

static bool holdReport(HeldReport *h)
{
    h->fp = open_memstream(&h->text, &h->size);
    if (h->fp == nullptr)
        return false;
    outAttach(&h->out, h->fp);
    return true;
}

static void dropReport(HeldReport *h)
{
    if (h->fp == nullptr)
        return;
    outClose(&h->out);
    fclose(h->fp);
    free(h->text);
    h->fp = nullptr;
    h->text = nullptr;
    h->size = 0;
}

// Sieves rows 0..n-1 of the block (whole queries), then keeps the rows from n
// on at the block's front.
static void sieveStretch(SievePass *s, int64_t n)
{
    if (s->report != nullptr) {
        Indel_Process(&s->block, s->report, s->argv, s->path_pos, (int)n);
        if (s->held != nullptr) {
            outFlushBuffer(&s->held->out);
            if (fflush(s->held->fp) != 0 || s->held->size > REPORT_HOLD) {
                dropReport(s->held);
                s->report = nullptr;
            }
        }
    }
    const int64_t left = s->used - n;
    if (left > 0 && n > 0) {
        HitRows *b = &s->block;
        int *const cols[] = {b->hit_mask,   b->hit_index,  b->hit_quelen, b->hit_refdex, b->hit_rcdex,
                             b->hit_read1,  b->hit_read2,  b->hit_locus1, b->hit_locus2, b->hit_length,
                             b->readlength, b->superlength};
        for (int *c : cols)
            memmove(c, c + n, (size_t)left * sizeof(int));
        memmove(b->hit_identy, b->hit_identy + n, (size_t)left * sizeof(float));
    }
    s->used = left;
}

// Room for one more row: whole queries are sieved, or a query that fills the
// block gets a block twice the size.
static int makeRoom(SievePass *s, OutBuf *out)
{
    if (s->used < s->block.n_rows)
        return 0;
    const int *idx = s->block.hit_index;
    int64_t start = s->used - 1;
    while (start > 0 && idx[start - 1] == idx[s->used - 1])
        start--;
    if (start > 0) {
        sieveStretch(s, start);
        return 0;
    }
    HitRows bigger;
    if (allocateRows(&bigger, s->block.n_rows * 2, out) != 0)
        return -1;
    for (int64_t i = 0; i < s->used; i++) {
        HitRecord h = {s->block.hit_index[i], s->block.hit_quelen[i], s->block.hit_refdex[i],
                       s->block.hit_read1[i], s->block.hit_read2[i],  s->block.hit_locus1[i],
                       s->block.hit_locus2[i], s->block.hit_length[i], s->block.readlength[i],
                       s->block.superlength[i], s->block.hit_identy[i], {}};
        storeHit(&bigger, i, &h);
        bigger.hit_rcdex[i] = s->block.hit_rcdex[i];
    }
    releaseRows(&s->block);
    s->block = bigger;
    return 0;
}

// Converts every record of in; 0, or -1 with the message printed to out.
static int sieveRecords(SievePass *s, InFile *in, OutBuf *out)
{
    std::unique_ptr<char[]> buf(new char[SIEVE_WINDOW]);
    HitReader r;
    hitReaderInit(&r, in, buf.get(), SIEVE_WINDOW);
    HitRecord h;
    while (readHit(&r, &h)) {
        // records beyond the counted rows (lines of more than 14 columns)
        // are counted but have no row to go to
        if (s->records < s->rows && s->report != nullptr) {
            if (makeRoom(s, out) != 0)
                return -1;
            storeHit(&s->block, s->used++, &h);
        }
        s->records++;
    }
    if (hitFailed(&r)) {
        s->err = r.err;
        return -1;
    }
    sieveStretch(s, s->used);
    return 0;
}

static bool openTable(HitRun *run, InFile *in)
{
    if (inOpen(in, run->path) == 0)
        return true;
    outStr(&run->out, "ERROR main:: reads group file \n");
    hitRefusal(run->program, run->path, openFailureReason(run->path));
    return false;
}

// A pass of the sieve over the open table; 0, or 1 with its messages printed.
static int sievePass(HitRun *run, char **argv, InFile *in, OutBuf *report, HeldReport *held, SievePass *s)
{
    s->argv = argv;
    s->path_pos = run->path_pos;
    s->rows = run->rows;
    s->report = report;
    s->held = held;
    const int rc = sieveRecords(s, in, &run->out);
    inClose(in);
    releaseRows(&s->block);
    if (rc != 0 && s->err != 0) {
        reportReadError(&run->out, run->program, run->path, s->err);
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

// The records and report of the second pass, the report after the count.
static int countAndReport(HitRun *run, char **argv)
{
    SievePass first;
    InFile in;
    if (allocateRows(&first.block, BLOCK_ROWS, &run->out) != 0)
        return 1;
    if (!openTable(run, &in)) {
        releaseRows(&first.block);
        return 1;
    }
    printCountLine(&run->out, "name: ", run->rows, run->path);
    HeldReport held;
    const bool holding = holdReport(&held);
    if (sievePass(run, argv, &in, holding ? &held.out : nullptr, holding ? &held : nullptr, &first) != 0) {
        dropReport(&held);
        return 1;
    }
    const int64_t records = first.records;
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
    // the report outgrew its hold: made again, straight to the output
    dropReport(&held);
    SievePass second;
    if (allocateRows(&second.block, BLOCK_ROWS, &run->out) != 0)
        return 1;
    if (!openTable(run, &in)) {
        releaseRows(&second.block);
        return 1;
    }
    return sievePass(run, argv, &in, &run->out, nullptr, &second);
}

int runHitsieve(int argc, char **argv)
{
    HitOptions options = defaultOptions();
    HitRun run = {};
    run.program = "hitsieve";
    if (hitRunStart(argc, argv, &options, &run) != 0)
        return finishOutput(&run.out, 1);
    if (countAndReport(&run, argv) != 0 || run.out.failed)
        return finishOutput(&run.out, 1);

    InFile in;
    if (inOpen(&in, run.path) != 0) {
        outStr(&run.out, "ERROR main:: args \n");
        hitRefusal(run.program, run.path, openFailureReason(run.path));
        return finishOutput(&run.out, 1);
    }
    errno = 0;
    const int rc = echoTable(&in, nullptr, run.rows, &run.out);
    const int err = errno;
    inClose(&in);
    if (rc != 0) {
        reportReadError(&run.out, run.program, run.path, err);
        return finishOutput(&run.out, 1);
    }
    outStr(&run.out, "Job finished for ");
    outInt(&run.out, run.rows);
    outStr(&run.out, " reads!\n");
    return finishOutput(&run.out, 0);
}

}  // namespace hitsieve
