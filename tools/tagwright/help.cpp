// What `tagwright --help` prints.
#include "common/cmdline.h"

// The help screen as one raw string literal, so its line breaks and quotes print as written; main
// hands it to helpOrVersion along with the tool name. Its option defaults are the ones tagDefaults
// sets: prefix Contig, minimum 10, style 1 and -mod 0. Its -num table follows writeHeader, whose
// switch writes no header for any style other than 1, 2 or 3. The 29-character cut of -name
// follows from PREFIX_CAP, 30 bytes including the terminating NUL. The sample header
// @PREFIX_00000000_0000072 is formatZeroPadded's eight-digit number followed by its seven-digit
// length.
const char TOOL_HELP[] = R"(Usage: tagwright [--no-listing] [-name PREFIX] [-len MIN] [-num STYLE]
                 [-mod N] IN OUT
       tagwright --help | -h | --version

Renames the reads of a FASTQ or FASTA file to PREFIX and a running number
(from 0, without gaps), drops reads shorter than MIN bases and writes the
rest as FASTQ.  Reads that came without qualities (FASTA) get made-up
quality characters, the same on every run; the first quality character of
every read is '!'.

Options come before the files; each takes the next argument as its value.
An integer value that does not start with a decimal number leaves the default;
one beyond a 32-bit integer is refused, never cut down to fit.
  -name PREFIX  name prefix: the value's first word, cut to 29 characters
                [Contig]
  -len MIN      drop reads shorter than MIN bases [10]
  -num STYLE    header line of each read [1]:
                  1  @PREFIX_00000000_0000072 (number, length)
                  2  @PREFIX_0
                  3  @PREFIX_0 original-name
                  any other value: no header line
  -mod N        accepted, no effect [0]
  --no-listing  leave out the diagnostic listing (see Output), so that the
                output is the same on every run; it may stand anywhere on
                the line and takes no value
  -h, --help    print this help and exit
  --version     print the program's version and exit

Input: IN is FASTQ or FASTA, plain or compressed with gzip, BGZF, zstd,
bzip2 or xz (told from the content, not the name; BAM, zip, lz4 and other
such formats are refused by name); a file, a pipe, or - for standard input.
CRLF line ends read as LF.  Refused (status 1, no output): a FASTQ cut in
its last record, a file whose first byte that is not white space is
neither @ nor >, a file holding a NUL byte.

Output: OUT gets the renamed reads as FASTQ, BGZF-compressed when its name
ends in .gz or .bgz, zstd-compressed when it ends in .zst; OUT - writes
them to standard output.  A file takes the name OUT only when the whole
run succeeds.  Standard output gets the output of a diagnostic command (a
process listing and the date), then the lines "name:  PREFIX", "Number of
shotgun reads  N " and "Job finished for N contigs!", or one line saying
why the run stopped; with OUT - these go to standard error.

Exit status: 0 when every read was written; 1 on any error (unreadable
input, bad or oversized records, an output that cannot be written, or
standard output that cannot be), with no output file left behind and an
earlier OUT as it was.
)";
