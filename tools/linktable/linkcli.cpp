/*
 * Reads the shared command line of the link tools. startLinkTool does the process setup and
 * answers a bare call with the usage line. It then lets scanLinkOptions fill a LinkSettings from
 * the option words and checks that enough positional arguments follow them.
 */
#include "tools/linktable/linktable.h"

#include <cstdio>

#include "common/cmdline.h"
#include "common/outbuf.h"

int scanLinkOptions(const char *program, int argc, char **argv, LinkSettings *s, bool with_agp, OutBuf *out)
{
    // Defaults are set before scanning, so a setting stays valid when its option is absent.
    s->fastq_flag = 1;
    s->name_flag = 0;
    s->agp = nullptr;
    const OptionDef defs[] = {
        {"-fastq", &s->fastq_flag, nullptr, 0, nullptr},
        {"-name", &s->name_flag, nullptr, 0, nullptr},
        {"-agp", nullptr, nullptr, 0, nullptr},
    };
    // This counts on "-agp" being the last entry of defs: without with_agp the table simply ends
    // one entry early.
    int ndefs = (int)(sizeof defs / sizeof defs[0]) - (with_agp ? 0 : 1);
    int p = scanOptions(argc, argv, defs, ndefs, program, out);
    if (p > 0 && with_agp)
        s->agp = optionText(argc, argv, defs, ndefs, "-agp");
    return p;
}

// patchfold's usage line, or linkprune's own for a program that takes the
// table alone.
void printLinkUsage(const char *program, int needed, OutBuf *out)
{
    if (needed == 1) {
        outPrintf(out, "Usage: %s [-fastq N] [-name N] <merge_link_file>\n", program);
        return;
    }
    outPrintf(out, "Usage: %s <merge_link_file> <input_ref_fastq_file> <input_merge_fastq_file> "
           "<output_fastq_file\n",
           program);
}

int startLinkTool(const char *program, int argc, char **argv, int needed, OutBuf *out, const char **agp)
{
    if (toolStart() != 0)
        return -1;
    if (argc < 2) {
        printLinkUsage(argv[0], needed, out);
        return -1;
    }
    LinkSettings settings;
    int p = scanLinkOptions(program, argc, argv, &settings, agp != nullptr, out);
    if (p < 0)
        return -1;
    if (agp != nullptr)
        *agp = settings.agp;
    // Index p + needed - 1 is the last positional argument the program needs. With needed 4 and p
    // 1, argv[4] must exist.
    if (argumentAt(argc, argv, p + needed - 1) == nullptr) {
        printLinkUsage(argv[0], needed, out);
        return -1;
    }
    return p;
}
