// What `paf2hits --help` prints.  Like every program, paf2hits's main starts
// with helpOrVersion(argc, argv, "paf2hits", TOOL_HELP), and this file is
// listed with main.cpp in its add_executable.
#include "common/cmdline.h"

// The help text shown by helpOrVersion; its first three lines repeat USAGE in paf2hits.cpp, which
// the tests check exactly, so a change to the command line has to reach both. The columns it
// describes follow the writers: identity is printed with "%.2f" in writeSpans, the reverse-link
// shift of one is applied in writeLinks, and the name limits are the constants of namelimits.h (63
// for hits14, 60 and 71 for hits13). The refusal and truncation messages quoted here are the ones
// paf2hits_test.cpp expects.
const char TOOL_HELP[] = R"(Usage: paf2hits [--allow-long-names] hits14 IN.paf
       paf2hits [--allow-long-names] hits13 IN.paf
       paf2hits [--allow-long-names] links REF.fa MERGED.fa IN.paf
       paf2hits --help | -h | --version

Turns an aligner's PAF output into one of the tables the suite reads, on
standard output:
  hits14  the 14-column hit table of hitsieve: query name, target name,
          query index, 0, target index, query start, query end, target
          start, target end, F or R, block length, identity (matches * 100
          / block length, two decimals), query length, target length
  hits13  the 13-column hit table of hitsieve2: "hit", mapping quality,
          query name + "_x" + target start, target name (each "_" made
          "-") + "_" + target index, then the columns from query start on
  links   the merge-link table of linkprune and patchfold: name ref_index
          merged_index strand ref_start ref_end merged_start merged_end
          mapq block.  The PAF query is the merged record (of MERGED.fa),
          the target the reference record (of REF.fa); strand is 0 for +
          and 1 for -, and a reverse link carries tstart-1 and tend-1, as
          patchfold takes reverse segments one base further on
In the hit tables the rows of a query stand together, queries in order of
first appearance; indices count distinct names from 0.  Links are in order
of merged record, then merged start.

Options (anywhere on the line):
  --allow-long-names  write names longer than the reading program keeps
                      [off: such a name is refused]
  -h, --help          print this help and exit (only as the sole argument)
  --version           print the program's version and exit (likewise)

Input: IN.paf has at least twelve tab-separated columns per line (query
name, query length, query start, query end, strand, target name, target
length, target start, target end, matching bases, alignment block length,
mapping quality); the tags after them are skipped.  REF.fa and MERGED.fa
are FASTA: they number the records and check the PAF's lengths.  Every
input is plain or compressed with gzip, BGZF, zstd, bzip2 or xz (told
from the content, not the name; BAM, zip, lz4 and other such formats are
refused by name); a file, a pipe, or - for standard input.

Output: the table on standard output, written only once the whole input
has been checked.  Started without arguments, paf2hits prints its usage on
standard error.  A bad line is refused with "paf2hits: PATH:LINE: reason"
on standard error, and nothing is written to standard output; a last line
cut before its twelfth column with "paf2hits: PATH: truncated: the last
record has K of its 12 fields".  A carriage return before a line feed is no
part of the line.

Exit status: 0 when the whole table was written; 1 on any error.
)";
