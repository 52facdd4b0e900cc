#include "tools/plotwright/tablelines.h"

#include <cstdlib>
#include <cstring>

int tableOpen(TableLines *t, const char *path, PlotError *e)
{
    t->path = path;
    t->line = 0;
    t->open = false;
    if (inOpen(&t->in, path) != 0)
        return plotRefuse(e, path, 0, "%s", inOpenError());
    char *buf = (char *)malloc(1 << 16);
    if (buf == nullptr) {
        inClose(&t->in);
        return plotRefuse(e, path, 0, "out of memory");
    }
    winInit(&t->w, &t->in, buf, 1 << 16);
    t->open = true;
    return 0;
}

void tableClose(TableLines *t)
{
    if (!t->open)
        return;
    free(t->w.buf);
    inClose(&t->in);
    t->open = false;
}

int tableNext(TableLines *t, const char **line, int64_t *len, PlotError *e)
{
    InWindow *w = &t->w;
    int64_t scanned = 0;
    for (;;) {
        const char *start = w->buf + w->pos;
        int64_t have = w->end - w->pos;
        const char *nl = (const char *)memchr(start + scanned, '\n', (size_t)(have - scanned));
        if (nl != nullptr) {
            *line = start;
            *len = nl - start;
            w->pos += *len + 1;
            t->line++;
            return 1;
        }
        scanned = have;
        if (have == w->cap) {
            if (w->cap >= TABLE_LINE_MAX)
                return plotRefuse(e, t->path, t->line + 1, "line longer than %lld bytes",
                                  (long long)TABLE_LINE_MAX);
            if (winGrow(w, w->cap * 2) != 0)
                return plotRefuse(e, t->path, t->line + 1, "out of memory");
        }
        int64_t got = winMore(w);
        if (got < 0)
            return plotRefuse(e, t->path, 0, "%s", inReadError(&t->in));
        if (got == 0) {
            if (w->end == w->pos)
                return 0;
            *line = w->buf + w->pos;
            *len = w->end - w->pos;
            w->pos = w->end;
            t->line++;
            return 1;
        }
    }
}

void splitFields(const char *line, int64_t len, bool tabs_only, Fields *f)
{
    f->count = 0;
    int64_t i = 0;
    while (i < len) {
        if (tabs_only ? false : (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            i++;
            continue;
        }
        int64_t from = i;
        while (i < len && line[i] != '\t' && (tabs_only || (line[i] != ' ' && line[i] != '\r')))
            i++;
        if (f->count < TABLE_FIELDS_MAX) {
            f->text[f->count] = line + from;
            f->len[f->count] = i - from;
        }
        f->count++;
        if (tabs_only)
            i++;
    }
    if (tabs_only && len > 0 && line[len - 1] == '\t' && f->count < TABLE_FIELDS_MAX) {
        f->text[f->count] = line + len;
        f->len[f->count] = 0;
        f->count++;
    }
}

bool fieldInt(const Fields *f, int i, int64_t lo, int64_t hi, int64_t *v)
{
    if (i >= f->count || i >= TABLE_FIELDS_MAX || f->len[i] == 0)
        return false;
    const char *s = f->text[i];
    int64_t n = f->len[i], k = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        k = 1;
    }
    if (k == n)
        return false;
    int64_t x = 0;
    for (; k < n; k++) {
        unsigned d = (unsigned)(unsigned char)s[k] - '0';
        if (d > 9 || x > (INT64_MAX - 9) / 10)
            return false;
        x = x * 10 + d;
    }
    if (neg)
        x = -x;
    if (x < lo || x > hi)
        return false;
    *v = x;
    return true;
}
