// links: reference along x, merged records along y (each in index order,
// laid end to end, boundaries marked), each link a segment from
// (ref_start, merge_start) to (ref_end, merge_end), a reverse link from
// (ref_start + 1, merge_end) to (ref_end + 1, merge_start), the reference
// bases it takes.  A record's extent is
// the largest position its links reach: the table holds no lengths.
//
// Two passes: the first finds the extents, the second draws.  Up to
// LINE_LINKS links each become a <line>; beyond, the links are rasterised
// onto a GRID x GRID grid per kind, so the file's size has a bound.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/linktable/linktable.h"
#include "tools/plotwright/plotwright.h"
#include "tools/plotwright/svg.h"

// The first pass counts the links in LINKS only, and plot.lines compares that count with this
// limit. A table of exactly 5000 links is drawn as 5000 lines; a table of 5001 links is drawn
// binned. KEPT never affects the choice.
constexpr int64_t LINE_LINKS = 5000;
// The grid holds 3 × 160 × 160 = 76800 one-byte cells. In the 780 × 560 frame each cell is drawn
// as a 4.875 × 3.5 pixel square.
constexpr int GRID = 160;
// Equal to 16777216. nextLink refuses any index at or beyond this, which caps the vectors that
// grow() resizes by index at that many entries.
constexpr int64_t INDEX_MAX = 1 << 24;
// Boundary lines are drawn on an axis only when it has at most 400 records. With more, that axis
// gets no boundary lines at all.
constexpr int BOUNDARIES_MAX = 400;

// These values index KIND_CLASS, Plot::drawn and the grid's planes, so the three must stay in this
// order.
enum { FWD = 0, REV = 1, DROP = 2 };

// One open reading of a link table, from passOpen to passClose. The pass owns buf and frees it in
// passClose.
struct LinkPass {
    InFile in;
    LinkReader r;
    char *buf;
    const char *path;
};

// When opening or allocating fails, passOpen closes whatever it had opened and records the
// refusal, so the caller must not call passClose.
static int passOpen(LinkPass *p, const char *path, PlotError *e)
{
    p->path = path;
    if (inOpen(&p->in, path) != 0)
        return keepRefusal(e, path, 0, "%s", inOpenError());
    p->buf = (char *)malloc(LINK_READ_BUFFER);
    if (p->buf == nullptr) {
        inClose(&p->in);
        return keepRefusal(e, path, 0, "out of memory");
    }
    linkReaderInit(&p->r, &p->in, p->buf, LINK_READ_BUFFER, MERGE_INDEX_64);
    return 0;
}

static void passClose(LinkPass *p)
{
    free(p->buf);
    inClose(&p->in);
}

// The next link, checked: 1, 0 at the end, -1 with the reason.
static int nextLink(LinkPass *p, Link *l, PlotError *e)
{
    // A negative result is a read failure, and the reason comes from the input, not from the link.
    int got = readLink(&p->r, l);
    if (got < 0)
        return keepRefusal(e, p->path, 0, "%s", inReadError(&p->in));
    if (got == 0)
        return 0;
    // row is the reader's link count less one. It is the link's index in the message, and
    // linkLineNumber turns it into a line number.
    int64_t row = p->r.links - 1;
    const char *bad = nullptr;
    // The checks run in order and the first failure decides the message. A reverse link may have
    // ref_start −1, because endpoints() draws it one base further along; such a link starts at x
    // position 0.
    if (l->range.column != 0)
        bad = "a number does not fit its column";
    else if (l->ref_index < 0 || l->merge_index < 0 || l->merge_index >= INDEX_MAX ||
             l->ref_index >= INDEX_MAX)
        bad = "ref_index or merge_index below 0 or beyond 16777215";
    else if (l->ref_start < (l->strand != 0 ? -1 : 0) || l->ref_end < 0 || l->merge_start < 0 ||
             l->merge_end < 0)
        bad = "a position below 0";
    if (bad != nullptr)
        return keepRefusal(e, p->path, linkLineNumber(p->path, row, MERGE_INDEX_64), "link %lld: %s",
                          (long long)row, bad);
    return 1;
}

