#include "tools/linkprune/linkprune.h"

#include <cstdio>

#include "common/outbuf.h"
#include "tools/linkprune/prune.h"
#include "tools/linktable/linktable.h"

int linkpruneRun(int argc, char **argv)
{
    int p = startLinkTool(argc, argv, 1);
    if (p < 0)
        return 1;
    const char *table = argv[p];
    // the whole table is read and checked before the first row goes out, so
    // a run writes either an error message or rows, never both
    LinkTable t;
    if (loadLinkTable(table, &t, MERGE_INDEX_32, 1) != 0)
        return 1;
    char msg[200];
    if (longNameMessage(&t, msg, sizeof msg)) {
        printf("%s\n", msg);
        return 1;
    }
    OutBuf o;
    outAttach(&o, stdout);
    writePrunedLinks(&o, &t);
    return outFinishStdout(&o, 0);
}
