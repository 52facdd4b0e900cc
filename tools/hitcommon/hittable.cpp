/*
 * Run mechanics shared by the hit tools. hitRunStart attaches standard output, strips --no-listing
 * and passes the command line to hitCommandLine, which prints the listing or the usage text and
 * scans the option words into HitOptions. A table is then counted or scanned (countHitRows,
 * scanHitRows), and both end in checkHitRows. echoTable copies the table to the output, through
 * sendfile where it can. Every refusal writes an "ERROR main::" line on the run's OutBuf and a
 * second line on standard error through hitRefusal.
 */
#include "tools/hitcommon/hittable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/bigalloc.h"
#include "common/cmdline.h"
#include "common/lines.h"
#include "tools/hitcommon/hitfields.h"

// The echo copies the table in blocks of this size.
enum { ECHO_BLOCK = 4 << 20 };
// The counting pass reads in blocks of this size: small enough that a block
// is still in the core's own cache when it is swept.
enum { SCAN_WINDOW = 256 << 10 };

int scanHitOptions(const char *program, int argc, char **argv, HitOptions *o, OutBuf *out)
{
    // Only -edge carries a fifth pointer, edge_flag, which the scan also sets when -edge is given;
    // every other word only stores its value.
    const OptionDef defs[] = {
        {"-mod", &o->IMOD, nullptr, 0, nullptr},
        {"-type", &o->n_type, nullptr, 0, nullptr},
        {"-edge", &o->edge_set, nullptr, 0, &o->edge_flag},
        {"-tile", &o->tiles_flag, nullptr, 0, nullptr},
        {"-map", &o->mapNumber, nullptr, 0, nullptr},
        {"-max", &o->max_len, nullptr, 0, nullptr},
        {"-file", &o->file_flag, nullptr, 0, nullptr},
    };
    // The count comes from the array itself, so adding an entry to defs needs no other change.
    return scanOptions(argc, argv, defs, (int)(sizeof defs / sizeof defs[0]), program, out);
}

int hitCommandLine(const char *program, int argc, char **argv, HitOptions *o, OutBuf *out, bool listing)
{
    if (toolStart() != 0)
        return -1;
    // The listing runs before the usage check, so it comes first even on a line with no arguments.
    if (listing)
        runDiagnostic(out, "ps aux | grep widegap; date");
    if (argc < 2) {
        outStr(out, "Usage: ");
        // With argc 0, argv[0] may be null, and the usage then shows an empty program name.
        outStr(out, argc > 0 && argv[0] ? argv[0] : "");
        outStr(out, " [-edge 2000] <duomap_ouput file>\n");
        return -1;
    }
    return scanHitOptions(program, argc, argv, o, out);
}

void hitRefusal(const char *program, const char *path, const char *reason)
{
    refuse(program, path, "%s", reason);
}

const char *hitOpenError(const char *path)
{
    return path != nullptr ? inOpenError() : "no table path on the command line";
}

void reportReadError(OutBuf *out, const char *program, const char *path, const InFile *in)
{
    outStr(out, "ERROR main:: cannot read ");
    outStr(out, path);
    outChar(out, '\n');
    hitRefusal(program, path, inReadError(in));
}

int countHitRows(const char *program, const char *path, int64_t *rows, OutBuf *out)
{
    InFile in;
    // The trailing blank in "args " is part of the text the tests expect.
    if (inOpen(&in, path) != 0) {
        outStr(out, "ERROR main:: args \n");
        hitRefusal(program, path, hitOpenError(path));
        return -1;
    }
    LineCount count;
    int rc = countLines(&in, &count);
    // The file is closed before rc is checked; reportReadError still reads the failure from the
    // closed InFile.
    inClose(&in);
    if (rc != 0) {
        reportReadError(out, program, path, &in);
        return -1;
    }
    *rows = count.lines + count.lost_tail;
    return checkHitRows(program, path, *rows, out);
}

int scanHitRows(const char *program, const char *path, InFile *in, int64_t *rows, TableShape *shape,
                OutBuf *out)
{
    std::unique_ptr<char[]> buf(new char[SCAN_WINDOW]);
    HitReader r;
    hitReaderInit(&r, in, buf.get(), SCAN_WINDOW);
    fieldScanTable(&r, shape);
    // in is closed on every path, failed or not, so a later pass must open the table again.
    inClose(in);
    if (hitFailed(&r)) {
        reportReadError(out, program, path, in);
        return -1;
    }
    *rows = fieldRows(&r);
    return checkHitRows(program, path, *rows, out);
}

