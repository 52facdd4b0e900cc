#include "tools/patchfold/patchfold.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/cmdline.h"
#include "common/outbuf.h"
#include "common/outfile.h"
#include "tools/linktable/linktable.h"
#include "tools/patchfold/agp.h"
#include "tools/patchfold/diagnostics.h"
#include "tools/patchfold/fastawrite.h"
#include "tools/patchfold/linkcheck.h"
#include "tools/patchfold/linkindex.h"
#include "tools/patchfold/mergedstream.h"
#include "tools/patchfold/quiet.h"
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

// The output, the AGP file and the passes over the merged file.
//
// The table is read first, in silence, so that its messages (of a table
// that cannot be read) still follow the merged file's, and each merged
// record's links are checked as the first pass reads the record.  When the
// output takes its name only once the run has succeeded (a temporary file
// beside it: outFileOpen) or keeps nothing (the null device), and no AGP
// file is asked for, the records are spliced and written in that same pass.
// A record that fails its checks ends the writing; checkLinks then refuses
// the table after the report lines, as always, and the output is dropped.
// Any other output would show what a refused run wrote, so there the first
// pass only measures, and a second pass writes once every check has passed.
struct Splicer {
    const LinkTable *t;
    const SeqSet *refs;
    FastaOut f;
    AgpOut agp;
    AgpOut *agp_sink; // null without -agp
    OutBuf *fasta;
};

// Reads the pieces of the record mergedStart began, spliced into the
// output when sp is given: 0 at its end (its length in r->len), -1 on a
// failure.
static int readRecord(MergedReader *r, Splicer *sp, const char *name, int64_t head, int64_t count)
{
    SpliceStream ss;
    if (sp != nullptr) {
        fastaStart(&sp->f, sp->fasta, name);
        if (sp->agp_sink != nullptr)
            agpStart(sp->agp_sink, sp->agp_sink->o, name);
        spliceBegin(&ss, name, sp->t, head, count, sp->refs->records, &sp->f, sp->agp_sink);
    }
    const char *bases;
    int64_t n;
    int got;
    while ((got = mergedPiece(r, &bases, &n)) == 1)
        if (sp != nullptr)
            spliceBases(&ss, bases, n);
    if (got < 0)
        return -1;
    if (sp != nullptr) {
        spliceEnd(&ss);
        fastaEnd(&sp->f);
    }
    return 0;
}

// The table read before the merged file, its lines to /dev/null and
// standard error there too: a table that loads prints nothing, and one that
// does not is read again after the merged file, where its messages belong.
static int loadTableQuietly(const char *path, LinkTable *t)
{
    FILE *null = fopen("/dev/null", "w");
    if (null == nullptr)
        return -1;
    OutBuf unheard;
    outAttach(&unheard, null);
    int saved_err = quietStart(STDERR_FILENO);
    int status = saved_err >= 0 ? loadLinkTable(PROGRAM, path, t, MERGE_INDEX_64, &unheard) : -1;
    quietEnd(STDERR_FILENO, saved_err);
    outClose(&unheard);
    fclose(null);
    return status;
}

static bool keepsNothing(const OutBuf *o)
{
    struct stat st, null_st;
    return o->fp != nullptr && fstat(fileno(o->fp), &st) == 0 && S_ISCHR(st.st_mode) &&
           stat("/dev/null", &null_st) == 0 && S_ISCHR(null_st.st_mode) && st.st_rdev == null_st.st_rdev;
}

static bool writesAsRead(const Inputs *in, const Output *out)
{
    return in->agp == nullptr && out->opened && (out->buf.file.temp != nullptr || keepsNothing(&out->buf));
}

// What the first pass over the merged file found: the records' lengths, the
// names checkLinksByLength may need, and whether every record was written.
struct FirstPass {
    MergedLengths lengths;
    MergedName names[MERGED_NAMES];
    char name_text[MERGED_NAMES][512];   // as much as a message holds
    int written;   // every record so far passed its checks and was written
};

