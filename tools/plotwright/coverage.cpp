// coverage: read depth along each reference of a 14-column hit table,
// averaged over BINS bins per reference, for the PANELS references with the
// most hits; with hitsieve's output, its co-linear blocks ("www" lines) and
// indel candidates ("hit:-1"/"hit:-2" lines) marked under the depth.
//
// Columns used: 2 reference name, 5 reference index, 8 and 9 the hit's span
// on the reference, 14 the reference's length.  One pass over the table
// counts hits per reference index (24 bytes per index) and adds up depth.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/plotwright/plotwright.h"
#include "tools/plotwright/svg.h"
#include "tools/plotwright/tablelines.h"

// At most this many references get a panel: those with the most hit rows.
constexpr int PANELS = 8;
// Bins per panel; the frame is BINS units wide, so bin b is drawn at x 90 + b.
constexpr int BINS = 760;
// Column 5 must lie below 2^24, which bounds the count vector that is resized to the highest index
// plus one.
constexpr int64_t REF_INDEX_MAX = 1 << 24;
constexpr double PANEL_H = 150, DEPTH_H = 95;

// One hit row's columns; name is column 2's text, copied by its length name_len and not by a
// terminator.
struct HitRow {
    int64_t refdex, from, to, reflen;
    const char *name;
    int64_t name_len;
};

// Returns 0 with h filled, or keepRefusal's result naming the file and line; fieldInt takes
// zero-based column numbers, so 4 is column 5.
static int parseHit(TableLines *t, const char *line, int64_t len, HitRow *h, PlotError *e)
{
    Fields f;
    splitFields(line, len, false, &f);
    if (f.count == 0)
        return keepRefusal(e, t->path, t->line, "an empty line, a hit row has 14 columns");
    if (f.count < 14)
        return keepRefusal(e, t->path, t->line, "%d columns, a hit row has 14", f.count);
    int64_t a, b;
    if (!fieldInt(&f, 4, 0, REF_INDEX_MAX - 1, &h->refdex))
        return keepRefusal(e, t->path, t->line, "column 5 (reference index) is not a number from 0 to %lld",
                          (long long)REF_INDEX_MAX - 1);
    if (!fieldInt(&f, 7, 0, INT32_MAX, &a) || !fieldInt(&f, 8, 0, INT32_MAX, &b))
        return keepRefusal(e, t->path, t->line, "columns 8 and 9 (span on the reference) are not positions");
    if (!fieldInt(&f, 13, 0, INT32_MAX, &h->reflen))
        return keepRefusal(e, t->path, t->line, "column 14 (reference length) is not a length");
    h->from = a < b ? a : b;
    h->to = a < b ? b : a;
    h->name = f.text[1];
    h->name_len = f.len[1];
    return 0;
}

// One reference's plot: depth[b] is the mean depth over bin b, block and indel flag the bins
// touched by report lines, and name holds up to 120 characters plus a terminator.
struct Panel {
    int64_t refdex, length, hits;
    char name[121];
    double depth[BINS];
    unsigned char block[BINS], indel[BINS];
};

// Spreads the hit's bases over [from, to) across the bins they cover, each as a fraction of the
// bin's width. With length 7600 a bin is 10 bases, and a hit 15..35 adds 0.5 to bin 1, 1.0 to bin
// 2 and 0.5 to bin 3: 20 bases times 0.1.
static void addDepth(Panel *p, int64_t from, int64_t to)
{
    if (p->length <= 0 || to <= from)
        return;
    double per_base = (double)BINS / (double)p->length;
    int64_t b0 = (int64_t)((double)from * per_base), b1 = (int64_t)((double)(to - 1) * per_base);
    // A hit starting at or past the length gives b0 >= BINS and adds nothing, neither here nor in
    // the loop.
    if (b0 == b1 && b0 < BINS) {
        // most hits lie within one bin
        p->depth[b0] += (double)(to - from) * per_base;
        return;
    }
    double w = (double)p->length / BINS;
    for (int64_t b = b0 < 0 ? 0 : b0; b <= b1 && b < BINS; b++) {
        double lo = (double)b * w, hi = lo + w;
        double s = (double)from > lo ? (double)from : lo, x = (double)to < hi ? (double)to : hi;
        if (x > s)
            p->depth[b] += (x - s) / w;
    }
}

