/*
 * Buffers output bytes in an OutBuf and passes them to one of three sinks: a BGZF writer whose own
 * buffer the OutBuf fills in place, a zstd writer, or a stdio stream. outOpenFile picks the sink
 * from the path's suffix, over a descriptor from outFileOpen. outFlushBuffer hands a filled buffer
 * on, and outWriteSlow takes writes that need it. Writes return no errors; the first one is
 * latched in failed and err. Closing is two steps, outSeal and then outPublish (outClose runs
 * both), and only an OutBuf that never failed has its file committed; any other is abandoned.
 */
#include "common/outbuf.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <unistd.h>

#include "common/bgzf_writer.h"
#include "common/zstd_writer.h"

// Heap buffer for plain and zstd output; when malloc fails, init keeps the spare buffer.
enum { OUT_BUFFER = 1 << 20 };

// An OutBuf over the spare buffer: small blocks are slower but still correct.
static void initSmall(OutBuf *o, FILE *fp, int owns)
{
    o->fp = fp;
    o->gz = nullptr;
    o->zst = nullptr;
    o->buf = o->spare;
    o->len = 0;
    o->cap = sizeof o->spare;
    o->failed = 0;
    o->err = 0;
    o->owns_fp = owns;
    o->file = OutFile{};
}

static void init(OutBuf *o, FILE *fp, int owns)
{
    initSmall(o, fp, owns);
    char *big = (char *)malloc(OUT_BUFFER);
    if (big != nullptr) {
        o->buf = big;
        o->cap = OUT_BUFFER;
    }
}

// Leaves o with no stream and no buffer, marked failed with errno as the reason, and returns -1
// for the caller to return.
static int notOpen(OutBuf *o)
{
    o->fp = nullptr;
    o->gz = nullptr;
    o->zst = nullptr;
    o->buf = nullptr;
    o->len = o->cap = 0;
    o->failed = 1;
    o->err = errno;
    o->owns_fp = 0;
    o->file = OutFile{};
    return -1;
}

// The first failure is the one reported; its errno is kept with it.
static void markFailed(OutBuf *o, int err)
{
    // A failure reported with errno 0 is recorded as EIO, so a reason recorded here is never 0.
    if (!o->failed)
        o->err = err != 0 ? err : EIO;
    o->failed = 1;
}

static int endsWith(const char *s, const char *tail)
{
    size_t n = strlen(s), k = strlen(tail);
    return n >= k && memcmp(s + n - k, tail, k) == 0;
}

int outOpenCompressed(OutBuf *o, int fd)
{
    BgzfWriter *w = bgzfOpen(fd);
    if (w == nullptr)
        return notOpen(o);
    o->fp = nullptr;
    o->gz = w;
    o->zst = nullptr;
    // Bytes are written straight into the writer's buffer, so a flush hands it over without
    // copying.
    o->buf = bgzfBuffer(w);
    o->len = 0;
    o->cap = BGZF_BUFFER;
    o->failed = 0;
    o->err = 0;
    o->owns_fp = 0;
    o->file = OutFile{};
    return 0;
}

static int openZstd(OutBuf *o, int fd)
{
    ZstdWriter *w = zstdWriterOpen(fd);
    if (w == nullptr) {
        // ENOMEM is set so that notOpen records it as the reason.
        errno = ENOMEM;
        return notOpen(o);
    }
    init(o, nullptr, 0);
    o->zst = w;
    return 0;
}

static int openPlain(OutBuf *o, int fd)
{
    FILE *fp = fdopen(fd, "w");
    if (fp == nullptr) {
        // close may change errno, so fdopen's reason is saved across it; the descriptor is closed
        // here because no FILE took it.
        const int err = errno;
        close(fd);
        errno = err;
        return notOpen(o);
    }
    init(o, fp, 1);
    return 0;
}

const char *outOpenError()
{
    return outFileOpenError();
}

int outOpenFile(OutBuf *o, const char *path, OutBuf *printed)
{
    if (printed != nullptr)
        outFlush(printed);
    OutFile file;
    file.no_temp = 0;
    // A null path fails like an open error; file.no_temp is still copied into the failed OutBuf.
    int fd = path != nullptr ? outFileOpen(&file, path) : -1;
    if (fd < 0) {
        notOpen(o);
        o->file.no_temp = file.no_temp;
        return -1;
    }
    int rc;
    if (endsWith(path, ".gz") || endsWith(path, ".bgz"))
        rc = outOpenCompressed(o, fd);
    else if (endsWith(path, ".zst"))
        rc = openZstd(o, fd);
    else
        rc = openPlain(o, fd);
    // o is already in the notOpen state; the file that outFileOpen created is abandoned.
    if (rc != 0) {
        outFileAbandon(&file);
        return -1;
    }
    o->file = file;
    return 0;
}

