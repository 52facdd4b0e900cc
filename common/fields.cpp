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
    *negative = false;
    if (c == '+' || c == '-') {
        *negative = c == '-';
        r->w.pos++;
        c = peekByte(r);
    }
    if (c < '0' || c > '9')
        return FIELD_NONE;
    uint64_t acc = 0;
    for (;;) {
        // the digits in the buffer convert in a local loop; a number that
        // runs to the buffer's end goes on after a refill
        const char *p = r->w.buf + r->w.pos;
        const char *const e = r->w.buf + r->w.end;
        for (; p < e && (unsigned)(*p - '0') <= 9; p++)
            acc = addDigit(acc, (unsigned)(*p - '0'));
        r->w.pos = p - r->w.buf;
        if (p < e || fill(r) == 0)
            break;
    }
    *magnitude = acc;
    return FIELD_OK;
}

int readInt64(FieldReader *r, int64_t *value)
{
    uint64_t m;
    bool neg;
    const int k = readMagnitude(r, &m, &neg);
    return k == FIELD_OK ? fieldValue(m, neg, INT64_MIN, INT64_MAX, value) : k;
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
    return k;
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