// Flags every bin from the one holding from to the one holding to, both inclusive: with 10-base
// bins, 5..20 flags bins 0, 1 and 2. Negative starts are clamped to bin 0.
static void mark(unsigned char *row, const Panel *p, int64_t from, int64_t to)
{
    if (p->length <= 0)
        return;
    double w = (double)p->length / BINS;
    int64_t b0 = (int64_t)((double)from / w), b1 = (int64_t)((double)to / w);
    for (int64_t b = std::max<int64_t>(b0, 0); b <= b1 && b < BINS; b++)
        row[b] = 1;
}

// "www" and "hit:-" lines of hitsieve's output marked on the panels.
static int readReport(const char *path, std::vector<Panel> *panels, const std::vector<int> &slot,
                      int64_t *blocks, int64_t *indels, PlotError *e)
{
    TableLines t;
    const char *line;
    int64_t len;
    if (tableOpen(&t, path, e) != 0)
        return -1;
    int got;
    while ((got = tableNext(&t, &line, &len, e)) == 1) {
        // Both prefixes need text after their space; len > 6 keeps the 7-byte compare inside the
        // line.
        bool www = len > 4 && memcmp(line, "www ", 4) == 0;
        bool indel = len > 6 && (memcmp(line, "hit:-1 ", 7) == 0 || memcmp(line, "hit:-2 ", 7) == 0);
        if (!www && !indel)
            continue;
        Fields f;
        splitFields(line, len, false, &f);
        int64_t refdex, a, b;
        // Columns 3, 7 and 8: the reference index and the span, whose ends may be negative or in
        // either order.
        if (!fieldInt(&f, 2, 0, INT64_MAX, &refdex) || !fieldInt(&f, 6, INT32_MIN, INT32_MAX, &a) ||
            !fieldInt(&f, 7, INT32_MIN, INT32_MAX, &b)) {
            tableClose(&t);
            return keepRefusal(e, path, t.line, "a %s line without its reference index and span",
                              www ? "www" : "hit:-");
        }
        (www ? *blocks : *indels) += 1;
        // The line was counted above even if its reference is not drawn; an index past the hit
        // table's or without a panel is skipped here.
        if (refdex >= (int64_t)slot.size() || slot[(size_t)refdex] < 0)
            continue;
        Panel *p = &(*panels)[(size_t)slot[(size_t)refdex]];
        mark(www ? p->block : p->indel, p, std::min(a, b), std::max(a, b));
    }
    tableClose(&t);
    return got < 0 ? -1 : 0;
}

static void drawPanel(OutBuf *o, const Panel *p, double top, bool report)
{
    Frame f = {90, top + 18, BINS, DEPTH_H};
    double most = 0;
    for (double d : p->depth)
        most = std::max(most, d);
    // The axis tops out at the highest bin rounded up, and at least 1, so an empty panel does not
    // divide by zero below.
    int64_t axis_max = (int64_t)std::ceil(most);
    if (axis_max < 1)
        axis_max = 1;
    char head[200];
    snprintf(head, sizeof head, "%s (index %lld, %lld hits)", p->name, (long long)p->refdex,
             (long long)p->hits);
    svgText(o, f.x, top + 10, "", head);
    // One closed step outline: from the left baseline each bin moves across at the previous height
    // to its left edge, then up or down to its own depth; the final H and V return to the
    // baseline.
    outStr(o, "<path class=\"depth\" d=\"M");
    svgNum(o, f.x);
    outChar(o, ' ');
    svgNum(o, f.y + f.h);
    for (int b = 0; b < BINS; b++) {
        double y = f.y + f.h - f.h * p->depth[b] / (double)axis_max;
        outStr(o, "H");
        svgNum(o, f.x + b);
        outStr(o, "V");
        svgNum(o, y);
    }
    outStr(o, "H");
    svgNum(o, f.x + BINS);
    outStr(o, "V");
    svgNum(o, f.y + f.h);
    outStr(o, "z\"/>\n");
    svgAxisY(o, &f, axis_max, false, "depth");
    outPrintf(o, "<path class=\"axis\" d=\"M%.1f %.1fH%.1f\"/>\n", f.x, f.y + f.h, f.x + f.w);
    int64_t step = tickStep(p->length, 8);
    // Ticks every step from 0 up to the length; a zero length draws none and never divides by it.
    for (int64_t v = 0; p->length > 0 && v <= p->length; v += step) {
        double x = f.x + f.w * (double)v / (double)p->length;
        char buf[32];
        formatBp(buf, sizeof buf, v, step);
        outPrintf(o, "<path class=\"axis\" d=\"M%.1f %.1fv4\"/>\n", x, f.y + f.h);
        outPrintf(o, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" class=\"small\">%s</text>\n", x,
                  f.y + f.h + 13, buf);
    }
    if (!report)
        return;
    const unsigned char *rows[2] = {p->block, p->indel};
    const char *cls[2] = {"block", "indel"};
    // Each run of flagged bins becomes one rectangle, the block row 17 units under the baseline
    // and the indel row 7 below that.
    for (int r = 0; r < 2; r++) {
        double y = f.y + f.h + 17 + r * 7;
        for (int b = 0; b < BINS;) {
            if (!rows[r][b]) {
                b++;
                continue;
            }
            int s = b;
            while (b < BINS && rows[r][b])
                b++;
            outPrintf(o, "<rect class=\"%s\" x=\"%d\" y=\"%.1f\" width=\"%d\" height=\"5\"/>\n", cls[r],
                      (int)f.x + s, y, b - s);
        }
    }
}

