#include <cstdlib>

#include "common/endrun.h"
#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve/hitsieve.h"

namespace hitsieve {

// Neighbouring hits whose reference positions differ by less than this stay
// in one co-linear block.
constexpr int64_t BLOCK_WINDOW = 3800;
// Fixed length allowance per gap between the hits of an indel candidate.
constexpr int32_t GAP_ALLOWANCE = 2000;

// The report fields are sums of 32-bit table values; they wrap as 32-bit
// arithmetic does instead of overflowing.
static inline int32_t add32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

static inline int32_t mul32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a * (uint32_t)b);
}

static void printBlock(const HitRows *t, OutBuf *out, int k, int l, int flag, int run_size)
{
    const int32_t f[] = {
        t->hit_index[k],
        t->hit_refdex[k],
        flag,
        add32(t->hit_quelen[k], t->hit_read1[k]),
        add32(add32(t->hit_read2[l - 1], t->hit_quelen[l - 1]), -1),
        t->hit_locus1[k],
        t->hit_locus2[l - 1],
        l - k,
        run_size,
    };
    outStr(out, "www");
    outIntFields(out, f, 9);
}

// The forward form (flag 0) runs from row e's first query coordinate to the
// last row's second, and on the reference from e's hit_locus1 to the last
// row's hit_locus2; the reverse form (flag 1) swaps the query coordinates,
// runs on the reference from the last row's hit_locus1 to e's hit_locus2,
// and ends its query span one before.
static void printIndel(const HitRows *t, OutBuf *out, int e, int c, int flag)
{
    const int last = c - 1;
    const int32_t m = mul32(c - e - 1, GAP_ALLOWANCE);
    const int *from = flag == 0 ? t->hit_read1 : t->hit_read2;
    const int *to = flag == 0 ? t->hit_read2 : t->hit_read1;
    const int32_t f[] = {
        t->hit_index[e],
        t->hit_refdex[e],
        flag,
        add32(t->hit_quelen[e], from[e]),
        add32(add32(to[last], t->hit_quelen[last]), -flag),
        t->hit_locus1[flag == 0 ? e : last],
        t->hit_locus2[flag == 0 ? last : e],
        add32(to[last], m),
        t->superlength[e],
    };
    outStr(out, flag == 0 ? "hit:-1" : "hit:-2");
    outIntFields(out, f, 9);
}

// Rows k+1.. continue the block of row k while they stay on its reference and
// each step of hit_locus1 is shorter than the window in either direction.
static int blockEnd(const HitRows *t, int k, int j)
{
    int l = k + 1;
    while (l < j && t->hit_refdex[l] == t->hit_refdex[k]) {
        int64_t step = (int64_t)t->hit_locus1[l - 1] - t->hit_locus1[l];
        if (step <= -BLOCK_WINDOW || step >= BLOCK_WINDOW)
            break;
        l++;
    }
    return l;
}

int Indel_Process(const HitRows *t, OutBuf *out, char **argv, int path_pos, int N)
{
    (void)argv;
    (void)path_pos;
    // bookkeeping that the block rule does not consult; a table too large for
    // it is refused here as it always was
    size_t count = N > 0 ? (size_t)N : 1;
    int *read_index = (int *)calloc(count, sizeof(int));
    int *read_order = (int *)calloc(count, sizeof(int));
    if (read_index == nullptr || read_order == nullptr) {
        outStr(out, "ERROR Memory_Allocate: calloc - readIndex\n");
        endRun(out, 1);
    }

    int i = 0;
    while (i < N - 1) {
        int j = i + 1;
        while (j < N && t->hit_index[j] == t->hit_index[i])
            j++;
        const int n = j - i;
        if (n < 2) {
            i = j;
            continue;
        }
        int forward = 0;
        for (int r = i; r < j; r++)
            forward += t->hit_rcdex[r] == 0;
        const int flag = n - forward >= forward ? 1 : 0;

        int best = 0, e = 0, c = 0;
        int k = i;
        while (k < j - 1) {
            const int l = blockEnd(t, k, j);
            const int s = l - k;
            if (s >= n) {
                e = i;
                c = j;
            } else if (s > best) {
                printBlock(t, out, k, l, flag, n);
                best = s;
                e = k;
                c = l;
            }
            k = l;
        }
        if (c - e > 1)
            printIndel(t, out, e, c, flag);
        i = j;
    }
    free(read_index);
    free(read_order);
    return 0;
}

}  // namespace hitsieve
