/*
 * Writes the SVG pieces every picture shares into an OutBuf, in call order with nothing held back.
 * svgBegin opens the document with a fixed style sheet, a background and the title. The axis
 * writers draw a line, round ticks from tickStep and labels from formatBp or plain integers, and
 * svgEnd closes the document, so svgBegin's output must come first and svgEnd's last. Text taken
 * from the input goes through svgEscaped.
 */
#include "tools/plotwright/svg.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

static const char STYLE[] =
    "<style>\n"
    "text{font-family:sans-serif;font-size:11px;fill:#222}\n"
    ".title{font-size:15px;font-weight:bold}\n"
    ".small{font-size:9px}\n"
    ".axis{stroke:#444;stroke-width:1;fill:none}\n"
    ".grid{stroke:#ddd;stroke-width:0.5;fill:none}\n"
    ".fwd{stroke:#1f6fb4;fill:#1f6fb4;stroke-width:1.2}\n"
    ".rev{stroke:#e0701a;fill:#e0701a;stroke-width:1.2}\n"
    ".drop{stroke:#9a9a9a;fill:#9a9a9a;stroke-width:1}\n"
    ".kept{fill:#9bd18b;stroke:none}\n"
    ".depth{fill:#5a8fc8;stroke:none}\n"
    ".block{fill:#2b9348;stroke:none}\n"
    ".indel{fill:#d62828;stroke:none}\n"
    ".bar{fill:#7d9ec0;stroke:none}\n"
    ".cut{stroke:#d62828;stroke-width:1.5;stroke-dasharray:4 3}\n"
    "</style>\n";

void svgNum(OutBuf *o, double v)
{
    char buf[32];
    // One decimal, rounded by printf: 89.96 becomes "90.0" and then "90"; a value that rounds to
    // -0.0 comes out as "-0".
    int n = snprintf(buf, sizeof buf, "%.1f", v);
    // "12.0" -> "12": smaller files, same picture
    if (n >= 2 && buf[n - 1] == '0' && buf[n - 2] == '.')
        n -= 2;
    outWrite(o, buf, (size_t)n);
}

void svgEscaped(OutBuf *o, const char *text, int64_t len)
{
    for (int64_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)text[i];
        switch (c) {
        case '&': outStr(o, "&amp;"); break;
        case '<': outStr(o, "&lt;"); break;
        case '>': outStr(o, "&gt;"); break;
        case '"': outStr(o, "&quot;"); break;
        case '\'': outStr(o, "&apos;"); break;
        default: outChar(o, c < 0x20 || c >= 0x7f ? '?' : (char)c);
        }
    }
}

void svgText(OutBuf *o, double x, double y, const char *cls, const char *text)
{
    outStr(o, "<text x=\"");
    svgNum(o, x);
    outStr(o, "\" y=\"");
    svgNum(o, y);
    outChar(o, '"');
    // A null or empty class leaves the attribute out; svgLegend relies on this by passing "".
    if (cls != nullptr && cls[0] != 0) {
        outStr(o, " class=\"");
        outStr(o, cls);
        outChar(o, '"');
    }
    outChar(o, '>');
    svgEscaped(o, text, (int64_t)strlen(text));
    outStr(o, "</text>\n");
}

void svgBegin(OutBuf *o, int width, int height, const char *title, const char *input)
{
    outPrintf(o,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
              "viewBox=\"0 0 %d %d\">\n",
              width, height, width, height);
    outStr(o, "<title>");
    svgEscaped(o, title, (int64_t)strlen(title));
    outStr(o, ": ");
    svgEscaped(o, input, (int64_t)strlen(input));
    outStr(o, "</title>\n");
    outStr(o, STYLE);
    outPrintf(o, "<rect width=\"%d\" height=\"%d\" fill=\"#fff\"/>\n", width, height);
    outStr(o, "<text x=\"12\" y=\"22\" class=\"title\">");
    svgEscaped(o, title, (int64_t)strlen(title));
    outStr(o, "</text>\n<text x=\"12\" y=\"38\">");
    svgEscaped(o, input, (int64_t)strlen(input));
    outStr(o, "</text>\n");
}

void svgEnd(OutBuf *o)
{
    outStr(o, "</svg>\n");
}

