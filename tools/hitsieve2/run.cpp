// The hitsieve2 run: check the table, then relabel every record straight to
// the output.  No row is kept: nothing the run prints looks back at one.  On
// a plain file the check runs on the second core while the records are
// relabelled, and the relabelled lines wait in memory, up to a bound, for the
// check to pass; a table that is refused that way, or that is not a plain
// file, is checked and relabelled one pass after the other.
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "tools/hitsieve2/hitsieve2.h"

namespace hitsieve2 {

// The check's window, as scanHitRows has it.
enum { CHECK_WINDOW = 256 << 10 };
// Relabelled output held back while the check runs on the other core; past
// this the relabelling waits for the check.
enum { HOLD_LIMIT = 48 << 20 };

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

// Whether the table converts whole and has no more rows than a table may
// hold, as checkTable finds, printing nothing: in is looked at, and again
// converted where the look leaves a doubt.  Closes both.  *rows: its rows.
static bool tableConverts(InFile *in, InFile *again, int64_t *rows)
{
    std::unique_ptr<char[]> buf(new char[CHECK_WINDOW]);
    TableShape shape;
    startShape(&shape);
    HitReader r;
    hitReaderInit(&r, in, buf.get(), CHECK_WINDOW);
    hitScanTable(&r, &shape);
    inClose(in);
    *rows = hitRows(&r);
    bool converts = !hitFailed(&r) && *rows <= HIT_ROWS_MAX;
    if (converts && shapeDoubts(&shape)) {
        RangeFault range;
        converts = checkRanges(again, &range) >= 0 && range.line == 0;
    }
    inClose(again);
    return converts;
}

// The relabelled output on its way to standard output while the table is
// checked beside it: held until the check has found nothing to refuse (up to
// HOLD_LIMIT bytes, then the relabelling waits), then passed on.
struct OutputGate {
    std::mutex lock;
    std::condition_variable decided_cv;
    bool decided = false;
    bool passed = false;
    int64_t rows = 0;      // the checked table's rows
    std::string held;      // written before the check passed
    FILE *out = nullptr;   // standard output
    int err = 0;           // errno of a failed write to out
};

static ssize_t putOut(OutputGate *g, const char *buf, size_t n)
{
    if (n > 0 && fwrite(buf, 1, n, g->out) != n) {
        g->err = errno != 0 ? errno : EIO;
        return -1;
    }
    return (ssize_t)n;
}

// What is held goes out, once the check has passed.
static ssize_t releaseHeld(OutputGate *g)
{
    const ssize_t put = putOut(g, g->held.data(), g->held.size());
    std::string().swap(g->held);
    return put;
}

// The write function of the gate's stream.  A refused table takes nothing
// more: the relabelling stops.
static ssize_t gateWrite(void *cookie, const char *buf, size_t n)
{
    OutputGate *g = (OutputGate *)cookie;
    std::unique_lock<std::mutex> hold(g->lock);
    g->decided_cv.wait(hold, [&] { return g->decided || g->held.size() + n <= HOLD_LIMIT; });
    if (!g->decided) {
        try {
            // room for all that may be held, at once: no copy as it grows,
            // and only what is written is ever touched
            if (g->held.capacity() < HOLD_LIMIT)
                g->held.reserve(HOLD_LIMIT);
            g->held.append(buf, n);
            return (ssize_t)n;
        } catch (const std::bad_alloc &) {
            // no memory to hold it: it waits for the check instead
            g->decided_cv.wait(hold, [&] { return g->decided; });
        }
    }
    hold.unlock();
    if (!g->passed || (!g->held.empty() && releaseHeld(g) < 0))
        return -1;
    return putOut(g, buf, n);
}

static void checkBeside(OutputGate *g, InFile *in, InFile *again)
{
    int64_t rows = 0;
    const bool passed = tableConverts(in, again, &rows);
    std::lock_guard<std::mutex> hold(g->lock);
    g->rows = rows;
    g->passed = passed;
    g->decided = true;
    g->decided_cv.notify_all();
}

// What the relabelling pass found.
struct Relabelled {
    int64_t records = 0;   // -1: the input could not be read
    RangeFault range;      // a record that did not convert whole (line 0: none)
};

// The relabelling pass: every record printed through out as it is read.
static Relabelled relabelTable(InFile *in, OutBuf *out)
{
    HitRows none;   // the lines are printed as they are read; none is stored
    int64_t short_records = 0;
    int err = 0;
    Relabelled r;
    r.records = relabelHits(&none, in, out, &short_records, &err, nullptr, &r.range);
    inClose(in);
    return r;
}

// The end of the run after the relabelling pass; its exit status.
static int finishRelabel(HitRun *run, InFile *in, const Relabelled &r)
{
    if (r.records < 0) {
        reportReadError(&run->out, run->program, run->path, in);
        return outFinishStdout(&run->out, 1);
    }
    if (r.range.line != 0) {
        // the table changed since it was checked
        refuseRange(run->program, run->path, &r.range, &run->out);
        return outFinishStdout(&run->out, 1);
    }
    if (r.records > run->rows)
        fprintf(stderr, "WARNING main:: %lld records beyond the %lld rows of %s were printed but not stored\n",
                (long long)(r.records - run->rows), (long long)run->rows, run->path);
    return outFinishStdout(&run->out, 0);
}

// The check and the relabelling at once, each on a core of its own, for a
// plain file (which two readers can read side by side).  The exit status of
// the run; -1 when the table is no plain file or the check refuses it:
// nothing has been printed then, and the run goes on one pass after the
// other, which prints the refusal.
static int relabelBesideCheck(HitRun *run)
{
    // the check's second look, when it needs one, is opened here: only this
    // thread opens files
    InFile check, again, in;
    if (inOpen(&check, run->path) != 0)
        return -1;
    if (check.fd < 0 || check.src != nullptr || inOpen(&again, run->path) != 0) {
        inClose(&check);
        return -1;
    }
    if (inOpen(&in, run->path) != 0) {
        inClose(&check);
        inClose(&again);
        return -1;
    }
    OutputGate gate;
    gate.out = run->out.fp;
    FILE *fp = fopencookie(&gate, "w", cookie_io_functions_t{nullptr, gateWrite, nullptr, nullptr});
    if (gate.out == nullptr || run->out.gz != nullptr || run->out.zst != nullptr || fp == nullptr ||
        outFlush(&run->out) != 0) {
        if (fp != nullptr)
            fclose(fp);
        inClose(&check);
        inClose(&again);
        inClose(&in);
        return -1;
    }
    setvbuf(fp, nullptr, _IONBF, 0);
    std::thread checker;
    try {
        checker = std::thread(checkBeside, &gate, &check, &again);
    } catch (const std::system_error &) {
        // no second thread to be had: one pass after the other
        fclose(fp);
        inClose(&check);
        inClose(&again);
        inClose(&in);
        return -1;
    }
    // the run's output goes through the gate while the relabelling runs
    run->out.fp = fp;
    const Relabelled r = relabelTable(&in, &run->out);
    outFlushBuffer(&run->out);
    checker.join();
    run->out.fp = gate.out;
    fclose(fp);
    if (!gate.passed) {
        // nothing went out
        run->out.len = 0;
        run->out.failed = 0;
        run->out.err = 0;
        return -1;
    }
    if (!gate.held.empty() && releaseHeld(&gate) < 0 && run->out.failed == 0) {
        run->out.failed = 1;
        run->out.err = gate.err;
    }
    if (run->out.failed != 0 && gate.err != 0)
        run->out.err = gate.err;
    run->rows = gate.rows;
    return finishRelabel(run, &in, r);
}

int runHitsieve2(int argc, char **argv)
{
    HitOptions options = defaultOptions();
    HitRun run = {};
    run.program = "hitsieve2";
    if (hitRunStart(argc, argv, &options, &run) != 0)
        return outFinishStdout(&run.out, 1);
    const int status = relabelBesideCheck(&run);
    if (status >= 0)
        return status;
    if (checkTable(&run) != 0)
        return outFinishStdout(&run.out, 1);
    InFile in;
    if (!openHitTable(run.program, run.path, &in, &run.out, "ERROR main:: reads group file \n"))
        return outFinishStdout(&run.out, 1);
    const Relabelled r = relabelTable(&in, &run.out);
    return finishRelabel(&run, &in, r);
}

}  // namespace hitsieve2
