// What `hitsieve --help` prints.
#include "common/cmdline.h"
#include "tools/hitcommon/hithelp.h"

// The usage text is three adjacent literals joined at compile time: the usage lines and summary,
// then the shared options block from HIT_HELP_OPTIONS with "2000" as the default of -edge (the
// edge_set of defaultOptions), then the input, output and exit-status sections. The output section
// names the www, hit:-1 and hit:-2 lines that Indel_Process prints, so a change to those lines
// belongs here too.
const char TOOL_HELP[] = R"(Usage: hitsieve [-edge N] [-mod N] [-type N] [-tile N] [-map N] [-max N]
                [-file N] [--no-listing] HITS
       hitsieve --help | -h | --version

Reports the co-linear blocks and the indel candidate of every query of a
14-column hit table, then writes the table back unchanged.

)" HIT_HELP_OPTIONS("2000") R"(Input: HITS has 14 whitespace-separated columns per line: query name,
reference name, query index, query offset, reference index, query start,
query end, reference start, reference end, direction (F or R), length,
identity, read length, reference length.  The hits of one query stand on
consecutive lines.  It is plain or compressed with gzip, BGZF, zstd, bzip2
or xz (told from the content, not the name; BAM, zip, lz4 and other such
formats are refused by name); a file, a pipe, or - for standard input.

Output, all on standard output: the output of a diagnostic command (a
process listing and the date); "name:" and "reads:" lines; per query a
"www" line for every block larger than the largest before it and one indel
candidate line, "hit:-1" (mostly forward) or "hit:-2"; the table echoed
byte for byte; "Job finished for N reads!".

Exit status: 0 after a complete run; 1 on any error.  A number too large
for its column, a field that is no number where a number stands, and a
record cut short by the end of the table are refused before anything of the
table is printed.
)";