int64_t tickStep(int64_t max, int n)
{
    if (max <= 0)
        return 1;
    // raw is max / n rounded up, p is the largest power of ten not above raw, and the step is the
    // first of 1, 2, 5 or 10 times p that covers raw. For max 200 and n 8: raw is 25 and p is 10,
    // 20 falls short, so the step is 50 and the ticks are 0, 50, 100, 150 and 200.
    int64_t raw = (max + n - 1) / n;
    int64_t p = 1;
    while (p * 10 <= raw)
        p *= 10;
    for (int64_t m : {1, 2, 5, 10})
        if (p * m >= raw)
            return p * m;
    return p * 10;
}

void formatBp(char *buf, int cap, int64_t v, int64_t step)
{
    // The unit follows the step, and exact thousands or millions are promoted when the step is at
    // least a tenth of that unit. With step 500, 1000 prints "1 kb" but 1500 prints "1500 bp";
    // with step 50, 100 stays "100 bp".
    if (v == 0)
        snprintf(buf, (size_t)cap, "0");
    else if (step >= 1000000 || (v % 1000000 == 0 && step >= 100000))
        snprintf(buf, (size_t)cap, "%g Mb", (double)v / 1e6);
    else if (step >= 1000 || (v % 1000 == 0 && step >= 100))
        snprintf(buf, (size_t)cap, "%g kb", (double)v / 1e3);
    else
        snprintf(buf, (size_t)cap, "%lld bp", (long long)v);
}

static void tickLabel(char *buf, int cap, int64_t v, int64_t step, bool bp)
{
    if (bp)
        formatBp(buf, cap, v, step);
    else
        snprintf(buf, (size_t)cap, "%lld", (long long)v);
}

void svgAxisX(OutBuf *o, const Frame *f, int64_t max, bool bp, const char *label)
{
    double y = f->y + f->h;
    outPrintf(o, "<path class=\"axis\" d=\"M%.1f %.1fH%.1f\"/>\n", f->x, y, f->x + f->w);
    int64_t step = tickStep(max, 8);
    // Ticks stop at the last multiple of step not above max, so the axis end may have no tick: max
    // 760 gives step 100 and a last tick at 700. With max 0 or below, only the line and the label
    // are written, and the division is never reached.
    for (int64_t v = 0; max > 0 && v <= max; v += step) {
        double x = f->x + f->w * (double)v / (double)max;
        outPrintf(o, "<path class=\"axis\" d=\"M%.1f %.1fv5\"/>\n", x, y);
        char buf[32];
        tickLabel(buf, sizeof buf, v, step, bp);
        outPrintf(o, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", x, y + 17, buf);
    }
    outPrintf(o, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", f->x + f->w / 2, y + 34);
    svgEscaped(o, label, (int64_t)strlen(label));
    outStr(o, "</text>\n");
}

void svgAxisY(OutBuf *o, const Frame *f, int64_t max, bool bp, const char *label)
{
    outPrintf(o, "<path class=\"axis\" d=\"M%.1f %.1fV%.1f\"/>\n", f->x, f->y, f->y + f->h);
    int64_t step = tickStep(max, 6);
    for (int64_t v = 0; max > 0 && v <= max; v += step) {
        // Values grow upward: 0 sits on the frame's bottom edge, f->y + f->h, and max sits on its
        // top edge.
        double y = f->y + f->h - f->h * (double)v / (double)max;
        outPrintf(o, "<path class=\"axis\" d=\"M%.1f %.1fh-5\"/>\n", f->x, y);
        char buf[32];
        tickLabel(buf, sizeof buf, v, step, bp);
        outPrintf(o, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", f->x - 7, y + 4, buf);
    }
    // The label is turned a quarter turn about its own anchor, which is 62 px left of the frame
    // and halfway down it.
    double x = f->x - 62, y = f->y + f->h / 2;
    outPrintf(o, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 %.1f %.1f)\">",
              x, y, x, y);
    svgEscaped(o, label, (int64_t)strlen(label));
    outStr(o, "</text>\n");
}

void svgLegend(OutBuf *o, double x, double y, const char *cls, const char *text)
{
    // The 12 px swatch starts 10 px above the text baseline, and the text starts 5 px past the
    // swatch's right edge.
    outPrintf(o, "<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"12\"/>\n", cls, x, y - 10);
    svgText(o, x + 17, y, "", text);
}
