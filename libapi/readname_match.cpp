// Matching of hit read names against a reads group file: one sorted list of
// both sets of names, scanned in groups of equal names.
#include "libapi/readname_match.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libapi/arrayutil.h"
#include "common/byteclass.h"
#include "common/endrun.h"
#include "common/fields.h"
#include "common/tokenloops.h"
#include "common/infile.h"
#include "common/outbuf.h"
#include "common/refusal.h"
#include "common/window.h"
#include "tools/hitcommon/hitfields.h"
#include "tools/hitcommon/hittable.h"

namespace {

// The reads group file is read the way a 500-byte line buffer sees it: pieces
// of at most 499 bytes, each running through its line feed if it fits.  A
// longer line is parsed as several lines.
constexpr int PIECE_CAP = 500;
constexpr int NAME_CAP = 61;          // a row of the name tables
constexpr int CELL_CAP = 60;          // field 4 keeps at most 59 characters
constexpr int SIZE_FIELD_CAP = 100;   // field 3 is converted from at most 99
// The string sort moves texts of up to 59 characters whole, so names join the
// sorted list cut to that: names that agree in their first 59 characters match.
constexpr int LIST_TEXT_CAP = 60;

constexpr int64_t GROUP_WINDOW = 1 << 16;

// The reading side of the run: where messages go and whose they are.
struct MatchRun {
    OutBuf *out;
    const char *program;
    const char *path;   // the reads group file
};

// The next piece into piece (NUL-terminated): up to and including the next
// line feed, at most 499 bytes.  Its length, 0 at the end, -1 on a read error.
int64_t nextPiece(InWindow *w, char *piece)
{
    int64_t avail = winFill(w, PIECE_CAP - 1);
    if (avail < 0)
        return -1;
    if (avail > PIECE_CAP - 1)
        avail = PIECE_CAP - 1;
    const char *src = w->buf + w->pos;
    const char *nl = (const char *)memchr(src, '\n', (size_t)avail);
    const int64_t n = nl != nullptr ? nl - src + 1 : avail;
    memcpy(piece, src, (size_t)n);
    piece[n] = '\0';
    w->pos += n;
    return n;
}

[[noreturn]] void stop(const MatchRun *run, const char *message, const char *path, const char *reason)
{
    outStr(run->out, message);
    outChar(run->out, '\n');
    // the report's lines go out before the refusal line on standard error
    outFlush(run->out);
    hitRefusal(run->program, path, reason);
    endRun(run->out, 1);
}

// An insert size that does not fit its 32-bit entry ends the run before the
// report, as an unreadable file does.
[[noreturn]] void refuseSize(const MatchRun *run, const char *field, int64_t line)
{
    // the number as the conversion took it: blanks skipped, sign and digits
    const char *start = field;
    const int64_t len = numberSpan(field, &start);
    RangeFault f;
    f.line = line;
    f.column = 3;
    shownNumber(start, len, f.text);
    char reason[160];
    faultReason(&f, reason, sizeof reason);
    stop(run, "ERROR Memory_Allocate:: reads group file ", run->path, reason);
}

// An insert size the conversion does not take at all (a field that is more
// than the line end) ends the run too: its entry would get a size of 0.
[[noreturn]] void refuseSizeText(const MatchRun *run, const char *field, int64_t line)
{
    const char *p = field;
    while (*p != 0 && isTableSpace((unsigned char)*p))
        p++;
    int64_t n = 0;
    while (p[n] != 0 && !isTableSpace((unsigned char)p[n]))
        n++;
    char found[FIELD_SHOWN + 4];
    shownNumber(p, n, found);
    char reason[200];
    fieldReason(reason, sizeof reason, line, 3, "insert_size", found);
    stop(run, "ERROR Memory_Allocate:: reads group file ", run->path, reason);
}

// A last line without a line end that stops before its fourth field: the
// file was cut inside an entry.
[[noreturn]] void refuseTruncated(const MatchRun *run, int fields)
{
    char reason[96];
    truncatedReason(reason, sizeof reason, fields, 4);
    stop(run, "ERROR Memory_Allocate:: reads group file ", run->path, reason);
}

int *allocInts(const MatchRun *run, int64_t n, const char *message)
{
    int *p = (int *)calloc((size_t)(n > 0 ? n : 1), sizeof(int));
    if (p == nullptr)
        stop(run, message, run->path, "no memory for the read-name tables");
    return p;
}

char **allocNames(const MatchRun *run, int64_t last_row)
{
    // cmatrix prints on standard output itself: what out holds goes first
    outFlushBuffer(run->out);
    char **m = cmatrix(0, last_row, 0, NAME_CAP - 1);
    if (m == nullptr) {
        // cmatrix has said why
        outFlush(run->out);
        hitRefusal(run->program, run->path, "no memory for the read-name tables");
        endRun(run->out, 1);
    }
    return m;
}

// Whether text holds more than white space.
bool hasText(const char *text)
{
    for (; *text != 0; text++)
        if (!isTableSpace((unsigned char)*text))
            return true;
    return false;
}

// Fields are split on blanks only; the line feed stays on the last field.
// Field 4 completes the entry.  Returns the number of complete entries found
// beyond the M that the tables hold; those are not stored.
int64_t readGroupFile(const MatchRun *run, ReadGroups *g, const char *path, int M)
{
    InFile in;
    if (path == nullptr || inOpen(&in, path) != 0)
        stop(run, "ERROR Memory_Allocate:: reads group file ", path, hitOpenError(path));
    char *buf = (char *)malloc(GROUP_WINDOW);
    if (buf == nullptr)
        stop(run, "ERROR Memory_Allocate:: reads group file ", path, strerror(ENOMEM));
    InWindow w;
    winInit(&w, &in, buf, GROUP_WINDOW);
    char piece[PIECE_CAP];
    char size_field[SIZE_FIELD_CAP];
    int entry = 0;
    int64_t beyond = 0;
    int64_t line = 1;
    int64_t n;
    int fields = 0;       // of the last piece
    bool open = false;    // the last piece has no line feed
    for (; (n = nextPiece(&w, piece)) > 0; line += piece[n - 1] == '\n') {
        char *p = piece;
        open = piece[n - 1] != '\n';
        fields = 0;
        for (int field = 1; field <= 4; field++) {
            while (*p == ' ')
                p++;
            if (*p == '\0')
                break;
            fields = field;
            const char *start = p;
            while (*p != '\0' && *p != ' ')
                p++;
            size_t len = (size_t)(p - start);
            if (entry >= M) {
                if (field == 4)
                    beyond++;
                continue;
            }
            if (field == 1) {
                copyCut(g->R_Name2[entry], start, len, NAME_CAP);
            } else if (field == 3) {
                copyCut(size_field, start, len, SIZE_FIELD_CAP);
                int32_t value = 0;
                const int k = parseInt32(size_field, &value);
                if (k == FIELD_RANGE)
                    refuseSize(run, size_field, line);
                if (k == FIELD_NONE && hasText(size_field))
                    refuseSizeText(run, size_field, line);
                g->insert_size[entry] = value;
            } else if (field == 4) {
                const char *dot = (const char *)memchr(start, '.', len);
                copyCut(g->cellname[entry], start, dot ? (size_t)(dot - start) : len, CELL_CAP);
                entry++;
            }
        }
    }
    inClose(&in);
    free(buf);
    if (n < 0)
        stop(run, "ERROR Memory_Allocate:: reads group file ", path, inReadError(&in));
    if (open && fields > 0 && fields < 4)
        refuseTruncated(run, fields);
    return beyond;
}

void fillList(ReadGroups *g, int first, char **names, int count, int index_base)
{
    char **name_list = g->name_list;
    int *readIndex = g->readIndex;
    for (int k = 0; k < count; k++) {
        const char *name = names[k];
        copyCut(name_list[first + k], name, strnlen(name, LIST_TEXT_CAP - 1), LIST_TEXT_CAP);
        readIndex[first + k] = index_base + k;
    }
}

// Groups of equal neighbouring names in the sorted list.  v remembers the last
// reads-group entry (index N or more) met so far in sorted order and is never
// reset, so a group without one inherits the previous group's.  Returns the
// number of hit rows in groups of two or more; each gets v - N in tags.
int scanGroups(const ReadGroups *g, int count, int N, int *tags)
{
    char **name_list = g->name_list;
    const int *readIndex = g->readIndex;
    int found = 0;
    int v = 0;
    int start = 0;
    while (start < count) {
        int end = start;
        while (end < count && strcmp(name_list[end], name_list[start]) == 0) {
            if (readIndex[end] >= N)
                v = readIndex[end];
            end++;
        }
        if (end - start >= 2) {
            for (int k = start; k < end; k++) {
                if (readIndex[k] < N) {
                    found++;
                    tags[readIndex[k]] = v - N;
                }
            }
        }
        start = end;
    }
    return found;
}

} // namespace

