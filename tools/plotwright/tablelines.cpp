/*
 * Reads a text table one line at a time through a window over the input and splits lines into
 * fields without copying. tableOpen sets up a 64 KiB window, and tableNext returns a pointer into
 * the window's buffer with a length. splitFields records pointers into that line, and fieldInt
 * parses one recorded field. tableClose frees the buffer and does nothing for a table that is not
 * open.
 */
#include "tools/plotwright/tablelines.h"

#include <cstdlib>
#include <cstring>

#include <bit>

int tableOpen(TableLines *t, const char *path, PlotError *e)
{
    t->path = path;
    t->line = 0;
    // open is cleared before anything can fail, so a tableClose after a refused open returns at
    // once.
    t->open = false;
    if (inOpen(&t->in, path) != 0)
        return keepRefusal(e, path, 0, "%s", inOpenError());
    char *buf = (char *)malloc(1 << 16);
    if (buf == nullptr) {
        inClose(&t->in);
        return keepRefusal(e, path, 0, "out of memory");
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
    // scanned counts the bytes, from the line's start, already searched for a line feed, so after
    // a read only the new bytes are searched; the start itself is recomputed on each pass.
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
        // A full window with no line feed is doubled, from 64 KiB to 1 MiB in four steps; a line
        // that fills the 1 MiB window is refused.
        if (have == w->cap) {
            if (w->cap >= TABLE_LINE_MAX)
                return keepRefusal(e, t->path, t->line + 1, "line longer than %lld bytes",
                                  (long long)TABLE_LINE_MAX);
            if (winGrow(w, w->cap * 2) != 0)
                return keepRefusal(e, t->path, t->line + 1, "out of memory");
        }
        int64_t got = winMore(w);
        if (got < 0)
            return keepRefusal(e, t->path, 0, "%s", inReadError(&t->in));
        // At the end of input, leftover bytes form a last line without a line feed. Input "a\nb"
        // gives a, then b, then 0, while "a\n" gives a and then 0, with no empty line.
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

// Whitespace of the tables: blank, tab, carriage return.
static bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

static void keepField(Fields *f, const char *text, int64_t len)
{
    // count keeps growing past TABLE_FIELDS_MAX even though only the first 16 fields are stored,
    // so a caller can still report the true number of columns.
    if (f->count < TABLE_FIELDS_MAX) {
        f->text[f->count] = text;
        f->len[f->count] = len;
    }
    f->count++;
}

void splitFields(const char *line, int64_t len, bool tabs_only, Fields *f)
{
    f->count = 0;
    // In tabs_only mode every tab ends a field, so a, tab, tab, b gives three fields with an empty
    // middle one, and a carriage return stays in the last field. The blank mode below never yields
    // an empty field and treats a carriage return as a blank.
    if (tabs_only) {
        const char *p = line, *end = line + len;
        for (;;) {
            const char *tab = (const char *)memchr(p, '\t', (size_t)(end - p));
            if (tab == nullptr) {
                keepField(f, p, end - p);
                return;
            }
            keepField(f, p, tab - p);
            p = tab + 1;
        }
    }
    static_assert(std::endian::native == std::endian::little, "byte order of the word scan");
    // Eight bytes at a time: a word's bytes below 0x21 are flagged (a
    // flag may also fall on a byte above one, never miss one), and only the
    // flagged bytes are looked at; a field ends at each blank.
    int64_t last = -1, i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        memcpy(&w, line + i, 8);
        uint64_t low = (w - 0x2121212121212121ULL) & ~w & 0x8080808080808080ULL;
        while (low != 0) {
            // In a little-endian word, the bit index of the lowest set flag divided by 8 is that
            // byte's offset; low &= low - 1 then clears the flag.
            int64_t at = i + (__builtin_ctzll(low) >> 3);
            low &= low - 1;
            if (isBlank((unsigned char)line[at])) {
                // last holds the previous blank (-1 before the first), so a run of blanks yields
                // no field: "a  b" gives a and b.
                if (at > last + 1)
                    keepField(f, line + last + 1, at - last - 1);
                last = at;
            }
        }
    }
    for (; i < len; i++) {
        if (isBlank((unsigned char)line[i])) {
            if (i > last + 1)
                keepField(f, line + last + 1, i - last - 1);
            last = i;
        }
    }
    if (len > last + 1)
        keepField(f, line + last + 1, len - last - 1);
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
    // Eighteen digits stay below 10^18, so x cannot overflow; an 11-digit value such as
    // 99999999999 is read and then judged against lo and hi.
    if (n - k > 18)   // beyond what 64 bits hold for sure; no field needs it
        return false;
    int64_t x = 0;
    for (; k < n; k++) {
        unsigned d = (unsigned)(unsigned char)s[k] - '0';
        if (d > 9)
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
