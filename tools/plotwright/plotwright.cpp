/*
 * Turns a command line into one of four picture jobs, opens OUT.svg, draws, and then closes the
 * output or abandons it. run takes the picture name from argv[1] and lets scanOptions read the
 * options after it. files() then checks the number of remaining arguments, the last of which is
 * the picture. The draw call picks its routine by which job field is set: lj.links, agp, or
 * cj.hits, with lengths when none is set. A failing routine leaves its message in PlotError, and
 * run prints it after abandoning the output.
 */
#include "tools/plotwright/plotwright.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/cmdline.h"
#include "common/refusal.h"

static const char PROGRAM[] = "plotwright";

static void usage(OutBuf *report)
{
    outStr(report, "Usage: plotwright links LINKS [KEPT] OUT.svg\n"
                   "       plotwright patch AGP OUT.svg\n"
                   "       plotwright coverage HITS [REPORT] OUT.svg\n"
                   "       plotwright lengths [-len N] READS OUT.svg\n");
}

// The files after the subcommand and its options: between least and most
// of them, the last one the picture.
struct Files {
    int count;
    char **at;
};

// For example, "links A B o.svg" with p = 2 and argc = 5 gives 3 files, and KEPT is at[1].
static int files(OutBuf *report, int argc, char **argv, int p, int least, int most, Files *f)
{
    f->count = argc - p;
    f->at = argv + p;
    if (f->count < least || f->count > most) {
        usage(report);
        return -1;
    }
    return 0;
}

static int run(int argc, char **argv, OutBuf *report)
{
    if (argc < 2) {
        usage(report);
        return 1;
    }
    const char *cmd = argv[1];
    // options follow the subcommand, counted from it
    int min_len = 10;
    const OptionDef len_def[] = {{"-len", &min_len, nullptr, 0, nullptr}};
    bool lengths = strcmp(cmd, "lengths") == 0;
    // -len is offered only for lengths (a definition count of 1, otherwise 0). p is counted within
    // argv + 1, so adding 1 makes it an index into argv.
    int p = scanOptions(argc - 1, argv + 1, len_def, lengths ? 1 : 0, PROGRAM, report);
    if (p < 0)
        return 1;
    p += 1;

    Files f;
    LinksJob lj = {};
    CoverageJob cj = {};
    LengthsJob gj = {};
    const char *agp = nullptr;
    if (strcmp(cmd, "links") == 0) {
        if (files(report, argc, argv, p, 2, 3, &f) != 0)
            return 1;
        lj.links = f.at[0];
        lj.kept = f.count == 3 ? f.at[1] : nullptr;
    } else if (strcmp(cmd, "patch") == 0) {
        if (files(report, argc, argv, p, 2, 2, &f) != 0)
            return 1;
        agp = f.at[0];
    } else if (strcmp(cmd, "coverage") == 0) {
        if (files(report, argc, argv, p, 2, 3, &f) != 0)
            return 1;
        cj.hits = f.at[0];
        cj.report = f.count == 3 ? f.at[1] : nullptr;
    } else if (lengths) {
        if (files(report, argc, argv, p, 2, 2, &f) != 0)
            return 1;
        gj.reads = f.at[0];
        gj.min_len = min_len;
    } else {
        // An unknown name is reported on standard error itself, and then the usage lines are
        // written to report.
        fprintf(stderr, "%s: unknown picture '%s' (links, patch, coverage or lengths)\n", PROGRAM, cmd);
        usage(report);
        return 1;
    }
    const char *path = f.at[f.count - 1];

    OutBuf out;
    if (outOpenFile(&out, path) != 0) {
        refuse(PROGRAM, path, "%s", strerror(errno));
        return 1;
    }
    PlotError e;
    e.text[0] = 0;
    // Exactly one of lj.links, agp and cj.hits is set for links, patch and coverage, so the first
    // one found decides the routine.
    int r = lj.links != nullptr ? drawLinks(&lj, &out, &e)
            : agp != nullptr    ? drawPatch(agp, &out, &e)
            : cj.hits != nullptr ? drawCoverage(&cj, &out, &e)
                                 : drawLengths(&gj, &out, &e);
    if (r != 0) {
        outAbandon(&out);
        printRefusal(PROGRAM, e.text);
        return 1;
    }
    if (outClose(&out) != 0) {
        int err = errno;
        // If closing fails without setting errno, the message falls back to "write error".
        refuse(PROGRAM, path, "%s", err != 0 ? strerror(err) : "write error");
        return 1;
    }
    return 0;
}

int plotwrightRun(int argc, char **argv)
{
    // only a run that fails prints on standard output
    return runOnStdout(argc, argv, run, nullptr);
}
