// Inputs of the two-pass format with the records and messages the loader
// gives for them, shared by the whole-block and the streaming tests.
#pragma once
#include <cstdint>
#include <ostream>

namespace {

// One input of the two-pass format with what each pass must give for it. The stream tests load
// `text` both ways and compare them, and check that the whole-block load succeeds exactly when
// `why` is null.
struct LoadCase {
    // Shown by PrintTo when a case fails, and turned into the parameterized test's name by
    // caseName, so it must differ from case to case.
    const char *what;
    // Bytes of the input, written to a file for the two passes and also read from memory and
    // through a file or pipe by the stream tests.
    const char *text;
    // Records counted by extractFastq. Every '@' and '>' on a header line counts, so "@r1@x>y"
    // gives 3 though one record loads, and the FASTA case "s1…s4" counts 2 yet keeps 3.
    int first_count;
    const char *first_out; // stdout of extractFastq
    // The path is only known once the test writes its input file, so the table cannot hold it
    // literally.
    const char *first_err; // stderr of extractFastq; %P stands for the path
    // Records decodeFastq loads; -1 in every refused case, where blockLoad also sets it to -1.
    int count;
    // Sum of the loaded records' lengths. In the first case, "ACGT" (4) plus "AC" (2) gives 6.
    int64_t total;
    // dumpRecords text, records joined by " | ". Quality values are byte minus 33, so 'I' shows as
    // 40, '#' as 2 and '@' as 31. A record whose quality line is short gets 0 for each missing
    // value. Empty when the load is refused.
    const char *records;
    // Stdout of decodeFastq, compared with what the stream writes for the same input.
    const char *out;
    // Stderr of decodeFastq, such as the "skipping entry" warning, whose name is cut or padded to
    // 20 characters.
    const char *err;
    // Compared with fastLoadFailure after the second pass and with fastStreamWhy for the stream.
    // Non-printable bytes in a quoted start appear as \xNN, and text past the cut is shown as
    // "...".
    const char *why = nullptr; // the load is refused for this reason (count, total, records unused)
};

// a failing case is named by what it shows, not by its bytes
inline void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.what;
}

