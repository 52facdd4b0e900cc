#include "tools/tagwright/tagwright.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/bigalloc.h"
#include "common/cmdline.h"
#include "common/infile.h"

void tagDefaults(TagSettings *s)
{
    s->set_num = 1;
    s->set_len = 10;
    s->IMOD = 0;
    memset(s->prefix, 0, sizeof s->prefix);
    strcpy(s->prefix, "Contig");
}

int tagScanOptions(int argc, char **argv, TagSettings *s)
{
    const OptionDef defs[] = {
        {"-mod", &s->IMOD, nullptr, 0, nullptr},
        {"-num", &s->set_num, nullptr, 0, nullptr},
        {"-len", &s->set_len, nullptr, 0, nullptr},
        {"-name", nullptr, s->prefix, PREFIX_CAP, nullptr},
    };
    return scanOptions(argc, argv, defs, (int)(sizeof defs / sizeof defs[0]));
}

int formatZeroPadded(char *dst, int64_t v, int width)
{
    char digits[24];
    int n = formatInt(digits, v);
    int k = 0;
    int sign = digits[0] == '-';
    if (sign)
        dst[k++] = '-';
    // the sign counts towards the width, as with printf's 0 flag
    for (int pad = width - n; pad > 0; pad--)
        dst[k++] = '0';
    memcpy(dst + k, digits + sign, (size_t)(n - sign));
    return k + n - sign;
}

static void writeHeader(OutBuf *o, const SeqRecord *r, int k, const TagSettings *s)
{
    char num[64];
    int n = 0;
    switch (s->set_num) {
    case 1:
        num[n++] = '_';
        n += formatZeroPadded(num + n, k, 8);
        num[n++] = '_';
        n += formatZeroPadded(num + n, r->len, 7);
        num[n++] = '\n';
        break;
    case 2:
        num[n++] = '_';
        n += formatInt(num + n, k);
        num[n++] = '\n';
        break;
    case 3:
        num[n++] = '_';
        n += formatInt(num + n, k);
        num[n++] = ' ';
        break;
    default:
        return;
    }
    outChar(o, '@');
    outStr(o, s->prefix);
    outWrite(o, num, (size_t)n);
    if (s->set_num == 3) {
        outStr(o, r->name != nullptr ? r->name : "");
        outChar(o, '\n');
    }
}

// Eight interleaved runs of the sequence, each jumping eight steps, so the
// multiplications do not wait on one another.
constexpr int DRAW_LANES = 8;
constexpr Drand48Jump DRAW_JUMP = drand48JumpOf(DRAW_LANES);
constexpr uint64_t STATE_MASK = (1ULL << 48) - 1;

void drawQualities(char *dst, const char *bases, int64_t n, uint64_t *state)
{
    uint64_t x = *state;
    int64_t i = 0;
    if (n >= DRAW_LANES) {
        uint64_t lane[DRAW_LANES];
        for (int l = 0; l < DRAW_LANES; l++)
            lane[l] = x = drand48Step(x);
        for (;; i += DRAW_LANES) {
            for (int l = 0; l < DRAW_LANES; l++) {
                const char b = bases[i + l];
                dst[i + l] = (b == 'N' || b == 'X') ? '#' : madeUpQuality(lane[l]);
            }
            x = lane[DRAW_LANES - 1];
            if (n - i - DRAW_LANES < DRAW_LANES)
                break;
            for (uint64_t &v : lane)
                v = (DRAW_JUMP.a * v + DRAW_JUMP.c) & STATE_MASK;
        }
        i += DRAW_LANES;
    }
    for (; i < n; i++) {
        x = drand48Step(x);
        const char b = bases[i];
        dst[i] = (b == 'N' || b == 'X') ? '#' : madeUpQuality(x);
    }
    *state = x;
}

static void addPhredOffset(char *dst, const int8_t *quals, int64_t n)
{
    for (int64_t k = 0; k < n; k++)
        dst[k] = (char)(quals[k] + 33);
}