int checkHitRows(const char *program, const char *path, int64_t rows, OutBuf *out)
{
    // A table of exactly HIT_ROWS_MAX rows is accepted; one more row is refused.
    if (rows <= HIT_ROWS_MAX)
        return 0;
    outPrintf(out, "ERROR main:: %s has more than %lld rows\n", path, (long long)HIT_ROWS_MAX);
    // Two 64-bit numbers of at most 20 characters each, plus the fixed text, stay under 96 bytes.
    char reason[96];
    snprintf(reason, sizeof reason, "%lld rows, more than the %lld a table may hold", (long long)rows,
             (long long)HIT_ROWS_MAX);
    hitRefusal(program, path, reason);
    return -1;
}

void refuseRange(const char *program, const char *path, const RangeFault *f, OutBuf *out)
{
    outStr(out, "ERROR main:: ");
    outStr(out, path);
    // Any kind other than the three named ones falls through to the 32-bit overflow message.
    if (f->kind == HIT_FAULT_TOKEN)
        outStr(out, " has a field that does not convert\n");
    else if (f->kind == HIT_FAULT_TRUNCATED)
        outStr(out, " ends inside a record\n");
    else if (f->kind == HIT_FAULT_TOO_LONG)
        outStr(out, " has a query name too long to split\n");
    else
        outStr(out, " has an integer that does not fit 32 bits\n");
    refuseFault(program, path, f);
}

bool openHitTable(const char *program, const char *path, InFile *in, OutBuf *out, const char *message)
{
    if (inOpen(in, path) == 0)
        return true;
    outStr(out, message);
    hitRefusal(program, path, hitOpenError(path));
    return false;
}

int hitRunStart(int argc, char **argv, HitOptions *o, HitRun *run)
{
    outAttach(&run->out, stdout);
    // --no-listing is removed from argv, and argc shrinks, before the options are scanned, so it
    // is never taken as the path or as an option's value.
    const bool listing = !takeNoListing(&argc, argv);
    run->path_pos = hitCommandLine(run->program, argc, argv, o, &run->out, listing);
    // path and rows are reset before the failure return, so a failed start leaves path null.
    run->path = nullptr;
    run->rows = 0;
    if (run->path_pos < 0)
        return -1;
    run->path = argumentAt(argc, argv, run->path_pos);
    return 0;
}

int allocRowArrays(const RowArray *arrays, int n, int64_t rows, OutBuf *out)
{
    // an empty table still gets real (one-element) arrays
    size_t count = rows > 0 ? (size_t)rows : 1;
    // Each entry fills exactly one pointer; when ints is set, floats is not looked at.
    for (int i = 0; i < n; i++) {
        void *p;
        if (arrays[i].ints != nullptr)
            p = *arrays[i].ints = (int *)callocTable(count, sizeof(int));
        else
            p = *arrays[i].floats = (float *)callocTable(count, sizeof(float));
        if (p == nullptr) {
            outStr(out, "fmate: calloc - ");
            outStr(out, arrays[i].name);
            outChar(out, '\n');
            // Only the i arrays before the failing one are freed; the failing one's pointer
            // already holds null.
            freeRowArrays(arrays, i);
            return -1;
        }
    }
    return 0;
}

void freeRowArrays(const RowArray *arrays, int n)
{
    // Each pointer is set to null after free, so a second call only frees null pointers.
    for (int i = 0; i < n; i++) {
        if (arrays[i].ints != nullptr) {
            free(*arrays[i].ints);
            *arrays[i].ints = nullptr;
        } else {
            free(*arrays[i].floats);
            *arrays[i].floats = nullptr;
        }
    }
}

