#include "tools/patchfold/patchfold.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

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

static void refuseWrite(OutBuf *diag, const char *path, int err)
{
    outPrintf(diag, "ERROR main:: cannot write output file %s\n", path);
    refusal(PROGRAM, path, "%s", err != 0 ? strerror(err) : "write error");
}

// Writes every merged record, spliced or as loaded, to the output file, and
// its AGP lines to the AGP file when one is asked for; the spliced records
// go out piece by piece, so no record is assembled first.  Each file takes
// its name only when every write to both succeeded (outClose): a failed one
// leaves the files of those names as they were.
static int writeMerged(OutBuf *diag, const Inputs *in, const LinkTable *t, const LinkIndex *idx,
                       const SeqSet *refs, const SeqSet *merged)
{
    OutBuf out;
    if (outOpenFile(&out, in->output) != 0) {
        int err = errno;
        outPrintf(diag, "ERROR main:: reads group file: %s \n", in->output);
        refusal(PROGRAM, in->output, "%s", strerror(err));
        return 1;
    }
    OutBuf agp_out;
    AgpOut agp;
    AgpOut *agp_sink = nullptr;
    if (in->agp != nullptr) {
        if (outOpenFile(&agp_out, in->agp) != 0) {
            int err = errno;
            outAbandon(&out);
            outPrintf(diag, "ERROR main:: cannot open AGP file %s\n", in->agp);
            refusal(PROGRAM, in->agp, "%s", strerror(err));
            return 1;
        }
        agpHeader(&agp_out);
        agp_sink = &agp;
    }
    for (int m = 0; m < merged->count && !out.failed && !(agp_sink && agp_out.failed); m++) {
        const SeqRecord *rec = &merged->records[m];
        FastaOut f;
        fastaStart(&f, &out, rec->name);
        if (agp_sink != nullptr)
            agpStart(agp_sink, &agp_out, rec->name);
        spliceRecord(rec, t, idx->ctg_head[m], idx->ctg_list[m], refs->records, &f, agp_sink);
        fastaEnd(&f);
    }
    // Both files are flushed before either takes its name, so that a write
    // failure of one leaves neither in place.
    if (agp_sink != nullptr && outFlush(&agp_out) != 0) {
        int err = errno;
        outAbandon(&agp_out);
        outAbandon(&out);
        refuseWrite(diag, in->agp, err);
        return 1;
    }
    if (outClose(&out) != 0) {
        int err = errno;
        if (agp_sink != nullptr)
            outAbandon(&agp_out);
        refuseWrite(diag, in->output, err);
        return 1;
    }
    if (agp_sink != nullptr && outClose(&agp_out) != 0) {
        refuseWrite(diag, in->agp, errno);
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
static int reportAndSplice(OutBuf *diag, const Inputs *in, const LinkTable *t, const LinkIndex *idx,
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
    return writeMerged(diag, in, t, idx, refs, merged);
}

int patchfoldRun(int argc, char **argv)
{
    const char *agp = nullptr;
    int p = startLinkTool(PROGRAM, argc, argv, 4, &agp);
    if (p < 0)
        return 1;
    Inputs in = {argv[p], argv[p + 1], argv[p + 2], argv[p + 3], agp};
    SeqSet refs, merged;
    if (loadSequenceSet(PROGRAM, in.ref, 1, &refs) != 0 ||
        loadSequenceSet(PROGRAM, in.merged, 2, &merged) != 0)
        return 1;
    LinkTable t;
    if (loadLinkTable(PROGRAM, in.table, &t, MERGE_INDEX_64) != 0)
        return 1;
    LinkIndex idx;
    if (buildLinkIndex(&t, merged.count, &idx) != 0) {
        refusal(PROGRAM, in.merged, "no memory to index the links of its %d records", merged.count);
        return 1;
    }
    OutBuf diag;
    outAttach(&diag, stdout);
    int status = reportAndSplice(&diag, &in, &t, &idx, &refs, &merged);
    return outFinishStdout(&diag, status);
}