static void keepName(FirstPass *fp, int which, int m, const char *name)
{
    if (fp->names[which].record >= 0)
        return;
    snprintf(fp->name_text[which], sizeof fp->name_text[which], "%s", name);
    fp->names[which].record = m;
    fp->names[which].name = fp->name_text[which];
}

// The first pass over the merged file: its lengths and its loader messages;
// with early (the table, read already) each record is checked, and with sp
// written too, while every record so far has passed.
static int firstPass(OutBuf *diag, const Inputs *in, const LinkTable *early, const LinkGroups *groups, const SeqSet *refs,
                     Splicer *sp, FirstPass *fp)
{
    MergedReader r;
    if (mergedOpenFirst(PROGRAM, in->merged, &r, &fp->lengths, diag) != 0)
        return -1;
    fp->written = sp != nullptr;
    const char *name;
    while (mergedStart(&r, &name) == 1) {
        if (early == nullptr)
            continue;
        const int m = r.next - 1;
        int64_t head, count;
        linkGroup(groups, m, &head, &count);
        // the record goes out as it is read while every record so far has
        // passed; its length is known, and checked, only at its end, and a
        // record that fails then leaves an output the refused run drops
        const bool write = fp->written && sp != nullptr && !sp->fasta->failed &&
                           linksSpliceable(early, head, count, refs->records, refs->count, m);
        if (readRecord(&r, write ? sp : nullptr, name, head, count) != 0)
            break;
        int verdict = checkOneRecord(early, head, count, refs->records, refs->count, m, r.len);
        if (verdict == RECORD_BAD_GROUP)
            keepName(fp, 0, m, name);
        if (verdict == RECORD_TOO_LONG)
            keepName(fp, 1, m, name);
        if (verdict != RECORD_OK)
            fp->written = 0;
    }
    int status = mergedReport(PROGRAM, in->merged, &r, diag);
    mergedClose(&r);
    return status;
}

// The second pass: every merged record, spliced or as it stands, once the
// checks have passed.
static int secondPass(OutBuf *diag, const Inputs *in, const LinkIndex *idx, const MergedLengths *lengths,
                      Splicer *sp)
{
    MergedReader r;
    int got = mergedOpenAgain(in->merged, &r, lengths);
    const char *name;
    while (got == 0 && !sp->fasta->failed && !(sp->agp_sink && sp->agp_sink->o->failed)) {
        got = mergedStart(&r, &name);
        if (got <= 0)
            break;
        const int m = r.next - 1;
        got = readRecord(&r, sp, name, idx->ctg_head[m], idx->ctg_list[m]);
    }
    mergedClose(&r);
    if (got < 0) {
        outPrintf(diag, "ERROR main:: cannot read merged file %s again\n", in->merged);
        refusal(PROGRAM, in->merged, "%s", r.why);
        return 1;
    }
    return 0;
}

