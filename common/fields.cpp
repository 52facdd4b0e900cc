#include "common/fields.h"

#include "common/tokenloops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The window's next bytes once every byte of it has been taken: it reads
// afresh from its front, with all of its capacity to fill.
static int64_t fill(FieldReader *r)
{
    winRestart(&r->w);
    return fieldMore(r);
}

int64_t readText(FieldReader *r, char *out, int64_t cap)
{
    return tokenText(&r->w, out, cap, [r] { return fill(r); });
}

// Notes a token that does not convert, beginning at input offset at: the
// conversion consumed some of it (consumed) and stopped at the window's next
// unread byte.
static void noteToken(FieldReader *r, int64_t at, bool consumed)
{
    r->range.offset = at;
    r->range.kind = FAULT_TOKEN;
    // the last byte taken is on the token's line (a line feed that broke a
    // word belongs to the line it ends)
    const char *next = r->w.buf + r->w.pos;
    if (r->count_rows)
        r->range.line = fieldLineOf(r, consumed && r->w.pos > 0 ? next - 1 : next);
}

// A number of the field's type: FIELD_OK and its value in [lo, hi], or
// FIELD_RANGE with the number's place and text kept for the refusal (a long
// number outlives the window it began in, so the text is kept as read).
static int readNumber(FieldReader *r, int64_t lo, int64_t hi, int64_t *value)
{
    uint64_t m;
    bool neg;
    NumberDigits nd;
    int k = tokenMagnitude(&r->w, &m, &neg, &nd, [r] { return fill(r); });
    if (k == FIELD_NONE) {
        tokenFoundText(&r->w, &nd.sign, nd.sign != 0, r->range.text);
        const int64_t at = winOffset(&r->w);
        noteToken(r, at < 0 ? -1 : at - (nd.sign != 0), nd.sign != 0);
    }
    if (k == FIELD_OK)
        k = fieldValue(m, neg, lo, hi, value);
    if (k == FIELD_RANGE) {
        char text[FIELD_SHOWN + 1];
        const int64_t len = tokenNumberText(&r->w, &nd, text, sizeof text);
        shownNumber(text, len, r->range.text);
        r->range.offset = r->range_offset = winOffset(&r->w) - len;
        r->range.kind = FAULT_RANGE;
        if (r->count_rows)
            r->range.line = fieldLineOf(r, r->w.buf + r->w.pos);
    }
    return k;
}

int readInt64(FieldReader *r, int64_t *value)
{
    return readNumber(r, INT64_MIN, INT64_MAX, value);
}

int readInt32(FieldReader *r, int32_t *value)
{
    int64_t v = 0;
    const int k = readNumber(r, INT32_MIN, INT32_MAX, &v);
    if (k == FIELD_OK)
        *value = (int32_t)v;
    return k;
}

void shownNumber(const char *text, int64_t len, char *out)
{
    const int64_t n = len < FIELD_SHOWN ? len : FIELD_SHOWN;
    memcpy(out, text, (size_t)n);
    if (len > FIELD_SHOWN) {
        memcpy(out + n, "...", 4);
        return;
    }
    out[n] = 0;
}

void rangeReason(char *buf, size_t cap, int64_t line, int column, const char *shown, int bits)
{
    char where[64] = "";
    int n = 0;
    if (line > 0)
        n = snprintf(where, sizeof where, "line %lld: ", (long long)line);
    if (column > 0)
        snprintf(where + n, sizeof where - (size_t)n, "column %d: ", column);
    snprintf(buf, cap, "%s\"%s\" does not fit a %d-bit integer", where, shown, bits);
}

void fieldReason(char *buf, size_t cap, int64_t line, int column, const char *expected, const char *found)
{
    char where[32] = "";
    if (line > 0)
        snprintf(where, sizeof where, "line %lld: ", (long long)line);
    snprintf(buf, cap, "%scolumn %d: expected %s, found \"%s\"", where, column, expected, found);
}

void truncatedReason(char *buf, size_t cap, int fields, int of)
{
    snprintf(buf, cap, "truncated: the last record has %d of its %d fields", fields, of);
}

