#include "tools/linkprune/linkprune.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "common/outbuf.h"
#include "tools/linkprune/prune.h"
#include "tools/linktable/linktable.h"

static const char PROGRAM[] = "linkprune";

static void refuseLongName(OutBuf *o, const char *path, int64_t row, const Link *l)
{
    char msg[200];
    longNameMessage(row, l->name_len, msg, sizeof msg);
    outPrintf(o, "%s\n", msg);
    int64_t line = l->offset >= 0 ? lineAtOffset(path, l->offset) : -1;
    if (line > 0)
        refuse(PROGRAM, path, "line %" PRId64 ": link %" PRId64 ": link_name of %" PRId64
                " characters, the limit is %d", line, row, l->name_len, LINK_NAME_CAP - 1);
    else
        refuse(PROGRAM, path, "link %" PRId64 ": link_name of %" PRId64 " characters, the limit is %d",
                row, l->name_len, LINK_NAME_CAP - 1);
}

static void refuseOutOfRange(OutBuf *o, const char *path, int64_t row, const Link *l)
{
    char msg[200];
    rangeMessage(row, &l->range, msg, sizeof msg);
    outPrintf(o, "%s\n", msg);
    refuseLinkFault(PROGRAM, path, &l->range);
}

// The refusal of the first link that cannot be written.
static void refuseLink(OutBuf *o, const char *path, int64_t row, const Link *l)
{
    if (l->name_len >= LINK_NAME_CAP)
        refuseLongName(o, path, row, l);
    else
        refuseOutOfRange(o, path, row, l);
}

static void refuseUnreadable(OutBuf *o, const char *path, const InFile *in)
{
    outPrintf(o, "ERROR main:: cannot read merge-link table %s\n", path);
    refuse(PROGRAM, path, "%s", inReadError(in));
}

// Opens path for another pass; the first pass's failure has its own message.
static int reopen(OutBuf *o, InFile *in, const char *path, const char *message)
{
    if (inOpen(in, path) == 0)
        return 0;
    outPrintf(o, "%s\n", message);
    refuse(PROGRAM, path, "%s", inOpenError());
    return -1;
}

// Every link is checked before the first row goes out, so a refused table
// writes a message and no row.  A table whose shape leaves no doubt (ten
// plain fields a link, no name too long, no number that may not fit) is
// clear at once; any other is read link by link to find the first link that
// cannot be written: an over-long name, a field that does not convert, a
// number too large for its column, the input ending inside a link.  Returns
// 0 when the table may be written, 1 after the refusal.
static int checkTable(OutBuf *o, const char *path, char *buf)
{
    InFile in;
    if (reopen(o, &in, path, "ERROR main:: reads group file ") != 0)
        return 1;
    TableShape shape;
    startLinkShape(&shape);
    int doubt = tableLeavesDoubt(&in, &shape);
    inClose(&in);
    if (doubt < 0) {
        refuseUnreadable(o, path, &in);
        return 1;
    }
    if (doubt == 0)
        return 0;
    if (reopen(o, &in, path, "ERROR Memory_Allocate:: reads group file ") != 0)
        return 1;
    LinkReader r;
    linkReaderInit(&r, &in, buf, LINK_READ_BUFFER, MERGE_INDEX_32);
    r.columns = 0;   // a line taken whole has nothing to refuse
    Link l, first{};
    int64_t first_row = -1;
    int k;
    while ((k = readLink(&r, &l)) == 1)
        if ((l.name_len >= LINK_NAME_CAP || l.range.column != 0) && first_row < 0) {
            first_row = r.links - 1;
            first = l;   // its name is not looked at again
        }
    inClose(&in);
    if (k < 0) {
        refuseUnreadable(o, path, &in);
        return 1;
    }
    if (first_row >= 0) {
        refuseLink(o, path, first_row, &first);
        return 1;
    }
    return 0;
}

int linkpruneRun(int argc, char **argv)
{
    OutBuf o;
    outAttach(&o, stdout);
    int p = startLinkTool(PROGRAM, argc, argv, 1, &o);
    if (p < 0) {
        // the status is 1 already; a usage that could not be written adds no line
        outClose(&o);
        return 1;
    }
    const char *table = argv[p];
    std::unique_ptr<char[]> buf(new char[LINK_READ_BUFFER]);
    if (checkTable(&o, table, buf.get()) != 0)
        return outFinishStdout(&o, 1);

    InFile in;
    if (reopen(&o, &in, table, "ERROR Memory_Allocate:: reads group file ") != 0)
        return outFinishStdout(&o, 1);
    LinkReader r;
    linkReaderInit(&r, &in, buf.get(), LINK_READ_BUFFER, MERGE_INDEX_32);
    r.columns = PRUNE_COLUMNS;
    Link stop;
    int64_t stop_row = 0;
    int rc = writePrunedLinks(&o, &r, &stop, &stop_row);
    int status = 0;
    // the table changed since it was checked: the rows so far are out
    if (rc == PRUNE_REFUSED) {
        refuseLink(&o, table, stop_row, &stop);
        refuse(PROGRAM, table, "changed while it was read");
        status = 1;
    } else if (rc == PRUNE_READ_FAILED) {
        refuseUnreadable(&o, table, &in);
        status = 1;
    }
    inClose(&in);
    return outFinishStdout(&o, status);
}
