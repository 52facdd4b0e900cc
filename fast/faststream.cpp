#include "fast/faststream.h"

#include "common/outbuf.h"
#include "fast/readahead.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { STREAM_RUNNING, STREAM_ENDED, STREAM_FAILED };

static int fail(FastStream *s, int failure);

// Bytes read at a time: each piece is checked, counted and walked while it is
// still in the processor's cache, however large the window has grown.
constexpr int64_t READ_STEP = 1 << 20;

// Reads on behind the window, keeping buf[keep_from, end): what the walk still
// needs, or nothing when draining.  Every new byte goes through the count
// before the walk can pack over it.  1 after a read or at the end of the
// input, -1 on a failure.
static int readMore(FastStream *s, int64_t keep_from)
{
    InWindow *w = &s->w;
    if (w->eof)
        return 1;
    w->pos = keep_from;
    const int64_t base0 = w->base;
    const int64_t seen = w->base + w->end;
    if (w->pos == 0 && w->end == w->cap && winGrowMapped(w, w->cap * 2) != 0)
        return fail(s, STREAM_NO_MEMORY);
    int64_t got = winMoreAtMost(w, READ_STEP);
    if (got == 0 && !w->eof && !w->failed) {
        // a record fills the window: it grows to hold the record
        if (winGrowMapped(w, w->cap * 2) != 0)
            return fail(s, STREAM_NO_MEMORY);
        got = winMoreAtMost(w, READ_STEP);
    }
    if (got < 0)
        return fail(s, STREAM_READ_ERROR);
    if (!s->draining)
        walkShift(&s->walk, w->base - base0);
    const int64_t from = seen - w->base;
    if (s->ahead != nullptr)
        readAheadCount(s->ahead, &s->count);
    else
        countBytes(&s->count, w->buf + from, w->end - from);
    if (w->eof)
        countFinish(&s->count);
    if (s->count.rc.count > MAX_RECORD_COUNT && !s->draining)
        return fail(s, STREAM_TOO_MANY);
    return 1;
}

// Reads the rest of the input for the count alone.
static int drain(FastStream *s)
{
    s->draining = 1;
    while (!s->w.eof)
        if (readMore(s, s->w.end) < 0)
            return -1;
    return 0;
}

static int fail(FastStream *s, int failure)
{
    if (s->state == STREAM_FAILED) {
        // a read that fails while draining outweighs what went before, as it
        // would have stopped the two-pass loader's first read
        if (failure == STREAM_READ_ERROR)
            s->failure = failure;
        return -1;
    }
    s->state = STREAM_FAILED;
    s->failure = failure;
    // the messages need the count of the whole input, as the two-pass
    // loader would have had it
    if (failure != STREAM_READ_ERROR && failure != STREAM_NO_MEMORY)
        drain(s);
    return -1;
}

int fastStreamOpen(FastStream *s, InFile *in, const char *path, int64_t window)
{
    memset(s, 0, sizeof *s);
    if (window < 1)
        window = 1;
    char *buf = (char *)malloc((size_t)window);
    if (buf == nullptr)
        return -1;
    inSequenceText(in);
    winInit(&s->w, in, buf, window);
    s->ahead = readAheadStart(in, &s->w);
    s->path = path;
    countStart(&s->count);
    walkStart(&s->walk, false);
    s->state = STREAM_RUNNING;
    while (s->w.end == 0 && !s->w.eof)
        if (readMore(s, 0) < 0)
            break;
    // the first byte as the file has it, a CR the line-end rule dropped included
    s->first = s->w.end > 0 ? (in->first_byte >= 0 ? in->first_byte : (unsigned char)s->w.buf[0]) : -1;
    if (s->state == STREAM_RUNNING)
        reportFirstByte(path, s->first < 0 ? '\0' : (char)s->first);
    // the first byte that is not white space decides what the text is: a
    // few more bytes are read for it when the window holds only blanks
    int64_t lead = firstNonBlank(s->w.buf, s->w.end);
    while (s->state == STREAM_RUNNING && !s->w.eof && s->w.end - lead <= 16) {
        if (readMore(s, 0) < 0)
            break;
        lead = firstNonBlank(s->w.buf, s->w.end);
    }
    if (leadRefused(s->w.buf + lead, s->w.end - lead, s->why, (int)sizeof s->why))
        s->refused = 1;
    s->walk.fasta = lead < s->w.end && s->w.buf[lead] == '>';
    return 0;
}

