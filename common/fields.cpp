#include "common/fields.h"

#include <cstdlib>
#include <cstring>

static inline int isSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void fieldReaderInit(FieldReader *r, InFile *in, char *buf, int64_t cap)
{
    winInit(&r->w, in, buf, cap);
    r->range_offset = -1;
    r->range_len = 0;
    r->digits_from = 0;
}

// Adds n bytes of the number being read to what a refusal would quote.
static void keepNumberText(FieldReader *r, const char *p, int64_t n)
{
    int64_t room = FIELD_SHOWN - r->range_len;
    if (room > 0)
        memcpy(r->range_text + r->range_len, p, (size_t)(n < room ? n : room));
    r->range_len += n;
}

// Reads once more behind the unread bytes, unless the input has ended or
// failed.  Returns the number of unread bytes afterwards.
static int64_t fill(FieldReader *r)
{
    if (!r->w.eof && !r->w.failed)
        winMore(&r->w);
    return r->w.end - r->w.pos;
}

static inline int peekByte(FieldReader *r)
{
    if (r->w.pos < r->w.end || fill(r) > 0)
        return (unsigned char)r->w.buf[r->w.pos];
    return -1;
}

static int skipSpace(FieldReader *r)
{
    for (;;) {
        while (r->w.pos < r->w.end) {
            int c = (unsigned char)r->w.buf[r->w.pos];
            if (!isSpace(c))
                return c;
            r->w.pos++;
        }
        if (fill(r) == 0)
            return -1;
    }
}

int64_t readText(FieldReader *r, char *out, int64_t cap)
{
    if (skipSpace(r) < 0) {
        if (cap > 0)
            out[0] = 0;
        return FIELD_END;
    }
    int64_t n = 0;
    for (;;) {
        int64_t p = r->w.pos;
        while (p < r->w.end && !isSpace((unsigned char)r->w.buf[p]))
            p++;
        int64_t run = p - r->w.pos;
        if (n < cap - 1) {
            int64_t take = run < cap - 1 - n ? run : cap - 1 - n;
            memcpy(out + n, r->w.buf + r->w.pos, (size_t)take);
        }
        n += run;
        r->w.pos = p;
        if (p < r->w.end || fill(r) == 0)
            break;
    }
    if (cap > 0)
        out[n < cap - 1 ? n : cap - 1] = 0;
    return n;
}

// Sign and magnitude of the next number.
static int readMagnitude(FieldReader *r, uint64_t *magnitude, bool *negative)
{
    int c = skipSpace(r);
    if (c < 0)
        return FIELD_END;
    // a refusal quotes the number as written; its digits are copied only
    // when they run past a refill or do not fit, the sign at once
    r->range_offset = winOffset(&r->w);
    r->range_len = 0;
    *negative = false;
    if (c == '+' || c == '-') {
        *negative = c == '-';
        keepNumberText(r, r->w.buf + r->w.pos, 1);
        r->w.pos++;
        c = peekByte(r);
    }
    if (c < '0' || c > '9')
        return FIELD_NONE;
    uint64_t acc = 0;
    for (;;) {
        // the digits in the buffer convert in a local loop; a number that
        // runs to the buffer's end goes on after a refill
        const int64_t from = r->w.pos;
        const char *p = r->w.buf + from;
        const char *const e = r->w.buf + r->w.end;
        for (; p < e && (unsigned)(*p - '0') <= 9; p++)
            acc = addDigit(acc, (unsigned)(*p - '0'));
        r->w.pos = p - r->w.buf;
        r->digits_from = from;
        if (p < e)
            break;
        keepNumberText(r, r->w.buf + from, r->w.pos - from);
        const int64_t more = fill(r);
        r->digits_from = r->w.pos;
        if (more == 0)
            break;
    }
    *magnitude = acc;
    return FIELD_OK;
}

// A number that did not fit: its digits still in the window join the text.
static int outOfRange(FieldReader *r)
{
    keepNumberText(r, r->w.buf + r->digits_from, r->w.pos - r->digits_from);
    return FIELD_RANGE;
}

int readInt64(FieldReader *r, int64_t *value)
{
    uint64_t m;
    bool neg;
    int k = readMagnitude(r, &m, &neg);
    if (k == FIELD_OK)
        k = fieldValue(m, neg, INT64_MIN, INT64_MAX, value);
    return k == FIELD_RANGE ? outOfRange(r) : k;
}

int readInt32(FieldReader *r, int32_t *value)
{
    uint64_t m;
    bool neg;
    int64_t v = 0;
    int k = readMagnitude(r, &m, &neg);
    if (k == FIELD_OK)
        k = fieldValue(m, neg, INT32_MIN, INT32_MAX, &v);
    if (k == FIELD_OK)
        *value = (int32_t)v;
    return k == FIELD_RANGE ? outOfRange(r) : k;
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

void rangeText(const FieldReader *r, char *out)
{
    shownNumber(r->range_text, r->range_len, out);
}

int readFloat(FieldReader *r, float *value)
{
    if (skipSpace(r) < 0)
        return FIELD_END;
    // a number is converted from at most 63 bytes, all in the window
    winFill(&r->w, 64);
    char tmp[64];
    int64_t n = 0;
    while (n < 63 && r->w.pos + n < r->w.end && !isSpace((unsigned char)r->w.buf[r->w.pos + n])) {
        tmp[n] = r->w.buf[r->w.pos + n];
        n++;
    }
    tmp[n] = 0;
    char *stop = tmp;
    float v = strtof(tmp, &stop);
    if (stop == tmp)
        return FIELD_NONE;
    r->w.pos += stop - tmp;
    *value = v;
    return FIELD_OK;
}

int fieldReaderFailed(const FieldReader *r)
{
    return r->w.in->failed;
}

int parseInt64(const char *text, int64_t *value)
{
    InFile in;
    inOpenMemory(&in, text, (int64_t)strlen(text));
    char buf[4096];
    FieldReader r;
    fieldReaderInit(&r, &in, buf, sizeof buf);
    const int k = readInt64(&r, value);
    return k == FIELD_END ? FIELD_NONE : k;
}

int parseInt32(const char *text, int32_t *value)
{
    InFile in;
    inOpenMemory(&in, text, (int64_t)strlen(text));
    char buf[4096];
    FieldReader r;
    fieldReaderInit(&r, &in, buf, sizeof buf);
    const int k = readInt32(&r, value);
    return k == FIELD_END ? FIELD_NONE : k;
}

int64_t numberSpan(const char *text, const char **start)
{
    const char *p = text;
    while (isSpace((unsigned char)*p))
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