// Depth is added up in the one pass for the first TRACKED references met
// (their length, column 14, is on every row); only when more references
// than that have hits, and one drawn was not among them, does a second pass
// add up its depth.
constexpr size_t TRACKED = 256;

// Per reference index: its hit rows, the largest of column 14 and of any hit end over its rows,
// and its position in the panels adding up depth.
struct RefCount {
    int64_t hits, length;
    int panel;   // index into the panels adding up depth, or -1
};

// Opens a panel on a reference's first row; its length and name come from that row only, while
// refdex and hits are set when the drawn panels are copied out.
static void track(std::vector<Panel> *panels, RefCount *c, const HitRow *h)
{
    c->panel = (int)panels->size();
    panels->emplace_back();
    Panel *p = &panels->back();
    memset(p, 0, sizeof *p);
    p->refdex = -1;
    p->length = std::max(h->reflen, h->to);
    size_t n = (size_t)std::min<int64_t>(h->name_len, sizeof p->name - 1);
    memcpy(p->name, h->name, n);
    p->name[n] = 0;
}

// One pass over the table: hits counted for every reference, depth added for
// those with a panel.  The second pass adds depth only for the drawn
// references that got their panel after the first (index TRACKED and up)
// and counts nothing.
static int hitPass(const char *path, std::vector<RefCount> *refs, std::vector<Panel> *panels, bool second,
                   int64_t *rows, PlotError *e)
{
    TableLines t;
    const char *line;
    int64_t len;
    HitRow h;
    if (tableOpen(&t, path, e) != 0)
        return -1;
    int got;
    while ((got = tableNext(&t, &line, &len, e)) == 1) {
        if (parseHit(&t, line, len, &h, e) != 0) {
            got = -1;
            break;
        }
        if (!second) {
            if ((int64_t)refs->size() <= h.refdex)
                refs->resize((size_t)h.refdex + 1, RefCount{0, 0, -1});
            RefCount *c = &(*refs)[(size_t)h.refdex];
            // Zero hits means this is the reference's first row; once TRACKED panels exist, later
            // references get none in this pass.
            if (c->hits == 0 && panels->size() < TRACKED)
                track(panels, c, &h);
            c->hits++;
            c->length = std::max({c->length, h.reflen, h.to});
            (*rows)++;
            if (c->panel >= 0)
                addDepth(&(*panels)[(size_t)c->panel], h.from, h.to);
        } else if (h.refdex < (int64_t)refs->size()) {
            RefCount *c = &(*refs)[(size_t)h.refdex];
            // Only late panels sit at TRACKED and up: a reference lacks a first-pass panel only if
            // all TRACKED were taken at its first row.
            if (c->panel >= (int)TRACKED) {
                Panel *p = &(*panels)[(size_t)c->panel];
                // A late panel starts zeroed, so its name comes from its first row in this pass.
                if (p->name[0] == 0) {
                    size_t n = (size_t)std::min<int64_t>(h.name_len, sizeof p->name - 1);
                    memcpy(p->name, h.name, n);
                    p->name[n] = 0;
                }
                addDepth(p, h.from, h.to);
            }
        }
    }
    tableClose(&t);
    return got < 0 ? -1 : 0;
}