// Reads on until the count of the whole input is known to reach n, or the
// input ends (the count is then final).  keep_record: the record the walk
// just found stays in the window meanwhile.
static int countAtLeast(FastStream *s, int64_t n, bool keep_record)
{
    while (!s->w.eof && s->count.rc.count < n)
        if (readMore(s, keep_record ? s->walk.name_off : walkKeepFrom(&s->walk)) < 0)
            return -1;
    return 0;
}

// A kept record with fewer values than bases gets zeros for the rest: in the
// window when the bytes there are read already, otherwise in the pad.
static int completeQualities(FastStream *s, SeqRecord *rec)
{
    const RecordWalk *k = &s->walk;
    if (k->quals_off + k->len <= k->read_pos) {
        memset(s->w.buf + k->quals_off + k->nquals, 0, (size_t)(k->len - k->nquals));
        return 0;
    }
    if (s->pad_cap < k->len) {
        int8_t *pad = (int8_t *)realloc(s->pad, (size_t)k->len);
        if (pad == nullptr)
            return -1;
        s->pad = pad;
        s->pad_cap = k->len;
    }
    memcpy(s->pad, rec->quals, (size_t)k->nquals);
    memset(s->pad + k->nquals, 0, (size_t)(k->len - k->nquals));
    rec->quals = s->pad;
    return 0;
}

// Whether nothing but white space follows the record the walk just found, up
// to the end of the input: 1 or 0, reading on as far as it takes (the record
// stays in the window), -1 on a failure.
static int onlyBlanksFollow(FastStream *s)
{
    for (;;) {
        const RecordWalk *k = &s->walk;
        const int64_t at = k->read_pos;
        if (firstNonBlank(s->w.buf + at, s->w.end - at) < s->w.end - at)
            return 0;
        if (s->w.eof)
            return 1;
        if (readMore(s, k->name_off) < 0)
            return -1;
    }
}

static void nameFailure(FastStream *s, const char *name)
{
    free(s->failed_name);
    s->failed_name = strdup(name);
}

// Whether a record may follow: 1, or 0 at the end (the walk stops once it
// kept more records than the input counts), -1 on a failure.
static int walkOn(FastStream *s)
{
    if (s->state != STREAM_RUNNING)
        return s->state == STREAM_ENDED ? 0 : -1;
    if (s->kept > 0) {
        if (countAtLeast(s, s->kept, false) < 0)
            return -1;
        if (pastTheCount(s->kept, s->count.rc.count)) {
            if (drain(s) < 0)
                return -1;
            s->state = STREAM_ENDED;
            return 0;
        }
    }
    return 1;
}

// The walk found no record start left (0), or a sequence too long (-1).
static int walkStopped(FastStream *s, WalkResult res)
{
    if (res == WALK_END) {
        s->state = STREAM_ENDED;
        return 0;
    }
    nameFailure(s, s->w.buf + s->walk.name_off);
    return fail(s, STREAM_TOO_LONG);
}

int fastStreamNext(FastStream *s, SeqRecord *rec)
{
    const int on = walkOn(s);
    if (on <= 0)
        return on;
    RecordWalk *k = &s->walk;
    for (;;) {
        const WalkResult res = walkRecord(k, s->w.buf, s->w.end, s->w.eof != 0, true);
        if (res == WALK_MORE) {
            if (readMore(s, walkKeepFrom(k)) < 0)
                return -1;
            continue;
        }
        if (res == WALK_END || res == WALK_TOO_LONG)
            return walkStopped(s, res);
        if (cutShort(k)) {
            const int end = onlyBlanksFollow(s);
            if (end < 0)
                return -1;
            if (end > 0) {
                walkFill(k, s->w.buf, rec);
                if (!s->refused)
                    truncatedWhy(s->why, (int)sizeof s->why, rec->name, k->len, k->nquals);
                s->refused = 1;
                if (drain(s) < 0)
                    return -1;
                s->state = STREAM_ENDED;
                return 0;
            }
        }
        if (!k->fasta && !keptByQualities(k)) {
            if (countAtLeast(s, s->kept + 2, true) < 0)
                return -1;
            if (!keptAsLastCounted(s->kept, s->count.rc.count)) {
                walkFill(k, s->w.buf, rec);
                warnDropped(rec, k->nquals);
                continue;
            }
        }
        walkFill(k, s->w.buf, rec);
        if (!k->fasta && k->nquals < k->len && completeQualities(s, rec) != 0) {
            nameFailure(s, rec->name);
            return fail(s, STREAM_NO_MEMORY);
        }
        s->kept++;
        s->total += k->len;
        return 1;
    }
}

