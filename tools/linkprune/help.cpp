// What `linkprune --help` prints.
#include "common/cmdline.h"

// A raw string literal, so its line breaks and spacing reach the reader exactly as written. It
// states the rules that linkprune.cpp enforces: every link is checked before any row goes out,
// names are limited to LINK_NAME_CAP - 1 characters, and columns are read as 32-bit with
// MERGE_INDEX_32. A change to those checks needs the matching change to this text.
const char TOOL_HELP[] = R"(Usage: linkprune [-fastq N] [-name N] LINKS
       linkprune --help | -h | --version

Writes a merge-link table back without the links that overlap the link
before them: a row is dropped when it has the previous input row's
merge_index and starts before that row's merge_end (the previous row counts
whether it was written or not; the first row is always written).

Options come before the file; each takes the next argument as its value.
  -fastq N      accepted, no effect [1]
  -name N       accepted, no effect [0]
  -h, --help    print this help and exit
  --version     print the program's version and exit

Input: LINKS is a merge-link table, ten whitespace-separated fields per link
(a link may span lines): link_name ref_index merge_index strand ref_start
ref_end merge_start merge_end col9 col10.  It is plain or compressed with
gzip, BGZF, zstd, bzip2 or xz (told from the content, not the name; BAM,
zip, lz4 and other such formats are refused by name); a file, a pipe, or -
for standard input.

Output: standard output gets the kept links, one row per line, each field
normalised (numbers printed from their values).  Started without arguments,
linkprune prints its usage line.

Exit status: 0 when the whole table was written; 1 on any error.  A
link_name of 100 or more characters, a number beyond 32 bits (every number
column, merge_index included), a field that is no number where a number
stands, or a link cut short by the end of the table, is refused before any
row is written; a number is never cut down to fit, nor is an option value.
)";