void outAttach(OutBuf *o, FILE *fp)
{
    init(o, fp, 0);
}

// Bytes to the plain or zstd stream.
static void put(OutBuf *o, const void *data, size_t n)
{
    if (o->zst != nullptr) {
        if (zstdWriterPut(o->zst, data, n) != 0)
            markFailed(o, zstdWriterError(o->zst));
    } else if (o->fp == nullptr || fwrite(data, 1, n, o->fp) != n) {
        markFailed(o, errno);
    }
}

void outFlushBuffer(OutBuf *o)
{
    if (o->gz != nullptr) {
        // The writer takes the filled bytes and returns the buffer to fill next; this runs even
        // when len is 0.
        o->buf = bgzfNext(o->gz, o->len);
        o->len = 0;
        if (bgzfFailed(o->gz))
            markFailed(o, bgzfError(o->gz));
        return;
    }
    // Once failed, buffered bytes are dropped rather than written, so no later error replaces the
    // first.
    if (o->len > 0 && !o->failed)
        put(o, o->buf, o->len);
    o->len = 0;
}

void outWriteSlow(OutBuf *o, const void *data, size_t n)
{
    if (o->gz == nullptr) {
        outFlushBuffer(o);
        // After the flush len is 0, so a write shorter than cap fits the buffer; a larger one goes
        // straight to the stream without a copy.
        if (n < o->cap) {
            memcpy(o->buf + o->len, data, n);
            o->len += n;
        } else if (!o->failed) {
            put(o, data, n);
        }
        return;
    }
    // compressed blocks come out best when every buffer is full
    const char *p = (const char *)data;
    while (n > 0) {
        // k is the smaller of the room left and the rest of the data: with 300 bytes of room and
        // 1000 to write, 300 are copied, the block is flushed, then 700 follow.
        size_t k = o->cap - o->len < n ? o->cap - o->len : n;
        memcpy(o->buf + o->len, p, k);
        o->len += k;
        p += k;
        n -= k;
        if (o->len == o->cap)
            outFlushBuffer(o);
    }
}

int outFlush(OutBuf *o)
{
    outFlushBuffer(o);
    if (o->gz != nullptr && bgzfFlush(o->gz) != 0)
        markFailed(o, bgzfError(o->gz));
    // Skipped once failed, so nothing more is written to a zstd stream that has already failed.
    if (o->zst != nullptr && !o->failed && zstdWriterFlush(o->zst) != 0)
        markFailed(o, zstdWriterError(o->zst));
    if (o->fp != nullptr && fflush(o->fp) != 0)
        markFailed(o, errno);
    return o->failed ? -1 : 0;
}

// Closes the stream; every failure so far and of the close is in o->failed.
static void closeStream(OutBuf *o)
{
    if (o->gz != nullptr) {
        outFlushBuffer(o);
        // outFlushBuffer handed over the last buffer; o->buf belonged to the writer and is not
        // freed.
        if (bgzfClose(o->gz) != 0)
            markFailed(o, errno);
        o->gz = nullptr;
        o->buf = nullptr;
        o->len = o->cap = 0;
        return;
    }
    outFlush(o);
    if (o->zst != nullptr) {
        // A failed zstd output is abandoned rather than finished, as outSeal then abandons its
        // file.
        if (o->failed)
            zstdWriterAbandon(o->zst);
        else if (zstdWriterClose(o->zst) != 0)
            markFailed(o, errno);
        o->zst = nullptr;
    }
    if (o->fp != nullptr) {
        // An error flag already set on the stream counts as a failure even if every write here
        // succeeded.
        if (ferror(o->fp))
            markFailed(o, errno);
        if (o->owns_fp && fclose(o->fp) != 0)
            markFailed(o, errno);
    }
    o->fp = nullptr;
    // Freed only when init's malloc replaced the spare buffer.
    if (o->buf != o->spare)
        free(o->buf);
    o->buf = nullptr;
    o->len = o->cap = 0;
}