enum PieceState {
    PIECE_NONE,      // no record under way
    PIECE_WHOLE,     // a record read whole, its bases not yet handed out
    PIECE_WHOLE_OUT, // ... handed out
    PIECE_READY,     // the walk packed bases that are not yet handed out
    PIECE_OUT,       // they are handed out; the walk goes on at the next call
};

static int keepName(FastStream *s, const char *name)
{
    const int64_t n = (int64_t)strlen(name) + 1;
    if (n > s->name_cap) {
        char *grown = (char *)realloc(s->name, (size_t)n);
        if (grown == nullptr)
            return -1;
        s->name = grown;
        s->name_cap = n;
    }
    memcpy(s->name, name, (size_t)n);
    return 0;
}

int fastStreamStart(FastStream *s, const char **name)
{
    const char *bases;
    int64_t n;
    while (s->piece_state != PIECE_NONE)
        if (fastStreamPiece(s, &bases, &n) < 0)
            return -1;
    if (!s->walk.fasta) {
        const int got = fastStreamNext(s, &s->whole);
        if (got == 1) {
            s->piece_state = PIECE_WHOLE;
            *name = s->whole.name;
        }
        return got;
    }
    const int on = walkOn(s);
    if (on <= 0)
        return on;
    RecordWalk *k = &s->walk;
    WalkResult res;
    for (;;) {
        res = walkRecord(k, s->w.buf, s->w.end, s->w.eof != 0, true);
        if (res == WALK_END || res == WALK_TOO_LONG)
            return walkStopped(s, res);
        if (res == WALK_RECORD || walkInSequence(k))
            break;
        if (readMore(s, walkKeepFrom(k)) < 0)
            return -1;
    }
    if (keepName(s, s->w.buf + k->name_off) != 0)
        return fail(s, STREAM_NO_MEMORY);
    s->piece_walk = res;
    s->piece_state = PIECE_READY;
    s->handed = 0;
    s->held = 0;
    *name = s->name;
    return 1;
}

// The bases the walk packed and, when it stopped inside a line, that line's
// bytes read so far but the last, moved behind them: one run from bases_off.
static int64_t takePiece(FastStream *s, const char **bases)
{
    RecordWalk *k = &s->walk;
    char *text = s->w.buf;
    if (s->held) {
        text[k->bases_off] = s->held_byte;
        s->held = 0;
    }
    int64_t end = k->out_pos;
    if (s->piece_walk == WALK_MORE && k->read_pos + 1 < s->w.end) {
        const int64_t part = s->w.end - 1 - k->read_pos;
        memmove(text + end, text + k->read_pos, (size_t)part);
        end += part;
    }
    *bases = text + k->bases_off;
    return end - k->bases_off;
}

// Drops the piece handed out and walks on.  Of a line the walk stopped in,
// only the last byte read stays, standing where the line began: the walk
// looks at a line's first byte for the end of the sequence, so it gets a
// base byte there, and the real one is put back before it is handed out.
static int walkPastPiece(FastStream *s)
{
    RecordWalk *k = &s->walk;
    const int64_t end = s->w.end;
    int64_t at = end;
    if (k->read_pos < end) {
        at = end - 1;
        s->held_byte = s->w.buf[at];
        s->w.buf[at] = 'N';
        s->held = 1;
    }
    k->read_pos = k->out_pos = k->bases_off = k->name_off = at;
    k->comment_off = -1;
    k->scanned = at + s->held;
    if (readMore(s, walkKeepFrom(k)) < 0)
        return -1;
    const WalkResult res = walkRecord(k, s->w.buf, s->w.end, s->w.eof != 0, true);
    if (res == WALK_TOO_LONG) {
        nameFailure(s, s->name);
        return fail(s, STREAM_TOO_LONG);
    }
    s->piece_walk = res;
    return 0;
}

