#include "tools/paf2hits/pafread.h"

#include <cstdlib>
#include <cstring>

#include "common/fields.h"
#include "common/window.h"

void pafInit(PafRows *p)
{
    p->rows = nullptr;
    p->count = p->cap = 0;
    namesInit(&p->names);
}

void pafFree(PafRows *p)
{
    free(p->rows);
    namesFree(&p->names);
    pafInit(p);
}

enum { QNAME, QLEN, QSTART, QEND, STRAND, TNAME, TLEN, TSTART, TEND, MATCHES, BLOCK, MAPQ, COLUMNS };

static const char *const COLUMN_NAME[COLUMNS] = {
    "query name",  "query length", "query start", "query end", "strand",       "target name",
    "target length", "target start", "target end", "matches",  "block length", "mapping quality"};

struct Field {
    const char *text;
    int64_t len;
};

// Where one line's first columns lie in the window.
struct LineSpan {
    int64_t core;     // bytes of the first 12 columns (without the tab after them, or a
                      // carriage return before the line feed)
    int64_t skip_from; // offset of what follows them, or -1 when the line ended within core
    int64_t next;     // when it did: offset of the next line (the input's end for a last
                      // line without a line feed)
};

// Finds the first 12 columns of the line at w->pos, reading more as needed.
// 1 when a line is there, 0 at the end of the input, -1 on a read error, -2
// when the columns do not fit the window.
static int findLine(FieldReader *r, LineSpan *span)
{
    InWindow *w = &r->w;
    int64_t scanned = 0; // from pos
    int tabs = 0;
    for (;;) {
        const char *b = w->buf + w->pos;
        const int64_t have = w->end - w->pos;
        for (; scanned < have; scanned++) {
            char c = b[scanned];
            if (c == '\n') {
                // a Windows line end: the carriage return is no part of the
                // last column
                span->core = scanned > 0 && b[scanned - 1] == '\r' ? scanned - 1 : scanned;
                span->skip_from = -1;
                span->next = scanned + 1;
                return 1;
            }
            if (c == '\t' && ++tabs == COLUMNS) {
                span->core = scanned;
                span->skip_from = scanned + 1;
                return 1;
            }
        }
        if (have == w->cap)
            return -2;
        fieldMore(r);
        if (w->failed)
            return -1;
        if (w->end - w->pos == have) {
            if (w->end == w->pos)
                return 0;
            span->core = w->end - w->pos; // a last line without a line feed
            span->skip_from = -1;
            span->next = span->core;
            return 1;
        }
    }
}

// Moves past the line feed that ends the line, from w->pos + from on.
static int skipRest(FieldReader *r, int64_t from)
{
    InWindow *w = &r->w;
    w->pos += from;
    for (;;) {
        const char *nl = (const char *)memchr(w->buf + w->pos, '\n', (size_t)(w->end - w->pos));
        if (nl != nullptr) {
            w->pos = nl - w->buf + 1;
            return 0;
        }
        w->pos = w->end;
        if (fieldMore(r) == 0)
            return w->failed ? -1 : 0;
    }
}

static int splitColumns(const char *s, int64_t n, Field *f)
{
    int k = 0;
    int64_t from = 0;
    for (int64_t i = 0; i <= n && k < COLUMNS; i++) {
        if (i == n || s[i] == '\t') {
            f[k].text = s + from;
            f[k].len = i - from;
            k++;
            from = i + 1;
        }
    }
    return k;
}

// 0, or 1 for text that is not a decimal number, 2 beyond INT32_MAX: every
// number paf2hits writes lands in a signed 32-bit column of the hit and link
// tables, whose readers refuse anything larger.
static int parseCount(const Field *f, int64_t *v)
{
    if (f->len == 0)
        return 1;
    uint64_t x = 0;
    for (int64_t i = 0; i < f->len; i++) {
        unsigned d = (unsigned)(unsigned char)f->text[i] - '0';
        if (d > 9)
            return 1;
        if (x > ((uint64_t)INT32_MAX - d) / 10)
            return 2;
        x = x * 10 + d;
    }
    *v = (int64_t)x;
    return 0;
}

static int quotedLen(int64_t len)
{
    return len < QUOTED_NAME_MAX ? (int)len : QUOTED_NAME_MAX;
}

static int checkName(const Field *f, int col, const char *path, int64_t line, Refusal *why)
{
    if (f->len == 0)
        return keepRefusal(why, path, line, "empty %s", COLUMN_NAME[col]);
    // the tables are separated by white space: such a name would split
    for (int64_t i = 0; i < f->len; i++) {
        char c = f->text[i];
        if (c == ' ' || c == '\r' || c == '\v' || c == '\f')
            return keepRefusal(why, path, line, "%s '%.*s' contains white space", COLUMN_NAME[col],
                          quotedLen(f->len), f->text);
        // a zero byte ends the name for every reader of the tables
        if (c == 0)
            return keepRefusal(why, path, line, "%s '%.*s' contains a zero byte at byte %lld", COLUMN_NAME[col],
                          quotedLen(i), f->text, (long long)i + 1);
    }
    return 0;
}

static int checkSpan(const char *what, int64_t start, int64_t end, int64_t len, const char *path,
                     int64_t line, Refusal *why)
{
    if (start < end && end <= len)
        return 0;
    return keepRefusal(why, path, line, "%s span %lld-%lld is not within 0 <= start < end <= length %lld", what,
                  (long long)start, (long long)end, (long long)len);
}

