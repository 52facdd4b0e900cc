// Matching of hit read names against a reads group file: one sorted list of
// both sets of names, scanned in groups of equal names.
#include "tools/hitcommon/readname_match.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arrayutil/arrayutil.h"
#include "common/fields.h"
#include "common/infile.h"
#include "common/outbuf.h"
#include "tools/hitcommon/hitnames.h"
#include "tools/hitcommon/hittable.h"

char **R_Name2 = nullptr;
char **cellname = nullptr;
int *insert_size = nullptr;
int *cell2tag = nullptr;
int *refs2tag = nullptr;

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

char **name_list = nullptr;   // rows 0..N+M+1: names being sorted
int *readIndex = nullptr;     // N+M entries: origin of each name of name_list
int64_t list_rows = 0, group_rows = 0;

struct PieceReader {
    InFile in;
    char buf[1 << 16];
    int64_t pos, end;
};

// Length of the next piece (NUL-terminated in piece), 0 at the end, -1 on a
// read error.
int64_t nextPiece(PieceReader *r, char *piece)
{
    int64_t n = 0;
    while (n < PIECE_CAP - 1) {
        if (r->pos == r->end) {
            int64_t got = inRead(&r->in, r->buf, sizeof r->buf);
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            r->pos = 0;
            r->end = got;
        }
        int64_t want = PIECE_CAP - 1 - n;
        if (want > r->end - r->pos)
            want = r->end - r->pos;
        const char *src = r->buf + r->pos;
        const char *nl = (const char *)memchr(src, '\n', (size_t)want);
        int64_t take = nl ? nl - src + 1 : want;
        memcpy(piece + n, src, (size_t)take);
        n += take;
        r->pos += take;
        if (nl)
            break;
    }
    piece[n] = '\0';
    return n;
}

void copyCut(char *dst, const char *src, size_t len, int cap)
{
    if (len > (size_t)cap - 1)
        len = (size_t)cap - 1;
    memcpy(dst, src, len);
    dst[len] = '\0';
}

[[noreturn]] void stop(const char *message)
{
    fflush(stdout);
    printf("%s\n", message);
    fflush(stdout);
    exit(1);
}

int *allocInts(int64_t n, const char *message)
{
    int *p = (int *)calloc((size_t)(n > 0 ? n : 1), sizeof(int));
    if (p == nullptr)
        stop(message);
    return p;
}

char **allocNames(int64_t last_row)
{
    char **m = cmatrix(0, last_row, 0, NAME_CAP - 1);
    if (m == nullptr) {
        // cmatrix has said why
        fflush(stdout);
        exit(1);
    }
    return m;
}

void releaseTables()
{
    free_cmatrix(name_list, 0, list_rows, 0, NAME_CAP - 1);
    free_cmatrix(R_Name2, 0, group_rows, 0, NAME_CAP - 1);
    free_cmatrix(cellname, 0, group_rows, 0, NAME_CAP - 1);
    free(readIndex);
    free(cell2tag);
    free(refs2tag);
    free(insert_size);
    name_list = R_Name2 = cellname = nullptr;
    readIndex = cell2tag = refs2tag = insert_size = nullptr;
}

// Fields are split on blanks only; the line feed stays on the last field.
// Field 4 completes the entry.  Returns the number of complete entries found
// beyond the M that the tables hold; those are not stored.
int64_t readGroupFile(const char *path, int M)
{
    PieceReader r;
    if (path == nullptr || inOpen(&r.in, path) != 0)
        stop("ERROR Memory_Allocate:: reads group file ");
    r.pos = r.end = 0;
    char piece[PIECE_CAP];
    char size_field[SIZE_FIELD_CAP];
    int entry = 0;
    int64_t beyond = 0;
    int64_t n;
    while ((n = nextPiece(&r, piece)) > 0) {
        char *p = piece;
        for (int field = 1; field <= 4; field++) {
            while (*p == ' ')
                p++;
            if (*p == '\0')
                break;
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
                copyCut(R_Name2[entry], start, len, NAME_CAP);
            } else if (field == 3) {
                copyCut(size_field, start, len, SIZE_FIELD_CAP);
                int32_t value = 0;
                parseInt32(size_field, &value);
                insert_size[entry] = value;
            } else if (field == 4) {
                const char *dot = (const char *)memchr(start, '.', len);
                copyCut(cellname[entry], start, dot ? (size_t)(dot - start) : len, CELL_CAP);
                entry++;
            }
        }
    }
    inClose(&r.in);
    if (n < 0)
        stop("ERROR Memory_Allocate:: reads group file ");
    return beyond;
}

void fillList(int first, char **names, int count, int index_base)
{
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
int scanGroups(int count, int N, int *tags)
{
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

void Readname_match(int unused, char **argv, int path_pos, int N, int M)
{
    (void)unused;
    if (N < 0 || R_Name == nullptr || S_Name == nullptr)
        N = 0;
    if (M < 0)
        M = 0;
    releaseTables();

    // cmatrix prints on standard output: keep its line after what came before
    fflush(stdout);
    list_rows = (int64_t)N + M + 1;
    group_rows = (int64_t)M + 1;
    name_list = allocNames(list_rows);
    R_Name2 = allocNames(group_rows);
    cellname = allocNames(group_rows);
    if ((int64_t)N + M > INT32_MAX)
        stop("ERROR Memory_Allocate: calloc - readIndex");
    readIndex = allocInts((int64_t)N + M, "ERROR Memory_Allocate: calloc - readIndex");
    cell2tag = allocInts(N, "ERROR Memory_Allocate: calloc - icell2tag");
    refs2tag = allocInts(N, "ERROR Memory_Allocate: calloc - icell2tag");
    insert_size = allocInts(M, "ERROR Memory_Allocate: calloc - insert_size");
    for (int r = 0; r < N; r++)
        cell2tag[r] = refs2tag[r] = -1;

    const char *path = nullptr;
    if (argv != nullptr && path_pos >= 0 && argv[path_pos] != nullptr)
        path = argv[path_pos + 1];
    int64_t beyond = readGroupFile(path, M);
    if (beyond > 0)
        fprintf(stderr, "WARNING Readname_match:: %lld entries of %s beyond the %d expected were ignored\n",
                (long long)beyond, path, M);

    fillList(0, R_Name, N, 0);
    fillList(N, R_Name2, M, N);
    ArraySort_String(N + M, name_list, readIndex);
    const int read_matches = scanGroups(N + M, N, cell2tag);

    int ref_shares = 0;
    if (N > 0) {
        fillList(0, S_Name, N, 0);
        ArraySort_String(N, name_list, readIndex);
        ref_shares = scanGroups(N, N, refs2tag);
    }

    OutBuf out;
    outAttach(&out, stdout);
    const int32_t reads[3] = {N, read_matches, M};
    const int32_t contigs[3] = {N, ref_shares, 0};
    outStr(&out, "reads found:");
    outIntFields(&out, reads, 3);
    outStr(&out, "contigs found:");
    outIntFields(&out, contigs, 3);
    if (outClose(&out) != 0) {
        fprintf(stderr, "ERROR Readname_match:: cannot write standard output\n");
        exit(1);
    }
}
