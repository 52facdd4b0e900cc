// What `patchfold --help` prints.
#include "common/cmdline.h"

// The raw string is printed as it stands, so its line breaks and indents are the help's layout.
// The usage line lists the four files in the order the tests pass them: LINKS, REF, MERGED, OUT.
// The strand rule here is the one linkcheck enforces: a reverse segment reads ref_start + 1 to
// ref_end.
const char TOOL_HELP[] = R"(Usage: patchfold [-fastq N] [-name N] [-agp PATH] LINKS REF MERGED OUT
       patchfold --help | -h | --version

Splices reference segments into merged (assembled) sequences as a merge-link
table says, and writes every merged sequence as FASTA, 60 bases per line.

Options come before the files; each takes the next argument as its value.
  -fastq N      accepted, no effect [1]
  -name N       accepted, no effect [0]
  -agp PATH     also write AGP 2.1 to PATH: per output sequence, W lines
                that tile it, each naming the merged sequence (a kept
                stretch, +) or the reference sequence (an inserted
                segment, + forward, - reverse) and its 1-based range
  -h, --help    print this help and exit
  --version     print the program's version and exit

Input:
  LINKS   merge-link table: ten whitespace-separated fields per link (a link
          may span lines): link_name ref_index merge_index strand ref_start
          ref_end merge_start merge_end col9 col10.  Strand 0 inserts
          ref[ref_start .. ref_end-1]; any other strand inserts the reverse
          complement of ref[ref_start+1 .. ref_end]; a segment with
          ref_start at or after ref_end inserts nothing.  merge_start may
          equal merge_end (an insertion), not exceed it.  merge_index holds
          64 bits, the other numbers 32.  The links of one merged sequence
          stand together, in order of merge_start, the groups in ascending
          merge_index.
  REF     reference sequences, FASTA or FASTQ
  MERGED  merged sequences, FASTA or FASTQ
Each input is plain or compressed with gzip, BGZF, zstd, bzip2 or xz (told
from the content, not the name; BAM, zip, lz4 and other such formats are
refused by name); a file, a pipe, or - for standard input.  In REF and
MERGED, CRLF line ends read as LF; a FASTQ cut in its last record, a file
whose first byte that is not white space is neither @ nor >, and a file
holding a NUL byte are refused (status 1, no output).

Output: OUT gets the merged sequences as FASTA, BGZF-compressed when its
name ends in .gz or .bgz, zstd-compressed when it ends in .zst; OUT -
writes them to standard output.  PATH of -agp is written the same way.
A file takes the name OUT (or PATH) only when the whole run succeeds.
Standard output gets "prob:" lines (a link that starts before the previous
link's merge_end), then "list:" and "reads:" lines; with OUT - these go to
standard error.

Exit status: 0 when every sequence was written; 1 on any error, standard
output that cannot be written included; an earlier OUT then stays as it
was.  A link
outside its records is refused before any output is kept, with one line
"ERROR link N: ..." (links numbered from 0), and no output file is written;
so is a table not grouped by merge_index, or a link that resumes before the
link before it (its bases would be written twice).  A number too large for
its column, a field that is no number where a number stands, and a link cut
short by the end of the table are refused before the report lines.  A number
is never cut down to fit, nor is an option value beyond a 32-bit integer.
)";
