#include "tools/patchfold/seqload.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

#include "common/bigalloc.h"
#include "common/infile.h"
#include "common/outbuf.h"
#include "tools/linktable/linktable.h"

// Packing drops the line ends (and the header and "+" lines' bytes it does
// not keep), so the block's last pages hold text nothing reads again: they
// are handed back rather than held for the whole run.
static void releaseTail(SeqSet *set, int64_t size)
{
    const char *block = set->block;
    const char *end = block;
    for (int i = 0; i < set->count; i++) {
        const SeqRecord *r = &set->records[i];
        if (r->bases + r->len > end)
            end = r->bases + r->len;
        if (r->quals != nullptr && (const char *)r->quals >= block && (const char *)r->quals < block + size + 1 &&
            (const char *)r->quals + r->len > end)
            end = (const char *)r->quals + r->len;
    }
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t from = ((uintptr_t)end + page - 1) & ~(page - 1);
    uintptr_t to = ((uintptr_t)block + (uintptr_t)size + 1) & ~(page - 1);
    if (to > from)
        madvise((void *)from, to - from, MADV_DONTNEED);   // advice only: failure changes nothing
}

int loadSequenceSet(const char *program, const char *path, int spare, SeqSet *set, OutBuf *out)
{
    int64_t size = inMeasure(path);
    if (size < 0) {
        outStr(out, "Cannot open file\n");
        refusal(program, path, "%s", inOpenError());
        return -1;
    }
    set->block = (char *)callocTable((size_t)size + 1, 1);
    if (set->block == nullptr) {
        outStr(out, "calloc pdata\n");
        refusal(program, path, "no memory for its %" PRId64 " bytes", size);
        return -1;
    }
    TwoPassLoad load;
    int first_count = extractFastq(&load, path, set->block, size + 1, out);
    set->records = (SeqRecord *)calloc((size_t)first_count + (size_t)spare, sizeof(SeqRecord));
    if (set->records == nullptr) {
        outStr(out, "calloc segg\n");
        refusal(program, path, "no memory for its %d records", first_count);
        return -1;
    }
    int64_t total = 0;
    set->count = 0;
    // the loader gives no array only when it could not read the file whole
    // (an empty file still gives an array of 0 records); going on with no
    // records would write an output without them and report success
    if (decodeFastq(&load, path, &set->count, &total, set->block, size + 1, set->records, out) == nullptr) {
        outStr(out, "no query data found.\n");
        refusal(program, path, "%s", fastLoadFailure()[0] != 0 ? fastLoadFailure() : "could not be read whole");
        set->count = 0;
        return -1;
    }
    fastaUC(set->records, set->count);
    releaseTail(set, size);
    return 0;
}
