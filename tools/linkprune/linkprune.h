// linkprune: writes a merge-link table back to standard output without the
// links that overlap the link before them within the same merged record.
#pragma once

// The whole program; returns its exit status.
int linkpruneRun(int argc, char **argv);
