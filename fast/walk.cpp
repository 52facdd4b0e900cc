#include "fast/walk.h"

#include <cstdio>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/byteclass.h"
#include "common/outbuf.h"
#include "fast/fastpriv.h"

enum { COUNT_HEADER, COUNT_SEQUENCE, COUNT_PLUS, COUNT_QUALITY };

void countStart(CountWalk *c)
{
    c->state = COUNT_HEADER;
    c->lf_pending = 0;
    c->rc.count = 0;
    c->rc.ending = RecordCount::CLEAN;
}

// Where a line feed leads, by the byte after it.
static int afterLineFeed(int state, char next)
{
    if (state == COUNT_HEADER)
        return COUNT_SEQUENCE;
    if (state == COUNT_PLUS)
        return COUNT_QUALITY;
    if (isRecordByte(next))
        return COUNT_HEADER;
    if (state == COUNT_SEQUENCE && next == '+')
        return COUNT_PLUS;
    return state;
}

// Every "@" and ">" of a header line counts; a loop without branches,
// which the compiler turns into vector code.
static int64_t recordBytesIn(const char *p, int64_t n)
{
    int64_t k = 0;
    for (int64_t j = 0; j < n; j++)
        k += (p[j] == '@') + (p[j] == '>');
    return k;
}

// The walk byte run by byte run, a line at a time: for the last partial
// block of a piece.
static void countLines(CountWalk *c, const char *text, int64_t i, int64_t n)
{
    int state = c->state;
    int64_t count = c->rc.count;
    while (i < n) {
        const char *nl = (const char *)memchr(text + i, '\n', (size_t)(n - i));
        if (state == COUNT_HEADER) {
            const int64_t end = nl ? nl - text : n;
            count += recordBytesIn(text + i, end - i);
        }
        if (nl == nullptr)
            break;
        i = nl - text;
        // a line feed: the byte after it decides, and it may not be here yet
        if (i == n - 1) {
            c->lf_pending = 1;
            break;
        }
        state = afterLineFeed(state, text[i + 1]);
        i++;
    }
    c->state = state;
    c->rc.count = count;
}

// Bits [from, 64) of a block.
static inline uint64_t bitsFrom(int64_t from)
{
    return ~0ULL << from;
}

#if defined(__x86_64__)
__attribute__((target("avx512f,avx512bw"))) static void lineFeedMasks512(const char *p, int64_t blocks,
                                                                         uint64_t *masks)
{
    const __m512i lf = _mm512_set1_epi8('\n');
    for (int64_t b = 0; b < blocks; b++)
        masks[b] = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + 64 * b), lf);
}
#endif

bool lineFeedPathAvailable(int path)
{
#if defined(__x86_64__)
    if (path == LF_AVX512)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
    return path == LF_PORTABLE;
}

void lineFeedMasks(int path, const char *p, int64_t blocks, uint64_t *masks)
{
#if defined(__x86_64__)
    if (path == LF_AVX512) {
        lineFeedMasks512(p, blocks, masks);
        return;
    }
#endif
    for (int64_t b = 0; b < blocks; b++)
        masks[b] = lineFeedMask64(p + 64 * b);
}