// "!" and then one character per base from the second on, made in the
// output buffer itself.  A record without quality values (read as FASTA)
// gets drawn characters, "#" under N and X.
static void writeQualityLine(OutBuf *o, const SeqRecord *r, uint64_t *draw_state)
{
    outChar(o, '!');
    const bool fasta = r->is_fasta != 0 || r->quals == nullptr;
    int64_t done = 1;
    while (done < r->len && !o->failed) {
        if (o->len == o->cap) {
            outFlushBuffer(o);
            continue;
        }
        int64_t piece = (int64_t)(o->cap - o->len);
        if (piece > r->len - done)
            piece = r->len - done;
        char *dst = o->buf + o->len;
        if (fasta)
            drawQualities(dst, r->bases + done, piece, draw_state);
        else
            addPhredOffset(dst, r->quals + done, piece);
        o->len += (size_t)piece;
        done += piece;
    }
    outChar(o, '\n');
}

int writeRenamed(OutBuf *o, const SeqRecord *records, int count, const TagSettings *s,
                 uint64_t *draw_state)
{
    int k = 0;
    for (int i = 0; i < count && !o->failed; i++) {
        const SeqRecord *r = &records[i];
        if (r->len < s->set_len)
            continue;
        writeHeader(o, r, k, s);
        if (r->len > 0)
            outWrite(o, r->bases, (size_t)r->len);
        outWrite(o, "\n+\n", 3);
        writeQualityLine(o, r, draw_state);
        k++;
    }
    return k;
}

static void freeLoaded(char *block, SeqRecord *records, int count)
{
    // the packed data begin at the block's first byte, with record 0's name
    if (count > 0 && records[0].name != nullptr)
        free(records[0].name);
    else
        free(block);
    free(records);
}

static int run(int argc, char **argv)
{
    toolStart();
    runDiagnostic("ps aux | grep quillon; date");
    if (argc < 2) {
        printf("Usage: %s <-name contigs> <-len 10> <input fastq file> <output fastq file>>\n",
               argc > 0 && argv[0] != nullptr ? argv[0] : "tagwright");
        return 1;
    }
    TagSettings s;
    tagDefaults(&s);
    int pos = tagScanOptions(argc, argv, &s);
    if (pos < 0)
        return 1;
    printf("name:  %s\n", s.prefix);
    const char *in_path = argumentAt(argc, argv, pos);
    const char *out_path = argumentAt(argc, argv, pos + 1);

    int64_t length = in_path != nullptr ? inMeasure(in_path) : -1;
    if (length < 0) {
        printf("Cannot open file\n");
        return 1;
    }
    int64_t size = length + 1;
    char *block = (char *)callocTable((size_t)size, 1);
    if (block == nullptr) {
        printf("calloc pdata\n");
        return 1;
    }
    int first_count = extractFastq(in_path, block, size);
    SeqRecord *records = (SeqRecord *)callocTable((size_t)first_count + 1, sizeof(SeqRecord));
    if (records == nullptr) {
        printf("calloc segg\n");
        free(block);
        return 1;
    }
    int count = 0;
    int64_t total = 0;
    if (decodeFastq(in_path, &count, &total, block, size, records) == nullptr) {
        printf("no query data found.\n");
        free(block);
        free(records);
        return 1;
    }
    printf("Number of shotgun reads  %d \n", count);

    OutBuf out;
    if (out_path == nullptr || outOpenFile(&out, out_path) != 0) {
        printf("ERROR main:: reads group file \n");
        freeLoaded(block, records, count);
        return 1;
    }
    uint64_t draw_state = DRAND48_START;
    writeRenamed(&out, records, count, &s, &draw_state);
    if (outClose(&out) != 0) {
        printf("ERROR main:: cannot write output file %s\n", out_path);
        freeLoaded(block, records, count);
        return 1;
    }
    freeLoaded(block, records, count);
    printf("Job finished for %d contigs!\n", count);
    return 0;
}

int tagwrightRun(int argc, char **argv)
{
    return finishStdout(run(argc, argv));
}