// Checks one line's columns and fills row from them.
static int parseRow(const Field *f, int ncols, const char *path, int64_t line, PafRow *row, Refusal *why)
{
    int64_t num[COLUMNS] = {0};
    if (ncols < COLUMNS)
        return keepRefusal(why, path, line, "%d column%s; a PAF line has at least %d", ncols,
                      ncols == 1 ? "" : "s", COLUMNS);
    if (checkName(&f[QNAME], QNAME, path, line, why) != 0 || checkName(&f[TNAME], TNAME, path, line, why) != 0)
        return -1;
    for (int c = 0; c < COLUMNS; c++) {
        if (c == QNAME || c == TNAME || c == STRAND)
            continue;
        int bad = parseCount(&f[c], &num[c]);
        if (bad != 0)
            return keepRefusal(why, path, line, "%s '%.*s' is %s", COLUMN_NAME[c], quotedLen(f[c].len), f[c].text,
                          bad == 1 ? "not a non-negative integer" : "beyond 2147483647, the largest number the tables hold");
    }
    if (f[STRAND].len != 1 || (f[STRAND].text[0] != '+' && f[STRAND].text[0] != '-'))
        return keepRefusal(why, path, line, "strand '%.*s' is neither + nor -", quotedLen(f[STRAND].len),
                      f[STRAND].text);
    if (num[BLOCK] < 1)
        return keepRefusal(why, path, line, "block length 0; an alignment spans at least 1 base");
    if (checkSpan("query", num[QSTART], num[QEND], num[QLEN], path, line, why) != 0 ||
        checkSpan("target", num[TSTART], num[TEND], num[TLEN], path, line, why) != 0)
        return -1;
    row->qlen = num[QLEN];
    row->qstart = num[QSTART];
    row->qend = num[QEND];
    row->tlen = num[TLEN];
    row->tstart = num[TSTART];
    row->tend = num[TEND];
    row->matches = num[MATCHES];
    row->block = num[BLOCK];
    row->mapq = num[MAPQ];
    row->strand = f[STRAND].text[0];
    return 0;
}

static PafRow *newRow(PafRows *p)
{
    if (p->count == p->cap) {
        int64_t n = p->cap == 0 ? 1024 : p->cap * 2;
        PafRow *rows = (PafRow *)realloc(p->rows, (size_t)n * sizeof *rows);
        if (rows == nullptr)
            return nullptr;
        p->rows = rows;
        p->cap = n;
    }
    return &p->rows[p->count++];
}

static int storeRow(const Field *f, int ncols, const char *path, int64_t line, PafRows *p, Refusal *why)
{
    PafRow row;
    if (parseRow(f, ncols, path, line, &row, why) != 0)
        return -1;
    int added;
    row.qname = namesAdd(&p->names, f[QNAME].text, f[QNAME].len, &added);
    row.tname = row.qname < 0 ? -1 : namesAdd(&p->names, f[TNAME].text, f[TNAME].len, &added);
    PafRow *slot = row.tname < 0 ? nullptr : newRow(p);
    if (slot == nullptr)
        return keepRefusal(why, path, line, "out of memory");
    *slot = row;
    return 0;
}

int windowOn(InWindow *w, InFile *in, int64_t most, const char *path, Refusal *why)
{
    // a small file needs no more than itself; most runs convert small PAFs,
    // and a fixed window of megabytes would cost more than the reading
    const int64_t len = inLength(in);
    const int64_t cap = len < 0 || len >= most ? most : len < 4096 ? 4096 : len + 1;
    char *buf = (char *)malloc((size_t)cap);
    if (buf == nullptr)
        return keepRefusal(why, path, 0, "out of memory");
    winInit(w, in, buf, cap);
    return 0;
}

int readPaf(InFile *in, const char *path, PafRows *p, Refusal *why)
{
    FieldReader r;
    InWindow &w = r.w;
    if (windowOn(&w, in, PAF_WINDOW, path, why) != 0)
        return -1;
    fieldReaderInit(&r, in, w.buf, w.cap);
    int status = 0;
    for (int64_t line = 1;; line++) {
        LineSpan span = {0, -1, 0};
        int found = findLine(&r, &span);
        if (found == 0)
            break;
        if (found == -2) {
            status = keepRefusal(why, path, line, "the first %d columns are longer than %lld bytes", COLUMNS,
                            (long long)w.cap);
            break;
        }
        if (found < 0) {
            status = keepRefusal(why, path, 0, "%s", inReadError(in));
            break;
        }
        Field f[COLUMNS];
        int ncols = splitColumns(w.buf + w.pos, span.core, f);
        if (ncols < COLUMNS && span.skip_from < 0 && span.next == span.core) {
            // a last line without a line feed, cut inside its columns
            char reason[96];
            truncatedReason(reason, sizeof reason, ncols, COLUMNS);
            status = keepRefusal(why, path, 0, "%s", reason);
            break;
        }
        if (storeRow(f, ncols, path, line, p, why) != 0) {
            status = -1;
            break;
        }
        if (span.skip_from < 0) {
            // past the line feed, or to the end of a last line without one
            w.pos += span.next;
        } else if (skipRest(&r, span.skip_from) != 0) {
            status = keepRefusal(why, path, 0, "%s", inReadError(in));
            break;
        }
    }
    free(w.buf);
    return status;
}
