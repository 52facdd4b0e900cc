#include <cstdlib>

#include "fast/fast.h"
#include "fast/fastpriv.h"

// Chunks hang from a static list, so every pad stays reachable (and leak
// checkers stay quiet) for as long as records may point into it.
struct PadChunk {
    PadChunk *next;
    int64_t cap;
    int64_t used;
    // data follows
};

static PadChunk *pad_chunks = nullptr;
constexpr int64_t PAD_CHUNK = 1 << 20;

int8_t *qualityPad(int64_t n)
{
    if (n < 0)
        return nullptr;
    PadChunk *c = pad_chunks;
    if (c == nullptr || c->cap - c->used < n) {
        int64_t cap = n > PAD_CHUNK ? n : PAD_CHUNK;
        c = (PadChunk *)calloc(1, sizeof(PadChunk) + (size_t)cap);
        if (c == nullptr)
            return nullptr;
        c->cap = cap;
        // a chunk made for one large pad goes behind the current one, which
        // may still have room for small ones
        if (pad_chunks != nullptr && cap > PAD_CHUNK) {
            c->next = pad_chunks->next;
            pad_chunks->next = c;
        } else {
            c->next = pad_chunks;
            pad_chunks = c;
        }
    }
    int8_t *p = (int8_t *)(c + 1) + c->used;
    c->used += n;
    return p;
}

void releaseQualityPads()
{
    while (pad_chunks != nullptr) {
        PadChunk *next = pad_chunks->next;
        free(pad_chunks);
        pad_chunks = next;
    }
}
