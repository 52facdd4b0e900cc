#include "tools/patchfold/splice.h"

#include <array>
#include <cstring>

static constexpr std::array<char, 256> makeComplement()
{
    std::array<char, 256> c{};
    for (char &x : c)
        x = 'N';
    c['A'] = 'T';
    c['C'] = 'G';
    c['G'] = 'C';
    c['T'] = 'A';
    return c;
}

// the records were upper-cased on loading, so lower-case letters never get here
static constexpr std::array<char, 256> COMPLEMENT = makeComplement();

struct SpliceOut {
    char *out;
    int64_t cap;
    int64_t len;
};

// Reserves n bytes at the end of the output; null when measuring or when
// they would not fit (len then goes past cap, which the caller reports).
static char *extend(SpliceOut *s, int64_t n)
{
    char *at = s->out != nullptr && s->len + n <= s->cap ? s->out + s->len : nullptr;
    s->len += n;
    return at;
}

static void keep(SpliceOut *s, const char *bases, int64_t from, int64_t to)
{
    if (to <= from)
        return;
    char *at = extend(s, to - from);
    if (at != nullptr)
        memcpy(at, bases + from, (size_t)(to - from));
}

static void insertSegment(SpliceOut *s, const SeqRecord *ref, int32_t strand, int64_t start,
                          int64_t end)
{
    if (start >= end)
        return;
    char *at = extend(s, end - start);
    if (at == nullptr)
        return;
    if (strand == 0) {
        memcpy(at, ref->bases + start, (size_t)(end - start));
        return;
    }
    const unsigned char *src = (const unsigned char *)ref->bases;
    for (int64_t p = end; p > start; p--)
        *at++ = COMPLEMENT[src[p]];
}

int64_t spliceRecord(const SeqRecord *merged, const LinkTable *t, int64_t head, int64_t count,
                     const SeqRecord *refs, char *out, int64_t cap)
{
    SpliceOut s = {out, cap, 0};
    int64_t len = merged->len;
    if (count == 0)
        keep(&s, merged->bases, 0, len);
    int64_t resume = 0;
    for (int64_t k = head; k < head + count; k++) {
        keep(&s, merged->bases, resume, t->merge_start[k]);
        if (t->ref_start[k] < t->ref_end[k]) {
            const SeqRecord *ref = out != nullptr ? &refs[t->ref_index[k]] : nullptr;
            insertSegment(&s, ref, t->strand[k], t->ref_start[k], t->ref_end[k]);
        }
        if (k == head + count - 1)
            keep(&s, merged->bases, t->merge_end[k], len);
        resume = t->merge_end[k];
    }
    if (out != nullptr && s.len > cap)
        return -1;
    return s.len;
}
