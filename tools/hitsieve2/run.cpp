#include <cstdio>

#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve2/hitsieve2_state.h"

namespace hitsieve2 {

int runHitsieve2(int argc, char **argv)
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
    int64_t short_records = 0;
    const int64_t records = relabelHits(&in, &short_records);
    inClose(&in);
    if (records < 0) {
        reportReadError(hit_out, path);
        return finishOutput(hit_out, 1);
    }
    if (short_records > 0)
        fprintf(stderr, "WARNING main:: %lld records of %s have fewer than 13 columns\n",
                (long long)short_records, path);
    if (records > rows)
        fprintf(stderr, "WARNING main:: %lld records beyond the %lld rows of %s were printed but not stored\n",
                (long long)(records - rows), (long long)rows, path);
    return finishOutput(hit_out, 0);
}

}  // namespace hitsieve2
