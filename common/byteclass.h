// The byte classes every reader of the suite decides by, and their masks 64
// bytes at a time:
//   - table white space: ' ', '\t', '\n', '\v', '\f', '\r' (what "%s" and
//     "%d" skip and stop at);
//   - digit: '0' to '9';
//   - line feed: '\n'.
// A mask has bit i set where q[i] is of the class; the 64 bytes at q must all
// be readable.  The masks are built from three primitives (load 64 bytes,
// bytes equal to c, bytes in [lo, lo + n)), written once for each machine:
// AVX-512BW when the build enables it, SSE2 on every x86-64, and portable
// byte loops elsewhere.
#pragma once
#include <cstdint>

#if defined(__AVX512BW__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#define BYTECLASS_INLINE inline __attribute__((always_inline))

BYTECLASS_INLINE bool isTableSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

BYTECLASS_INLINE bool isDigitByte(int c)
{
    return (unsigned)(c - '0') <= 9;
}

// ---- the primitives, once per machine ----------------------------------
// A Class64 marks the bytes of a Bytes64 that are of a class; classes join
// with classOr, and classMask turns one into its 64-bit mask.

#if defined(__AVX512BW__)
struct Bytes64 {
    __m512i v;
};
using Class64 = uint64_t;

BYTECLASS_INLINE Bytes64 load64(const char *q)
{
    return Bytes64{_mm512_loadu_si512((const void *)q)};
}

BYTECLASS_INLINE Class64 classEqual(const Bytes64 &b, char c)
{
    return _mm512_cmpeq_epi8_mask(b.v, _mm512_set1_epi8(c));
}

// n from 1 to 255.
BYTECLASS_INLINE Class64 classIn(const Bytes64 &b, unsigned char lo, unsigned char n)
{
    const __m512i t = _mm512_sub_epi8(b.v, _mm512_set1_epi8((char)lo));
    return _mm512_cmplt_epu8_mask(t, _mm512_set1_epi8((char)n));
}

BYTECLASS_INLINE Class64 classOr(Class64 a, Class64 b)
{
    return a | b;
}

BYTECLASS_INLINE uint64_t classMask(Class64 a)
{
    return a;
}
#elif defined(__SSE2__)
struct Bytes64 {
    __m128i v[4];
};
struct Class64 {
    __m128i v[4];
};

BYTECLASS_INLINE Bytes64 load64(const char *q)
{
    Bytes64 b;
    for (int i = 0; i < 4; i++)
        b.v[i] = _mm_loadu_si128((const __m128i *)(q + 16 * i));
    return b;
}

BYTECLASS_INLINE Class64 classEqual(const Bytes64 &b, char c)
{
    const __m128i want = _mm_set1_epi8(c);
    Class64 k;
    for (int i = 0; i < 4; i++)
        k.v[i] = _mm_cmpeq_epi8(b.v[i], want);
    return k;
}

// n from 1 to 255.
BYTECLASS_INLINE Class64 classIn(const Bytes64 &b, unsigned char lo, unsigned char n)
{
    // (c - lo) below n unsigned: the minimum with n - 1 leaves it unchanged
    const __m128i shift = _mm_set1_epi8((char)lo), top = _mm_set1_epi8((char)(n - 1));
    Class64 k;
    for (int i = 0; i < 4; i++) {
        const __m128i t = _mm_sub_epi8(b.v[i], shift);
        k.v[i] = _mm_cmpeq_epi8(_mm_min_epu8(t, top), t);
    }
    return k;
}

BYTECLASS_INLINE Class64 classOr(const Class64 &a, const Class64 &b)
{
    Class64 k;
    for (int i = 0; i < 4; i++)
        k.v[i] = _mm_or_si128(a.v[i], b.v[i]);
    return k;
}