int fastStreamPiece(FastStream *s, const char **bases, int64_t *n)
{
    for (;;) {
        switch (s->piece_state) {
        case PIECE_NONE:
            return 0;
        case PIECE_WHOLE:
            s->piece_state = PIECE_WHOLE_OUT;
            if (s->whole.len == 0)
                continue;
            *bases = s->whole.bases;
            *n = s->whole.len;
            return 1;
        case PIECE_WHOLE_OUT:
            s->len = s->whole.len;
            s->piece_state = PIECE_NONE;
            return 0;
        case PIECE_OUT:
            if (s->piece_walk == WALK_RECORD) {
                s->len = s->handed;
                s->kept++;
                s->total += s->handed;
                s->piece_state = PIECE_NONE;
                return 0;
            }
            if (walkPastPiece(s) < 0) {
                s->piece_state = PIECE_NONE;
                return -1;
            }
            s->piece_state = PIECE_READY;
            continue;
        case PIECE_READY: {
            const int64_t got = takePiece(s, bases);
            if (s->handed + got > INT32_MAX) {
                s->piece_state = PIECE_NONE;
                nameFailure(s, s->name);
                return fail(s, STREAM_TOO_LONG);
            }
            s->handed += got;
            s->piece_state = PIECE_OUT;
            if (got == 0)
                continue;
            *n = got;
            return 1;
        }
        }
    }
}

int fastStreamReport(FastStream *s, int *count, int64_t *total, OutBuf *out)
{
    // the reader's worker is done with the input before its fields are read
    readAheadStop(s->ahead);
    s->ahead = nullptr;
    MessageOut msg(out);
    const char *path = s->path;
    if (s->failure == STREAM_READ_ERROR) {
        // what extractFastq and then decodeFastq say when the read fails
        outStr(msg.o, "error: file is too small\n");
        outPrintf(msg.o, "%s\n", path);
        outStr(msg.o, "error: file is too small\n");
        return -1;
    }
    const bool empty = s->first < 0;
    if (empty)
        outStr(msg.o, "error: no data in file\n");
    reportExtractCount(path, &s->count.rc, msg.o);
    if (empty)
        outStr(msg.o, "error decodeFastq: no data in file\n");
    if (!reportDecodeCount(path, s->first == '@' || s->first == '>', &s->count.rc, msg.o))
        return -1;
    if (s->count.rc.count == 0)
        outStr(msg.o, "no segments found\n");
    if (s->failure == STREAM_TOO_LONG) {
        outPrintf(msg.o, "error decodeFastq: %s has more than %d bases\n", s->failed_name, INT32_MAX);
        return -1;
    }
    if (s->failure == STREAM_NO_MEMORY) {
        if (s->failed_name == nullptr)
            return -2;
        outPrintf(msg.o, "error decodeFastq: no memory for the qualities of %s\n", s->failed_name);
        return -1;
    }
    // what decodeFastq refuses once its count is told, in its order
    if (s->w.in->nul_at >= 0) {
        nulWhy(s->why, (int)sizeof s->why, s->w.in->nul_at);
        s->refused = 1;
    }
    if (s->refused) {
        s->failure = STREAM_REFUSED;
        return -1;
    }
    *count = (int)s->kept;
    *total = s->total;
    return 0;
}

const char *fastStreamWhy(const FastStream *s, char *buf, int cap)
{
    switch (s->failure) {
    case STREAM_READ_ERROR:
        return inReadError(s->w.in);
    case STREAM_TOO_MANY:
        snprintf(buf, (size_t)cap, "more than %d records", (int)MAX_RECORD_COUNT);
        return buf;
    case STREAM_TOO_LONG:
        snprintf(buf, (size_t)cap, "record %.200s has more than %d bases", s->failed_name, INT32_MAX);
        return buf;
    case STREAM_NO_MEMORY:
        return strerror(ENOMEM);
    case STREAM_REFUSED:
        return s->why;
    }
    return "";
}

void fastStreamClose(FastStream *s)
{
    readAheadStop(s->ahead);
    s->ahead = nullptr;
    winRelease(&s->w);
    free(s->pad);
    free(s->failed_name);
    free(s->name);
    s->pad = nullptr;
    s->failed_name = nullptr;
    s->name = nullptr;
}