int outSeal(OutBuf *o)
{
    closeStream(o);
    // errno is set to the first failure's reason so the caller can report it.
    if (o->failed) {
        outFileAbandon(&o->file);
        errno = o->err;
        return -1;
    }
    return 0;
}

int outPublish(OutBuf *o)
{
    if (o->failed) {
        outFileAbandon(&o->file);
        errno = o->err;
        return -1;
    }
    if (outFileCommit(&o->file) != 0) {
        markFailed(o, errno);
        return -1;
    }
    return 0;
}

int outClose(OutBuf *o)
{
    if (outSeal(o) != 0)
        return -1;
    return outPublish(o);
}

void outAbandon(OutBuf *o)
{
    // errno is restored at the end, so the error that led here is still readable after the closes.
    const int err = errno;
    if (o->gz != nullptr) {
        // the last buffer is not handed over: nothing more is compressed
        bgzfClose(o->gz);
        o->gz = nullptr;
    } else {
        if (o->zst != nullptr)
            zstdWriterAbandon(o->zst);
        // A FILE given through outAttach has owns_fp 0 and is left open.
        if (o->fp != nullptr && o->owns_fp)
            fclose(o->fp);
        if (o->buf != o->spare)
            free(o->buf);
    }
    o->fp = nullptr;
    o->zst = nullptr;
    o->buf = nullptr;
    o->len = o->cap = 0;
    o->failed = 1;
    outFileAbandon(&o->file);
    errno = err;
}

void outPrintf(OutBuf *o, const char *fmt, ...)
{
    char line[4096];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf returns the full length even when the text is cut off, so n of 4096 or more means
    // a heap copy of n + 1 bytes, the extra one for the terminator.
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if ((size_t)n < sizeof line) {
        outWrite(o, line, (size_t)n);
        return;
    }
    char *big = (char *)malloc((size_t)n + 1);
    if (big == nullptr) {
        o->failed = 1;
        return;
    }
    va_start(ap, fmt);
    vsnprintf(big, (size_t)n + 1, fmt, ap);
    va_end(ap);
    outWrite(o, big, (size_t)n);
    free(big);
}

static const char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                  "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                  "8081828384858687888990919293949596979899";

// Writes v in decimal with no terminator and returns its length; INT64_MIN takes 20 bytes, a sign
// and 19 digits.
int formatInt(char *dst, int64_t v)
{
    // Negating in unsigned arithmetic keeps INT64_MIN valid, since its magnitude does not fit in
    // int64_t.
    uint64_t u = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
    int k = 0;
    if (v < 0)
        dst[k++] = '-';
    int n = 1;
    for (uint64_t t = u; t >= 10; t /= 10)
        n++;
    // two digits per division, from the last one back
    char *p = dst + k + n;
    // For 12345, n is 5: the loop writes 45 and then 23, and the single 1 goes last at the first
    // digit position.
    while (u >= 100) {
        // i is the offset of the pair for u % 100 in DIGIT_PAIRS: 45 gives offsets 90 and 91, the
        // characters 4 and 5.
        const unsigned i = (unsigned)(u % 100) * 2;
        u /= 100;
        *--p = DIGIT_PAIRS[i + 1];
        *--p = DIGIT_PAIRS[i];
    }
    if (u >= 10) {
        *--p = DIGIT_PAIRS[u * 2 + 1];
        *--p = DIGIT_PAIRS[u * 2];
    } else {
        *--p = (char)('0' + u);
    }
    return k + n;
}

// Returns status unchanged, or 1 with a message on standard error when a write or the close
// failed.
int outFinishStdoutAs(OutBuf *o, int status, const char *lead)
{
    if (outClose(o) != 0) {
        fprintf(stderr, "%s cannot write standard output\n", lead);
        return 1;
    }
    return status;
}

int outFinishStdout(OutBuf *o, int status)
{
    return outFinishStdoutAs(o, status, "ERROR main::");
}

// Flushes so everything written so far reaches the stream before a child process adds its own
// output.
void outBeforeChild(OutBuf *o)
{
    outFlush(o);
}

// Uses the given OutBuf, or one of its own over stdout with owns_fp 0 when given is null; only
// that one is closed by the destructor, and stdout itself stays open.
MessageOut::MessageOut(OutBuf *given)
{
    o = given;
    if (o != nullptr)
        return;
    // a few lines at most: the spare buffer, nothing allocated
    initSmall(&own, stdout, 0);
    o = &own;
}

MessageOut::~MessageOut()
{
    if (o == &own)
        outClose(&own);
}
