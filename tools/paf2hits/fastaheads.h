// Record names and lengths of a FASTA file, without its sequences: what the
// merge-link table needs to number the records as patchfold's loader does
// and to check the aligner's lengths against them.
//
// A record begins at a line that starts with ">"; its name is the header's
// first word (up to a space, a tab or the line end), its length the bytes
// of the following lines without their line feeds.  As in patchfold's
// loader, a line that starts with "+" ends the sequence, and the lines after
// it are skipped up to the next line that starts with ">" or "@".
#pragma once
#include <cstdint>

#include "common/infile.h"
#include "tools/paf2hits/nametable.h"
#include "tools/paf2hits/refusal.h"

struct FastaHeads {
    NameTable names; // record index = name id
    int64_t *len;    // [record] bases
    int64_t *line;   // [record] line of its header
    int32_t cap;
};

void fastaHeadsInit(FastaHeads *f);
void fastaHeadsFree(FastaHeads *f);

// The longest record name taken.
constexpr int64_t FASTA_NAME_WINDOW = 1 << 20;

// 0; or -1 with the reason in *why: a file that does not begin with ">", two
// records of the same name, an empty or over-long name, a read error, no memory.
int scanFastaHeads(InFile *in, const char *path, FastaHeads *f, Refusal *why);
