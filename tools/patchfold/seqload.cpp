#include "tools/patchfold/seqload.h"

#include <cstdio>

#include "common/bigalloc.h"
#include "common/infile.h"

int loadSequenceSet(const char *path, int spare, SeqSet *set)
{
    int64_t size = inMeasure(path);
    if (size < 0) {
        printf("Cannot open file\n");
        return -1;
    }
    set->block = (char *)callocTable((size_t)size + 1, 1);
    if (set->block == nullptr) {
        printf("calloc pdata\n");
        return -1;
    }
    int first_count = extractFastq(path, set->block, size + 1);
    set->records = (SeqRecord *)calloc((size_t)first_count + (size_t)spare, sizeof(SeqRecord));
    if (set->records == nullptr) {
        printf("calloc segg\n");
        return -1;
    }
    int64_t total = 0;
    set->count = 0;
    // the loader gives no array only when it could not read the file whole
    // (an empty file still gives an array of 0 records); going on with no
    // records would write an output without them and report success
    if (decodeFastq(path, &set->count, &total, set->block, size + 1, set->records) == nullptr) {
        printf("no query data found.\n");
        set->count = 0;
        return -1;
    }
    fastaUC(set->records, set->count);
    return 0;
}
