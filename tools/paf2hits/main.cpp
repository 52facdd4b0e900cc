/*
 * Handles help and version requests, whose status is returned, before running paf2hits.
 */
#include "common/cmdline.h"
#include "tools/paf2hits/paf2hits.h"

int main(int argc, char **argv)
{
    int status = helpOrVersion(argc, argv, "paf2hits", TOOL_HELP);
    if (status >= 0)
        return status;
    return paf2hitsRun(argc, argv);
}
