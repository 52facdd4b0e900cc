// The made-up quality characters: the drand48 sequence, drawn several steps
// at a time, on the widest vector unit the processor has.
#include "tools/tagwright/tagwright.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Eight interleaved runs of the sequence, each jumping eight steps, so the
// multiplications do not wait on one another.
constexpr int DRAW_LANES = 8;
constexpr Drand48Jump DRAW_JUMP = drand48JumpOf(DRAW_LANES);
constexpr uint64_t STATE_MASK = (1ULL << 48) - 1;

static void drawLanes(char *dst, const char *bases, int64_t n, uint64_t *state)
{
    uint64_t x = *state;
    int64_t i = 0;
    if (n >= DRAW_LANES) {
        uint64_t lane[DRAW_LANES];
        for (int l = 0; l < DRAW_LANES; l++)
            lane[l] = x = drand48Step(x);
        for (;; i += DRAW_LANES) {
            for (int l = 0; l < DRAW_LANES; l++) {
                const char b = bases[i + l];
                dst[i + l] = (b == 'N' || b == 'X') ? '#' : madeUpQuality(lane[l]);
            }
            x = lane[DRAW_LANES - 1];
            if (n - i - DRAW_LANES < DRAW_LANES)
                break;
            for (uint64_t &v : lane)
                v = (DRAW_JUMP.a * v + DRAW_JUMP.c) & STATE_MASK;
        }
        i += DRAW_LANES;
    }
    for (; i < n; i++) {
        x = drand48Step(x);
        const char b = bases[i];
        dst[i] = (b == 'N' || b == 'X') ? '#' : madeUpQuality(x);
    }
    *state = x;
}

#if defined(__x86_64__)
// Thirty-two runs at once in four 512-bit registers, where the processor has
// 64-bit vector multiplies: the draws are most of a FASTA run's work, and
// four independent chains keep the multiplier busy through its latency.
// Writes blocks * 32 characters and returns the state after the last draw.
constexpr int WIDE_LANES = 32;
constexpr Drand48Jump WIDE_JUMP = drand48JumpOf(WIDE_LANES);

// GCC 12's intrinsics start from an "undefined" register that its own
// uninitialised-use check then reports
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The first draws after x, one per lane of regs registers: draw i in
// register i / 8 (or, interleaved, i % 8), and the state after the last draw
// in the last register's last lane either way.
__attribute__((target("avx512f"))) static inline void startLanes(__m512i *v, int regs, bool interleaved, uint64_t x)
{
    alignas(64) uint64_t lane[64];
    for (int i = 0; i < 8 * regs; i++)
        lane[interleaved ? (i % 8) * 8 + i / 8 : i] = x = drand48Step(x);
    for (int j = 0; j < regs; j++)
        v[j] = _mm512_load_si512(lane + 8 * j);
}

__attribute__((target("avx512f"))) static inline uint64_t lastLane(__m512i v)
{
    alignas(64) uint64_t lane[8];
    _mm512_store_si512(lane, v);
    return lane[7] & STATE_MASK;
}

__attribute__((target("avx512f,avx512dq"))) static uint64_t drawBlocks512(char *dst, const char *bases,
                                                                           int64_t blocks, uint64_t x)
{
    __m512i v[4];
    startLanes(v, 4, false, x);
    const __m512i a = _mm512_set1_epi64((long long)WIDE_JUMP.a);
    const __m512i c = _mm512_set1_epi64((long long)WIDE_JUMP.c);
    const __m512i mask = _mm512_set1_epi64((long long)STATE_MASK);
    const __m128i first = _mm_set1_epi8(73), hash = _mm_set1_epi8('#');
    const __m128i upper_n = _mm_set1_epi8('N'), upper_x = _mm_set1_epi8('X');
    for (int64_t b = 0;; b++) {
        for (int h = 0; h < 2; h++) {
            // 73 + (x * 10 >> 48), as madeUpQuality
            const __m512i x0 = v[2 * h], x1 = v[2 * h + 1];
            const __m512i t0 = _mm512_srli_epi64(_mm512_add_epi64(_mm512_slli_epi64(x0, 3), _mm512_slli_epi64(x0, 1)), 48);
            const __m512i t1 = _mm512_srli_epi64(_mm512_add_epi64(_mm512_slli_epi64(x1, 3), _mm512_slli_epi64(x1, 1)), 48);
            __m128i q = _mm_add_epi8(_mm_unpacklo_epi64(_mm512_cvtepi64_epi8(t0), _mm512_cvtepi64_epi8(t1)), first);
            const int64_t at = WIDE_LANES * b + 16 * h;
            const __m128i bs = _mm_loadu_si128((const __m128i *)(bases + at));
            const __m128i nx = _mm_or_si128(_mm_cmpeq_epi8(bs, upper_n), _mm_cmpeq_epi8(bs, upper_x));
            q = _mm_or_si128(_mm_and_si128(nx, hash), _mm_andnot_si128(nx, q));
            _mm_storeu_si128((__m128i *)(dst + at), q);
        }
        if (b + 1 == blocks)
            break;
        for (int k = 0; k < 4; k++)
            v[k] = _mm512_and_si512(_mm512_add_epi64(_mm512_mullo_epi64(v[k], a), c), mask);
    }
    return lastLane(v[3]);
}

