// lengths: the read-length histogram of a FASTQ/FASTA file, read once as a
// stream (records as the suite's loader takes them), with tagwright's -len
// threshold drawn and the reads kept (at least that long) and dropped
// counted.  The histogram has BINS bins from 0; a read beyond them doubles
// the bins' width, merging neighbours, so memory stays fixed however long
// the reads.
#include <cstdio>
#include <cstring>

#include "fast/faststream.h"
#include "tools/plotwright/plotwright.h"
#include "tools/plotwright/svg.h"

constexpr int BINS = 200;

struct Histogram {
    int64_t count[BINS];
    int64_t width;
    int64_t reads, kept, bases, longest;
};

static void addLength(Histogram *h, int64_t len)
{
    while (len >= h->width * BINS) {
        for (int i = 0; i < BINS / 2; i++)
            h->count[i] = h->count[2 * i] + h->count[2 * i + 1];
        memset(h->count + BINS / 2, 0, sizeof h->count / 2);
        h->width *= 2;
    }
    h->count[len / h->width]++;
}

int drawLengths(const LengthsJob *job, OutBuf *out, PlotError *e)
{
    Histogram h;
    memset(&h, 0, sizeof h);
    h.width = 1;
    InFile in;
    if (inOpenStream(&in, job->reads) != 0)
        return keepRefusal(e, job->reads, 0, "%s", inOpenError());
    FastStream s;
    if (fastStreamOpen(&s, &in, job->reads, 1 << 20) != 0) {
        inClose(&in);
        return keepRefusal(e, job->reads, 0, "out of memory");
    }
    SeqRecord rec;
    int got;
    while ((got = fastStreamNext(&s, &rec)) == 1) {
        int64_t len = rec.len;
        addLength(&h, len);
        h.reads++;
        h.bases += len;
        if (len >= job->min_len)
            h.kept++;
        if (len > h.longest)
            h.longest = len;
    }
    if (got < 0) {
        char why[256];
        keepRefusal(e, job->reads, 0, "%s", fastStreamWhy(&s, why, sizeof why));
        fastStreamClose(&s);
        inClose(&in);
        return -1;
    }
    fastStreamClose(&s);
    inClose(&in);

    // the drawn range: up to the longest read (and the threshold), whole bins
    int64_t cut = job->min_len > 0 ? job->min_len : 0;
    int64_t reach = h.longest + 1 > cut ? h.longest + 1 : cut;
    int used = (int)((reach + h.width - 1) / h.width);
    if (used > BINS)
        used = BINS;
    if (used < 1)
        used = 1;
    int64_t xmax = (int64_t)used * h.width;
    int64_t most = 1;
    for (int i = 0; i < used; i++)
        if (h.count[i] > most)
            most = h.count[i];
    int64_t ymax = tickStep(most, 6);
    ymax = (most + ymax - 1) / ymax * ymax;

    Frame f = {90, 70, 760, 420};
    svgBegin(out, 1000, 560, "Read lengths", job->reads);
    double bw = f.w / used;
    for (int i = 0; i < used; i++) {
        if (h.count[i] == 0)
            continue;
        double bh = f.h * (double)h.count[i] / (double)ymax;
        outPrintf(out, "<rect class=\"bar\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
                  f.x + bw * i, f.y + f.h - bh, bw, bh);
    }
    svgAxisX(out, &f, xmax, true, "read length");
    svgAxisY(out, &f, ymax, false, "reads");
    double tx = f.x + f.w * (double)cut / (double)xmax;
    outPrintf(out, "<path class=\"cut\" d=\"M%.1f %.1fV%.1f\"/>\n", tx, f.y - 5, f.y + f.h);
    char note[160];
    snprintf(note, sizeof note, "-len %d", job->min_len);
    svgText(out, tx + 4, f.y + 6, "small", note);

    double lx = 865;
    svgLegend(out, lx, 90, "bar", "reads per bin");
    outPrintf(out, "<path class=\"cut\" d=\"M%.1f %.1fh12\"/>\n", lx, 104.0);
    svgText(out, lx + 17, 108, "", "threshold");
    snprintf(note, sizeof note, "%lld reads", (long long)h.reads);
    svgText(out, lx, 134, "small", note);
    snprintf(note, sizeof note, "%lld kept", (long long)h.kept);
    svgText(out, lx, 148, "small", note);
    snprintf(note, sizeof note, "%lld dropped", (long long)(h.reads - h.kept));
    svgText(out, lx, 162, "small", note);
    snprintf(note, sizeof note, "%lld bp in all", (long long)h.bases);
    svgText(out, lx, 176, "small", note);
    snprintf(note, sizeof note, "bin width %lld bp", (long long)h.width);
    svgText(out, lx, 190, "small", note);
    svgEnd(out);
    return 0;
}
