// The names of hit rows that the read-name matching reads: one row per hit
// row, each a text of up to 60 characters in a cmatrix with bounds 0,
// rows + 10, 0, 60.  relabelHits fills them for the rows a caller keeps; the
// hitsieve2 run keeps none (it prints each line as it reads it).
#pragma once
#include <cstring>

struct HitNames {
    char **R_Name = nullptr;   // read name of each hit row
    char **S_Name = nullptr;   // reference name of each hit row
};

// The first n bytes of src as a text of at most cap - 1 characters: how a
// name is put into a row of a name table.
inline void copyCut(char *dst, const char *src, size_t n, int cap)
{
    if (n > (size_t)cap - 1)
        n = (size_t)cap - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}