void rangeText(const FieldReader *r, char *out)
{
    memcpy(out, r->range.text, sizeof r->range.text);
}

int readFloat(FieldReader *r, float *value)
{
    if (tokenSkipSpace(&r->w, [r] { return fill(r); }) < 0)
        return FIELD_END;
    const int64_t at = winOffset(&r->w);
    const int64_t from = r->w.pos;
    const int k = tokenFloat(&r->w, value, [r] { return fill(r); }, r->range.text);
    if (k == FIELD_NONE)
        noteToken(r, at, r->w.pos != from);
    return k;
}

enum {
    FS_START,     // nothing taken
    FS_SIGNED,    // a sign taken, or about to look at the first byte
    FS_NAN_A,     // "n" taken
    FS_NAN_N,     // "na" taken
    FS_INF_N,     // "i" taken
    FS_INF_F,     // "in" taken
    FS_INF,       // "inf" taken: "inity" may follow
    FS_INITY,     // "infi" taken; FS_INITY + k: k more of "nity" taken
    FS_ZERO = FS_INITY + 4,   // a leading "0" taken: "x" may follow
    FS_NUMBER,    // digits, point, exponent
};

void floatScanStart(FloatScan *s)
{
    s->state = FS_START;
    s->hex = s->got_digit = s->got_dot = s->got_e = s->got_sign = s->failed = false;
    s->last = 0;
    s->len = 0;
    s->text[0] = 0;
    s->longer = nullptr;
    s->longer_cap = 0;
}

static void floatTake(FloatScan *s, char c)
{
    const size_t n = (size_t)s->len;
    if (s->longer == nullptr && n + 1 < sizeof s->text) {
        s->text[n] = c;
        s->text[n + 1] = 0;
    } else {
        // a number longer than any table writes: kept whole all the same,
        // since its last digits may decide the rounding
        if (n + 2 > s->longer_cap) {
            const size_t cap = n * 2 + 2;
            char *p = (char *)realloc(s->longer, cap);
            if (p == nullptr) {
                s->failed = true;
            } else {
                if (s->longer == nullptr)
                    memcpy(p, s->text, n);
                s->longer = p;
                s->longer_cap = cap;
            }
        }
        if (s->longer != nullptr && n + 2 <= s->longer_cap) {
            s->longer[n] = c;
            s->longer[n + 1] = 0;
        }
    }
    s->last = c;
    s->len++;
}

static inline int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

