// The order of each program's standard output lines in runs that mix them:
// the diagnostic listing (a child process writing to the same descriptor),
// the command line's refusals and usage, the sequence loaders' messages, the
// report lines and the tables.  Every line goes through the run's one output
// buffer, so a line written from a library out of turn would show here as
// bytes out of place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testutil.h"

namespace {

struct OrderCase {
    const char *what;
    std::vector<std::string> args;   // after the program; files named relative to the folder
    int status;
    std::string out;                 // the whole of standard output
    std::string err;                 // the whole of standard error
};

// Runs bin in dir with a `date` that prints one line (and a silent `ps`)
// first on PATH, so that the listing shows where it lands.
RunResult runWithListing(const std::string &dir, const std::string &bin, const std::vector<std::string> &args)
{
    static const std::string stubs = stubFolder({{"ps", "exit 0"}, {"date", "echo LISTING"}});
    std::vector<std::string> sh = {"-c", "cd \"$0\" && PATH=\"$1:$PATH\" && shift && exec \"$@\"", dir, stubs,
                                   bin};
    sh.insert(sh.end(), args.begin(), args.end());
    return runProgram("/bin/sh", sh);
}

void expectCases(const std::string &dir, const std::string &bin, const std::vector<OrderCase> &cases)
{
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = runWithListing(dir, bin, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

const char *const HITS14 = "SRR1.2 gi|7|ref|NC_1| 0 0 0 0 72 7868 7940 R 72 98.61 72 10140\n"
                           "SRR1.3 gi|7|ref|NC_1| 0 0 0 0 72 7868 7940 R 72 98.61 72 10140\n";
const char *const HITS13 = "hit 37 SRR1.2_x7868 gi|7|ref|NC-1|_0 0 72 7868 7940 R 72 98.61 72 10140\n"
                           "hit 37 SRR1.3_x7868 gi|7|ref|NC-1|_0 0 72 7868 7940 R 72 98.61 72 10140\n";

} // namespace

// The listing first, then the settings line, the loader's message, and the
// count lines; a value out of range is refused before the settings line.
TEST(StdoutOrder, Tagwright)
{
    const std::string dir = tempDir();
    // a first byte that is not a record's: the loader speaks on both streams
    writeFile(dir + "/reads.fq", "\n@r1\nACGTACGTAC\n+\nIIIIIIIIII\n@r2\nGGG\n+\n###\n");
    expectCases(dir, TAGWRIGHT_BIN,
                {{"loader message among the report lines",
                  {"-name", "T", "-len", "5", "reads.fq", "out.fq"},
                  0,
                  "LISTING\nname:  T\nCorrupt input file [5].\nNumber of shotgun reads  2 \n"
                  "Job finished for 2 contigs!\n",
                  "Corrupt input file reads.fq *dp=>\n< [1].\n"},
                 {"option refused after the listing",
                  {"-len", "99999999999", "reads.fq", "out.fq"},
                  1,
                  "LISTING\nERROR main:: option -len value \"99999999999\" does not fit a 32-bit integer\n",
                  "tagwright: option -len: \"99999999999\" does not fit a 32-bit integer\n"}});
    EXPECT_EQ(readFile(dir + "/out.fq"), "@T_00000000_0000010\nACGTACGTAC\n+\n!IIIIIIIII\n");
}

// Both loaders' messages, then the report lines, then the refusal of a link
// that reaches past its merged record.
TEST(StdoutOrder, Patchfold)
{
    const std::string dir = tempDir();
    writeFile(dir + "/ref.fa", "\n>r\nGGGTTT\n");
    writeFile(dir + "/merged.fa", ">m\nACGTACGTAC\n>n\nTTTT\n");
    writeFile(dir + "/links.txt", "l1 0 0 0 1 4 3 5 60 0\nl2 0 0 0 1 4 3 99 60 0\n");
    writeFile(dir + "/good.txt", "l1 0 0 0 1 4 3 5 60 0\n");
    writeFile(dir + "/tail.fa", ">m\nACGTACGTAC\n>n\nTTTT\n>tail\n");
    expectCases(dir, PATCHFOLD_BIN,
                {{"loader messages, report lines, refusal",
                  {"links.txt", "ref.fa", "merged.fa", "out.fa"},
                  1,
                  "error: no segments found\nCorrupt input file [5].\nno segments found\n"
                  "prob: 1 0 0 0 3 99 2\nlist: 0 2 0\nlist: 1 0 2\nlist: 2 0 2\n"
                  "reads: 0 2 0 2 2\nreads: 1 0 2 2 2\n"
                  "ERROR link 1: merge_start 3, merge_end 99 outside merged record 0 (m) of 10 bases\n",
                  "Corrupt input file ref.fa *dp=>\n< [1].\n"
                  "patchfold: links.txt: line 2: link 1: merge_start 3, merge_end 99 outside merged record 0 (m) "
                  "of 10 bases\n"},
                 {"an AGP file on standard output: the loaders' lines, the AGP lines, the report lines",
                  {"-agp", "/dev/stdout", "good.txt", "ref.fa", "tail.fa", "kept.fa"},
                  0,
                  "error: no segments found\nCorrupt input file [5].\nno segments found\n"
                  "Corrupt input file [2].\nCorrupt input file [6].\n"
                  "##agp-version\t2.1\nm\t1\t3\t1\tW\tm\t1\t3\t+\nm\t4\t6\t2\tW\tr\t2\t4\t+\n"
                  "m\t7\t11\t3\tW\tm\t6\t10\t+\nn\t1\t4\t1\tW\tn\t1\t4\t+\n"
                  "list: 0 1 0\nlist: 1 0 1\nlist: 2 0 1\nlist: 3 0 1\n"
                  "reads: 0 1 0 3 1\nreads: 1 0 1 3 1\nreads: 2 0 1 3 1\n",
                  "Corrupt input file ref.fa *dp=>\n< [1].\n"},
                 {"usage after the options",
                  {"-fastq", "1", "links.txt"},
                  1,
                  "Usage: " + std::string(PATCHFOLD_BIN) +
                      " <merge_link_file> <input_ref_fastq_file> <input_merge_fastq_file> <output_fastq_file\n",
                  ""}});
    EXPECT_FALSE(fileExists(dir + "/out.fa"));
    EXPECT_TRUE(fileExists(dir + "/kept.fa"));
}

// The kept links, or the one line of a refusal: an option's value, the
// usage, a field that does not convert.
TEST(StdoutOrder, Linkprune)
{
    const std::string dir = tempDir();
    writeFile(dir + "/links.txt", "l1 0 0 0 1 4 3 5 60 0\nl2 0 0 0 2 5 4 6 60 0\nl3 0 0 0 1 4 30 50 60 0\n");
    writeFile(dir + "/bad.txt", "l1 0 0 0 1 4 3 5 60 0\nl3 0 0 0 1 x 30 50 60 0\n");
    expectCases(dir, LINKPRUNE_BIN,
                {{"kept links", {"links.txt"}, 0, "l1 0 0 0 1 4 3 5 60 0\nl3 0 0 0 1 4 30 50 60 0\n", ""},
                 {"option out of range",
                  {"-fastq", "99999999999", "links.txt"},
                  1,
                  "ERROR main:: option -fastq value \"99999999999\" does not fit a 32-bit integer\n",
                  "linkprune: option -fastq: \"99999999999\" does not fit a 32-bit integer\n"},
                 {"usage after the options",
                  {"-fastq", "1"},
                  1,
                  "Usage: " + std::string(LINKPRUNE_BIN) + " [-fastq N] [-name N] <merge_link_file>\n",
                  ""},
                 {"field refused",
                  {"bad.txt"},
                  1,
                  "ERROR link 1: expected ref_end, found \"x\"\n",
                  "linkprune: bad.txt: line 2: column 6: expected ref_end, found \"x\"\n"}});
}

// The listing, the report lines, the table written back (handed to the
// descriptor by the kernel when it can be), and the closing line; or the
// listing and an option's refusal.
TEST(StdoutOrder, Hitsieve)
{
    const std::string dir = tempDir();
    writeFile(dir + "/hits.txt", HITS14);
    const std::string report = std::string("LISTING\nname: 2 hits.txt\nreads: 2 hits.txt\n"
                                           "hit:-2 0 0 1 72 -1 7868 7940 2000 10140\n") +
                               HITS14 + "Job finished for 2 reads!\n";
    expectCases(dir, HITSIEVE_BIN,
                {{"report, table, closing line", {"hits.txt"}, 0, report, ""},
                 {"option without a value", {"hits.txt", "-edge"}, 1, "LISTING\nERROR main:: option -edge has no value\n",
                  ""}});
}

// The listing, then the relabelled rows, the usage, or the message of a
// table that cannot be opened.
TEST(StdoutOrder, Hitsieve2)
{
    const std::string dir = tempDir();
    writeFile(dir + "/hits.txt", HITS13);
    const std::string rows = "LISTING\nhit 37 SRR1.2 7868 0 0 72 7868 7940 R 72 98.61 72 10140\n"
                             "hit 37 SRR1.3 7868 0 0 72 7868 7940 R 72 98.61 72 10140\n";
    const std::string usage = "LISTING\nUsage: " + std::string(HITSIEVE2_BIN) + " [-edge 2000] <duomap_ouput file>\n";
    expectCases(dir, HITSIEVE2_BIN, {{"rows", {"hits.txt"}, 0, rows, ""}, {"usage", {}, 1, usage, ""}});
    RunResult r = runWithListing(dir, HITSIEVE2_BIN, {"missing.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "LISTING\nERROR main:: args \n");
}

// The table rows in the order of the alignments; a refusal leaves standard
// output empty.
TEST(StdoutOrder, Paf2hits)
{
    const std::string dir = tempDir();
    writeFile(dir + "/a.paf", "SRR1.2\t100\t0\t72\t+\tchr1\t10140\t7868\t7940\t71\t72\t60\n"
                              "SRR1.3\t100\t10\t80\t-\tchr1\t10140\t100\t170\t70\t70\t60\n");
    expectCases(dir, PAF2HITS_BIN,
                {{"hits14", {"hits14", "a.paf"}, 0,
                  "SRR1.2 chr1 0 0 0 0 72 7868 7940 F 72 98.61 100 10140\n"
                  "SRR1.3 chr1 1 0 0 10 80 100 170 R 70 100.00 100 10140\n", ""},
                 {"hits13", {"hits13", "a.paf"}, 0,
                  "hit 60 SRR1.2_x7868 chr1_0 0 72 7868 7940 F 72 98.61 100 10140\n"
                  "hit 60 SRR1.3_x100 chr1_0 10 80 100 170 R 70 100.00 100 10140\n", ""}});
    RunResult r = runWithListing(dir, PAF2HITS_BIN, {"hits14", "missing.paf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

// An option refused, or the usage after the line that says what was wrong.
TEST(StdoutOrder, Plotwright)
{
    const std::string dir = tempDir();
    const std::string usage = "Usage: plotwright links LINKS [KEPT] OUT.svg\n"
                              "       plotwright patch AGP OUT.svg\n"
                              "       plotwright coverage HITS [REPORT] OUT.svg\n"
                              "       plotwright lengths [-len N] READS OUT.svg\n";
    expectCases(dir, PLOTWRIGHT_BIN,
                {{"option out of range",
                  {"lengths", "-len", "99999999999", "r.fq", "o.svg"},
                  1,
                  "ERROR main:: option -len value \"99999999999\" does not fit a 32-bit integer\n",
                  "plotwright: option -len: \"99999999999\" does not fit a 32-bit integer\n"},
                 {"unknown picture", {"bars", "x", "y"}, 1, usage,
                  "plotwright: unknown picture 'bars' (links, patch, coverage or lengths)\n"},
                 {"too few files", {"lengths", "-len", "5", "r.fq"}, 1, usage, ""}});
}
