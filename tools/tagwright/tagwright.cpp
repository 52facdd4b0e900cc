#include "tools/tagwright/tagwright.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cmdline.h"
#include "common/infile.h"
#include "common/refusal.h"
#include "fast/faststream.h"

#include <cerrno>

void tagDefaults(TagSettings *s)
{
    s->header_style = 1;
    s->min_length = 10;
    s->IMOD = 0;
    memset(s->prefix, 0, sizeof s->prefix);
    strcpy(s->prefix, "Contig");
}

enum { TAG_OPTIONS = 4 };

static void tagOptionDefs(TagSettings *s, OptionDef *defs)
{
    defs[0] = {"-mod", &s->IMOD, nullptr, 0, nullptr};
    defs[1] = {"-num", &s->header_style, nullptr, 0, nullptr};
    defs[2] = {"-len", &s->min_length, nullptr, 0, nullptr};
    defs[3] = {"-name", nullptr, s->prefix, PREFIX_CAP, nullptr};
}

int tagScanOptions(int argc, char **argv, TagSettings *s, OutBuf *out)
{
    OptionDef defs[TAG_OPTIONS];
    tagOptionDefs(s, defs);
    return scanOptions(argc, argv, defs, TAG_OPTIONS, "tagwright", out);
}

// Whether the output path is "-": the reads then go to standard output, and
// every line of the program's own, the listing included, to standard error.
static bool readsOnStdout(int argc, char **argv)
{
    TagSettings unused;
    OptionDef defs[TAG_OPTIONS];
    tagOptionDefs(&unused, defs);
    const int pos = optionPosition(argc, argv, defs, TAG_OPTIONS);
    const char *out = pos > 0 ? argumentAt(argc, argv, pos + 1) : nullptr;
    return out != nullptr && strcmp(out, "-") == 0;
}

static const char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                  "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                  "8081828384858687888990919293949596979899";

