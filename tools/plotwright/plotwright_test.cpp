// plotwright as a user runs it: pictures of small known tables with their
// elements where they belong, well-formed SVG for every picture of the
// examples and for names that need escaping, a bound on the size of a
// picture of many links, and refusals that leave no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/testutil.h"

// The program and the example directory come from the build as the macros PLOTWRIGHT_BIN and
// EXAMPLES_DIR; each test runs the real binary as its own process.
static const std::string EXE = PLOTWRIGHT_BIN;
static const std::string EXAMPLES = EXAMPLES_DIR;

// Every element that begins with `start`, up to and including its "/>".
static std::vector<std::string> elements(const std::string &text, const std::string &start)
{
    std::vector<std::string> found;
    // The search resumes one byte past each start, so every occurrence is found. Each element ends
    // at the first "/>" after its start, which fits only self-closing elements, the only kind this
    // file passes.
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        size_t end = text.find("/>", at);
        if (end == std::string::npos)
            break;
        found.push_back(text.substr(at, end + 2 - at));
    }
    return found;
}

// The histogram's bars, written with two decimals (the legend's swatch has none).
static bool drawnBar(const std::string &rect)
{
    // Only a value with exactly two digits after its point passes: in height="420.00" the quote
    // sits three bytes after the dot. A swatch written by svgLegend, height="12", has no dot after
    // it and is rejected.
    size_t h = rect.find("height=\"");
    size_t dot = rect.find('.', h);
    return h != std::string::npos && dot != std::string::npos && rect.compare(dot + 3, 1, "\"") == 0;
}

static bool haveXmllint()
{
    return shell("command -v xmllint > /dev/null 2>&1") == 0;
}