// Writes what the first pass did not: the output's refusal, the AGP file,
// the second pass; then closes both files, which take their names only once
// the report on standard output is written too (patchfoldRun).
static int finishOutput(OutBuf *diag, const Inputs *in, Output *out, const LinkIndex *idx, const FirstPass *fp,
                        Splicer *sp)
{
    if (!out->opened) {
        outPrintf(diag, "ERROR main:: reads group file: %s \n", in->output);
        refusal(PROGRAM, in->output, "%s", out->why);
        return 1;
    }
    if (!fp->written) {
        if (in->agp != nullptr) {
            if (outOpenFile(&out->agp, in->agp) != 0) {
                outPrintf(diag, "ERROR main:: cannot open AGP file %s\n", in->agp);
                refusal(PROGRAM, in->agp, "%s", outOpenError());
                return 1;
            }
            out->agp_opened = 1;
            agpHeader(&out->agp);
            sp->agp_sink = &sp->agp;
            sp->agp.o = &out->agp;
        }
        if (secondPass(diag, in, idx, &fp->lengths, sp) != 0)
            return 1;
    }
    if (outSeal(&out->buf) != 0) {
        out->opened = 0;
        refuseWrite(diag, in->output, out->buf.err);
        return 1;
    }
    if (in->agp != nullptr && outSeal(&out->agp) != 0) {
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

// The checks of the links on the merged records' lengths, and the refusal.
// A message that names a merged record the first pass kept no name for
// (the table was read after it) gets the name from the file, read again up
// to that record.
static int checkMerged(OutBuf *diag, const Inputs *in, const LinkTable *t, const LinkIndex *idx,
                       const SeqSet *refs, FirstPass *fp)
{
    int64_t bad_row = -1;
    int bad_record;
    char msg[512];
    const int32_t *len = fp->lengths.len.data();
    const int n = fp->lengths.count;
    if (checkLinksByLength(t, idx, refs->records, refs->count, len, n, fp->names, &bad_row, &bad_record, msg,
                           sizeof msg) == 0)
        return 0;
    if (bad_record >= 0 && fp->names[0].record != bad_record && fp->names[1].record != bad_record) {
        mergedName(in->merged, bad_record, fp->name_text[0], sizeof fp->name_text[0]);
        fp->names[0].record = bad_record;
        fp->names[0].name = fp->name_text[0];
        checkLinksByLength(t, idx, refs->records, refs->count, len, n, fp->names, &bad_row, &bad_record, msg,
                           sizeof msg);
    }
    message(diag, msg);
    refuseLink(in->table, bad_row, msg);
    return 1;
}

// Whether the table is read before the merged file.  Only a regular file
// is: two pipes may be fed by one writer in the order of the command line.
static bool readsAhead(const char *table)
{
    struct stat st;
    return strcmp(table, "-") != 0 && stat(table, &st) == 0 && S_ISREG(st.st_mode);
}

// Loads the reference, reads the merged file (writing it as it goes where
// the output allows), reads the table, reports, checks and writes the rest;
// 1 after any refusal.  Every line goes through diag so that it stays in
// order with the report lines.
static int run(OutBuf *diag, const Inputs *in, Output *out)
{
    SeqSet refs;
    if (loadSequenceSet(PROGRAM, in->ref, 1, &refs, diag) != 0)
        return 1;
    LinkTable t;
    LinkGroups groups;
    bool early = readsAhead(in->table) && loadTableQuietly(in->table, &t) == 0 && buildLinkGroups(&t, &groups) == 0;
    Splicer sp = {};
    sp.t = &t;
    sp.refs = &refs;
    sp.fasta = &out->buf;
    FirstPass fp = {};
    Splicer *now = early && writesAsRead(in, out) ? &sp : nullptr;
    if (firstPass(diag, in, early ? &t : nullptr, &groups, &refs, now, &fp) != 0)
        return 1;
    LinkTable late;
    if (!early) {
        if (loadLinkTable(PROGRAM, in->table, &late, MERGE_INDEX_64, diag) != 0)
            return 1;
        sp.t = &late;
    }
    // an AGP file written through an open descriptor (standard output, say)
    // comes after the loaders' messages, as it always has
    if (in->agp != nullptr && outFileWritesThrough(in->agp))
        outFlushBuffer(diag);
    const LinkTable &t_read = *sp.t;
    const int n = fp.lengths.count;
    LinkIndex idx;
    if (buildLinkIndex(&t_read, n, &idx, diag) != 0) {
        refusal(PROGRAM, in->merged, "no memory to index the links of its %d records", n);
        return 1;
    }
    printProbLines(diag, &t_read);
    printListLines(diag, &idx, n);
    printReadsLines(diag, &idx, n, t_read.rows);

    if (checkMerged(diag, in, &t_read, &idx, &refs, &fp) != 0)
        return 1;
    return finishOutput(diag, in, out, &idx, &fp, &sp);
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
