/*
 * Prints help or version when asked, otherwise runs patchfold with the arguments.
 */
#include "common/cmdline.h"
#include "tools/patchfold/patchfold.h"

int main(int argc, char **argv)
{
    int status = helpOrVersion(argc, argv, "patchfold", TOOL_HELP);
    if (status >= 0)
        return status;
    return patchfoldRun(argc, argv);
}