BYTECLASS_INLINE uint64_t classMask(const Class64 &a)
{
    uint64_t m = 0;
    for (int i = 0; i < 4; i++)
        m |= (uint64_t)(uint32_t)_mm_movemask_epi8(a.v[i]) << (16 * i);
    return m;
}
#else
struct Bytes64 {
    const unsigned char *q;
};
using Class64 = uint64_t;

BYTECLASS_INLINE Bytes64 load64(const char *q)
{
    return Bytes64{(const unsigned char *)q};
}

BYTECLASS_INLINE Class64 classEqual(const Bytes64 &b, char c)
{
    uint64_t m = 0;
    for (int i = 0; i < 64; i++)
        m |= (uint64_t)(b.q[i] == (unsigned char)c) << i;
    return m;
}

BYTECLASS_INLINE Class64 classIn(const Bytes64 &b, unsigned char lo, unsigned char n)
{
    uint64_t m = 0;
    for (int i = 0; i < 64; i++)
        m |= (uint64_t)((unsigned char)(b.q[i] - lo) < n) << i;
    return m;
}

BYTECLASS_INLINE Class64 classOr(Class64 a, Class64 b)
{
    return a | b;
}

BYTECLASS_INLINE uint64_t classMask(Class64 a)
{
    return a;
}
#endif

// Bytes equal to c; bytes in [lo, lo + n).
BYTECLASS_INLINE uint64_t bytesEqual64(const Bytes64 &b, char c)
{
    return classMask(classEqual(b, c));
}

BYTECLASS_INLINE uint64_t bytesIn64(const Bytes64 &b, unsigned char lo, unsigned char n)
{
    return classMask(classIn(b, lo, n));
}

// ---- the classes' masks -------------------------------------------------

BYTECLASS_INLINE uint64_t spaceMask(const Bytes64 &b)
{
    return classMask(classOr(classEqual(b, ' '), classIn(b, '\t', 5)));
}

BYTECLASS_INLINE uint64_t digitMask(const Bytes64 &b)
{
    return bytesIn64(b, '0', 10);
}

BYTECLASS_INLINE uint64_t lineFeedMask(const Bytes64 &b)
{
    return bytesEqual64(b, '\n');
}

// '+' or '-'.
BYTECLASS_INLINE uint64_t signMask(const Bytes64 &b)
{
    return classMask(classOr(classEqual(b, '+'), classEqual(b, '-')));
}

// ' ' and every byte below it (the end of a plain token).
BYTECLASS_INLINE uint64_t lowMask(const Bytes64 &b)
{
    return bytesIn64(b, 0, 33);
}

// The same, each from the 64 bytes at q.
BYTECLASS_INLINE uint64_t spaceMask64(const char *q)
{
    return spaceMask(load64(q));
}

BYTECLASS_INLINE uint64_t digitMask64(const char *q)
{
    return digitMask(load64(q));
}

BYTECLASS_INLINE uint64_t lineFeedMask64(const char *q)
{
    return lineFeedMask(load64(q));
}

BYTECLASS_INLINE uint64_t byteMask64(const char *q, char c)
{
    return bytesEqual64(load64(q), c);
}

// Bit i: q[i] is a digit, for the 16 bytes at q (a number's digits, where
// only 16 bytes may be read).
BYTECLASS_INLINE unsigned digitMask16(const char *q)
{
#if defined(__SSE2__)
    const __m128i t = _mm_sub_epi8(_mm_loadu_si128((const __m128i *)q), _mm_set1_epi8('0'));
    return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t));
#else
    unsigned d = 0;
    for (int i = 0; i < 16; i++)
        d |= (unsigned)isDigitByte((unsigned char)q[i]) << i;
    return d;
#endif
}

// Bits set in x, counted in registers (a population count is a library call
// on plain x86-64).
BYTECLASS_INLINE int bitCount64(uint64_t x)
{
#if defined(__POPCNT__)
    return __builtin_popcountll(x);
#else
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (int)((x * 0x0101010101010101ull) >> 56);
#endif
}
