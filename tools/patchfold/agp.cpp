/*
 * Writes AGP lines for one object: agpStart resets the running length and part count, then each
 * agpPiece appends a W line placed right after the earlier pieces.
 */
#include "tools/patchfold/agp.h"

void agpHeader(OutBuf *o)
{
    outStr(o, "##agp-version\t2.1\n");
}

void agpStart(AgpOut *a, OutBuf *o, const char *object)
{
    a->o = o;
    a->object = object;
    a->length = 0;
    a->part = 0;
}

void agpPiece(AgpOut *a, const char *component, int64_t from, int64_t n, bool reverse)
{
    if (n <= 0)
        return;
    OutBuf *o = a->o;
    a->part++;
    outStr(o, a->object);
    outChar(o, '\t');
    // Coordinates are 1-based and inclusive: length 0 and n 5 give object 1-5, and from 0 gives
    // component 1-5.
    outInt(o, a->length + 1);
    outChar(o, '\t');
    outInt(o, a->length + n);
    outChar(o, '\t');
    outInt(o, a->part);
    outStr(o, "\tW\t");
    outStr(o, component);
    outChar(o, '\t');
    outInt(o, from + 1);
    outChar(o, '\t');
    outInt(o, from + n);
    outStr(o, reverse ? "\t-\n" : "\t+\n");
    a->length += n;
}