// Lines of a FASTQ file are short, so a search call per line costs more than
// the search: the line feeds of 64 bytes at a time come as one bit mask, a
// run of blocks at once, and the walk steps from bit to bit.
void countBytes(CountWalk *c, const char *text, int64_t n)
{
    if (n <= 0)
        return;
    static const int path = lineFeedPathAvailable(LF_AVX512) ? LF_AVX512 : LF_PORTABLE;
    int64_t i = 0;
    if (c->lf_pending) {
        c->lf_pending = 0;
        c->state = afterLineFeed(c->state, text[0]);
    }
    int state = c->state;
    int64_t count = c->rc.count;
    int64_t block = 0;
    constexpr int64_t MASK_RUNS = 256;
    uint64_t masks[MASK_RUNS];
    while (block + 64 <= n) {
        const int64_t run = (n - block) / 64 < MASK_RUNS ? (n - block) / 64 : MASK_RUNS;
        lineFeedMasks(path, text + block, run, masks);
        for (int64_t k = 0; k < run; k++, block += 64) {
            uint64_t nl = masks[k] & bitsFrom(i - block);
            if (nl == 0 && state != COUNT_HEADER) {
                i = block + 64;
                continue;
            }
            for (;;) {
                const int j = nl != 0 ? __builtin_ctzll(nl) : 64;
                // header lines are a few in a record: their marks are looked
                // for only where one runs
                if (state == COUNT_HEADER) {
                    const Bytes64 bytes = load64(text + block);
                    uint64_t marks = bytesEqual64(bytes, '@') | bytesEqual64(bytes, '>');
                    marks &= bitsFrom(i - block);
                    if (j < 64)
                        marks &= ~bitsFrom(j);
                    for (; marks != 0; marks &= marks - 1)
                        count++;
                }
                if (j == 64) {
                    i = block + 64;
                    break;
                }
                if (block + j == n - 1) {
                    c->state = state;
                    c->rc.count = count;
                    c->lf_pending = 1;
                    return;
                }
                state = afterLineFeed(state, text[block + j + 1]);
                i = block + j + 1;
                nl &= nl - 1;
                if (j == 63)
                    break;
            }
        }
    }
    c->state = state;
    c->rc.count = count;
    countLines(c, text, i, n);
}

void countFinish(CountWalk *c)
{
    if (c->lf_pending) {
        if (c->state == COUNT_HEADER)
            c->rc.ending = RecordCount::HEADER_AT_END;
        else if (c->state == COUNT_PLUS)
            c->rc.ending = RecordCount::PLUS_AT_END;
    }
    c->lf_pending = 0;
}

RecordCount countRecords(const char *text, int64_t length)
{
    CountWalk c;
    countStart(&c);
    countBytes(&c, text, length);
    countFinish(&c);
    return c.rc;
}

enum { PHASE_SEARCH = 0, PHASE_HEADER, PHASE_SEQUENCE, PHASE_PLUS, PHASE_QUALITY };

void walkStart(RecordWalk *w, bool fasta)
{
    memset(w, 0, sizeof *w);
    w->fasta = fasta;
    w->line_start = 1;
    w->phase = PHASE_SEARCH;
}

bool walkInSequence(const RecordWalk *w)
{
    return w->phase == PHASE_SEQUENCE;
}

void walkShift(RecordWalk *w, int64_t shift)
{
    w->read_pos -= shift;
    w->out_pos -= shift;
    w->name_off -= shift;
    if (w->comment_off >= 0)
        w->comment_off -= shift;
    w->bases_off -= shift;
    w->quals_off -= shift;
    w->line_begin -= shift;
    w->scanned = w->scanned > shift ? w->scanned - shift : 0;
}

// The first line feed of text[from, avail), searched from where the last
// search of the same line stopped; on none, that search stops at avail.
static const char *lineFeedFrom(RecordWalk *w, char *text, int64_t from, int64_t avail)
{
    if (w->scanned > from)
        from = w->scanned < avail ? w->scanned : avail;
    const char *nl = (const char *)memchr(text + from, '\n', (size_t)(avail - from));
    if (nl == nullptr)
        w->scanned = avail;
    return nl;
}

// Whether the bytes in view decide the quality line that begins at r: its
// form (20 bytes), where reading stops and the two bytes there.
// *chars: for a line in character form, the number of its bytes that are
// read as values (-1 otherwise).
static bool qualityLineInView(RecordWalk *w, char *text, int64_t avail, int64_t r, int64_t len, int64_t *chars)
{
    *chars = -1;
    int64_t stop = r;
    if (r < avail && text[r] != '\n' && len > 0) {
        if (avail - r < 20)
            return false;
        const bool numeric = memchr(text + r, ' ', 20) != nullptr;
        // numbers are written behind the reading position as they go, so the
        // whole line must be here before the first one is
        int64_t scan = avail - r;
        if (!numeric && scan > len)
            scan = len;
        const char *nl = lineFeedFrom(w, text, r, r + scan);
        if (nl != nullptr)
            stop = nl - text;
        else if (!numeric && scan == len)
            stop = r + len;
        else
            return false;
        if (!numeric)
            *chars = stop - r;
    }
    return stop + 2 <= avail;
}

