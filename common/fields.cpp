#include "common/fields.h"

#include <cstdlib>
#include <cstring>

static inline int isSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void fieldReaderInit(FieldReader *r, InFile *in, char *buf, int64_t cap)
{
    r->in = in;
    r->buf = buf;
    r->cap = cap;
    r->pos = r->end = 0;
    r->eof = 0;
}

// Keeps the unread bytes, moves them to the front and reads more behind them.
// Returns the number of unread bytes afterwards.
static int64_t fill(FieldReader *r)
{
    int64_t left = r->end - r->pos;
    if (r->eof)
        return left;
    if (left > 0 && r->pos > 0)
        memmove(r->buf, r->buf + r->pos, (size_t)left);
    r->pos = 0;
    r->end = left;
    int64_t got = inRead(r->in, r->buf + r->end, r->cap - r->end);
    if (got <= 0)
        r->eof = 1;
    else
        r->end += got;
    return r->end - r->pos;
}

static inline int peekByte(FieldReader *r)
{
    if (r->pos < r->end || fill(r) > 0)
        return (unsigned char)r->buf[r->pos];
    return -1;
}

static int skipSpace(FieldReader *r)
{
    for (;;) {
        while (r->pos < r->end) {
            int c = (unsigned char)r->buf[r->pos];
            if (!isSpace(c))
                return c;
            r->pos++;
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
        int64_t p = r->pos;
        while (p < r->end && !isSpace((unsigned char)r->buf[p]))
            p++;
        int64_t run = p - r->pos;
        if (n < cap - 1) {
            int64_t take = run < cap - 1 - n ? run : cap - 1 - n;
            memcpy(out + n, r->buf + r->pos, (size_t)take);
        }
        n += run;
        r->pos = p;
        if (p < r->end || fill(r) == 0)
            break;
    }
    if (cap > 0)
        out[n < cap - 1 ? n : cap - 1] = 0;
    return n;
}

int readInt64(FieldReader *r, int64_t *value)
{
    int c = skipSpace(r);
    if (c < 0)
        return FIELD_END;
    int neg = 0;
    if (c == '+' || c == '-') {
        neg = c == '-';
        r->pos++;
        c = peekByte(r);
    }
    if (c < '0' || c > '9')
        return FIELD_NONE;
    // saturate like strtol: the magnitude is kept up to 2^63
    const uint64_t limit = (uint64_t)1 << 63;
    const uint64_t always_fits = (limit - 9) / 10;
    uint64_t acc = 0;
    for (;;) {
        // the digits in the buffer convert in a local loop; a number that
        // runs to the buffer's end goes on after a refill
        const char *p = r->buf + r->pos;
        const char *const e = r->buf + r->end;
        for (; p < e && (unsigned)(*p - '0') <= 9; p++) {
            const uint64_t d = (uint64_t)(*p - '0');
            if (acc <= always_fits || acc <= (limit - d) / 10)
                acc = acc * 10 + d;
            else
                acc = limit;
        }
        r->pos = p - r->buf;
        if (p < e || fill(r) == 0)
            break;
    }
    if (neg)
        *value = acc >= limit ? INT64_MIN : -(int64_t)acc;
    else
        *value = acc >= limit ? INT64_MAX : (int64_t)acc;
    return FIELD_OK;
}

int readInt32(FieldReader *r, int32_t *value)
{
    int64_t v;
    int k = readInt64(r, &v);
    if (k == FIELD_OK)
        *value = (int32_t)(uint32_t)(uint64_t)v;
    return k;
}

int readFloat(FieldReader *r, float *value)
{
    if (skipSpace(r) < 0)
        return FIELD_END;
    if (r->end - r->pos < 64)
        fill(r);
    char tmp[64];
    int64_t n = 0;
    while (n < 63 && r->pos + n < r->end && !isSpace((unsigned char)r->buf[r->pos + n])) {
        tmp[n] = r->buf[r->pos + n];
        n++;
    }
    tmp[n] = 0;
    char *stop = tmp;
    float v = strtof(tmp, &stop);
    if (stop == tmp)
        return FIELD_NONE;
    r->pos += stop - tmp;
    *value = v;
    return FIELD_OK;
}

int fieldReaderFailed(const FieldReader *r)
{
    return r->in->failed;
}

int parseInt64(const char *text, int64_t *value)
{
    InFile in;
    inOpenMemory(&in, text, (int64_t)strlen(text));
    char buf[4096];
    FieldReader r;
    fieldReaderInit(&r, &in, buf, sizeof buf);
    return readInt64(&r, value) == FIELD_OK;
}

int parseInt32(const char *text, int32_t *value)
{
    int64_t v;
    if (!parseInt64(text, &v))
        return 0;
    *value = (int32_t)(uint32_t)(uint64_t)v;
    return 1;
}