// Sixty-four runs at once with the 52-bit multiply-add of AVX512-IFMA: one
// instruction per eight draws for the step and one for the character, where
// the 64-bit multiply above costs three.  Draw i of a block sits in register
// i % 8, lane i / 8, so shifting register j's characters up by j bytes and
// or-ing the eight lays the block out in order.  The lanes hold 16 times the
// state: taken mod 2^52, which is what the multiply-add keeps, that is the
// sequence mod 2^48 with no masking, and (16x * 10) >> 52 is (x * 10) >> 48,
// as madeUpQuality.
constexpr int IFMA_LANES = 64;
constexpr Drand48Jump IFMA_JUMP = drand48JumpOf(IFMA_LANES);

__attribute__((target("avx512f,avx512bw,avx512ifma"))) static uint64_t drawBlocksIfma(char *dst, const char *bases,
                                                                                     int64_t blocks, uint64_t x)
{
    __m512i v[8];
    startLanes(v, 8, true, x);
    for (__m512i &r : v)
        r = _mm512_slli_epi64(r, 4);
    const __m512i a = _mm512_set1_epi64((long long)IFMA_JUMP.a);
    const __m512i c = _mm512_set1_epi64((long long)(IFMA_JUMP.c << 4));
    const __m512i ten = _mm512_set1_epi64(10);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i first = _mm512_set1_epi8(73), hash = _mm512_set1_epi8('#');
    const __m512i upper_n = _mm512_set1_epi8('N'), upper_x = _mm512_set1_epi8('X');
    for (int64_t b = 0;; b++) {
        __m512i q = _mm512_madd52hi_epu64(zero, v[0], ten);
        for (int j = 1; j < 8; j++)
            q = _mm512_or_si512(q, _mm512_slli_epi64(_mm512_madd52hi_epu64(zero, v[j], ten), 8 * j));
        q = _mm512_add_epi8(q, first);
        const __m512i bs = _mm512_loadu_si512(bases + IFMA_LANES * b);
        const __mmask64 nx = _mm512_cmpeq_epi8_mask(bs, upper_n) | _mm512_cmpeq_epi8_mask(bs, upper_x);
        _mm512_storeu_si512(dst + IFMA_LANES * b, _mm512_mask_blend_epi8(nx, q, hash));
        if (b + 1 == blocks)
            break;
        for (int j = 0; j < 8; j++)
            v[j] = _mm512_madd52lo_epu64(c, v[j], a);
    }
    return lastLane(_mm512_srli_epi64(v[7], 4));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

bool drawPathAvailable(int path)
{
#if defined(__x86_64__)
    if (path == DRAW_AVX512)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    if (path == DRAW_IFMA)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512ifma");
#endif
    return path == DRAW_PORTABLE;
}

void drawQualitiesOn(int path, char *dst, const char *bases, int64_t n, uint64_t *state)
{
#if defined(__x86_64__)
    // a block's first draws are single steps, so short runs stay on the lanes
    if (path == DRAW_IFMA && n >= 2 * IFMA_LANES) {
        const int64_t blocks = n / IFMA_LANES;
        *state = drawBlocksIfma(dst, bases, blocks, *state);
        dst += blocks * IFMA_LANES;
        bases += blocks * IFMA_LANES;
        n -= blocks * IFMA_LANES;
    } else if (path == DRAW_AVX512 && n >= 2 * WIDE_LANES) {
        const int64_t blocks = n / WIDE_LANES;
        *state = drawBlocks512(dst, bases, blocks, *state);
        dst += blocks * WIDE_LANES;
        bases += blocks * WIDE_LANES;
        n -= blocks * WIDE_LANES;
    }
#endif
    drawLanes(dst, bases, n, state);
}

static int bestDrawPath()
{
    if (drawPathAvailable(DRAW_IFMA))
        return DRAW_IFMA;
    if (drawPathAvailable(DRAW_AVX512))
        return DRAW_AVX512;
    return DRAW_PORTABLE;
}

void drawQualities(char *dst, const char *bases, int64_t n, uint64_t *state)
{
    static const int path = bestDrawPath();
    drawQualitiesOn(path, dst, bases, n, state);
}
