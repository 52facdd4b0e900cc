// Zero-filled allocation of whole tables (per-row arrays, matrices).
#pragma once
#include <cstddef>

// calloc(count, size), with blocks of several megabytes marked for transparent
// huge pages: a table that is then written row by row costs one page fault per
// 2 MiB instead of one per 4 KiB, which on virtual machines is most of the
// time spent filling it.  Null when the block cannot be allocated (also when
// count * size overflows).
void *callocTable(size_t count, size_t size);
