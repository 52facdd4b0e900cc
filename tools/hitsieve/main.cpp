// hitsieve: reports the co-linear blocks and indel candidates of a hit table,
// then writes the table back.
#include "common/cmdline.h"
#include "tools/hitsieve/hitsieve.h"

int main(int argc, char **argv)
{
    int status = helpOrVersion(argc, argv, "hitsieve", TOOL_HELP);
    if (status >= 0)
        return status;
    return hitsieve::runHitsieve(argc, argv);
}
