#include "tools/linktable/linktable.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/digitruns.h"
#include "common/lines.h"
#include "common/window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
// The runs of non-blank bytes and of digits that end where the bytes looked
// at so far end.
struct RunCarry {
    int64_t token = 0;
    int64_t digits = 0;
};

// Looks at the 64 bytes at p after those the carry describes; true as soon
// as they complete a token or a digit run that needs reading.
static inline bool blockNeedsReading(const unsigned char *p, RunCarry *c)
{
    uint64_t blank = 0;
    for (int i = 0; i < 4; i++) {
        const __m128i v = _mm_loadu_si128((const __m128i *)(p + 16 * i));
        const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('\t'));   // \t..\r become 0..4
        const __m128i ws = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        blank |= (uint64_t)(uint16_t)_mm_movemask_epi8(ws) << (16 * i);
    }
    // bit i is byte i: a run at the block's start continues the carried one,
    // a run at its end is carried on
    if (blank == 0) {
        c->token += 64;
    } else {
        if (c->token + __builtin_ctzll(blank) >= LINK_NAME_CAP)
            return true;
        c->token = __builtin_clzll(blank);
    }
    return longDigits64(digitMask64((const char *)p), &c->digits) || c->token >= LINK_NAME_CAP;
}

int hasLongToken(InFile *in)
{
    const int64_t cap = LINK_READ_BUFFER;
    std::unique_ptr<char[]> buf(new char[cap]);
    InWindow w;
    winInit(&w, in, buf.get(), cap);
    // 64 bytes at a time, by masks of their blanks and digits: every byte
    // is looked at, but none on its own
    RunCarry c;
    for (;;) {
        const int64_t have = winFill(&w, 64);
        if (have < 0)
            return -1;
        const unsigned char *b = (const unsigned char *)w.buf;
        int64_t p = w.pos;
        for (; w.end - p >= 64; p += 64)
            if (blockNeedsReading(b + p, &c))
                return 1;
        w.pos = p;
        if (have < 64) {
            // the last bytes, with blanks behind them
            unsigned char tail[64];
            memset(tail, ' ', sizeof tail);
            memcpy(tail, b + p, (size_t)(w.end - p));
            return blockNeedsReading(tail, &c) ? 1 : 0;
        }
    }
}
#else
static inline bool isBlankByte(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The token under way: its bytes so far and the digits it ends with.
struct TokenRun {
    int64_t len = 0;
    int64_t digits = 0;
};

// Steps through the token's bytes from p to the first blank or end; true as
// soon as the token is long enough to need reading.
static bool walkToken(const unsigned char *b, int64_t *p, int64_t end, TokenRun *t)
{
    for (int64_t i = *p; i < end && !isBlankByte(b[i]); i++) {
        t->len++;
        t->digits = (unsigned)(b[i] - '0') <= 9 ? t->digits + 1 : 0;
        if (t->len >= LINK_NAME_CAP || t->digits >= LONG_DIGITS) {
            *p = i;
            return true;
        }
    }
    while (*p < end && !isBlankByte(b[*p]))
        (*p)++;
    return false;
}

int hasLongToken(InFile *in)
{
    const int64_t cap = LINK_READ_BUFFER;
    std::unique_ptr<char[]> buf(new char[cap]);
    InWindow w;
    winInit(&w, in, buf.get(), cap);
    // Every token that needs reading has LONG_DIGITS non-blank bytes in a
    // row.  Looking at a span of that many bytes from its far end, the first
    // blank met lets the next span start behind it, so short tokens are
    // passed over by leaps; only tokens that long are stepped through.
    const int64_t span = LONG_DIGITS;
    TokenRun t;
    bool in_token = false;   // the window ended inside a token that is walked
    for (;;) {
        const int64_t have = winFill(&w, span);
        if (have < 0)
            return -1;
        const unsigned char *b = (const unsigned char *)w.buf;
        int64_t p = w.pos;
        if (in_token) {
            if (walkToken(b, &p, w.end, &t))
                return 1;
            in_token = p == w.end;
            if (in_token) {
                w.pos = p;
                if (have == 0)
                    return 0;
                continue;
            }
        }
        if (have < span) {
            // the last bytes, one token after another
            while (p < w.end) {
                if (isBlankByte(b[p])) {
                    p++;
                    continue;
                }
                t = TokenRun();
                if (walkToken(b, &p, w.end, &t))
                    return 1;
            }
            return 0;
        }
        const int64_t last = w.end - span;
        while (p <= last) {
            int64_t k = p + span - 1;
            while (k >= p && !isBlankByte(b[k]))
                k--;
            if (k >= p) {
                p = k + 1;
                continue;
            }
            t = TokenRun();
            if (walkToken(b, &p, w.end, &t))
                return 1;
            if (p == w.end) {
                in_token = true;
                break;
            }
        }
        w.pos = p;
    }
}

#endif

int64_t linkLineNumber(const char *path, int64_t row, int merge_width)
{
    InFile in;
    if (inOpen(&in, path) != 0)
        return -1;
    std::unique_ptr<char[]> buf(new char[LINK_READ_BUFFER]);
    LinkReader r;
    linkReaderInit(&r, &in, buf.get(), LINK_READ_BUFFER, merge_width);
    r.offset_row = row;
    Link l;
    int64_t offset = -1;
    while (r.links <= row && readLink(&r, &l) == 1)
        offset = l.offset;
    inClose(&in);
    return r.links > row && offset >= 0 ? lineAtOffset(path, offset) : -1;
}

int64_t lineAtOffset(const char *path, int64_t offset)
{
    InFile in;
    if (inOpen(&in, path) != 0)
        return -1;
    const int64_t cap = LINK_READ_BUFFER;
    std::unique_ptr<char[]> buf(new char[cap]);
    LineReader r;
    lineReaderInit(&r, &in, buf.get(), cap);
    int64_t line = 1, at = 0;
    const char *piece;
    int64_t len;
    for (;;) {
        int k = lineReaderNext(&r, &piece, &len);
        if (k == PIECE_ERROR) {
            line = -1;
            break;
        }
        if (k == PIECE_END || at + len > offset)
            break;
        at += len;
        line += piece[len - 1] == '\n';
    }
    inClose(&in);
    return line;
}

void refusal(const char *program, const char *path, const char *fmt, ...)
{
    char reason[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(reason, sizeof reason, fmt, ap);
    va_end(ap);
    fprintf(stderr, "%s: %s: %s\n", program, path, reason);
}

void refuseRange(const char *program, const char *path, const LinkRange *g)
{
    const int64_t line = g->offset >= 0 ? lineAtOffset(path, g->offset) : -1;
    char reason[256];
    if (g->kind == LINK_FAULT_TOKEN)
        fieldReason(reason, sizeof reason, line, g->column, linkColumnName(g->column), g->text);
    else if (g->kind == LINK_FAULT_TRUNCATED)
        truncatedReason(reason, sizeof reason, g->fields, 10);
    else
        rangeReason(reason, sizeof reason, line, g->column, g->text, g->bits);
    refusal(program, path, "%s", reason);
}
