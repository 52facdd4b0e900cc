// patch: one bar per output sequence of an AGP file (patchfold -agp), its
// pieces coloured by where they came from: kept stretches of the merged
// sequence (the component is the object itself), reference segments
// inserted forward or reverse, gaps.  Two passes: the first checks the
// lines and finds the longest object, the second draws.  Pieces narrower
// than a pixel are drawn together, an inserted one winning, so a bar has at
// most about as many rectangles as pixels; at most BARS objects are drawn.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/plotwright/plotwright.h"
#include "tools/plotwright/svg.h"
#include "tools/plotwright/tablelines.h"

// At most 200 objects get a bar, and the frame's height is the number of bars times ROW.
constexpr int BARS = 200;
// Each bar's row is 16 pixels tall. The rectangle is 12 pixels high, 2 pixels below the row's top,
// and the label's baseline sits 10 pixels below that.
constexpr double ROW = 16;

// These values index counts, bases and PIECE_CLASS. Gaps are drawn with the "drop" class.
enum { KEPT, FWD, REV, GAP };
static const char *const PIECE_CLASS[4] = {"kept", "fwd", "rev", "drop"};

// object is a pointer and a length rather than a terminated string. drawPatch copies it into last
// in order to compare it with later lines.
struct AgpLine {
    const char *object;
    int64_t object_len;
    int64_t beg, end;
    int kind;
};

// One AGP line checked; 0 for a comment or blank line, 1 for a piece.
static int parseAgp(TableLines *t, const char *line, int64_t len, AgpLine *a, PlotError *e)
{
    // Returning 0 for blank and comment lines lets both passes skip them.
    if (len == 0 || line[0] == '#')
        return 0;
    Fields f;
    splitFields(line, len, true, &f);
    // Eight columns pass this check so that a gap line can be accepted without a ninth column;
    // component lines are checked for nine further down.
    if (f.count < 8)
        return keepRefusal(e, t->path, t->line, "%d tab-separated columns, an AGP line has 9", f.count);
    // Columns 1 and 2 (counting from 0) are read with lower bounds 1 and beg, so a beg of 0 or an
    // end below beg is refused.
    if (!fieldInt(&f, 1, 1, INT64_MAX, &a->beg) || !fieldInt(&f, 2, a->beg, INT64_MAX, &a->end))
        return keepRefusal(e, t->path, t->line, "object_beg and object_end must be 1 <= beg <= end");
    a->object = f.text[0];
    a->object_len = f.len[0];
    if (f.len[4] != 1)
        return keepRefusal(e, t->path, t->line, "component_type must be one letter");
    char type = f.text[4][0];
    if (type == 'N' || type == 'U') {
        a->kind = GAP;
        return 1;
    }
    if (f.count < 9 || f.len[8] == 0)
        return keepRefusal(e, t->path, t->line, "a component line has 9 columns");
    char orient = f.text[8][0];
    bool self = f.len[5] == f.len[0] && memcmp(f.text[5], f.text[0], (size_t)f.len[0]) == 0;
    // A component named like its own object with '+' is a kept stretch. The same component with
    // '-' is REV. Any other component is REV with '-' and FWD with anything else, including '?'.
    a->kind = self && orient == '+' ? KEPT : orient == '-' ? REV : FWD;
    return 1;
}

// The run of pieces merged so far on the current bar. x0 is the frame's left edge and scale is
// pixels per base.
struct Bar {
    double x0, scale, y;
    int run_kind;
    double run_from, run_to;
    bool running;
};

static void flushRun(OutBuf *o, Bar *b)
{
    if (!b->running)
        return;
    outPrintf(o, "<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.2f\" height=\"%.0f\"/>\n",
              PIECE_CLASS[b->run_kind], b->run_from, b->y, b->run_to - b->run_from, ROW - 4);
    b->running = false;
}

// A piece covers x0 + (beg − 1)·scale to x0 + end·scale. It joins the current run when it touches
// the run (within 0.01 pixels) and either has the same kind or leaves the run under a pixel wide.
// Any kind other than KEPT, gaps included, takes over a KEPT run. For example, at 0.001 px per
// base, pieces 1..500 and 501..900 together span 0.9 pixels and merge into one rectangle.
static void addPiece(OutBuf *o, Bar *b, const AgpLine *a)
{
    double from = b->x0 + (double)(a->beg - 1) * b->scale, to = b->x0 + (double)a->end * b->scale;
    if (b->running && (b->run_kind == a->kind || to - b->run_from < 1) && from <= b->run_to + 0.01) {
        if (a->kind != KEPT && b->run_kind == KEPT)
            b->run_kind = a->kind;
        b->run_to = to;
        return;
    }
    // A run still under one pixel wide is taken over by a following non-kept piece even when the
    // merged run is wider than a pixel.
    if (b->running && b->run_to - b->run_from < 1 && a->kind != KEPT && from <= b->run_to + 0.01) {
        b->run_kind = a->kind;
        b->run_to = to;
        return;
    }
    flushRun(o, b);
    b->running = true;
    b->run_kind = a->kind;
    b->run_from = from;
    b->run_to = to;
}