// Growing pads the vector with zeros up to index + 1 and keeps the largest reach seen. For
// example, index 3 on an empty vector gives {0, 0, 0, reach}. A record that no link reaches keeps
// extent 0 and takes no width on the axis.
static void grow(std::vector<int64_t> *ext, int64_t index, int64_t reach)
{
    if ((int64_t)ext->size() <= index)
        ext->resize((size_t)index + 1, 0);
    if ((*ext)[(size_t)index] < reach)
        (*ext)[(size_t)index] = reach;
}

// Extents become offsets: off[i] is where record i starts on its axis;
// returns the axis's total.
static int64_t offsets(std::vector<int64_t> *ext)
{
    // Turns the extents into start offsets in place, as an exclusive running sum: {5, 0, 7}
    // becomes {0, 5, 5} with total 12. After this call the vector no longer holds extents.
    int64_t total = 0;
    for (int64_t &v : *ext) {
        int64_t len = v;
        v = total;
        total += len;
    }
    return total;
}

// All seven fields must match. This is what lets the drawing pass step through KEPT alongside
// LINKS.
static bool sameLink(const Link *a, const Link *b)
{
    return a->ref_index == b->ref_index && a->merge_index == b->merge_index &&
           a->strand == b->strand && a->ref_start == b->ref_start && a->ref_end == b->ref_end &&
           a->merge_start == b->merge_start && a->merge_end == b->merge_end;
}

// State shared by the drawing pass. ref_off and merge_off point at the vectors after offsets().
// The totals are never 0, so the scale divisions stay finite. grid is allocated only when lines is
// false. drawn counts the links of each kind in either mode.
struct Plot {
    Frame f;
    const std::vector<int64_t> *ref_off, *merge_off;
    double ref_total, merge_total;
    bool lines;
    std::vector<unsigned char> grid; // 3 kinds x GRID x GRID
    int64_t drawn[3];
};

// Maps a link to pixels: its record's offset plus the position, scaled by the axis total. For
// example, with offset 0, ref_total 1000 and width 780, a ref_start of 100 gives x = 90 + 78 =
// 168. A reverse link swaps its y ends, so it slopes the other way.
static void endpoints(const Plot *p, const Link *l, double *x1, double *y1, double *x2, double *y2)
{
    double rx = (double)(*p->ref_off)[(size_t)l->ref_index];
    double my = (double)(*p->merge_off)[(size_t)l->merge_index];
    // a reverse link takes ref_start + 1 to ref_end: one further along
    double shift = l->strand != 0 ? 1 : 0;
    *x1 = p->f.x + p->f.w * (rx + l->ref_start + shift) / p->ref_total;
    *x2 = p->f.x + p->f.w * (rx + l->ref_end + shift) / p->ref_total;
    // SVG's y grows downward, so position 0 sits at the frame's bottom edge, f.y + f.h = 630.
    double ys = p->f.y + p->f.h - p->f.h * (my + l->merge_start) / p->merge_total;
    double ye = p->f.y + p->f.h - p->f.h * (my + l->merge_end) / p->merge_total;
    *y1 = l->strand == 0 ? ys : ye;
    *y2 = l->strand == 0 ? ye : ys;
}

static const char *const KIND_CLASS[3] = {"fwd", "rev", "drop"};

