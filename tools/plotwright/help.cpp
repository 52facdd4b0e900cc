// What `plotwright --help` prints.
#include "common/cmdline.h"

// The raw string keeps its line breaks and indentation exactly as typed, so the text prints as
// laid out here. main hands it to helpOrVersion, and when that returns a status of 0 or more, main
// returns that status without drawing anything. The four usage lines are repeated in usage() in
// plotwright.cpp, which prints them for a bad command line, so a change to a picture's name or its
// files belongs in both places. The file counts shown also match the least and most counts that
// run() passes to files().
const char TOOL_HELP[] = R"(Usage: plotwright links LINKS [KEPT] OUT.svg
       plotwright patch AGP OUT.svg
       plotwright coverage HITS [REPORT] OUT.svg
       plotwright lengths [-len N] READS OUT.svg
       plotwright --help | -h | --version

Draws one of the suite's tables as a standalone SVG picture (it opens in any
browser): axes in bp/kb/Mb with tick labels, a title naming the input and a
legend.  Inputs are read as a stream and binned where there are more items
than pixels, so the picture stays small and memory bounded.

Pictures:
  links     dot plot of a merge-link table: reference records along x,
            merged records along y (each in index order, boundaries marked,
            extents from the links), each link a segment, forward and
            reverse in two colours.  With KEPT (the table after linkprune)
            the links linkprune dropped are grey.  More than 5000 links are
            drawn binned.
  patch     one bar per output sequence of an AGP file (patchfold -agp):
            kept stretches, inserted segments forward and reverse (first
            200 sequences).
  coverage  read depth along each reference of a 14-column hit table (the
            8 references with the most hits, 760 bins each); with REPORT
            (hitsieve's output) its co-linear blocks (www lines) and indel
            candidates (hit:- lines) marked under the depth.
  lengths   read-length histogram of a FASTQ/FASTA file, with a line at the
            threshold and the reads kept (at least N bases) and dropped.

Options come after the picture's name, before the files; each takes the
next argument as its value.
  -len N        lengths: tagwright's -len threshold [10]
  -h, --help    print this help and exit
  --version     print the program's version and exit

Each input is plain or compressed with gzip, BGZF or zstd; a file, a pipe,
or - for standard input (lengths; the tables are read twice).  OUT.svg is
written whole or not at all, BGZF-compressed when its name ends in .gz.

Exit status: 0 when the picture was written; 1 on any error, with one line
"plotwright: PATH: line L: reason" on standard error and no file written.
)";
