/*
 * Answers --help and --version itself; otherwise runs linkprune and returns its status.
 */
#include "common/cmdline.h"
#include "tools/linkprune/linkprune.h"

int main(int argc, char **argv)
{
    int status = helpOrVersion(argc, argv, "linkprune", TOOL_HELP);
    if (status >= 0)
        return status;
    return linkpruneRun(argc, argv);
}
