// plotwright's readers and pictures on in-memory files.  The first byte picks
// the picture (links, links with a kept table, patch, coverage, coverage with
// a report, lengths); the rest is the input, cut at 0x1e bytes into the
// picture's files.  A run either refuses with a reason naming an input, or
// writes one SVG document under 2 MB whose every byte is printable ASCII or
// a line feed (every name escaped).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "fuzz/memfile.h"
#include "tools/plotwright/plotwright.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int pick = data[0] % 6;
    int parts = pick == 1 || pick == 4 ? 2 : 1;
    std::vector<std::string> in = splitInput(data + 1, size - 1, parts);
    if (anyLooksPacked(in))
        return 0;
    MemFile files[2];
    for (int i = 0; i < parts; i++)
        memFileOpen(&files[i], in[(size_t)i].data(), in[(size_t)i].size());

    OutputCapture cap;
    outputStart(&cap);
    PlotError e;
    e.text[0] = 0;
    int r;
    switch (pick) {
    case 0:
    case 1: {
        LinksJob j = {files[0].path, parts == 2 ? files[1].path : nullptr};
        r = drawLinks(&j, &cap.out, &e);
        break;
    }
    case 2:
        r = drawPatch(files[0].path, &cap.out, &e);
        break;
    case 3:
    case 4: {
        CoverageJob j = {files[0].path, parts == 2 ? files[1].path : nullptr};
        r = drawCoverage(&j, &cap.out, &e);
        break;
    }
    default: {
        LengthsJob j = {files[0].path, 50};
        r = drawLengths(&j, &cap.out, &e);
        break;
    }
    }
    std::string svg = outputEnd(&cap);
    if (r != 0) {
        bool names_input = false;
        for (int i = 0; i < parts; i++)
            names_input |= strncmp(e.text, files[i].path, strlen(files[i].path)) == 0;
        FUZZ_CHECK(names_input);
    } else {
        FUZZ_CHECK(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0) == 0);
        FUZZ_CHECK(svg.size() >= 7 && svg.compare(svg.size() - 7, 7, "</svg>\n") == 0);
        FUZZ_CHECK(svg.size() < (2u << 20));
        for (unsigned char c : svg)
            FUZZ_CHECK(c == '\n' || (c >= 0x20 && c < 0x7f));
    }
    for (int i = 0; i < parts; i++)
        memFileClose(&files[i]);
    return 0;
}
