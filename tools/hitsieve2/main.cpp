// hitsieve2: writes every row of a 13-column hit table back as a 14-column
// line with the read name, locus name and reference number split out.
#include "common/cmdline.h"
#include "tools/hitsieve2/hitsieve2.h"

int main(int argc, char **argv)
{
    int status = helpOrVersion(argc, argv, "hitsieve2", TOOL_HELP);
    if (status >= 0)
        return status;
    return hitsieve2::runHitsieve2(argc, argv);
}