// Shared cases: StreamTable runs each one under every window size, and StreamReadAhead feeds each
// text through a file and a pipe. Refused cases carry -1 for count and total and an empty records
// string.
const LoadCase LOAD_CASES[] = {
    {"fastq four-line records", "@r1 c d\nACGT\n+\nIIII\n@r2\nAC\n+r2\n#5\n", 2, "", "", 2, 6,
     "r1{c d}=ACGT:40,40,40,40 | r2=AC:2,20", "", ""},
    {"fasta wrapped over lines", ">s1 desc\nACGT\nacg\n>s2\nNN\n", 2, "", "", 2, 9, "s1{desc}=ACGTacg | s2=NN",
     "", ""},
    {"fasta record in a fastq file has no qualities and is dropped",
     "@r1\nAC\n+\nII\n>f1\nACG\n>f2\nGG\n+\nII\n", 3, "", "", 2, 4, "r1=AC:40,40 | f2=GG:40,40", "",
     "Warning: f1                   has 3 bases and 0 quals, skipping entry\n"},
    {"quality line beginning with @ is quality in both passes", "@r1\nAC\n+\n@I\n@r2\nG\n+\nI\n", 2, "", "", 2,
     3, "r1=AC:31,40 | r2=G:40", "", ""},
    {"@ line inside a sequence is sequence but counted", "@r1\nAC\n@x\nGT\n+\nIIIIII\n", 2, "", "", 1, 6,
     "r1=AC@xGT:40,40,40,40,40,40", "", ""},
    {"quality longer than the sequence is cut at len", "@r1\nAC\n+\nIIII\n@r2\nA\n+\nI\n", 2, "", "", 2, 3,
     "r1=AC:40,40 | r2=A:40", "", ""},
    {"short quality before a @ line is kept, missing values 0", "@r1\nACGT\n+\nII\n@r2\nA\n+\nI\n", 2, "", "",
     2, 5, "r1=ACGT:40,40,0,0 | r2=A:40", "", ""},
    {"empty quality line before a @ line is kept, values 0", "@r1\nAC\n+\n\n@r2\nA\n+\nI\n", 2, "", "", 2, 3,
     "r1=AC:0,0 | r2=A:40", "", ""},
    {"quality continued on a second line is dropped", "@r1\nACGT\n+\nII\nII\n@r2\nA\n+\nI\n", 2, "", "", 1, 1,
     "r2=A:40", "", "Warning: r1                   has 4 bases and 2 quals, skipping entry\n"},
    {"warning cuts the name at 20 characters",
     "@averyveryverylongreadname_1\nACGT\n+\nII\nII\n@r2\nA\n+\nI\n", 2, "", "", 1, 1, "r2=A:40", "",
     "Warning: averyveryverylongrea has 4 bases and 2 quals, skipping entry\n"},
    {"continued quality on the last counted record is kept", "@r1\nA\n+\nI\n@r2\nACGT\n+\nII\nII\n", 2, "", "",
     2, 5, "r1=A:40 | r2=ACGT:40,40,0,0", "", ""},
    {"numeric number right before the line feed is not stored", "@r1\nACG\n+\n10 20 30\n@r2\nA\n+\nI\n", 2, "",
     "", 2, 4, "r1=ACG:10,20,0 | r2=A:40", "", ""},
    {"numeric with a space before the line feed", "@r1\nACG\n+\n10 20 30 \n@r2\nA\n+\nI\n", 2, "", "", 2, 4,
     "r1=ACG:10,20,30 | r2=A:40", "", ""},
    {"numeric keeps two digits and a minus only separates", "@r1\nACG\n+\n123 -5 7 \n", 1, "", "", 1, 3,
     "r1=ACG:12,5,7", "", ""},
    {"numeric form seen through the next line's space", "@r1\nAC\n+\nII\n@r2 x\nAC\n+\nII\n", 2, "", "", 2, 4,
     "r1=AC:0,0 | r2{x}=AC:40,40", "", ""},
    {"tab ends the name", "@r1\tsome thing\nAC\n+\nII\n", 1, "", "", 1, 2, "r1{some thing}=AC:40,40", "", ""},
    {"carriage return before a line feed ends the line", "@r1 c\r\nAC\r\n+\r\nII\r\n", 1, "", "", 1, 2,
     "r1{c}=AC:40,40", "", ""},
    {"carriage return elsewhere is a byte", "@r1\r\nA\rC\n+\nIII\n", 1, "", "", 1, 3, "r1=A\rC:40,40,40", "", ""},
    {"first line not a header: first record not counted, still loaded", "\n@r1\nAC\n+\nII\n@r2\nG\n+\nI\n", 1,
     "", "Corrupt input file %P *dp=>\n< [1].\n", 2, 3, "r1=AC:40,40 | r2=G:40", "Corrupt input file [5].\n",
     ""},
    {"header line feed as last byte: cut short", "@r1\nAC\n+\nII\n@r2\n", 2, "Corrupt input file [2].\n", "",
     -1, -1, "", "Corrupt input file [6].\n", "", "truncated: the last record (r2) has 0 bases and 0 quality values"},
    {"plus line feed as last byte: cut short", "@r1\nAC\n+\n", 1, "Corrupt input file [3].\n", "", -1, -1, "",
     "Corrupt input file [7].\n", "", "truncated: the last record (r1) has 2 bases and 0 quality values"},
    {"no record start at all", "x\n", 0, "Corrupt input file [2].\nerror: no segments found\n",
     "Corrupt input file %P *dp=>x< [1].\n", -1, -1, "",
     "Corrupt input file [5].\nCorrupt input file [6].\nno segments found\n", "",
     "not FASTQ or FASTA: starts with \"x\""},
    {"text without line feed and without header", "xyz", 0, "error: no segments found\n",
     "Corrupt input file %P *dp=>x< [1].\n", -1, -1, "", "Corrupt input file [5].\nno segments found\n", "",
     "not FASTQ or FASTA: starts with \"xyz\""},
    {"blank lines, then no header", " \n\tx1 2\n@r\nA\n+\nI\n", 1, "", "Corrupt input file %P *dp=> < [1].\n", -1,
     -1, "", "Corrupt input file [5].\n", "", "not FASTQ or FASTA: starts with \"x1 2\""},
    {"unprintable first bytes are escaped, the rest cut",
     "\x01\x02\"\\abcdefghijklmnopqrstuvwxyz\n@r\nA\n+\nI\n", 0, "error: no segments found\n",
     "Corrupt input file %P *dp=>\x01< [1].\n", -1, -1, "", "Corrupt input file [5].\nno segments found\n", "",
     "not FASTQ or FASTA: starts with \"\\x01\\x02\\x22\\x5cabcdefghijkl\"..."},
    {"blank lines before fasta: read as fasta", "\n\n>s1 d\nAC\nG\n>s2\nT\n", 2, "",
     "Corrupt input file %P *dp=>\n< [1].\n", 2, 4, "s1{d}=ACG | s2=T", "Corrupt input file [5].\n", ""},
    {"last header without line feed: cut short", "@r1\nAC\n+\nII\n@r2\tabc", 2, "", "", -1, -1, "", "", "",
     "truncated: the last record (r2) has 0 bases and 0 quality values"},
    {"last plus line without line feed: cut short", "@r1\nAC\n+", 1, "", "", -1, -1, "", "", "",
     "truncated: the last record (r1) has 2 bases and 0 quality values"},
    {"only a header without line feed: cut short", "@r1", 1, "", "", -1, -1, "", "", "",
     "truncated: the last record (r1) has 0 bases and 0 quality values"},
    {"last quality line short: cut short", "@r1\nA\n+\nI\n@r2\nACGT\n+\nII\n", 2, "", "", -1, -1, "", "", "",
     "truncated: the last record (r2) has 4 bases and 2 quality values"},
    {"last quality line short, blank lines after it: cut short", "@r1\nACGT\n+\nIII\n\n\t\r\n", 1, "", "", -1,
     -1, "", "", "", "truncated: the last record (r1) has 4 bases and 3 quality values"},
    {"last record short but more counted: cut short, not dropped", "@r1@x\nACGT\n", 2, "", "", -1, -1, "", "", "",
     "truncated: the last record (r1@x) has 4 bases and 0 quality values"},
    {"crlf last record whole", "@r1\r\nAC\r\n+\r\nII\r\n\r\n", 1, "", "", 1, 2, "r1=AC:40,40", "", ""},
    {"last fasta line without line feed", ">s1\nAC\nGT", 1, "", "", 1, 4, "s1=ACGT", "", ""},
    {"last fastq record without plus line: cut short", "@r1\nAC\n+\nII\n@r2\nACGT", 2, "", "", -1, -1, "", "", "",
     "truncated: the last record (r2) has 4 bases and 0 quality values"},
    {"fasta: @ line is sequence", ">s1\nAC\n@x\nGG\n>s2\nT\n", 3, "", "", 2, 7, "s1=AC@xGG | s2=T", "", ""},
    {"fasta: @ after a plus line starts a record, at most count + 1 kept",
     ">s1\nA\n+\n@s2\nC\n+\n@s3\nG\n+\n@s4\nT\n", 2, "", "", 3, 3, "s1=A | s2=C | s3=G", "", ""},
    {"every @ and > on a header line counts", "@r1@x>y\nAC\n+\nII\n", 3, "", "", 1, 2, "r1@x>y=AC:40,40", "",
     ""},
    {"zero-length record followed by a @ quality line", "@r1\n+\n@r2\nAC\n+\nII\n", 2, "", "", 2, 2,
     "r1=: | r2=AC:40,40", "", ""},
};

}  // namespace
