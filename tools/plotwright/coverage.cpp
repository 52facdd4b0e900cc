// coverage: read depth along each reference of a 14-column hit table,
// averaged over BINS bins per reference, for the PANELS references with the
// most hits; with hitsieve's output, its co-linear blocks ("www" lines) and
// indel candidates ("hit:-1"/"hit:-2" lines) marked under the depth.
//
// Columns used: 2 reference name, 5 reference index, 8 and 9 the hit's span
// on the reference, 14 the reference's length.  Two passes over the table:
// the first counts hits and lengths per reference index (16 bytes per
// index), the second adds up the depth of the drawn references.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/plotwright/plotwright.h"
#include "tools/plotwright/svg.h"
#include "tools/plotwright/tablelines.h"

constexpr int PANELS = 8;
constexpr int BINS = 760;
constexpr int64_t REF_INDEX_MAX = 1 << 24;
constexpr double PANEL_H = 150, DEPTH_H = 95;

struct HitRow {
    int64_t refdex, from, to, reflen;
    const char *name;
    int64_t name_len;
};

static int parseHit(TableLines *t, const char *line, int64_t len, HitRow *h, PlotError *e)
{
    Fields f;
    splitFields(line, len, false, &f);
    if (f.count == 0)
        return plotRefuse(e, t->path, t->line, "an empty line, a hit row has 14 columns");
    if (f.count < 14)
        return plotRefuse(e, t->path, t->line, "%d columns, a hit row has 14", f.count);
    int64_t a, b;
    if (!fieldInt(&f, 4, 0, REF_INDEX_MAX - 1, &h->refdex))
        return plotRefuse(e, t->path, t->line, "column 5 (reference index) is not a number from 0 to %lld",
                          (long long)REF_INDEX_MAX - 1);
    if (!fieldInt(&f, 7, 0, INT32_MAX, &a) || !fieldInt(&f, 8, 0, INT32_MAX, &b))
        return plotRefuse(e, t->path, t->line, "columns 8 and 9 (span on the reference) are not positions");
    if (!fieldInt(&f, 13, 0, INT32_MAX, &h->reflen))
        return plotRefuse(e, t->path, t->line, "column 14 (reference length) is not a length");
    h->from = a < b ? a : b;
    h->to = a < b ? b : a;
    h->name = f.text[1];
    h->name_len = f.len[1];
    return 0;
}

struct Panel {
    int64_t refdex, length, hits;
    char name[121];
    double depth[BINS];
    unsigned char block[BINS], indel[BINS];
};

static void addDepth(Panel *p, int64_t from, int64_t to)
{
    if (p->length <= 0 || to <= from)
        return;
    double w = (double)p->length / BINS;
    int64_t b0 = (int64_t)((double)from / w), b1 = (int64_t)((double)(to - 1) / w);
    for (int64_t b = b0 < 0 ? 0 : b0; b <= b1 && b < BINS; b++) {
        double lo = (double)b * w, hi = lo + w;
        double s = (double)from > lo ? (double)from : lo, x = (double)to < hi ? (double)to : hi;
        if (x > s)
            p->depth[b] += (x - s) / w;
    }
}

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
        bool www = len > 4 && memcmp(line, "www ", 4) == 0;
        bool indel = len > 6 && (memcmp(line, "hit:-1 ", 7) == 0 || memcmp(line, "hit:-2 ", 7) == 0);
        if (!www && !indel)
            continue;
        Fields f;
        splitFields(line, len, false, &f);
        int64_t refdex, a, b;
        if (!fieldInt(&f, 2, 0, INT64_MAX, &refdex) || !fieldInt(&f, 6, INT32_MIN, INT32_MAX, &a) ||
            !fieldInt(&f, 7, INT32_MIN, INT32_MAX, &b)) {
            tableClose(&t);
            return plotRefuse(e, path, t.line, "a %s line without its reference index and span",
                              www ? "www" : "hit:-");
        }
        (www ? *blocks : *indels) += 1;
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
    int64_t axis_max = (int64_t)std::ceil(most);
    if (axis_max < 1)
        axis_max = 1;
    char head[200];
    snprintf(head, sizeof head, "%s (index %lld, %lld hits)", p->name, (long long)p->refdex,
             (long long)p->hits);
    svgText(o, f.x, top + 10, "", head);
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

int drawCoverage(const CoverageJob *job, OutBuf *out, PlotError *e)
{
    std::vector<int64_t> hits, lengths;
    TableLines t;
    const char *line;
    int64_t len, rows = 0;
    HitRow h;
    if (tableOpen(&t, job->hits, e) != 0)
        return -1;
    int got;
    while ((got = tableNext(&t, &line, &len, e)) == 1) {
        if (parseHit(&t, line, len, &h, e) != 0) {
            tableClose(&t);
            return -1;
        }
        if ((int64_t)hits.size() <= h.refdex) {
            hits.resize((size_t)h.refdex + 1, 0);
            lengths.resize((size_t)h.refdex + 1, 0);
        }
        hits[(size_t)h.refdex]++;
        lengths[(size_t)h.refdex] = std::max({lengths[(size_t)h.refdex], h.reflen, h.to});
        rows++;
    }
    tableClose(&t);
    if (got < 0)
        return -1;

    std::vector<int> order;
    for (size_t i = 0; i < hits.size(); i++)
        if (hits[i] > 0)
            order.push_back((int)i);
    int64_t refs = (int64_t)order.size();
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return hits[(size_t)a] > hits[(size_t)b]; });
    if ((int64_t)order.size() > PANELS)
        order.resize(PANELS);
    std::sort(order.begin(), order.end());
    std::vector<int> slot(hits.size(), -1);
    std::vector<Panel> panels(order.size());
    for (size_t i = 0; i < order.size(); i++) {
        Panel *p = &panels[i];
        memset(p, 0, sizeof *p);
        p->refdex = order[i];
        p->length = lengths[(size_t)order[i]];
        p->hits = hits[(size_t)order[i]];
        slot[(size_t)order[i]] = (int)i;
    }
    std::vector<int64_t>().swap(hits);
    std::vector<int64_t>().swap(lengths);

    if (tableOpen(&t, job->hits, e) != 0)
        return -1;
    while ((got = tableNext(&t, &line, &len, e)) == 1) {
        if (parseHit(&t, line, len, &h, e) != 0)
            break;
        int s = h.refdex < (int64_t)slot.size() ? slot[(size_t)h.refdex] : -1;
        if (s < 0)
            continue;
        Panel *p = &panels[(size_t)s];
        if (p->name[0] == 0) {
            size_t n = (size_t)std::min<int64_t>(h.name_len, sizeof p->name - 1);
            memcpy(p->name, h.name, n);
            p->name[n] = 0;
        }
        addDepth(p, h.from, h.to);
    }
    tableClose(&t);
    if (got != 0)
        return -1;
    int64_t blocks = 0, indels = 0;
    if (job->report != nullptr && readReport(job->report, &panels, slot, &blocks, &indels, e) != 0)
        return -1;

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