int64_t floatScanFeed(FloatScan *s, const char *p, int64_t n, bool *done)
{
    *done = false;
    for (int64_t k = 0; k < n; k++) {
        const int c = (unsigned char)p[k];
        const int lc = lower(c);
        switch (s->state) {
        case FS_START:
            s->state = FS_SIGNED;
            if (c == '+' || c == '-') {
                s->got_sign = true;
                floatTake(s, (char)c);
                continue;
            }
            [[fallthrough]];
        case FS_SIGNED:
            if (lc == 'n') {
                s->state = FS_NAN_A;
            } else if (lc == 'i') {
                s->state = FS_INF_N;
            } else if (c == '0') {
                s->state = FS_ZERO;
            } else {
                s->state = FS_NUMBER;
                k--;   // the same byte, as part of the digits
                continue;
            }
            floatTake(s, (char)c);
            continue;
        case FS_NAN_A:
        case FS_NAN_N:
        case FS_INF_N:
        case FS_INF_F:
        case FS_INITY:
        case FS_INITY + 1:
        case FS_INITY + 2:
        case FS_INITY + 3: {
            static const char want[] = {'a', 'n', 'n', 'f', 0, 'n', 'i', 't', 'y'};
            // the byte that breaks the word is consumed with it
            floatTake(s, (char)c);
            if (lc != want[s->state - FS_NAN_A]) {
                s->failed = true;
                *done = true;
                return k + 1;
            }
            if (s->state == FS_NAN_N || s->state == FS_INITY + 3) {
                s->state = FS_NUMBER;
                *done = true;
                return k + 1;
            }
            s->state = s->state == FS_INF_F ? FS_INF : s->state + 1;
            continue;
        }
        case FS_INF:
            if (lc != 'i') {
                *done = true;
                return k;
            }
            floatTake(s, (char)c);
            s->state = FS_INITY;
            continue;
        case FS_ZERO:
            s->state = FS_NUMBER;
            if (lc == 'x') {
                s->hex = true;
                floatTake(s, (char)c);
                continue;
            }
            s->got_digit = true;
            k--;
            continue;
        default: {
            const char exp = s->hex ? 'p' : 'e';
            const bool digit = (unsigned)(c - '0') <= 9;
            if (digit && s->longer == nullptr && s->len + 1 < (int64_t)sizeof s->text) {
                // a run of digits, the common case, taken at once
                int64_t j = k + 1;
                while (j < n && (unsigned)(p[j] - '0') <= 9)
                    j++;
                const int64_t room = (int64_t)sizeof s->text - 1 - s->len;
                const int64_t run = j - k < room ? j - k : room;
                memcpy(s->text + s->len, p + k, (size_t)run);
                s->len += run;
                s->text[s->len] = 0;
                s->last = p[k + run - 1];
                s->got_digit = true;
                k += run - 1;
                continue;
            }
            if (digit || (s->hex && !s->got_e && (unsigned)(lc - 'a') <= 5)) {
                floatTake(s, (char)c);
                s->got_digit = true;
            } else if (s->got_e && s->last == exp && (c == '+' || c == '-')) {
                floatTake(s, (char)c);
            } else if (s->got_digit && !s->got_e && lc == exp) {
                floatTake(s, exp);
                s->got_e = s->got_dot = true;
            } else if (!s->got_dot && c == '.') {
                floatTake(s, (char)c);
                s->got_dot = true;
            } else {
                *done = true;
                return k;
            }
            continue;
        }
        }
    }
    return n;
}

int floatScanFinish(FloatScan *s, float *value)
{
    // a word or a sign cut short by the end of the input fails as a
    // mismatch does
    const bool cut = s->state == FS_SIGNED || (s->state >= FS_NAN_A && s->state <= FS_INITY + 3 && s->state != FS_INF);
    bool ok = !s->failed && !cut && s->len > (s->got_sign ? 1 : 0) && !(s->hex && s->len == 2 + (s->got_sign ? 1 : 0));
    if (ok) {
        const char *text = s->longer != nullptr ? s->longer : s->text;
        char *stop = nullptr;
        const float v = strtof(text, &stop);
        ok = stop != text;
        if (ok)
            *value = v;
    }
    free(s->longer);
    s->longer = nullptr;
    return ok ? FIELD_OK : FIELD_NONE;
}

int fieldReaderFailed(const FieldReader *r)
{
    return r->w.in->failed;
}

// One conversion of the reader over text as a whole input; a text that ends
// before a number does not begin with one.
template <class Read>
static int parseWhole(const char *text, Read read)
{
    InFile in;
    inOpenMemory(&in, text, (int64_t)strlen(text));
    char buf[4096];
    FieldReader r;
    fieldReaderInit(&r, &in, buf, sizeof buf);
    const int k = read(&r);
    return k == FIELD_END ? FIELD_NONE : k;
}

int parseInt64(const char *text, int64_t *value)
{
    return parseWhole(text, [value](FieldReader *r) { return readInt64(r, value); });
}

int parseInt32(const char *text, int32_t *value)
{
    return parseWhole(text, [value](FieldReader *r) { return readInt32(r, value); });
}

int64_t numberSpan(const char *text, const char **start)
{
    const char *p = text;
    while (isTableSpace((unsigned char)*p))
        p++;
    const char *s = p;
    if (*p == '+' || *p == '-')
        p++;
    if ((unsigned)(*p - '0') > 9)
        return 0;
    while ((unsigned)(*p - '0') <= 9)
        p++;
    *start = s;
    return p - s;
}
