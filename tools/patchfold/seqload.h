// A reference or merged sequence file held whole: the text block the loader
// packs the records into, and the record array pointing into it.
#pragma once
#include <cstdlib>

#include "fast/fast.h"

struct SeqSet {
    char *block = nullptr;
    SeqRecord *records = nullptr;
    int count = 0;

    SeqSet() = default;
    SeqSet(const SeqSet &) = delete;
    SeqSet &operator=(const SeqSet &) = delete;
    ~SeqSet()
    {
        free(records);
        free(block);
    }
};

// Loads path through the two-pass loader with `spare` record slots beyond
// the first pass's count, and upper-cases the bases; the loader's messages
// go to out.  Returns -1 after a one-line message on out when the tool cannot go on, including a file the loader
// could not read ("no query data found."), with the reason on standard
// error ("program: path: reason"); an empty file is an empty set.
int loadSequenceSet(const char *program, const char *path, int spare, SeqSet *set, OutBuf *out);
