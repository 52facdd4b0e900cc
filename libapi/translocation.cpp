// Translocation scan: reads whose hits fall on exactly two reference groups
// (the first five characters of the reference name), with at least edge_set
// hits on each side.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/endrun.h"
#include "libapi/arrayutil.h"
#include "libapi/libapi.h"
#include "tools/hitcommon/hittable.h"

namespace hitsieve2 {

enum { KEY_CHARS = 5 };

static void writeTranslocation(const HitRows *t, OutBuf *out, int i, int j, int s0)
{
    outStr(out, "translocation: ");
    outStr(out, t->names.S_Name[i]);
    outChar(out, ' ');
    outStr(out, t->names.S_Name[j - 1]);
    const int32_t ends[2] = {t->hit_locus2[i + s0 - 1], t->hit_locus1[i + s0]};
    outIntFields(out, ends, 2);
    for (int r = i; r < j; r++) {
        outStr(out, "contigs: ");
        outStr(out, t->names.R_Name[r]);
        outChar(out, ' ');
        outStr(out, t->names.S_Name[r]);
        const int32_t fields[7] = {t->hit_read1[r], t->hit_read2[r], t->hit_locus1[r], t->hit_locus2[r],
                                   t->hit_rcdex[r], t->readlength[r], t->superlength[r]};
        outIntFields(out, fields, 7);
    }
    outChar(out, '\n');
}

// Sizes of the first two stretches of equal keys in rows i..j-1; false when
// the run does not hold exactly two.
static bool twoStretches(char **keys, int i, int j, int *s0, int *s1)
{
    int split = i + 1;
    while (split < j && strcmp(keys[split], keys[i]) == 0)
        split++;
    if (split == j)
        return false;
    for (int r = split + 1; r < j; r++)
        if (strcmp(keys[r], keys[split]) != 0)
            return false;
    *s0 = split - i;
    *s1 = j - split;
    return true;
}

// Ends the process: status 0 after a complete scan, 1 when its memory cannot
// be had or standard output cannot be written.
int Indel_Process(const HitRows *t, const HitOptions *o, OutBuf *out, char **argv, int path_pos, int N)
{
    (void)argv;
    (void)path_pos;
    // Rows beyond those loaded have no per-row values to read.
    if (N < 0 || t->names.R_Name == nullptr || t->names.S_Name == nullptr)
        N = 0;
    if (N > t->n_rows)
        N = (int)t->n_rows;
    // what out holds goes before anything this scan prints through stdio
    outFlush(out);

    // Two per-row arrays the scan reserves but does not consult.
    int *readIndex = (int *)calloc((size_t)N + 1, sizeof(int));
    int *readMark = (int *)calloc((size_t)N + 1, sizeof(int));
    if (readIndex == nullptr || readMark == nullptr) {
        outStr(out, "ERROR Memory_Allocate: calloc - readIndex\n");
        endRun(out, 1);
    }
    for (int r = 0; r < N; r++)
        readIndex[r] = r;

    char **keys = cmatrix(0, N, 0, 60);
    if (keys == nullptr) {
        // cmatrix has said why
        endRun(out, 1);
    }
    char **const R_Name = t->names.R_Name;
    char **const S_Name = t->names.S_Name;
    for (int r = 0; r < N; r++) {
        size_t len = strnlen(S_Name[r], KEY_CHARS);
        memcpy(keys[r], S_Name[r], len);
        keys[r][len] = '\0';
    }

    int i = 0;
    while (i < N - 1) {
        int j = i + 1;
        while (j < N && strcmp(R_Name[j], R_Name[i]) == 0)
            j++;
        int s0 = 0, s1 = 0;
        if (j - i > 3 && twoStretches(keys, i, j, &s0, &s1) && s0 >= o->edge_set && s1 >= o->edge_set &&
            S_Name[i][0] != '*' && S_Name[j - 1][0] != '*')
            writeTranslocation(t, out, i, j, s0);
        i = j;
    }

    free_cmatrix(keys, 0, N, 0, 60);
    free(readIndex);
    free(readMark);
    endRun(out, 0);
}

}  // namespace hitsieve2
