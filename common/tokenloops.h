// The token loops of the suite's table reader (FieldReader,
// common/fields.h), over its InWindow.  refill() is called only once every
// byte of the window has been taken (pos == end); it reads more and returns
// the unread bytes afterwards, 0 at the end of the input or after a failed
// read.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/byteclass.h"
#include "common/decimal.h"
#include "common/fields.h"
#include "common/window.h"

// The first byte after white space, left unread; -1 at the end of the input.
template <class Refill>
inline int tokenSkipSpace(InWindow *w, Refill refill)
{
    for (;;) {
        while (w->pos < w->end) {
            const int c = (unsigned char)w->buf[w->pos];
            if (!isTableSpace(c))
                return c;
            w->pos++;
        }
        if (refill() == 0)
            return -1;
    }
}

template <class Refill>
inline int tokenPeek(InWindow *w, Refill refill)
{
    if (w->pos < w->end || refill() > 0)
        return (unsigned char)w->buf[w->pos];
    return -1;
}

// readText over the window.
template <class Refill>
inline int64_t tokenText(InWindow *w, char *out, int64_t cap, Refill refill)
{
    if (tokenSkipSpace(w, refill) < 0) {
        if (cap > 0)
            out[0] = 0;
        return FIELD_END;
    }
    int64_t n = 0;
    for (;;) {
        int64_t p = w->pos;
        while (p < w->end && !isTableSpace((unsigned char)w->buf[p]))
            p++;
        const int64_t run = p - w->pos;
        if (n < cap - 1) {
            const int64_t take = run < cap - 1 - n ? run : cap - 1 - n;
            memcpy(out + n, w->buf + w->pos, (size_t)take);
        }
        n += run;
        w->pos = p;
        // a token that runs to the window's end goes on after a refill
        if (p < w->end || refill() == 0)
            break;
    }
    if (cap > 0)
        out[n < cap - 1 ? n : cap - 1] = 0;
    return n;
}

// The digits of a number as they were taken, for a message about it: its
// first bytes may have left the window when it ran past its end.
struct NumberDigits {
    char sign = 0;       // '+', '-' or 0
    char head[66];       // the first digits that left the window
    int64_t kept = 0;    // of them in head
    int64_t digits = 0;  // digits in all; the last digits - kept lie before pos
};

// Sign and magnitude (addDigit) of the next number: FIELD_OK, FIELD_NONE
// (a lone sign is consumed) or FIELD_END.
template <class Refill>
inline int tokenMagnitude(InWindow *w, uint64_t *magnitude, bool *negative, NumberDigits *nd, Refill refill)
{
    int c = tokenSkipSpace(w, refill);
    if (c < 0)
        return FIELD_END;
    *negative = false;
    nd->sign = 0;
    if (c == '+' || c == '-') {
        *negative = c == '-';
        nd->sign = (char)c;
        w->pos++;
        c = tokenPeek(w, refill);
    }
    if (c < '0' || c > '9')
        return FIELD_NONE;
    uint64_t acc = 0;
    nd->kept = nd->digits = 0;
    for (;;) {
        // the digits in the window convert together; a number that
        // runs to the window's end goes on after a refill
        const char *const from = w->buf + w->pos;
        const char *const e = w->buf + w->end;
        const char *const p = decimalRun(from, e, &acc);
        w->pos = p - w->buf;
        nd->digits += p - from;
        if (p < e)
            break;
        for (const char *q = from; q < p && nd->kept < (int64_t)sizeof nd->head; q++)
            nd->head[nd->kept++] = *q;
        if (refill() == 0)
            break;
    }
    *magnitude = acc;
    return FIELD_OK;
}

// The text of the number tokenMagnitude just took (the window not moved
// since): sign and digits, at most cap - 1 bytes and a terminating zero.
// Returns its full length.
inline int64_t tokenNumberText(const InWindow *w, const NumberDigits *nd, char *out, int64_t cap)
{
    int64_t n = 0;
    if (nd->sign != 0 && n < cap - 1)
        out[n++] = nd->sign;
    for (int64_t i = 0; i < nd->kept && n < cap - 1; i++)
        out[n++] = nd->head[i];
    // a full head may have dropped digits: what follows it is not these
    if (nd->kept < (int64_t)sizeof nd->head)
        for (int64_t i = w->pos - (nd->digits - nd->kept); i < w->pos && n < cap - 1; i++)
            out[n++] = w->buf[i];
    out[n] = 0;
    return nd->digits + (nd->sign != 0);
}

// A token that did not convert as messages quote it, into out (FIELD_SHOWN
// + 4 bytes): the taken_len bytes the conversion took (taken holds the first
// of them) up to any white space among them, then, unless there was such,
// what of the token the window still holds; its first FIELD_SHOWN bytes and
// "..." when it has more.
inline void tokenFoundText(const InWindow *w, const char *taken, int64_t taken_len, char *out)
{
    int64_t n = 0;
    bool ended = false;   // the conversion took the white space after the token
    for (; n < taken_len && n < FIELD_SHOWN && !ended; n++)
        ended = isTableSpace((unsigned char)taken[n]);
    if (ended) {
        n--;
        taken_len = n;
    }
    memcpy(out, taken, (size_t)n);
    bool more = taken_len > FIELD_SHOWN;
    for (int64_t i = w->pos; !ended && i < w->end && !isTableSpace((unsigned char)w->buf[i]); i++) {
        if (n == FIELD_SHOWN) {
            more = true;
            break;
        }
        out[n++] = w->buf[i];
    }
    if (more)
        memcpy(out + n, "...", 3), n += 3;
    out[n] = 0;
}

// readFloat over the window (FloatScan); a real number that does not
// convert is quoted into found (FIELD_SHOWN + 4 bytes) when it is not null.
template <class Refill>
inline int tokenFloat(InWindow *w, float *value, Refill refill, char *found = nullptr)
{
    if (tokenSkipSpace(w, refill) < 0)
        return FIELD_END;
    FloatScan s;
    floatScanStart(&s);
    for (;;) {
        bool done = false;
        w->pos += floatScanFeed(&s, w->buf + w->pos, w->end - w->pos, &done);
        if (done || refill() == 0)
            break;
    }
    const int64_t taken = s.len;
    char head[FIELD_SHOWN];
    memcpy(head, s.text, (size_t)(taken < FIELD_SHOWN ? taken : FIELD_SHOWN));
    const int k = floatScanFinish(&s, value);
    if (k == FIELD_NONE && found != nullptr)
        tokenFoundText(w, head, taken, found);
    return k;
}