// Hands a plain file's bytes to the output's descriptor inside the kernel,
// with no copy through this process; the file's offset moves past the bytes
// sent and *last becomes the last of them.  Stops at the first refusal or
// error: the copying loop takes over from there and meets any real fault
// itself, read or write, as it always did.  -1 only when the last byte sent
// cannot be read back.
static int sendFile(InFile *in, OutBuf *out, char *last)
{
    // The kernel path is taken only for an input with a descriptor and no src, and an output with
    // a FILE and no gz; otherwise 0 leaves all the work to the copying loop.
    if (in->fd < 0 || in->src != nullptr || out->gz != nullptr || out->fp == nullptr)
        return 0;
    const int out_fd = fileno(out->fp);
    // The flush puts the bytes already buffered in out ahead of the bytes the kernel sends.
    if (out_fd < 0 || outFlush(out) != 0)
        return 0;
    const off_t start = lseek(in->fd, 0, SEEK_CUR);
    if (start < 0)
        return 0;
    int64_t sent = 0;
    for (;;) {
        // A null offset makes sendfile use and advance the file's own offset, so inRead carries on
        // from the first unsent byte.
        const ssize_t n = sendfile(out_fd, in->fd, nullptr, ECHO_BLOCK);
        if (n > 0) {
            sent += n;
            continue;
        }
        // EINTR is retried; a 0 (end of file) or any other error ends the kernel path.
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // pread fetches the last byte sent without moving the offset: with start 0 and sent 10, it
    // reads byte 9.
    if (sent > 0 && pread(in->fd, last, 1, start + sent - 1) != 1) {
        in->failed = 1;
        return -1;
    }
    return 0;
}

// Copies the whole input; the fast path when no row is withheld.
static int copyBlocks(InFile *in, OutBuf *out)
{
    // last starts as a line feed, so an empty file gets no extra line feed.
    char last = '\n';
    if (sendFile(in, out, &last) != 0)
        return -1;
    // After sendFile has reached the end, the first inRead returns 0, and last keeps the byte
    // sendFile set.
    std::unique_ptr<char[]> buf(new char[ECHO_BLOCK]);
    for (;;) {
        int64_t n = inRead(in, buf.get(), ECHO_BLOCK);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        outWrite(out, buf.get(), (size_t)n);
        last = buf[(size_t)n - 1];
        // A write failure stops the copy but still returns 0; the failure stays recorded in
        // out->failed.
        if (out->failed)
            return 0;
    }
    if (last != '\n')
        outChar(out, '\n');
    return 0;
}

int echoTable(InFile *in, const int *hit_mask, int64_t rows, OutBuf *out)
{
    int64_t masked = 0;
    // The scan stops at the first nonzero mask entry; a null mask or an all-zero mask takes the
    // fast whole-file copy.
    for (int64_t i = 0; hit_mask != nullptr && i < rows && masked == 0; i++)
        masked = hit_mask[i];
    if (masked == 0)
        return copyBlocks(in, out);

    std::unique_ptr<char[]> buf(new char[ECHO_BLOCK]);
    LineReader r;
    lineReaderInit(&r, in, buf.get(), ECHO_BLOCK);
    int open_line = 0;   // the last piece written has no line feed
    for (int64_t row = 0;; row++) {
        const char *line;
        int64_t len;
        int k = lineReaderNext(&r, &line, &len);
        if (k == PIECE_ERROR)
            return -1;
        if (k == PIECE_END)
            break;
        // open_line is reset for each piece, so a withheld last piece adds no line feed.
        open_line = 0;
        // Rows at or beyond rows have no mask entry and are always written.
        if (hit_mask == nullptr || row >= rows || hit_mask[row] == 0) {
            outWrite(out, line, (size_t)len);
            open_line = line[len - 1] != '\n';
        }
        if (out->failed)
            return 0;
    }
    if (open_line)
        outChar(out, '\n');
    return 0;
}

void hitStopAt(HitReader *r, const HitLayout *layout, int *stopped, int col, int k)
{
    *stopped = col;
    // FIELD_END means the record ran out at col, so col - 1 of its fields are complete: stopping
    // at column 10 gives "9 of its 14 fields". FIELD_NONE records names[col - 1], the name of
    // column col, as the expected field. Any other result leaves r->range as readInt32 set it.
    if (k == FIELD_END)
        fieldNoteTruncated(r, col - 1, layout->columns);
    else if (k == FIELD_NONE)
        r->range.expected = layout->names[col - 1];
}

bool hitIntColumn(HitReader *r, const HitLayout *layout, int *stopped, int col, int32_t *v)
{
    const int k = readInt32(r, v);
    if (k != FIELD_OK)
        hitStopAt(r, layout, stopped, col, k);
    return k == FIELD_OK;
}

void outIntFields(OutBuf *out, const int32_t *values, int n)
{
    // For values {3, 1, 2} this writes " 3 1 2\n".
    for (int i = 0; i < n; i++) {
        outChar(out, ' ');
        outInt(out, values[i]);
    }
    outChar(out, '\n');
}

