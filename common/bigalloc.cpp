#include "common/bigalloc.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

enum : uintptr_t { HUGE_PAGE = 2u << 20 };

void *callocTable(size_t count, size_t size)
{
    void *p = calloc(count, size);
    if (p == nullptr || count * size < 4 * HUGE_PAGE)
        return p;
    // only whole huge pages inside the block can be advised
    uintptr_t begin = ((uintptr_t)p + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    uintptr_t end = ((uintptr_t)p + count * size) & ~(HUGE_PAGE - 1);
    if (end > begin)
        madvise((void *)begin, end - begin, MADV_HUGEPAGE);   // advice only: failure changes nothing
    return p;
}
