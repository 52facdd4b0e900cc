// Tables that Readname_match fills.  They stay after it returns, until the next
// call replaces them; nothing in the tools reads them, the tests do.
#pragma once

extern char **R_Name2;     // rows 0..M+1: read name (field 1) of each reads-group entry
extern char **cellname;    // rows 0..M+1: cell name (field 4 up to its first ".")
extern int *insert_size;   // M entries: insert size (field 3)
extern int *cell2tag;      // N entries: reads-group entry of a matched hit row, else -1
extern int *refs2tag;      // N entries: -N for a row whose reference name is shared, else -1