TEST(PlotwrightLinks, EachLinkASegmentWhereItBelongs)
{
    std::string dir = tempDir();
    // reference 0 reaches 200 (the reverse link takes 100..199), merged 0
    // and 1 reach 100 each: both axes 200 bp over a 780 x 560 frame at (90, 70)
    writeFile(dir + "/all.links", "a 0 0 0 0 100 0 100 0 0\n"
                                  "b 0 1 1 99 199 0 100 0 0\n"
                                  "c 0 1 0 0 50 50 60 0 0\n");
    writeFile(dir + "/kept.links", "a 0 0 0 0 100 0 100 0 0\nb 0 1 1 99 199 0 100 0 0\n");
    RunResult r = runProgram(EXE, {"links", dir + "/all.links", dir + "/kept.links", dir + "/l.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string svg = readFile(dir + "/l.svg");
    std::vector<std::string> lines = elements(svg, "<line ");
    ASSERT_EQ(lines.size(), 3u) << svg;
    // Link a maps 0..100 to 0..100. x runs from the frame's left edge, 90, to 90 + 780·100/200 =
    // 480. y runs from the bottom, 70 + 560 = 630, up to 630 - 560·100/200 = 350, since SVG's y
    // grows downward.
    EXPECT_EQ(lines[0], "<line class=\"fwd\" x1=\"90.0\" y1=\"630.0\" x2=\"480.0\" y2=\"350.0\"/>");
    EXPECT_EQ(lines[1], "<line class=\"rev\" x1=\"480.0\" y1=\"70.0\" x2=\"870.0\" y2=\"350.0\"/>");
    // Row c is in all.links but not in kept.links, so it is drawn in class drop. Its merged span
    // 50..60 lies in record 1, which starts at 100, giving y = 630 - 560·150/200 = 210 and 630 -
    // 560·160/200 = 182; its reference end 50 gives x = 285.
    EXPECT_EQ(lines[2], "<line class=\"drop\" x1=\"90.0\" y1=\"210.0\" x2=\"285.0\" y2=\"182.0\"/>");
    EXPECT_NE(svg.find(">2 kept, 1 dropped</text>"), std::string::npos);
    // the boundary between merged records 0 and 1, at 100 of 200 bp
    EXPECT_NE(svg.find("<path class=\"grid\" d=\"M90.0 350.0h780.0\"/>"), std::string::npos);
    EXPECT_NE(svg.find(">100 bp</text>"), std::string::npos);
}

TEST(PlotwrightLinks, ManyLinksAreBinnedIntoABoundedFile)
{
    std::string dir = tempDir();
    std::string table;
    char row[160];
    for (int i = 0; i < 60000; i++) {
        // The rows spread over 7 reference indices and 20000 merged indices (i / 3), with the
        // fourth column alternating between 0 and 1 and spans of 500 to 4499 bp.
        snprintf(row, sizeof row, "l%d %d %d %d %d %d %d %d 0 0\n", i, i % 7, i / 3, i % 2, i * 37 % 900000,
                 i * 37 % 900000 + 500 + i % 4000, i % 3 * 1000, i % 3 * 1000 + 700);
        table += row;
    }
    writeFile(dir + "/many.links", table);
    RunResult r = runProgram(EXE, {"links", dir + "/many.links", dir + "/m.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string svg = readFile(dir + "/m.svg");
    // 2u << 20 is 2 MiB.
    EXPECT_LT(svg.size(), 2u << 20);
    // No link becomes its own line element: all the fwd links come out as one binned path, and all
    // the rev links as another.
    EXPECT_EQ(svg.find("<line "), std::string::npos);
    EXPECT_NE(svg.find("binned"), std::string::npos);
    EXPECT_EQ(elements(svg, "<path class=\"fwd\"").size(), 1u);
    EXPECT_EQ(elements(svg, "<path class=\"rev\"").size(), 1u);
}

TEST(PlotwrightLengths, HistogramThresholdAndCounts)
{
    std::string dir = tempDir();
    // Lengths 5, 10, 12 and 10 with -len 10: all four are counted, the 5 bp read is dropped and
    // the other three are kept.
    writeFile(dir + "/r.fa", ">a\nACGTA\n>b\nACGTACGTAC\n>c\nACGTACGTACGT\n>d\nACGTACGTAC\n");
    RunResult r = runProgram(EXE, {"lengths", "-len", "10", dir + "/r.fa", dir + "/h.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string svg = readFile(dir + "/h.svg");
    // bins of 1 bp over 0..12: lengths 5, 10 (twice) and 12
    std::vector<std::string> bars;
    for (const std::string &r : elements(svg, "<rect class=\"bar\" "))
        if (drawnBar(r))
            bars.push_back(r);
    // There are three bars, not two: the dropped 5 bp read still has its bar, so -len changes the
    // counts but not the histogram.
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_NE(bars[1].find("height=\"420.00\""), std::string::npos) << bars[1]; // the tallest: 2 of 2
    EXPECT_NE(svg.find(">4 reads</text>"), std::string::npos);
    EXPECT_NE(svg.find(">3 kept</text>"), std::string::npos);
    EXPECT_NE(svg.find(">1 dropped</text>"), std::string::npos);
    EXPECT_NE(svg.find(">-len 10</text>"), std::string::npos);
}

TEST(PlotwrightCoverage, DepthAndReportMarks)
{
    std::string dir = tempDir();
    // reference of 760 bp (one bin per base), two hits over 0..380, one over 100..200
    writeFile(dir + "/h.hits14", "r1 ref<1> 0 0 0 0 380 0 380 F 380 99.0 380 760\n"
                                 "r2 ref<1> 1 0 0 0 380 380 0 R 380 99.0 380 760\n"
                                 "r3 ref<1> 2 0 0 0 100 100 200 F 100 99.0 100 760\n");
    // The report row with 10 50 yields the block and the row with 600 620 yields the indel. Each
    // becomes a rect at 90 + position, since the frame starts at 90 with one pixel per base: 100
    // and 690.
    writeFile(dir + "/report.txt", "name: 3 x\nwww 0 0 0 0 379 10 50 2 3\nhit:-1 0 0 0 0 379 600 620 1 760\n");
    RunResult r = runProgram(EXE, {"coverage", dir + "/h.hits14", dir + "/report.txt", dir + "/c.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string svg = readFile(dir + "/c.svg");
    // The reference name ref<1> reaches the text escaped, because svgEscaped writes < and > as
    // entities.
    EXPECT_NE(svg.find(">ref&lt;1&gt; (index 0, 3 hits)</text>"), std::string::npos) << svg;
    // depth 3 over 100..199: the top of the depth axis, 95 px above its base
    EXPECT_NE(svg.find("H190V78"), std::string::npos);
    // The depth changes again at base 200, which is 90 + 200 = 290 px, where r3 ends.
    EXPECT_NE(svg.find("H290V"), std::string::npos);
    EXPECT_NE(svg.find("<rect class=\"block\" x=\"100\""), std::string::npos);
    EXPECT_NE(svg.find("<rect class=\"indel\" x=\"690\""), std::string::npos);
    EXPECT_NE(svg.find(">1 blocks, 1 indels</text>"), std::string::npos);
}

// Every picture of the examples, and names that need escaping, parse as XML.
TEST(PlotwrightSvg, WellFormedForTheExamplesAndAwkwardNames)
{
    // Without xmllint the parse check cannot run, so the test is skipped rather than failed.
    if (!haveXmllint())
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    std::string dir = tempDir();
    // The names hold all five XML-special characters, a control byte, a 0xff byte and a lone 0xc3
    // lead byte; the picture parses only if each one is escaped or replaced by '?'.
    writeFile(dir + "/odd.agp", "##agp-version\t2.1\n"
                                "a&<b>\"'\t1\t5\t1\tW\ta&<b>\"'\t1\t5\t+\n"
                                "a&<b>\"'\t6\t9\t2\tW\tr\xff\x01\t3\t6\t-\n");
    writeFile(dir + "/odd.hits14", "q ref&\"x\xc3 0 0 0 0 10 5 15 F 10 99.0 10 100\n");
    const std::vector<std::vector<std::string>> runs = {
        {"links", EXAMPLES + "/mg1655_contigs_on_dh1.links", dir + "/1.svg"},
        {"links", EXAMPLES + "/recombinants_on_parents.links", dir + "/2.svg"},
        {"coverage", EXAMPLES + "/bee_reads_on_parents.hits14", dir + "/3.svg"},
        {"lengths", "-len", "50", EXAMPLES + "/bee_virus_reads_4k.fastq", dir + "/4.svg"},
        {"lengths", EXAMPLES + "/ecoli_mg1655_contigs.fa", dir + "/5.svg"},
        {"patch", dir + "/odd.agp", dir + "/6.svg"},
        {"coverage", dir + "/odd.hits14", dir + "/7.svg"},
    };
    for (const auto &args : runs) {
        SCOPED_TRACE(commandLine(args));
        RunResult r = runProgram(EXE, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(shell("xmllint --noout '" + args.back() + "'"), 0);
        EXPECT_LT(readFile(args.back()).size(), 2u << 20);
    }
}

struct RefusalCase {
    const char *what;
    const char *sub;
    const char *content;
    const char *reason;   // after "plotwright: PATH: "
};

TEST(PlotwrightRefusals, NamePathLineAndLeaveNoFile)
{
    const RefusalCase cases[] = {
        {"hit row short", "coverage", "q r 0 0 0 0 1 0 1 F 1 99.0 1 9\nq r 0 0 0 0 1 0 1 F 1 99.0 1\n",
         "line 2: 13 columns, a hit row has 14\n"},
        {"hit reference index not a number", "coverage", "q r 0 0 x 0 1 0 1 F 1 99.0 1 9\n",
         "line 1: column 5 (reference index) is not a number from 0 to 16777215\n"},
        {"link index below 0", "links", "a 0 0 0 0 1 0 1 0 0\nb -1 0 0 0 1 0 1 0 0\n",
         "line 2: link 1: ref_index or merge_index below 0 or beyond 16777215\n"},
        {"link number too large", "links", "a 0 0 0 0 99999999999 0 1 0 0\n",
         "line 1: link 0: a number does not fit its column\n"},
        {"agp gap in the tiling", "patch", "s\t1\t5\t1\tW\ts\t1\t5\t+\ns\t7\t9\t2\tW\ts\t6\t8\t+\n",
         "line 2: object_beg 7 does not follow the previous line's end 5\n"},
        {"agp short line", "patch", "s\t1\t5\t1\tW\n", "line 1: 5 tab-separated columns, an AGP line has 9\n"},
    };
    std::string dir = tempDir();
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string in = dir + "/in.txt", out = dir + "/out.svg";
        writeFile(in, c.content);
        RunResult r = runProgram(EXE, {c.sub, in, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "plotwright: " + in + ": " + c.reason);
        // A refused run must not leave even an empty or partial picture at the output path.
        EXPECT_FALSE(fileExists(out));
    }
    RunResult missing = runProgram(EXE, {"lengths", dir + "/none.fq", dir + "/out.svg"});
    EXPECT_EQ(missing.status, 1);
    // A missing input gives the system's reason after the path, with no line number.
    EXPECT_EQ(missing.err, "plotwright: " + dir + "/none.fq: No such file or directory\n");
    EXPECT_FALSE(fileExists(dir + "/out.svg"));

    RunResult unknown = runProgram(EXE, {"pie", "x", "y"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "plotwright: unknown picture 'pie' (links, patch, coverage or lengths)\n");
    // With no arguments, the usage goes to standard output starting with the links form, and the
    // status is still 1; rfind at 0 tests for that prefix.
    RunResult bare = runProgram(EXE, {});
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.out.rfind("Usage: plotwright links", 0), 0u);
}