// drawn is counted before the mode is chosen, so drawn[DROP] gives the dropped count whether the
// links are drawn as lines or binned.
static void drawOne(OutBuf *o, Plot *p, const Link *l, int kind)
{
    double x1, y1, x2, y2;
    endpoints(p, l, &x1, &y1, &x2, &y2);
    p->drawn[kind]++;
    if (p->lines) {
        outPrintf(o, "<line class=\"%s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n",
                  KIND_CLASS[kind], x1, y1, x2, y2);
        return;
    }
    // grid cells along the segment, stepping by half a cell
    double gx1 = (x1 - p->f.x) / p->f.w * GRID, gx2 = (x2 - p->f.x) / p->f.w * GRID;
    double gy1 = (y1 - p->f.y) / p->f.h * GRID, gy2 = (y2 - p->f.y) / p->f.h * GRID;
    double dx = gx2 - gx1, dy = gy2 - gy1;
    double span = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy) ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    // Samples twice per cell along the longer side, so consecutive samples never skip a cell. For
    // example, a segment spanning 10 cells in x and 3 in y takes 21 steps of about 0.48 cells
    // each. An end on the far edge (grid coordinate 160) is clamped into cell 159.
    int steps = (int)(span * 2) + 1;
    for (int s = 0; s <= steps; s++) {
        int cx = (int)(gx1 + dx * s / steps), cy = (int)(gy1 + dy * s / steps);
        if (cx < 0) cx = 0;
        if (cx >= GRID) cx = GRID - 1;
        if (cy < 0) cy = 0;
        if (cy >= GRID) cy = GRID - 1;
        // The grid is laid out as one plane per kind, then rows, then columns.
        p->grid[((size_t)kind * GRID + (size_t)cy) * GRID + (size_t)cx] = 1;
    }
}

// Writes one path per kind that has links, with each set cell as a closed square subpath. Because
// SVG paints in document order, DROP lies over REV, and REV lies over FWD.
static void drawGrid(OutBuf *o, const Plot *p)
{
    double cw = p->f.w / GRID, ch = p->f.h / GRID;
    for (int kind = 0; kind < 3; kind++) {
        if (p->drawn[kind] == 0)
            continue;
        outPrintf(o, "<path class=\"%s\" stroke=\"none\" d=\"", KIND_CLASS[kind]);
        for (int cy = 0; cy < GRID; cy++)
            for (int cx = 0; cx < GRID; cx++)
                if (p->grid[((size_t)kind * GRID + (size_t)cy) * GRID + (size_t)cx])
                    outPrintf(o, "M%.1f %.1fh%.1fv%.1fh-%.1fz", p->f.x + cx * cw, p->f.y + cy * ch, cw,
                              ch, cw);
        outStr(o, "\"/>\n");
    }
}

// Lines start from record 1, because record 0 begins at the axis origin. Records with extent 0
// give lines that coincide with their neighbour's.
static void boundaries(OutBuf *o, const Plot *p)
{
    if (p->ref_off->size() <= BOUNDARIES_MAX)
        for (size_t i = 1; i < p->ref_off->size(); i++)
            outPrintf(o, "<path class=\"grid\" d=\"M%.1f %.1fv%.1f\"/>\n",
                      p->f.x + p->f.w * (double)(*p->ref_off)[i] / p->ref_total, p->f.y, p->f.h);
    if (p->merge_off->size() <= BOUNDARIES_MAX)
        for (size_t i = 1; i < p->merge_off->size(); i++)
            outPrintf(o, "<path class=\"grid\" d=\"M%.1f %.1fh%.1f\"/>\n", p->f.x,
                      p->f.y + p->f.h - p->f.h * (double)(*p->merge_off)[i] / p->merge_total, p->f.w);
}

