// patchfold: splices the reference segments a merge-link table names into
// the merged records, and writes every merged record as FASTA.
#pragma once

// The whole program; returns its exit status.
int patchfoldRun(int argc, char **argv);