void releaseReadGroups(ReadGroups *g)
{
    free_cmatrix(g->name_list, 0, g->list_rows, 0, NAME_CAP - 1);
    free_cmatrix(g->R_Name2, 0, g->group_rows, 0, NAME_CAP - 1);
    free_cmatrix(g->cellname, 0, g->group_rows, 0, NAME_CAP - 1);
    free(g->readIndex);
    free(g->cell2tag);
    free(g->refs2tag);
    free(g->insert_size);
    *g = ReadGroups{};
}

void Readname_match(const HitNames *names, ReadGroups *g, OutBuf *out, const char *program, int unused,
                    char **argv, int path_pos, int N, int M)
{
    (void)unused;
    if (N < 0 || names == nullptr || names->R_Name == nullptr || names->S_Name == nullptr)
        N = 0;
    if (M < 0)
        M = 0;
    releaseReadGroups(g);
    const char *path = nullptr;
    if (argv != nullptr && path_pos >= 0 && argv[path_pos] != nullptr)
        path = argv[path_pos + 1];
    const MatchRun run = {out, program, path};

    g->list_rows = (int64_t)N + M + 1;
    g->group_rows = (int64_t)M + 1;
    g->name_list = allocNames(&run, g->list_rows);
    g->R_Name2 = allocNames(&run, g->group_rows);
    g->cellname = allocNames(&run, g->group_rows);
    if ((int64_t)N + M > INT32_MAX)
        stop(&run, "ERROR Memory_Allocate: calloc - readIndex", path, "more names than a list may hold");
    g->readIndex = allocInts(&run, (int64_t)N + M, "ERROR Memory_Allocate: calloc - readIndex");
    g->cell2tag = allocInts(&run, N, "ERROR Memory_Allocate: calloc - icell2tag");
    g->refs2tag = allocInts(&run, N, "ERROR Memory_Allocate: calloc - icell2tag");
    g->insert_size = allocInts(&run, M, "ERROR Memory_Allocate: calloc - insert_size");
    for (int r = 0; r < N; r++)
        g->cell2tag[r] = g->refs2tag[r] = -1;

    int64_t beyond = readGroupFile(&run, g, path, M);
    if (beyond > 0)
        fprintf(stderr, "WARNING Readname_match:: %lld entries of %s beyond the %d expected were ignored\n",
                (long long)beyond, path, M);

    fillList(g, 0, names->R_Name, N, 0);
    fillList(g, N, g->R_Name2, M, N);
    ArraySort_String(N + M, g->name_list, g->readIndex);
    const int read_matches = scanGroups(g, N + M, N, g->cell2tag);

    int ref_shares = 0;
    if (N > 0) {
        fillList(g, 0, names->S_Name, N, 0);
        ArraySort_String(N, g->name_list, g->readIndex);
        ref_shares = scanGroups(g, N, N, g->refs2tag);
    }

    const int32_t reads[3] = {N, read_matches, M};
    const int32_t contigs[3] = {N, ref_shares, 0};
    outStr(out, "reads found:");
    outIntFields(out, reads, 3);
    outStr(out, "contigs found:");
    outIntFields(out, contigs, 3);
    if (outFlush(out) != 0)
        endRun(nullptr, outFinishStdoutAs(out, 1, "ERROR Readname_match::"));
}
