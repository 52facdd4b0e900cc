#include <cstdio>

#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve/hitsieve_state.h"

namespace hitsieve {

static void printCountLine(const char *label, int64_t count, const char *path)
{
    outStr(hit_out, label);
    outInt(hit_out, count);
    outChar(hit_out, ' ');
    outStr(hit_out, path);
    outChar(hit_out, '\n');
}

int runHitsieve(int argc, char **argv)
{
    const HitSettings settings = {&IMOD, &n_type, &edge_set, &edge_flag,
                                  &tiles_flag, &mapNumber, &max_len, &file_flag};
    static OutBuf stdout_buf;
    hit_out = &stdout_buf;
    int path_pos = 0;
    int64_t rows = 0;
    InFile in;
    if (hitRunStart(argc, argv, settings, allocateRows, hit_out, &path_pos, &rows, &in) != 0)
        return finishOutput(hit_out, 1);
    const char *path = argv[path_pos];
    printCountLine("name: ", rows, path);
    const int64_t records = loadHits(&in);
    inClose(&in);
    if (records < 0) {
        reportReadError(hit_out, path);
        return finishOutput(hit_out, 1);
    }
    printCountLine("reads: ", records, path);
    if (records > rows)
        fprintf(stderr, "WARNING main:: %lld records beyond the %lld rows of %s were not stored\n",
                (long long)(records - rows), (long long)rows, path);

    Indel_Process(argv, path_pos, (int)(records < rows ? records : rows));
    if (hit_out->failed)
        return finishOutput(hit_out, 1);

    if (inOpen(&in, path) != 0) {
        outStr(hit_out, "ERROR main:: args \n");
        return finishOutput(hit_out, 1);
    }
    const int rc = echoTable(&in, hit_mask, rows, hit_out);
    inClose(&in);
    if (rc != 0) {
        reportReadError(hit_out, path);
        return finishOutput(hit_out, 1);
    }
    outStr(hit_out, "Job finished for ");
    outInt(hit_out, rows);
    outStr(hit_out, " reads!\n");
    return finishOutput(hit_out, 0);
}

}  // namespace hitsieve
