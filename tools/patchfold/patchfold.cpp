#include "tools/patchfold/patchfold.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/cmdline.h"
#include "common/outbuf.h"
#include "tools/linktable/linktable.h"
#include "tools/patchfold/agp.h"
#include "tools/patchfold/diagnostics.h"
#include "tools/patchfold/fastawrite.h"
#include "tools/patchfold/linkcheck.h"
#include "tools/patchfold/linkindex.h"
#include "tools/patchfold/seqload.h"
#include "tools/patchfold/splice.h"

static const char PROGRAM[] = "patchfold";

struct Inputs {
    const char *table;
    const char *ref;
    const char *merged;
    const char *output;
    const char *agp;   // null without -agp
};

static void message(OutBuf *diag, const char *line)
{
    outStr(diag, line);
    outChar(diag, '\n');
}

// The output file, opened before any input is read (see openOutput), and
// the AGP file of -agp, opened once the checks have passed.
struct Output {
    OutBuf buf;
    int opened;
    char why[512];  // what the failed open said
    OutBuf agp;
    int agp_opened;
};

static void refuseWrite(OutBuf *diag, const char *path, int err)
{
    outPrintf(diag, "ERROR main:: cannot write output file %s\n", path);
    refusal(PROGRAM, path, "%s", err != 0 ? strerror(err) : "write error");
}

// The output is opened first, so that a file that could only be written in
// place (no temporary file can be made beside it, and it may be an input) is
// refused before anything is read.  Any other refusal is reported where it
// always was, once the table has been checked.  Returns -1 after the refusal
// of the first kind.
static int openOutput(OutBuf *diag, const Inputs *in, Output *out)
{
    out->opened = outOpenFile(&out->buf, in->output) == 0;
    if (out->opened)
        return 0;
    snprintf(out->why, sizeof out->why, "%s", outOpenError());
    if (!out->buf.file.no_temp)
        return 0;
    outPrintf(diag, "ERROR main:: reads group file: %s \n", in->output);
    refusal(PROGRAM, in->output, "%s", out->why);
    return -1;
}

// Writes every merged record, spliced or as loaded, to the output file, and
// its AGP lines to the AGP file when one is asked for; the spliced records
// go out piece by piece, so no record is assembled first.  Both files are
// written out and closed here, and take their names only once the report on
// standard output is written too (patchfoldRun).
static int writeMerged(OutBuf *diag, const Inputs *in, Output *out, const LinkTable *t, const LinkIndex *idx,
                       const SeqSet *refs, const SeqSet *merged)
{
    if (!out->opened) {
        outPrintf(diag, "ERROR main:: reads group file: %s \n", in->output);
        refusal(PROGRAM, in->output, "%s", out->why);
        return 1;
    }
    AgpOut agp;
    AgpOut *agp_sink = nullptr;
    if (in->agp != nullptr) {
        if (outOpenFile(&out->agp, in->agp) != 0) {
            outPrintf(diag, "ERROR main:: cannot open AGP file %s\n", in->agp);
            refusal(PROGRAM, in->agp, "%s", outOpenError());
            return 1;
        }
        out->agp_opened = 1;
        agpHeader(&out->agp);
        agp_sink = &agp;
    }
    for (int m = 0; m < merged->count && !out->buf.failed && !(agp_sink && out->agp.failed); m++) {
        const SeqRecord *rec = &merged->records[m];
        FastaOut f;
        fastaStart(&f, &out->buf, rec->name);
        if (agp_sink != nullptr)
            agpStart(agp_sink, &out->agp, rec->name);
        spliceRecord(rec, t, idx->ctg_head[m], idx->ctg_list[m], refs->records, &f, agp_sink);
        fastaEnd(&f);
    }
    if (outSeal(&out->buf) != 0) {
        out->opened = 0;
        refuseWrite(diag, in->output, out->buf.err);
        return 1;
    }
    if (agp_sink != nullptr && outSeal(&out->agp) != 0) {
        out->agp_opened = 0;
        refuseWrite(diag, in->agp, out->agp.err);
        return 1;
    }
    return 0;
}

