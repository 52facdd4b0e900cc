// Two loads of the same records agree: names, comments, bases, quality
// values and mode.
#pragma once
#include <cstring>

#include "fast/fast.h"
#include "fuzz/fuzzcheck.h"

inline bool sameText(const char *a, const char *b)
{
    // Two null texts count as equal; a null and a text do not.
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}

inline void checkSameRecord(const SeqRecord *a, const SeqRecord *b)
{
    FUZZ_CHECK(sameText(a->name, b->name));
    FUZZ_CHECK(sameText(a->comment, b->comment));
    FUZZ_CHECK(a->len == b->len);
    FUZZ_CHECK(a->is_fasta == b->is_fasta);
    // Zero-length records skip the byte comparison, so their bases pointers are never read.
    FUZZ_CHECK(a->len == 0 || memcmp(a->bases, b->bases, (size_t)a->len) == 0);
    FUZZ_CHECK((a->quals == nullptr) == (b->quals == nullptr));
    // Both quality arrays are present here, since the check above made their nullness match.
    if (a->quals != nullptr && a->len > 0)
        FUZZ_CHECK(memcmp(a->quals, b->quals, (size_t)a->len) == 0);
}
