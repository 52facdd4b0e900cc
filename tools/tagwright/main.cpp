/*
 * Returns helpOrVersion's status when it is non-negative; otherwise runs the renamer through
 * tagwrightRun.
 */
#include "common/cmdline.h"
#include "tools/tagwright/tagwright.h"

int main(int argc, char **argv)
{
    int status = helpOrVersion(argc, argv, "tagwright", TOOL_HELP);
    if (status >= 0)
        return status;
    return tagwrightRun(argc, argv);
}
