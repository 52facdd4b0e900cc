/*
 * Returns the help or version status when helpOrVersion gives one; otherwise runs the picture
 * through plotwrightRun.
 */
#include "common/cmdline.h"
#include "tools/plotwright/plotwright.h"

int main(int argc, char **argv)
{
    int status = helpOrVersion(argc, argv, "plotwright", TOOL_HELP);
    if (status >= 0)
        return status;
    return plotwrightRun(argc, argv);
}