int drawCoverage(const CoverageJob *job, OutBuf *out, PlotError *e)
{
    std::vector<RefCount> counts;
    std::vector<Panel> tracked;
    // First-pass panels number at most TRACKED and late ones at most PANELS, so the vector never
    // reallocates.
    tracked.reserve(TRACKED + PANELS);
    int64_t rows = 0;
    if (hitPass(job->hits, &counts, &tracked, false, &rows, e) != 0)
        return -1;

    std::vector<int> order;
    for (size_t i = 0; i < counts.size(); i++)
        if (counts[i].hits > 0)
            order.push_back((int)i);
    // Counted before the cut to PANELS, for the note on references left out.
    int64_t refs = (int64_t)order.size();
    // Most hits first; ties keep the lower index first, so hits 5, 9, 5 at indices 0, 1, 2 give 1,
    // 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return counts[(size_t)a].hits > counts[(size_t)b].hits; });
    if ((int64_t)order.size() > PANELS)
        order.resize(PANELS);
    std::sort(order.begin(), order.end());
    bool late = false;
    for (int r : order) {
        RefCount *c = &counts[(size_t)r];
        // A late panel takes the length over all rows rather than the first row's.
        if (c->panel < 0) {
            c->panel = (int)tracked.size();
            tracked.emplace_back();
            memset(&tracked.back(), 0, sizeof(Panel));
            tracked.back().length = c->length;
            late = true;
        }
    }
    // The second pass counts no rows, so rows keeps the first pass's total.
    if (late && hitPass(job->hits, &counts, &tracked, true, &rows, e) != 0)
        return -1;
    std::vector<Panel> panels(order.size());
    std::vector<int> slot(counts.size(), -1);
    for (size_t i = 0; i < order.size(); i++) {
        const RefCount *c = &counts[(size_t)order[i]];
        panels[i] = tracked[(size_t)c->panel];
        panels[i].refdex = order[i];
        panels[i].hits = c->hits;
        // a row that reached past the first row's length is cut at the last bin
        panels[i].length = tracked[(size_t)c->panel].length;
        // slot maps a reference index to its drawn panel for readReport, and -1 for the rest.
        slot[(size_t)order[i]] = (int)i;
    }
    std::vector<Panel>().swap(tracked);
    std::vector<RefCount>().swap(counts);
    int64_t blocks = 0, indels = 0;
    if (job->report != nullptr && readReport(job->report, &panels, slot, &blocks, &indels, e) != 0)
        return -1;

    // 70 units above, one PANEL_H per panel but at least one, and 20 below: 8 panels give 1290.
    int height = (int)(70 + PANEL_H * (double)std::max<size_t>(panels.size(), 1) + 20);
    svgBegin(out, 1000, height, "Read depth along the references", job->hits);
    for (size_t i = 0; i < panels.size(); i++)
        drawPanel(out, &panels[i], 60 + PANEL_H * (double)i, job->report != nullptr);
    double lx = 870;
    svgLegend(out, lx, 80, "depth", "read depth");
    char note[160];
    if (job->report != nullptr) {
        svgLegend(out, lx, 100, "block", "co-linear block");
        svgLegend(out, lx, 120, "indel", "indel candidate");
        snprintf(note, sizeof note, "%lld blocks, %lld indels", (long long)blocks, (long long)indels);
        svgText(out, lx, 160, "small", note);
    }
    snprintf(note, sizeof note, "%lld hit rows", (long long)rows);
    svgText(out, lx, 146, "small", note);
    if (refs > (int64_t)panels.size()) {
        snprintf(note, sizeof note, "%d of %lld references", (int)panels.size(), (long long)refs);
        svgText(out, lx, 174, "small", note);
    }
    svgEnd(out);
    return 0;
}