// One quality line in character form: a value per byte (byte - 33) up to
// the line feed, the end of the text or len values.  Returns the count.
// known: that count when the caller found it already, else -1.
static int64_t readLineChars(char *text, int64_t length, int64_t *r, int64_t out, int64_t len, int64_t known)
{
    const int64_t rd = *r;
    int64_t n = length - rd;
    if (n > len)
        n = len;
    if (n <= 0)
        return 0;
    if (known >= 0) {
        n = known;
    } else if (const char *nl = (const char *)memchr(text + rd, '\n', (size_t)n)) {
        n = nl - (text + rd);
    }
    for (int64_t k = 0; k < n; k++)
        text[out + k] = (char)(unsigned char)(text[rd + k] - 33);
    *r = rd + n;
    return n;
}

// One quality line in numeric form: numbers between any non-digit bytes,
// stored when a non-digit follows them, so a number right before the line
// feed or the end of the text is lost.  Returns the count.
static int64_t readLineNumbers(char *text, int64_t length, int64_t *r, int64_t out, int64_t len)
{
    int64_t rd = *r, n = 0;
    QualityNumbers q;
    while (n < len && rd < length && text[rd] != '\n')
        qualityNumberByte(&q, (unsigned char)text[rd++], text + out, &n);
    *r = rd;
    return n;
}

WalkResult walkRecord(RecordWalk *w, char *text, int64_t avail, bool final, bool own_output)
{
    switch (w->phase) {
    case PHASE_SEARCH:
        if (!searchRecord(text, avail, &w->read_pos, &w->line_start))
            return final ? WALK_END : WALK_MORE;
        if (own_output)
            w->out_pos = w->read_pos;
        w->name_off = w->out_pos;
        w->comment_off = -1;
        w->read_pos++;
        w->phase = PHASE_HEADER;
        [[fallthrough]];
    case PHASE_HEADER: {
        // the header is packed in one go: its bytes move by one
        const char *nl = lineFeedFrom(w, text, w->read_pos, avail);
        if (!final && nl == nullptr)
            return WALK_MORE;
        w->comment_off = packHeaderLine(text, avail, nl ? nl - text : avail, &w->read_pos, &w->out_pos, true);
        w->bases_off = w->out_pos;
        w->phase = PHASE_SEQUENCE;
    }
        [[fallthrough]];
    case PHASE_SEQUENCE: {
        const bool ended = packSequenceLines(text, avail, final, &w->read_pos, &w->out_pos, &w->scanned);
        w->len = w->out_pos - w->bases_off;
        if (w->len > INT32_MAX)
            return WALK_TOO_LONG;
        if (!ended)
            return WALK_MORE;
        w->line_start = 1;
        w->quals_off = w->out_pos;
        w->nquals = 0;
        w->has_quals = 0;
        w->at_lf_before_record = 0;
        if (w->fasta || !(w->read_pos < avail && text[w->read_pos] == '+')) {
            w->phase = PHASE_SEARCH;
            return WALK_RECORD;
        }
        w->phase = PHASE_PLUS;
    }
        [[fallthrough]];
    case PHASE_PLUS: {
        const char *nl = lineFeedFrom(w, text, w->read_pos, avail);
        if (nl == nullptr && !final)
            return WALK_MORE;
        w->read_pos = nl ? nl - text + 1 : avail;
        if (w->out_pos < avail)
            text[w->out_pos] = '\0';
        w->has_quals = 1;
        w->line_begin = w->read_pos;
        w->phase = PHASE_QUALITY;
    }
        [[fallthrough]];
    case PHASE_QUALITY: {
        int64_t chars = -1;
        if (!final && !qualityLineInView(w, text, avail, w->read_pos, w->len, &chars))
            return WALK_MORE;
        int64_t r = w->read_pos;
        const int64_t len = w->len;
        if (r < avail && text[r] != '\n' && len > 0)
            w->nquals = numericQualities(text, avail, r) ? readLineNumbers(text, avail, &r, w->out_pos, len)
                                                         : readLineChars(text, avail, &r, w->out_pos, len, chars);
        w->at_lf_before_record = r < avail && text[r] == '\n' && r + 1 < avail && text[r + 1] == '@';
        if (r < avail && text[r] == '\n')
            r++;
        else
            w->line_start = r == w->line_begin;
        w->read_pos = r;
        w->out_pos = w->quals_off + w->nquals;
        w->phase = PHASE_SEARCH;
        return WALK_RECORD;
    }
    }
    return WALK_END;
}

