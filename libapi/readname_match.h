// Matching of hit read names against a reads group file (no program runs it:
// part of the library interface, libapi/libapi.h).
#pragma once
#include <cstdint>

#include "common/outbuf.h"
#include "tools/hitcommon/hitnames.h"

// The tables Readname_match fills.  They stay after it returns, until the next
// call with the same structure replaces them or releaseReadGroups frees them;
// nothing in the tools reads them, the tests do.
struct ReadGroups {
    char **R_Name2 = nullptr;    // rows 0..M+1: read name (field 1) of each reads-group entry
    char **cellname = nullptr;   // rows 0..M+1: cell name (field 4 up to its first ".")
    int *insert_size = nullptr;  // M entries: insert size (field 3)
    int *cell2tag = nullptr;     // N entries: reads-group entry of a matched hit row, else -1
    int *refs2tag = nullptr;     // N entries: -N for a row whose reference name is shared, else -1
    // the work list: names being sorted and the origin of each
    char **name_list = nullptr;  // rows 0..N+M+1
    int *readIndex = nullptr;    // N+M entries
    int64_t list_rows = 0, group_rows = 0;
};

void releaseReadGroups(ReadGroups *g);

// Matches the read names of hit rows 0..N-1 of names against the reads group
// file that follows the hit-table path on the command line (argv[path_pos +
// 1]), which is expected to hold M entries; prints the two summary lines to
// out.  `unused` is not consulted.  A refusal (the file cannot be
// read, memory cannot be had) ends the process with status 1, its second line
// on standard error naming program.
void Readname_match(const HitNames *names, ReadGroups *g, OutBuf *out, const char *program, int unused,
                    char **argv, int path_pos, int N, int M);