int formatZeroPadded(char *dst, int64_t v, int width)
{
    // every header carries two of these: a number that fits the width is
    // written straight, two digits at a time from the last
    if (v >= 0 && width >= 1 && width <= 18) {
        int64_t limit = 1;
        for (int k = 0; k < width; k++)
            limit *= 10;
        if (v < limit) {
            uint64_t u = (uint64_t)v;
            int k = width;
            for (; k >= 2; k -= 2) {
                const unsigned i = (unsigned)(u % 100) * 2;
                u /= 100;
                dst[k - 1] = DIGIT_PAIRS[i + 1];
                dst[k - 2] = DIGIT_PAIRS[i];
            }
            if (k == 1)
                dst[0] = (char)('0' + u);
            return width;
        }
    }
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

void recordNameStart(RecordName *n, const TagSettings *s, int64_t k)
{
    n->prefix_len = strlen(s->prefix);
    // the first style pads to eight digits, the others print the bare number
    const int width = s->header_style == 1 ? 8 : 1;
    char text[NAME_DIGITS];
    const int len = formatZeroPadded(text, k < 0 ? 0 : k, width);
    n->first = NAME_DIGITS - len;
    memcpy(n->digits + n->first, text, (size_t)len);
}

void recordNameNext(RecordName *n)
{
    int i = NAME_DIGITS - 1;
    while (i >= n->first && n->digits[i] == '9')
        n->digits[i--] = '0';
    if (i >= n->first) {
        n->digits[i]++;
    } else if (n->first > 0) {
        // all nines: one digit more, which may outgrow the padding
        n->first--;
        n->digits[n->first] = '1';
    }
}

static int copyNumber(char *dst, const RecordName *n)
{
    const int len = NAME_DIGITS - n->first;
    memcpy(dst, n->digits + n->first, (size_t)len);
    return len;
}

static void writeHeader(OutBuf *o, const SeqRecord *r, const RecordName *k, const TagSettings *s)
{
    char num[64];
    int n = 0;
    switch (s->header_style) {
    case 1:
        num[n++] = '_';
        n += copyNumber(num + n, k);
        num[n++] = '_';
        n += formatZeroPadded(num + n, r->len, 7);
        num[n++] = '\n';
        break;
    case 2:
        num[n++] = '_';
        n += copyNumber(num + n, k);
        num[n++] = '\n';
        break;
    case 3:
        num[n++] = '_';
        n += copyNumber(num + n, k);
        num[n++] = ' ';
        break;
    default:
        return;
    }
    outChar(o, '@');
    outWrite(o, s->prefix, k->prefix_len);
    outWrite(o, num, (size_t)n);
    if (s->header_style == 3) {
        outStr(o, r->name != nullptr ? r->name : "");
        outChar(o, '\n');
    }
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

// The usual record, numbered in the first style, laid out in one go when the
// buffer has room for all of it.  False when it has not.
static bool writeRecordInRoom(OutBuf *o, const SeqRecord *r, const RecordName *k, const TagSettings *s,
                              uint64_t *draw_state)
{
    if (s->header_style != 1 || r->len <= 0 || o->failed)
        return false;
    const size_t prefix_len = k->prefix_len;
    const size_t len = (size_t)r->len;
    // "@", the prefix, two numbers of at most 28 bytes, three separators,
    // the bases, "\n+\n", the qualities and the line feed
    if (o->cap - o->len < prefix_len + 2 * len + 70)
        return false;
    char *p = o->buf + o->len;
    *p++ = '@';
    memcpy(p, s->prefix, prefix_len);
    p += prefix_len;
    *p++ = '_';
    p += copyNumber(p, k);
    *p++ = '_';
    p += formatZeroPadded(p, r->len, 7);
    *p++ = '\n';
    memcpy(p, r->bases, len);
    p += len;
    memcpy(p, "\n+\n!", 4);
    p += 4;
    if (r->is_fasta != 0 || r->quals == nullptr)
        drawQualities(p, r->bases + 1, (int64_t)len - 1, draw_state);
    else
        addPhredOffset(p, r->quals + 1, (int64_t)len - 1);
    p += len - 1;
    *p++ = '\n';
    o->len = (size_t)(p - o->buf);
    return true;
}

void writeRenamedRecord(OutBuf *o, const SeqRecord *r, const RecordName *k, const TagSettings *s,
                        uint64_t *draw_state)
{
    if (writeRecordInRoom(o, r, k, s, draw_state))
        return;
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
    RecordName name;
    recordNameStart(&name, s, 0);
    for (int i = 0; i < count && !o->failed; i++) {
        const SeqRecord *r = &records[i];
        if (r->len < s->min_length)
            continue;
        writeRenamedRecord(o, r, &name, s, draw_state);
        recordNameNext(&name);
        k++;
    }
    return k;
}

// Every refusal adds one line naming the file and what was wrong with it.
static void refuse(const char *path, const char *reason)
{
    ::refuse("tagwright", path, "%s", reason);
}

// The output file, opened before the input is read, so that an output that
// could only be written in place (no temporary file can be made beside it)
// is refused before anything is read: it may be the input itself.  Any other
// refusal is reported where it always was, after the input, so that an input
// that cannot be read at all is reported first.  The file is written beside
// its name and takes it only when the whole run succeeds, standard output
// included (common/outfile.h).
struct Output {
    const char *path;
    OutBuf buf;
    int state; // open, could not be opened
    char why[512]; // what the failed open said
};
enum { OUT_OPEN, OUT_UNOPENABLE };

static void openOutput(Output *out, OutBuf *report)
{
    out->state = OUT_UNOPENABLE;
    snprintf(out->why, sizeof out->why, "%s", strerror(ENOENT));
    if (out->path == nullptr)
        return;
    if (outOpenFile(&out->buf, out->path, report) != 0) {
        snprintf(out->why, sizeof out->why, "%s", outOpenError());
        return;
    }
    out->state = OUT_OPEN;
}

static void discardOutput(Output *out)
{
    if (out->state == OUT_OPEN)
        outAbandon(&out->buf);
}

static void refuseOutput(OutBuf *report, const Output *out)
{
    outStr(report, "ERROR main:: reads group file \n");
    if (out->path == nullptr)
        fprintf(stderr, "tagwright: no output file given\n");
    else
        refuse(out->path, out->why);
}

static void refuseWrite(OutBuf *report, const Output *out, int err)
{
    outPrintf(report, "ERROR main:: cannot write output file %s\n", out->path);
    refuse(out->path, strerror(err != 0 ? err : EIO));
}

// Standard output (and standard error) written out: a run whose report
// could not be written fails, and its file must not take its name.
static bool reportWritten(OutBuf *report)
{
    const bool ok = outFlush(report) == 0;
    fflush(stderr);
    return ok;
}

// Window the input is read through; a record larger than it makes it grow.
constexpr int64_t INPUT_WINDOW = 1 << 20;

static int run(int argc, char **argv, OutBuf *report)
{
    const bool listing = !takeNoListing(&argc, argv);
    if (readsOnStdout(argc, argv) && outStdoutForData() != 0) {
        fprintf(stderr, "tagwright: -: %s\n", strerror(errno));
        return 1;
    }
    if (listing)
        runDiagnostic(report, "ps aux | grep quillon; date");
    if (argc < 2) {
        outPrintf(report, "Usage: %s <-name contigs> <-len 10> <input fastq file> <output fastq file>>\n",
               argc > 0 && argv[0] != nullptr ? argv[0] : "tagwright");
        return 1;
    }
    TagSettings s;
    tagDefaults(&s);
    int pos = tagScanOptions(argc, argv, &s, report);
    if (pos < 0) {
        // a value out of range has its line from the scan already
        if (pos == OPTION_NO_VALUE)
            refuse(argv[argc - 1], "option has no value");
        return 1;
    }
    outPrintf(report, "name:  %s\n", s.prefix);
    const char *in_path = argumentAt(argc, argv, pos);

    Output out = {};
    out.path = argumentAt(argc, argv, pos + 1);
    if (in_path != nullptr) {
        openOutput(&out, report);
        if (out.state == OUT_UNOPENABLE && out.buf.file.no_temp) {
            refuseOutput(report, &out);
            return 1;
        }
    }
    InFile in;
    if (in_path == nullptr || inOpenStream(&in, in_path) != 0) {
        outStr(report, "Cannot open file\n");
        if (in_path == nullptr)
            fprintf(stderr, "tagwright: no input file given\n");
        else
            refuse(in_path, inOpenError());
        discardOutput(&out);
        return 1;
    }
    FastStream st;
    if (fastStreamOpen(&st, &in, in_path, INPUT_WINDOW) != 0) {
        outStr(report, "calloc pdata\n");
        refuse(in_path, strerror(ENOMEM));
        discardOutput(&out);
        inClose(&in);
        return 1;
    }

    // one pass: each record is written as it is read; what the loader and
    // the count lines say comes out at the end, as after a whole load
    uint64_t draw_state = DRAND48_START;
    RecordName name;
    recordNameStart(&name, &s, 0);
    SeqRecord rec;
    while (fastStreamNext(&st, &rec) == 1) {
        if (rec.len < s.min_length || out.state != OUT_OPEN || out.buf.failed)
            continue;
        writeRenamedRecord(&out.buf, &rec, &name, &s, &draw_state);
        recordNameNext(&name);
    }
    int count = 0;
    int64_t total = 0;
    const int loaded = fastStreamReport(&st, &count, &total, report);
    char why[256];
    const char *reason = fastStreamWhy(&st, why, (int)sizeof why);
    fastStreamClose(&st);
    inClose(&in);
    if (loaded != 0) {
        outStr(report, loaded == -2 ? "calloc pdata\n" : "no query data found.\n");
        refuse(in_path, reason);
        discardOutput(&out);
        return 1;
    }
    outPrintf(report, "Number of shotgun reads  %d \n", count);
    if (out.state == OUT_UNOPENABLE) {
        refuseOutput(report, &out);
        return 1;
    }
    if (outSeal(&out.buf) != 0) {
        refuseWrite(report, &out, out.buf.err);
        return 1;
    }
    outPrintf(report, "Job finished for %d contigs!\n", count);
    if (!reportWritten(report)) {
        outAbandon(&out.buf);
        return 1;
    }
    if (outPublish(&out.buf) != 0) {
        refuseWrite(report, &out, out.buf.err);
        return 1;
    }
    return 0;
}

int tagwrightRun(int argc, char **argv)
{
    return runOnStdout(argc, argv, run, "ERROR main::");
}