// LINKS is read twice: once for extents and the count, and once to draw. When KEPT is given, it is
// read once just to count its links, and then again in step with LINKS.
int drawLinks(const LinksJob *job, OutBuf *out, PlotError *e)
{
    std::vector<int64_t> ref_ext, merge_ext;
    int64_t links = 0, kept_links = 0;
    LinkPass p;
    Link l;
    if (passOpen(&p, job->links, e) != 0)
        return -1;
    int got;
    while ((got = nextLink(&p, &l, e)) == 1) {
        links++;
        int64_t rs = l.ref_start, re = l.ref_end;
        // A reverse link reaches one base further because it is drawn shifted by one. For example,
        // a reverse link with ref_start 200 and ref_end 150 reaches 201.
        grow(&ref_ext, l.ref_index, (rs > re ? rs : re) + (l.strand != 0 ? 1 : 0));
        grow(&merge_ext, l.merge_index, l.merge_start > l.merge_end ? l.merge_start : l.merge_end);
    }
    passClose(&p);
    // nextLink has already filled e.
    if (got < 0)
        return -1;
    if (job->kept != nullptr) {
        if (passOpen(&p, job->kept, e) != 0)
            return -1;
        while ((got = nextLink(&p, &l, e)) == 1)
            kept_links++;
        passClose(&p);
        if (got < 0)
            return -1;
    }

    Plot plot;
    plot.f = {90, 70, 780, 560};
    plot.ref_off = &ref_ext;
    plot.merge_off = &merge_ext;
    int64_t ref_total = offsets(&ref_ext), merge_total = offsets(&merge_ext);
    // A total of 0 (no links, or all at position 0) is scaled as 1. The axes still receive the
    // integer totals.
    plot.ref_total = ref_total > 0 ? (double)ref_total : 1;
    plot.merge_total = merge_total > 0 ? (double)merge_total : 1;
    plot.lines = links <= LINE_LINKS;
    if (!plot.lines)
        plot.grid.assign((size_t)3 * GRID * GRID, 0);
    memset(plot.drawn, 0, sizeof plot.drawn);

    // Boundaries and axes are written before the links, so the links paint over them.
    svgBegin(out, 1000, 720, "Merge links: reference against merged records", job->links);
    boundaries(out, &plot);
    svgAxisX(out, &plot.f, ref_total, true, "reference (records in index order)");
    svgAxisY(out, &plot.f, merge_total, true, "merged records (in index order)");

    LinkPass k;
    Link kl;
    int kept_got = 0;
    if (passOpen(&p, job->links, e) != 0)
        return -1;
    if (job->kept != nullptr) {
        if (passOpen(&k, job->kept, e) != 0) {
            passClose(&p);
            return -1;
        }
        // kl is always the next KEPT link not yet matched, read one ahead.
        kept_got = nextLink(&k, &kl, e);
    }
    while ((got = nextLink(&p, &l, e)) == 1) {
        int kind = l.strand == 0 ? FWD : REV;
        if (job->kept != nullptr) {
            // A link counts as kept only if it equals the head of KEPT, and then KEPT advances.
            // For example, LINKS a b c with KEPT a c keeps a and c and drops b. If reading KEPT
            // fails, kept_got stays negative, the remaining links are marked dropped, and the run
            // returns −1 after the loop.
            if (kept_got == 1 && sameLink(&l, &kl))
                kept_got = nextLink(&k, &kl, e);
            else
                kind = DROP;
        }
        drawOne(out, &plot, &l, kind);
    }
    passClose(&p);
    if (job->kept != nullptr)
        passClose(&k);
    if (got < 0 || kept_got < 0)
        return -1;
    if (!plot.lines)
        drawGrid(out, &plot);

    double lx = 885;
    svgLegend(out, lx, 90, "fwd", "forward");
    svgLegend(out, lx, 110, "rev", "reverse");
    if (job->kept != nullptr)
        svgLegend(out, lx, 130, "drop", "dropped");
    char note[160];
    snprintf(note, sizeof note, "%lld links", (long long)links);
    svgText(out, lx, 160, "small", note);
    if (job->kept != nullptr) {
        // The kept count is the number of links less the dropped ones, not the number of links in
        // KEPT.
        snprintf(note, sizeof note, "%lld kept, %lld dropped", (long long)(links - plot.drawn[DROP]),
                 (long long)plot.drawn[DROP]);
        svgText(out, lx, 174, "small", note);
        // These counts differ when KEPT holds links that are unmatched or out of order. For
        // example, LINKS a b with KEPT b a drops a and keeps b, which gives 1 kept against 2 kept
        // links.
        if (links - plot.drawn[DROP] != kept_links)
            svgText(out, lx, 188, "small", "(kept table is not a subset in order)");
    }
    if (!plot.lines)
        svgText(out, lx, 202, "small", "binned: more links than pixels");
    svgEnd(out);
    return 0;
}