int drawPatch(const char *agp, OutBuf *out, PlotError *e)
{
    TableLines t;
    const char *line;
    int64_t len;
    int64_t objects = 0, longest = 0, counts[4] = {0, 0, 0, 0}, bases[4] = {0, 0, 0, 0};
    // the object of the line before (assign reuses its room: no allocation
    // per line once it holds the longest name)
    std::string last;
    bool any = false;
    int64_t last_end = 0;
    AgpLine a;
    if (tableOpen(&t, agp, e) != 0)
        return -1;
    int got;
    while ((got = tableNext(&t, &line, &len, e)) == 1) {
        int p = parseAgp(&t, line, len, &a, e);
        if (p < 0) {
            tableClose(&t);
            return -1;
        }
        if (p == 0)
            continue;
        // An object is counted whenever the name differs from the line before. Lines for A, B, A
        // count 3 objects, and the second A must start again at 1.
        if (!any || last.compare(0, std::string::npos, a.object, (size_t)a.object_len) != 0) {
            objects++;
            last_end = 0;
            last.assign(a.object, (size_t)a.object_len);
            any = true;
        }
        // Each object must start at 1, and each line must begin one past the previous line's end.
        // For example, 1..500 followed by 502..900 is refused.
        if (a.beg != last_end + 1) {
            tableClose(&t);
            return keepRefusal(e, agp, t.line, "object_beg %lld does not follow the previous line's end %lld",
                              (long long)a.beg, (long long)last_end);
        }
        last_end = a.end;
        // Every bar shares one scale set by the largest end of any object.
        if (a.end > longest)
            longest = a.end;
        counts[a.kind]++;
        bases[a.kind] += a.end - a.beg + 1;
    }
    tableClose(&t);
    if (got < 0)
        return -1;

    // For example, 3 objects give a frame height of 48 and an image height of 80 + 48 + 70 = 198.
    int bars = objects < BARS ? (int)objects : BARS;
    Frame f = {190, 80, 700, bars * ROW};
    int height = (int)(f.y + f.h + 70);
    svgBegin(out, 1100, height, "Patched sequences: kept stretches and inserted segments", agp);
    svgAxisX(out, &f, longest, true, "position in the output sequence");
    double lx = 905;
    svgLegend(out, lx, 90, "kept", "kept");
    svgLegend(out, lx, 110, "fwd", "inserted +");
    svgLegend(out, lx, 130, "rev", "inserted -");
    if (counts[GAP] > 0)
        svgLegend(out, lx, 150, "drop", "gap");
    char note[160];
    snprintf(note, sizeof note, "%lld sequences", (long long)objects);
    svgText(out, lx, 176, "small", note);
    snprintf(note, sizeof note, "%lld segments inserted", (long long)(counts[FWD] + counts[REV]));
    svgText(out, lx, 190, "small", note);
    snprintf(note, sizeof note, "%lld bp inserted", (long long)(bases[FWD] + bases[REV]));
    svgText(out, lx, 204, "small", note);
    if (objects > bars) {
        snprintf(note, sizeof note, "first %d of %lld drawn", bars, (long long)objects);
        svgText(out, lx, 218, "small", note);
    }

    if (tableOpen(&t, agp, e) != 0)
        return -1;
    Bar b = {};
    b.x0 = f.x;
    // With no pieces, longest is 0 and the scale is 0 rather than a division by zero.
    b.scale = longest > 0 ? f.w / (double)longest : 0;
    // drawn starts at −1, so the first object becomes row 0 at f.y + 2.
    int64_t drawn = -1;
    any = false;
    while ((got = tableNext(&t, &line, &len, e)) == 1) {
        // The first pass has already refused any bad line, so results other than 1 are skipped
        // here.
        if (parseAgp(&t, line, len, &a, e) != 1)
            continue;
        if (!any || last.compare(0, std::string::npos, a.object, (size_t)a.object_len) != 0) {
            flushRun(out, &b);
            drawn++;
            last.assign(a.object, (size_t)a.object_len);
            any = true;
            // The bar before is flushed before the break, so the flushRun after the loop does
            // nothing.
            if (drawn >= bars)
                break;
            b.y = f.y + (double)drawn * ROW + 2;
            outPrintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">", f.x - 6, b.y + 10);
            // Labels are cut to at most 28 bytes and escaped.
            svgEscaped(out, a.object, a.object_len < 28 ? a.object_len : 28);
            outStr(out, "</text>\n");
        }
        addPiece(out, &b, &a);
    }
    flushRun(out, &b);
    tableClose(&t);
    if (got < 0)
        return -1;
    svgEnd(out);
    return 0;
}
