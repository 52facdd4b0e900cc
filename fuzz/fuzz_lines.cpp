// Table line pieces on memory input.  The pieces must give back the input
// byte for byte, each at most 1999 bytes, and the count must be the one a
// loop of fgets(buf, 2000) / feof gives on the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/lines.h"
#include "fuzz/fuzzcheck.h"

// Counts the lines that a loop of fgets into 2000 bytes counts while feof is false; a line longer
// than 1999 bytes is counted once for each piece fgets splits it into.
static int64_t fgetsCount(const uint8_t *data, size_t size, int *lost_tail)
{
    *lost_tail = 0;
    if (size == 0)
        return 0;
    FILE *fp = fmemopen((void *)data, size, "r");
    FUZZ_CHECK(fp != nullptr);
    char line[2000];
    int64_t n = 0;
    while (!feof(fp)) {
        if (fgets(line, 2000, fp) == nullptr) {
            FUZZ_CHECK(!ferror(fp));
            break;
        }
        // Reaching the end of the data inside a read marks that read's piece as the unterminated
        // tail, which is reported through *lost_tail and not counted.
        if (feof(fp)) {
            *lost_tail = 1;
            break;
        }
        n++;
    }
    fclose(fp);
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int64_t caps[] = {4096, 4097, 5000, 1 << 16};
    int64_t cap;
    std::unique_ptr<char[]> heap = exactBuffer(caps, size, &cap);
    char *buf = heap.get();

    InFile in;
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    LineReader r;
    lineReaderInit(&r, &in, buf, cap);
    size_t pos = 0;
    int64_t lines = 0;
    int tail = 0;
    for (;;) {
        const char *line;
        int64_t len;
        // Each piece must be the next slice of the input; a non-line piece is the final
        // unterminated tail, and no piece may follow it.
        int k = lineReaderNext(&r, &line, &len);
        if (k == PIECE_END)
            break;
        FUZZ_CHECK(k != PIECE_ERROR && !tail);
        FUZZ_CHECK(len > 0 && len <= LINE_PIECE_MAX && pos + (size_t)len <= size);
        FUZZ_CHECK(memcmp(line, data + pos, (size_t)len) == 0);
        pos += (size_t)len;
        if (k == PIECE_LINE) {
            FUZZ_CHECK(line[len - 1] == '\n' || len == LINE_PIECE_MAX);
            lines++;
        } else {
            FUZZ_CHECK(pos == size && memchr(line, '\n', (size_t)len) == nullptr);
            tail = 1;
        }
    }
    FUZZ_CHECK(pos == size);

    int ref_tail;
    int64_t ref = fgetsCount(data, size, &ref_tail);
    // A fresh reader over the same bytes is needed because the piece loop used up in; countLines
    // must agree with both the piece count and the fgets reference.
    InFile again;
    inOpenMemory(&again, (const char *)data, (int64_t)size);
    LineCount c;
    FUZZ_CHECK(countLines(&again, &c) == 0);
    FUZZ_CHECK(c.lines == lines && c.lost_tail == tail);
    FUZZ_CHECK(c.lines == ref && c.lost_tail == ref_tail);
    return 0;
}
