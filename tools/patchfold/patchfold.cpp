#include "tools/patchfold/patchfold.h"

#include <cstdio>
#include <cstdlib>

#include "common/bigalloc.h"
#include "common/outbuf.h"
#include "tools/linktable/linktable.h"
#include "tools/patchfold/diagnostics.h"
#include "tools/patchfold/fastawrite.h"
#include "tools/patchfold/linkcheck.h"
#include "tools/patchfold/linkindex.h"
#include "tools/patchfold/seqload.h"
#include "tools/patchfold/splice.h"

struct Inputs {
    const char *table;
    const char *ref;
    const char *merged;
    const char *output;
};

static void message(OutBuf *diag, const char *line)
{
    outStr(diag, line);
    outChar(diag, '\n');
}

// Writes every merged record, spliced or as loaded, to the output file.
static int writeMerged(OutBuf *diag, const Inputs *in, const LinkTable *t, const LinkIndex *idx,
                       const SeqSet *refs, const SeqSet *merged, char *chromo, int64_t chromo_cap)
{
    OutBuf out;
    if (outOpenFile(&out, in->output) != 0) {
        outPrintf(diag, "ERROR main:: reads group file: %s \n", in->output);
        return 1;
    }
    for (int m = 0; m < merged->count && !out.failed; m++) {
        const SeqRecord *rec = &merged->records[m];
        if (idx->ctg_list[m] == 0) {
            writeFastaRecord(&out, rec->name, rec->bases, rec->len);
            continue;
        }
        int64_t len = spliceRecord(rec, t, idx->ctg_head[m], idx->ctg_list[m], refs->records,
                                   chromo, chromo_cap);
        if (len < 0) {
            // checkLinks sized the buffer for every record; this is a safety net
            outPrintf(diag, "ERROR main:: spliced record %s does not fit its buffer\n", rec->name);
            outClose(&out);
            return 1;
        }
        writeFastaRecord(&out, rec->name, chromo, len);
    }
    if (outClose(&out) != 0) {
        outPrintf(diag, "ERROR main:: cannot write output file %s\n", in->output);
        return 1;
    }
    return 0;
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

    int64_t longest = 0;
    char msg[512];
    if (checkLinks(t, idx, refs->records, refs->count, merged->records, n, &longest, msg,
                   sizeof msg) != 0) {
        message(diag, msg);
        return 1;
    }
    // one buffer for the longest spliced record, filled afresh for each
    char *chromo = nullptr;
    if (longest > 0 && (chromo = (char *)callocTable((size_t)longest, 1)) == nullptr) {
        message(diag, "calloc chromo");
        return 1;
    }
    int status = writeMerged(diag, in, t, idx, refs, merged, chromo, longest);
    free(chromo);
    return status;
}

int patchfoldRun(int argc, char **argv)
{
    int p = startLinkTool(argc, argv, 4);
    if (p < 0)
        return 1;
    Inputs in = {argv[p], argv[p + 1], argv[p + 2], argv[p + 3]};
    SeqSet refs, merged;
    if (loadSequenceSet(in.ref, 1, &refs) != 0 || loadSequenceSet(in.merged, 2, &merged) != 0)
        return 1;
    LinkTable t;
    if (loadLinkTable(in.table, &t, MERGE_INDEX_64, 0) != 0)
        return 1;
    LinkIndex idx;
    if (buildLinkIndex(&t, merged.count, &idx) != 0)
        return 1;
    OutBuf diag;
    outAttach(&diag, stdout);
    int status = reportAndSplice(&diag, &in, &t, &idx, &refs, &merged);
    return outFinishStdout(&diag, status);
}
