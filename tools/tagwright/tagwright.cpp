#include "tools/tagwright/tagwright.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/cmdline.h"
#include "common/infile.h"
#include "fast/faststream.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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

static void drawLanes(char *dst, const char *bases, int64_t n, uint64_t *state)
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

#if defined(__x86_64__)
// Thirty-two runs at once in four 512-bit registers, where the processor has
// 64-bit vector multiplies: the draws are most of a FASTA run's work, and
// four independent chains keep the multiplier busy through its latency.
// Writes blocks * 32 characters and returns the state after the last draw.
constexpr int WIDE_LANES = 32;
constexpr Drand48Jump WIDE_JUMP = drand48JumpOf(WIDE_LANES);

// GCC 12's intrinsics start from an "undefined" register that its own
// uninitialised-use check then reports
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f,avx512dq"))) static uint64_t drawBlocks512(char *dst, const char *bases,
                                                                           int64_t blocks, uint64_t x)
{
    alignas(64) uint64_t lane[WIDE_LANES];
    for (int l = 0; l < WIDE_LANES; l++)
        lane[l] = x = drand48Step(x);
    __m512i v[4];
    for (int k = 0; k < 4; k++)
        v[k] = _mm512_load_si512(lane + 8 * k);
    const __m512i a = _mm512_set1_epi64((long long)WIDE_JUMP.a);
    const __m512i c = _mm512_set1_epi64((long long)WIDE_JUMP.c);
    const __m512i mask = _mm512_set1_epi64((long long)STATE_MASK);
    const __m128i first = _mm_set1_epi8(73), hash = _mm_set1_epi8('#');
    const __m128i upper_n = _mm_set1_epi8('N'), upper_x = _mm_set1_epi8('X');
    for (int64_t b = 0;; b++) {
        for (int h = 0; h < 2; h++) {
            // 73 + (x * 10 >> 48), as madeUpQuality
            const __m512i x0 = v[2 * h], x1 = v[2 * h + 1];
            const __m512i t0 = _mm512_srli_epi64(_mm512_add_epi64(_mm512_slli_epi64(x0, 3), _mm512_slli_epi64(x0, 1)), 48);
            const __m512i t1 = _mm512_srli_epi64(_mm512_add_epi64(_mm512_slli_epi64(x1, 3), _mm512_slli_epi64(x1, 1)), 48);
            __m128i q = _mm_add_epi8(_mm_unpacklo_epi64(_mm512_cvtepi64_epi8(t0), _mm512_cvtepi64_epi8(t1)), first);
            const int64_t at = WIDE_LANES * b + 16 * h;
            const __m128i bs = _mm_loadu_si128((const __m128i *)(bases + at));
            const __m128i nx = _mm_or_si128(_mm_cmpeq_epi8(bs, upper_n), _mm_cmpeq_epi8(bs, upper_x));
            q = _mm_or_si128(_mm_and_si128(nx, hash), _mm_andnot_si128(nx, q));
            _mm_storeu_si128((__m128i *)(dst + at), q);
        }
        if (b + 1 == blocks)
            break;
        for (int k = 0; k < 4; k++)
            v[k] = _mm512_and_si512(_mm512_add_epi64(_mm512_mullo_epi64(v[k], a), c), mask);
    }
    _mm512_store_si512(lane + 24, v[3]);
    return lane[WIDE_LANES - 1];
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

void drawQualities(char *dst, const char *bases, int64_t n, uint64_t *state)
{
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    if (wide && n >= 2 * WIDE_LANES) {
        const int64_t blocks = n / WIDE_LANES;
        *state = drawBlocks512(dst, bases, blocks, *state);
        dst += blocks * WIDE_LANES;
        bases += blocks * WIDE_LANES;
        n -= blocks * WIDE_LANES;
    }
#endif
    drawLanes(dst, bases, n, state);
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

void writeRenamedRecord(OutBuf *o, const SeqRecord *r, int k, const TagSettings *s, uint64_t *draw_state)
{
    writeHeader(o, r, k, s);
    if (r->len > 0)
        outWrite(o, r->bases, (size_t)r->len);
    outWrite(o, "\n+\n", 3);
    writeQualityLine(o, r, draw_state);
}

int writeRenamed(OutBuf *o, const SeqRecord *records, int count, const TagSettings *s,
                 uint64_t *draw_state)
{
    int k = 0;
    for (int i = 0; i < count && !o->failed; i++) {
        const SeqRecord *r = &records[i];
        if (r->len < s->set_len)
            continue;
        writeRenamedRecord(o, r, k, s, draw_state);
        k++;
    }
    return k;
}

// Every refusal adds one line naming the file and what was wrong with it.
static void refuse(const char *path, const char *reason)
{
    fprintf(stderr, "tagwright: %s: %s\n", path, reason);
}

// The output file, opened when the first record is to be written, so that
// an input that fails before leaves a file of that name as it was.  When it
// names the input itself (renaming a file in place), the records go to a
// file beside it that replaces the input once every byte is read.
struct Output {
    const char *path;
    OutBuf buf;
    int state; // not yet opened, open, could not be opened
    int err;   // errno of the failed open or of the first failed write
    char *temp_path;
};
enum { kOutNotOpen, kOutOpen, kOutUnopenable };

static bool sameFile(const InFile *in, const char *path)
{
    struct stat a, b;
    return in->fd >= 0 && fstat(in->fd, &a) == 0 && stat(path, &b) == 0 && S_ISREG(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static void openOutput(Output *out, const InFile *in)
{
    out->state = kOutUnopenable;
    out->err = ENOENT;
    if (out->path == nullptr)
        return;
    const char *open_path = out->path;
    if (sameFile(in, out->path)) {
        const size_t n = strlen(out->path);
        out->temp_path = (char *)malloc(n + 8);
        if (out->temp_path == nullptr) {
            out->err = ENOMEM;
            return;
        }
        memcpy(out->temp_path, out->path, n);
        memcpy(out->temp_path + n, ".XXXXXX", 8);
        int fd = mkstemp(out->temp_path);
        if (fd < 0) {
            out->err = errno;
            return;
        }
        // the renamed file keeps the permissions the input had
        struct stat st;
        if (fstat(in->fd, &st) == 0)
            fchmod(fd, st.st_mode & 07777);
        close(fd);
        open_path = out->temp_path;
    }
    if (outOpenFile(&out->buf, open_path) != 0) {
        out->err = errno;
        return;
    }
    out->state = kOutOpen;
}

// A failed run leaves no half-written output behind (a device or a pipe
// keeps what it was given).  The output is closed already.
static void removeOutput(Output *out)
{
    const char *written = out->temp_path != nullptr ? out->temp_path : out->path;
    struct stat st;
    if (written != nullptr && stat(written, &st) == 0 && S_ISREG(st.st_mode))
        unlink(written);
    free(out->temp_path);
    out->temp_path = nullptr;
}

static void discardOutput(Output *out)
{
    if (out->state == kOutOpen) {
        outClose(&out->buf);
        removeOutput(out);
    }
    free(out->temp_path);
    out->temp_path = nullptr;
}

// Window the input is read through; a record larger than it makes it grow.
constexpr int64_t kInputWindow = 1 << 20;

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
    if (pos < 0) {
        refuse(argv[argc - 1], "option has no value");
        return 1;
    }
    printf("name:  %s\n", s.prefix);
    const char *in_path = argumentAt(argc, argv, pos);

    InFile in;
    if (in_path == nullptr || inOpenStream(&in, in_path) != 0) {
        printf("Cannot open file\n");
        if (in_path == nullptr)
            fprintf(stderr, "tagwright: no input file given\n");
        else
            refuse(in_path, inOpenError());
        return 1;
    }
    FastStream st;
    if (fastStreamOpen(&st, &in, in_path, kInputWindow) != 0) {
        printf("calloc pdata\n");
        refuse(in_path, strerror(ENOMEM));
        inClose(&in);
        return 1;
    }

    // one pass: each record is written as it is read; what the loader and
    // the count lines say comes out at the end, as after a whole load
    Output out = {};
    out.path = argumentAt(argc, argv, pos + 1);
    uint64_t draw_state = DRAND48_START;
    int written = 0;
    SeqRecord rec;
    while (fastStreamNext(&st, &rec) == 1) {
        if (rec.len < s.set_len)
            continue;
        if (out.state == kOutNotOpen)
            openOutput(&out, &in);
        if (out.state != kOutOpen || out.buf.failed)
            continue;
        writeRenamedRecord(&out.buf, &rec, written, &s, &draw_state);
        written++;
        if (out.buf.failed)
            out.err = errno;
    }
    int count = 0;
    int64_t total = 0;
    const int loaded = fastStreamReport(&st, &count, &total);
    char why[256];
    const char *reason = fastStreamWhy(&st, why, (int)sizeof why);
    if (loaded != 0) {
        printf(loaded == -2 ? "calloc pdata\n" : "no query data found.\n");
        refuse(in_path, reason);
        discardOutput(&out);
        fastStreamClose(&st);
        inClose(&in);
        return 1;
    }
    printf("Number of shotgun reads  %d \n", count);
    if (out.state == kOutNotOpen)
        openOutput(&out, &in);
    fastStreamClose(&st);
    if (out.state == kOutUnopenable) {
        inClose(&in);
        printf("ERROR main:: reads group file \n");
        if (out.path == nullptr)
            fprintf(stderr, "tagwright: no output file given\n");
        else
            refuse(out.path, strerror(out.err));
        free(out.temp_path);
        return 1;
    }
    errno = 0;
    const bool write_failed = out.buf.failed != 0;
    if (outClose(&out.buf) != 0 ||
        (out.temp_path != nullptr && rename(out.temp_path, out.path) != 0)) {
        const int err = write_failed ? out.err : errno;
        inClose(&in);
        printf("ERROR main:: cannot write output file %s\n", out.path);
        refuse(out.path, strerror(err != 0 ? err : EIO));
        removeOutput(&out);
        return 1;
    }
    inClose(&in);
    free(out.temp_path);
    printf("Job finished for %d contigs!\n", count);
    return 0;
}

int tagwrightRun(int argc, char **argv)
{
    return finishStdout(run(argc, argv));
}