void walkFill(const RecordWalk *w, char *text, SeqRecord *rec)
{
    memset(rec, 0, sizeof *rec);
    rec->name = text + w->name_off;
    rec->comment = w->comment_off >= 0 ? text + w->comment_off : nullptr;
    rec->bases = text + w->bases_off;
    rec->len = (int32_t)w->len;
    rec->is_fasta = w->fasta ? 1 : 0;
    rec->quals = w->fasta ? nullptr : (int8_t *)text + w->quals_off;
}

void warnDropped(const SeqRecord *rec, int64_t nquals)
{
    fprintf(stderr, "Warning: %-20.20s has %d bases and %d quals, skipping entry\n", rec->name, rec->len,
            (int)nquals);
}

void reportFirstByte(const char *path, char first)
{
    if (first != '>' && first != '@')
        fprintf(stderr, "Corrupt input file %s *dp=>%c< [1].\n", path, first);
}

static void reportEnding(OutBuf *out, const RecordCount *rc, const char *header_at_end, const char *plus_at_end)
{
    if (rc->ending == RecordCount::HEADER_AT_END)
        outPrintf(out, "%s\n", header_at_end);
    else if (rc->ending == RecordCount::PLUS_AT_END)
        outPrintf(out, "%s\n", plus_at_end);
}

int64_t reportExtractCount(const char *path, const RecordCount *rc, OutBuf *out)
{
    MessageOut msg(out);
    reportEnding(msg.o, rc, "Corrupt input file [2].", "Corrupt input file [3].");
    if (rc->count > MAX_RECORD_COUNT) {
        outPrintf(msg.o, "error: more than %d segments in %s\n", (int)MAX_RECORD_COUNT, path);
        return 0;
    }
    if (rc->count == 0)
        outStr(msg.o, "error: no segments found\n");
    return rc->count;
}

bool reportDecodeCount(const char *path, bool first_is_record_byte, const RecordCount *rc, OutBuf *out)
{
    MessageOut msg(out);
    if (!first_is_record_byte)
        outStr(msg.o, "Corrupt input file [5].\n");
    reportEnding(msg.o, rc, "Corrupt input file [6].", "Corrupt input file [7].");
    if (rc->count > MAX_RECORD_COUNT) {
        outPrintf(msg.o, "error decodeFastq: more than %d segments in %s\n", (int)MAX_RECORD_COUNT, path);
        return false;
    }
    return true;
}

int64_t firstNonBlank(const char *p, int64_t n)
{
    int64_t i = 0;
    while (i < n && isBlankByte(p[i]))
        i++;
    return i;
}

bool leadRefused(const char *p, int64_t n, char *why, int cap)
{
    if (n <= 0 || p[0] == '@' || p[0] == '>')
        return false;
    // the first bytes of the line, quoted so that no byte of the file reaches
    // the terminal as it stands
    char shown[80];
    int k = 0;
    int64_t i = 0;
    for (; i < n && i < 16 && p[i] != '\n'; i++) {
        const unsigned char c = (unsigned char)p[i];
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            shown[k++] = (char)c;
        else
            k += snprintf(shown + k, sizeof shown - (size_t)k, "\\x%02x", c);
    }
    shown[k] = 0;
    const bool more = i == 16 && i < n && p[i] != '\n';
    snprintf(why, (size_t)cap, "not FASTQ or FASTA: starts with \"%s\"%s", shown, more ? "..." : "");
    return true;
}

void nulWhy(char *why, int cap, int64_t at)
{
    snprintf(why, (size_t)cap, "not FASTQ or FASTA: a NUL byte at byte %lld", (long long)at);
}

void truncatedWhy(char *why, int cap, const char *name, int64_t len, int64_t nquals)
{
    snprintf(why, (size_t)cap, "truncated: the last record (%.200s) has %lld bases and %lld quality values", name,
             (long long)len, (long long)nquals);
}
