// paf2hits: turns minimap2's PAF into the suite's tables, the 14- and
// 13-column hit tables that hitsieve and hitsieve2 read and the merge-link
// table that linkprune and patchfold read.
#pragma once

// The whole program; returns its exit status.
int paf2hitsRun(int argc, char **argv);
