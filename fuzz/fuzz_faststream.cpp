// One input through the whole-block loader and through the streaming reader
// in a small window (its size taken from the first byte): the same records
// (names, comments, bases, quality values, mode), the same count and total,
// the same refusal (and reason) and the same messages on standard output;
// and through the stream once more, each record handed out in pieces.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/infile.h"
#include "fast/fast.h"
#include "fast/faststream.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/samerecord.h"
#include "fuzz/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int64_t window = 1 + data[0] % 48;
    data++;
    size--;
    if (looksPacked(data, size))
        return 0;
    MemFile file;
    memFileOpen(&file, data, size);

    // the tools' two-pass protocol
    const int64_t block_size = inMeasure(file.path) + 1;
    FUZZ_CHECK(block_size == (int64_t)size + 1);
    char *block = (char *)calloc((size_t)block_size, 1);
    StdoutCapture cap;
    captureStart(&cap);
    const int counted = extractFastq(file.path, block, block_size);
    SeqRecord *records = (SeqRecord *)calloc((size_t)counted + 1, sizeof(SeqRecord));
    int n = -1;
    int64_t total = -1;
    const bool block_ok = decodeFastq(file.path, &n, &total, block, block_size, records) == records;
    const std::string block_out = captureEnd(&cap);

    // the stream, compared record by record as it goes
    InFile in;
    FUZZ_CHECK(inOpenStream(&in, file.path) == 0);
    FastStream s;
    captureStart(&cap);
    FUZZ_CHECK(fastStreamOpen(&s, &in, file.path, window) == 0);
    SeqRecord rec;
    int got;
    int i = 0;
    while ((got = fastStreamNext(&s, &rec)) == 1) {
        // a text refused once read whole may give records before the refusal
        if (block_ok) {
            FUZZ_CHECK(i < n);
            checkSameRecord(&records[i], &rec);
        }
        i++;
    }
    int sn = -1;
    int64_t stotal = -1;
    const bool stream_ok = fastStreamReport(&s, &sn, &stotal) == 0;
    const std::string stream_out = captureEnd(&cap);
    const bool refused = s.failure == STREAM_REFUSED;
    char buf[320];
    const std::string stream_why = refused ? fastStreamWhy(&s, buf, (int)sizeof buf) : "";
    fastStreamClose(&s);
    inClose(&in);

    // the stream again, each record in pieces: the names and bases of the
    // records, the same count, total, refusal and messages
    FUZZ_CHECK(inOpenStream(&in, file.path) == 0);
    captureStart(&cap);
    FUZZ_CHECK(fastStreamOpen(&s, &in, file.path, window) == 0);
    const char *name;
    int j = 0;
    std::string bases;
    while (fastStreamStart(&s, &name) == 1) {
        if (block_ok) {
            FUZZ_CHECK(j < n);
            FUZZ_CHECK(strcmp(name, records[j].name) == 0);
        }
        bases.clear();
        const char *piece;
        int64_t len;
        int more;
        while ((more = fastStreamPiece(&s, &piece, &len)) == 1) {
            FUZZ_CHECK(len > 0 && len <= s.w.cap);
            bases.append(piece, (size_t)len);
        }
        if (more < 0)
            break;
        FUZZ_CHECK(s.len == (int64_t)bases.size());
        if (block_ok)
            FUZZ_CHECK(bases == std::string(records[j].bases, (size_t)records[j].len));
        j++;
    }
    int pn = -1;
    int64_t ptotal = -1;
    FUZZ_CHECK((fastStreamReport(&s, &pn, &ptotal) == 0) == stream_ok);
    FUZZ_CHECK(captureEnd(&cap) == stream_out);
    FUZZ_CHECK((s.failure == STREAM_REFUSED ? fastStreamWhy(&s, buf, (int)sizeof buf) : "") == stream_why);
    if (stream_ok)
        FUZZ_CHECK(j == sn && pn == sn && ptotal == stotal);
    fastStreamClose(&s);
    inClose(&in);

    FUZZ_CHECK(stream_ok == block_ok);
    // a refusal comes once the input is read, from both readers alike
    FUZZ_CHECK((got == 0) == (stream_ok || refused));
    FUZZ_CHECK(stream_why == fastLoadFailure());
    FUZZ_CHECK(stream_out == block_out);
    if (block_ok) {
        FUZZ_CHECK(i == n && sn == n);
        FUZZ_CHECK(stotal == total);
    }
    free(records);
    free(block);
    releaseQualityPads();
    memFileClose(&file);
    return 0;
}
