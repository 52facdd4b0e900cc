// What `paf2hits --help` prints.  Like every program, paf2hits's main starts
// with helpOrVersion(argc, argv, "paf2hits", toolHelp), and this file is
// listed with main.cpp in its add_executable.
#include "common/cmdline.h"

const char toolHelp[] = R"(Usage: paf2hits [--allow-long-names] hits14 IN.paf
       paf2hits [--allow-long-names] hits13 IN.paf
       paf2hits [--allow-long-names] links REF.fa MERGED.fa IN.paf
       paf2hits --help | -h | --version

Turns an aligner's PAF output into the tables the suite reads:
  hits14  the 14-column hit table that hitsieve reads
  hits13  the 13-column hit table that hitsieve2 reads
  links   the merge-link table that linkprune and patchfold read; the PAF
          query is the merged record (of MERGED.fa), the target the
          reference record (of REF.fa); a reverse-strand link carries
          tstart-1 and tend-1, as patchfold takes reverse segments

Options:
  --allow-long-names  accept names longer than the reading programs keep
                      [off: such a name is refused]
  -h, --help          print this help and exit
  --version           print the program's version and exit

Input: IN.paf has the twelve tab-separated PAF columns per line (query name,
query length, query start, query end, strand, target name, target length,
target start, target end, matching bases, alignment length, mapping
quality), optional SAM-like tags after them.  REF.fa and MERGED.fa are FASTA
or FASTQ, to number the records.  Every input is plain or compressed with
gzip, BGZF or zstd (told from the content, not the name); a file, a pipe,
or - for standard input.

Output: the table on standard output.  A line that cannot be converted is
refused with "paf2hits: PATH:LINE: reason" on standard error, and nothing
is written to standard output.

Exit status: 0 when the whole table was written; 1 on any error.
)";