// The refused link's line, found by reading the table again, and the
// message without its "ERROR " tag.
static void refuseLink(const char *table, int64_t row, const char *msg)
{
    const char *what = strncmp(msg, "ERROR ", 6) == 0 ? msg + 6 : msg;
    int64_t line = linkLineNumber(table, row, MERGE_INDEX_64);
    if (line > 0)
        refusal(PROGRAM, table, "line %" PRId64 ": %s", line, what);
    else
        refusal(PROGRAM, table, "%s", what);
}

// The report lines, the checks and the output, with every line through diag
// so that it stays in order with the report lines.
static int reportAndSplice(OutBuf *diag, const Inputs *in, Output *out, const LinkTable *t, const LinkIndex *idx,
                           const SeqSet *refs, const SeqSet *merged)
{
    int n = merged->count;
    printProbLines(diag, t);
    printListLines(diag, idx, n);
    printReadsLines(diag, idx, n, t->rows);

    int64_t bad_row = -1;
    char msg[512];
    if (checkLinks(t, idx, refs->records, refs->count, merged->records, n, &bad_row, msg,
                   sizeof msg) != 0) {
        message(diag, msg);
        refuseLink(in->table, bad_row, msg);
        return 1;
    }
    return writeMerged(diag, in, out, t, idx, refs, merged);
}

// Loads the inputs, reports, checks and writes; 1 after any refusal.
static int run(OutBuf *diag, const Inputs *in, Output *out)
{
    SeqSet refs, merged;
    if (loadSequenceSet(PROGRAM, in->ref, 1, &refs, diag) != 0 ||
        loadSequenceSet(PROGRAM, in->merged, 2, &merged, diag) != 0)
        return 1;
    LinkTable t;
    if (loadLinkTable(PROGRAM, in->table, &t, MERGE_INDEX_64, diag) != 0)
        return 1;
    LinkIndex idx;
    if (buildLinkIndex(&t, merged.count, &idx, diag) != 0) {
        refusal(PROGRAM, in->merged, "no memory to index the links of its %d records", merged.count);
        return 1;
    }
    return reportAndSplice(diag, in, out, &t, &idx, &refs, &merged);
}

// A file that was sealed or opened but is not to be kept.
static void dropOutputs(Output *out)
{
    if (out->opened)
        outAbandon(&out->buf);
    if (out->agp_opened)
        outAbandon(&out->agp);
    out->opened = out->agp_opened = 0;
}

int patchfoldRun(int argc, char **argv)
{
    OutBuf diag;
    outAttach(&diag, stdout);
    const char *agp = nullptr;
    int p = startLinkTool(PROGRAM, argc, argv, 4, &diag, &agp);
    if (p < 0) {
        // the status is 1 already; a usage that could not be written adds no line
        outClose(&diag);
        return 1;
    }
    Inputs in = {argv[p], argv[p + 1], argv[p + 2], argv[p + 3], agp};
    // "-": the sequences go to standard output, the report lines to standard error
    if (strcmp(in.output, "-") == 0 && outStdoutForData() != 0) {
        refusal(PROGRAM, "-", "%s", strerror(errno));
        outClose(&diag);
        return 1;
    }
    Output out = {};
    if (openOutput(&diag, &in, &out) != 0)
        return outFinishStdout(&diag, 1);
    int status = run(&diag, &in, &out);
    // the files wait, written and closed, until standard output is
    if (outFlush(&diag) != 0 || status != 0) {
        status = outFinishStdout(&diag, status);
        dropOutputs(&out);
        return status;
    }
    if (outPublish(&out.buf) != 0) {
        out.opened = 0;
        dropOutputs(&out);
        outPrintf(&diag, "ERROR main:: cannot write output file %s\n", in.output);
        refusal(PROGRAM, in.output, "%s", strerror(out.buf.err));
        return outFinishStdout(&diag, 1);
    }
    if (in.agp != nullptr && outPublish(&out.agp) != 0) {
        outPrintf(&diag, "ERROR main:: cannot write output file %s\n", in.agp);
        refusal(PROGRAM, in.agp, "%s", strerror(out.agp.err));
        return outFinishStdout(&diag, 1);
    }
    return outFinishStdout(&diag, 0);
}
