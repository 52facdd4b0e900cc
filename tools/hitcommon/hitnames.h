// Name tables that the hit-table tools share: one row per hit row, each row a
// text of up to 60 characters in a cmatrix with bounds 0, rows + 10, 0, 60.
// hitsieve2 fills them while it reads its table; the read-name matching reads them.
#pragma once

extern char **R_Name;   // read name of each hit row
extern char **S_Name;   // reference name of each hit row

// Matches the read names of hit rows 0..N-1 against the reads group file that
// follows the hit-table path on the command line (argv[path_pos + 1]), which is
// expected to hold M entries; prints the two summary lines.  The first argument
// is not consulted.
void Readname_match(int unused, char **argv, int path_pos, int N, int M);
