// What `hitsieve2 --help` prints.
#include "common/cmdline.h"
#include "tools/hitcommon/hithelp.h"

// Raw string literals are joined with the HIT_HELP_OPTIONS expansion by adjacent-literal
// concatenation into one array, which main hands to helpOrVersion. In the text's example,
// SRR059298.2.2_x7868 splits at its last '_' into the read name SRR059298.2.2 and, after the
// marker 'x', the locus 7868. The "-edge N" shown here carries no default, while defaultOptions
// uses 2.
const char TOOL_HELP[] = R"(Usage: hitsieve2 [-edge N] [-mod N] [-type N] [-tile N] [-map N] [-max N]
                 [-file N] [--no-listing] HITS
       hitsieve2 --help | -h | --version

Relabels a 13-column hit table: every row is written as a 14-column line
with the read name and the locus split out of the combined query name and
the reference name replaced by its trailing number.

)" HIT_HELP_OPTIONS("2") R"(Input: HITS has 13 whitespace-separated columns per line: tag, score,
combined query name (read name, '_', a marker character, locus, e.g.
SRR059298.2.2_x7868), reference name ending in '_' and a number, query
start, query end, reference start, reference end, direction, length,
identity, read length, reference length.  It is plain or compressed with
gzip, BGZF, zstd, bzip2 or xz (told from the content, not the name; BAM,
zip, lz4 and other such formats are refused by name); a file, a pipe, or -
for standard input.

Output, all on standard output: the output of a diagnostic command (a
process listing and the date), then one line per row: tag, score, read
name, locus, reference number, the four coordinates, direction, length,
identity, read length, reference length.  Integers are printed from their
values; direction and identity are copied as written.

Exit status: 0 after a complete run; 1 on any error.  A number too large
for its column, a field that is no number where a number stands, a record
cut short by the end of the table, and a combined query name whose read
name or locus would be cut (more than 60 characters each, 71 in all) are
refused before any line is printed.
)";
