#include "tools/hitcommon/hittable.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/bigalloc.h"
#include "common/cmdline.h"
#include "common/lines.h"

// The echo copies the table in blocks of this size.
enum { ECHO_BLOCK = 4 << 20 };

int scanHitOptions(int argc, char **argv, const HitSettings &s)
{
    const OptionDef defs[] = {
        {"-mod", s.IMOD, nullptr, 0, nullptr},
        {"-type", s.n_type, nullptr, 0, nullptr},
        {"-edge", s.edge_set, nullptr, 0, s.edge_flag},
        {"-tile", s.tiles_flag, nullptr, 0, nullptr},
        {"-map", s.mapNumber, nullptr, 0, nullptr},
        {"-max", s.max_len, nullptr, 0, nullptr},
        {"-file", s.file_flag, nullptr, 0, nullptr},
    };
    return scanOptions(argc, argv, defs, (int)(sizeof defs / sizeof defs[0]));
}

int hitCommandLine(int argc, char **argv, const HitSettings &s)
{
    toolStart();
    runDiagnostic("ps aux | grep widegap; date");
    if (argc < 2) {
        printf("Usage: %s [-edge 2000] <duomap_ouput file>\n", argc > 0 && argv[0] ? argv[0] : "");
        return -1;
    }
    return scanHitOptions(argc, argv, s);
}

void reportReadError(OutBuf *out, const char *path)
{
    outStr(out, "ERROR main:: cannot read ");
    outStr(out, path);
    outChar(out, '\n');
}

int countHitRows(const char *path, int64_t *rows, OutBuf *out)
{
    InFile in;
    if (inOpen(&in, path) != 0) {
        outStr(out, "ERROR main:: args \n");
        return -1;
    }
    LineCount count;
    int rc = countLines(&in, &count);
    inClose(&in);
    if (rc != 0) {
        reportReadError(out, path);
        return -1;
    }
    *rows = count.lines + count.lost_tail;
    if (*rows > HIT_ROWS_MAX) {
        outPrintf(out, "ERROR main:: %s has more than %lld rows\n", path, (long long)HIT_ROWS_MAX);
        return -1;
    }
    return 0;
}

int hitRunStart(int argc, char **argv, const HitSettings &settings, int (*allocate)(int64_t rows),
                OutBuf *out, int *path_pos, int64_t *rows, InFile *in)
{
    outAttach(out, stdout);
    *path_pos = hitCommandLine(argc, argv, settings);
    if (*path_pos < 0)
        return -1;
    const char *path = argumentAt(argc, argv, *path_pos);
    if (countHitRows(path, rows, out) != 0 || allocate(*rows) != 0)
        return -1;
    if (inOpen(in, path) != 0) {
        outStr(out, "ERROR main:: reads group file \n");
        return -1;
    }
    return 0;
}

int allocRowArrays(const RowArray *arrays, int n, int64_t rows, OutBuf *out)
{
    // an empty table still gets real (one-element) arrays
    size_t count = rows > 0 ? (size_t)rows : 1;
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
            return -1;
        }
    }
    return 0;
}

void freeRowArrays(const RowArray *arrays, int n)
{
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

// Copies the whole input; the fast path when no row is withheld.
static int copyBlocks(InFile *in, OutBuf *out)
{
    std::unique_ptr<char[]> buf(new char[ECHO_BLOCK]);
    char last = '\n';
    for (;;) {
        int64_t n = inRead(in, buf.get(), ECHO_BLOCK);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        outWrite(out, buf.get(), (size_t)n);
        last = buf[(size_t)n - 1];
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
    for (int64_t i = 0; i < rows && masked == 0; i++)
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
        open_line = 0;
        if (row >= rows || hit_mask[row] == 0) {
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

void outIntFields(OutBuf *out, const int32_t *values, int n)
{
    for (int i = 0; i < n; i++) {
        outChar(out, ' ');
        outInt(out, values[i]);
    }
    outChar(out, '\n');
}

int finishOutput(OutBuf *out, int status)
{
    return outFinishStdout(out, status);
}
