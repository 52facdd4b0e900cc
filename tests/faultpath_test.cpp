// Fault paths of six programs, run as a user would run them: inputs that
// cannot be read or are empty, outputs that cannot be written (a full disk, a
// closed standard output, a pipe its reader closed early), and tables with
// zero bytes, over-long lines and over-long tokens (paf2hits's refusals of
// such lines are in its own tests; plotwright is not run here).  Whatever happens, a
// program ends with a one-line message and status 1 or does its job with
// status 0; it never crashes, hangs or reports success over lost output.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/testutil.h"

namespace {

// Small valid inputs of every kind, in one folder per test.
struct Inputs {
    std::string dir, fastq, ref, merged, links, hits14, hits13, paf, out;
};

const char *const HITS14_ROW = "SRR1.2 gi|7|ref|NC_1| 0 0 0 0 72 7868 7940 R 72 98.61 72 10140\n";
const char *const HITS13_ROW = "hit 37 SRR1.2_x7868 gi|7|ref|NC-1|_0 0 72 7868 7940 R 72 98.61 72 10140\n";
const char *const LINK_ROW = "l1 0 0 0 1 4 3 5 60 0\n";
const char *const PAF_ROW = "SRR1.2\t72\t0\t72\t+\tgi|7|\t10140\t7868\t7940\t71\t72\t60\ttp:A:P\n";

Inputs makeInputs()
{
    Inputs in;
    in.dir = tempDir();
    in.fastq = in.dir + "/reads.fq";
    in.ref = in.dir + "/ref.fa";
    in.merged = in.dir + "/merged.fa";
    in.links = in.dir + "/links.txt";
    in.hits14 = in.dir + "/hits14.txt";
    in.hits13 = in.dir + "/hits13.txt";
    in.paf = in.dir + "/in.paf";
    in.out = in.dir + "/out";
    writeFile(in.fastq, "@r1\nACGTACGTACGTAC\n+\nIIIIIIIIIIIIII\n@r2\nGGGGGGGGGGGG\n+\n############\n");
    writeFile(in.ref, ">r\nGGGTTT\n");
    writeFile(in.merged, ">m\nACGTACGTAC\n>n\nTTTT\n");
    writeFile(in.links, LINK_ROW);
    writeFile(in.hits14, std::string(HITS14_ROW) + HITS14_ROW);
    writeFile(in.hits13, std::string(HITS13_ROW) + HITS13_ROW);
    writeFile(in.paf, std::string(PAF_ROW) + PAF_ROW);
    return in;
}

// One program and how it is called on a set of inputs.
struct Tool {
    const char *name;
    std::string bin;
    std::function<std::vector<std::string>(const Inputs &)> args;
    bool writes_file;   // its data go to an output file rather than standard output
};

std::vector<Tool> tools()
{
    return {
        {"tagwright", TAGWRIGHT_BIN, [](const Inputs &i) { return std::vector<std::string>{i.fastq, i.out}; }, true},
        {"patchfold", PATCHFOLD_BIN,
         [](const Inputs &i) { return std::vector<std::string>{i.links, i.ref, i.merged, i.out}; }, true},
        {"linkprune", LINKPRUNE_BIN, [](const Inputs &i) { return std::vector<std::string>{i.links}; }, false},
        {"hitsieve", HITSIEVE_BIN, [](const Inputs &i) { return std::vector<std::string>{i.hits14}; }, false},
        {"hitsieve2", HITSIEVE2_BIN, [](const Inputs &i) { return std::vector<std::string>{i.hits13}; }, false},
        {"paf2hits", PAF2HITS_BIN, [](const Inputs &i) { return std::vector<std::string>{"hits14", i.paf}; },
         false},
    };
}

const Tool &tool(const char *name)
{
    static const std::vector<Tool> all = tools();
    for (const Tool &t : all)
        if (std::string(t.name) == name)
            return t;
    throw std::runtime_error(name);
}

int countLines(const std::string &s)
{
    int n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}

// No sanitizer report, no crash by a signal.
void expectNoCrash(const RunResult &r, const std::string &what)
{
    EXPECT_LT(r.status, 128) << what;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << "\n" << r.err;
}

// Runs the program through sh with the given redirection or pipeline around it.
RunResult runShell(const Tool &t, const std::vector<std::string> &args, const std::string &around,
                   const char *shell = "/bin/sh")
{
    std::vector<std::string> sh = {"-c", around, t.bin};
    sh.insert(sh.end(), args.begin(), args.end());
    return runProgram(shell, sh);
}

// ---- inputs that cannot be read ----------------------------------------

struct Unreadable {
    const char *tool;
    std::string Inputs::*slot;
    const char *message;   // the last line on standard output
};

// Each input slot of each program, with the program's message when it cannot be opened.
const Unreadable UNREADABLE[] = {
    {"tagwright", &Inputs::fastq, "Cannot open file"},
    {"patchfold", &Inputs::ref, "Cannot open file"},
    {"patchfold", &Inputs::merged, "Cannot open file"},
    {"patchfold", &Inputs::links, "ERROR main:: reads group file "},
    {"linkprune", &Inputs::links, "ERROR main:: reads group file "},
    {"hitsieve", &Inputs::hits14, "ERROR main:: args "},
    {"hitsieve2", &Inputs::hits13, "ERROR main:: args "},
    {"paf2hits", &Inputs::paf, ""},   // says why on standard error alone
};

TEST(UnreadableInput, MissingOrDirectoryIsRefusedWithTheProgramsMessage)
{
    for (const Unreadable &c : UNREADABLE) {
        const Tool &t = tool(c.tool);
        for (const char *kind : {"missing", "directory"}) {
            Inputs in = makeInputs();
            std::string bad = in.dir + "/bad";
            if (std::string(kind) == "directory") {
                ASSERT_EQ(system(("mkdir '" + bad + "'").c_str()), 0);
            }
            in.*c.slot = bad;
            RunResult r = runProgram(t.bin, t.args(in));
            std::string what = std::string(c.tool) + " with a " + kind + " input";
            expectNoCrash(r, what);
            EXPECT_EQ(r.status, 1) << what;
            EXPECT_EQ(lastLine(r.out), c.message) << what;
            EXPECT_FALSE(fileExists(in.out)) << what << ": output written";
        }
    }
}

// A named pipe (as process substitution or /dev/stdin on a pipe give) is read
// like the file whose bytes its writer sends, though every program reads its
// inputs more than once.
TEST(PipeInput, NamedPipeWithAWriterReadsLikeTheFile)
{
    for (const Unreadable &c : UNREADABLE) {
        const Tool &t = tool(c.tool);
        Inputs in = makeInputs();
        RunResult want = runProgram(t.bin, t.args(in));
        std::string want_file = fileExists(in.out) ? readFile(in.out) : "<none>";
        if (fileExists(in.out))
            unlink(in.out.c_str());
        const std::string fifo = in.dir + "/fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer = feedFifo(fifo, readFile(in.*c.slot));
        std::string file_path = in.*c.slot;
        in.*c.slot = fifo;
        RunResult r = runProgram(t.bin, t.args(in));
        writer.join();
        std::string what = std::string(c.tool) + " reading " + file_path + " through a named pipe";
        expectNoCrash(r, what);
        EXPECT_EQ(r.status, want.status) << what;
        // the file's name appears in some reports; the pipe's then stands there
        std::string out;
        size_t done = 0;
        for (size_t at; (at = want.out.find(file_path, done)) != std::string::npos; done = at + file_path.size())
            out.append(want.out, done, at - done).append(fifo);
        out.append(want.out, done, std::string::npos);
        EXPECT_EQ(r.out, out) << what;
        EXPECT_EQ(fileExists(in.out) ? readFile(in.out) : "<none>", want_file) << what;
    }
}

// ---- empty inputs ------------------------------------------------------

TEST(EmptyInput, TagwrightWritesAnEmptyFileAndCountsNothing)
{
    const Tool &t = tool("tagwright");
    Inputs in = makeInputs();
    writeFile(in.fastq, "");
    RunResult r = runProgram(t.bin, t.args(in));
    expectNoCrash(r, "tagwright");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Number of shotgun reads  0 \n"), std::string::npos) << r.out;
    EXPECT_EQ(lastLine(r.out), "Job finished for 0 contigs!");
    EXPECT_EQ(readFile(in.out), "");
}

TEST(EmptyInput, PatchfoldWithAnEmptyTableWritesTheMergedRecordsAsLoaded)
{
    const Tool &t = tool("patchfold");
    Inputs in = makeInputs();
    writeFile(in.links, "");
    RunResult r = runProgram(t.bin, t.args(in));
    expectNoCrash(r, "patchfold");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(in.out), ">m\nACGTACGTAC\n>n\nTTTT\n");
}

TEST(EmptyInput, PatchfoldWithEmptyMergedFileWritesNothing)
{
    const Tool &t = tool("patchfold");
    Inputs in = makeInputs();
    writeFile(in.merged, "");
    writeFile(in.links, "");
    RunResult r = runProgram(t.bin, t.args(in));
    expectNoCrash(r, "patchfold");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(in.out), "");
}

TEST(EmptyInput, PatchfoldRefusesALinkIntoAnEmptyReferenceFile)
{
    const Tool &t = tool("patchfold");
    Inputs in = makeInputs();
    writeFile(in.ref, "");
    RunResult r = runProgram(t.bin, t.args(in));
    expectNoCrash(r, "patchfold");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.out).rfind("ERROR link 0:", 0), 0u) << r.out;
    EXPECT_FALSE(fileExists(in.out));
}

TEST(EmptyInput, TableToolsPrintOnlyTheirFrameLines)
{
    struct Case {
        const char *tool;
        std::string Inputs::*slot;
        int status;
        std::function<std::string(const std::string &path)> out;
    };
    const Case cases[] = {
        {"linkprune", &Inputs::links, 0, [](const std::string &) { return std::string(); }},
        {"hitsieve", &Inputs::hits14, 0,
         [](const std::string &p) { return "name: 0 " + p + "\nreads: 0 " + p + "\nJob finished for 0 reads!\n"; }},
        {"hitsieve2", &Inputs::hits13, 0, [](const std::string &) { return std::string(); }},
        {"paf2hits", &Inputs::paf, 0, [](const std::string &) { return std::string(); }},
    };
    for (const Case &c : cases) {
        const Tool &t = tool(c.tool);
        Inputs in = makeInputs();
        writeFile(in.*c.slot, "");
        RunResult r = runProgram(t.bin, t.args(in));
        expectNoCrash(r, c.tool);
        EXPECT_EQ(r.status, c.status) << c.tool;
        EXPECT_EQ(r.out, c.out(in.*c.slot)) << c.tool;
    }
}

// ---- outputs that cannot be written ------------------------------------

// The data of tagwright and patchfold go to a named file.
TEST(FullDisk, OutputFileOnDevFullEndsWithStatusOneAndAMessage)
{
    for (const char *name : {"tagwright", "patchfold"}) {
        const Tool &t = tool(name);
        Inputs in = makeInputs();
        in.out = "/dev/full";
        RunResult r = runProgram(t.bin, t.args(in));
        expectNoCrash(r, name);
        EXPECT_EQ(r.status, 1) << name << "\n" << r.out;
        EXPECT_EQ(lastLine(r.out).rfind("ERROR", 0), 0u) << name << "\n" << r.out;
    }
}

// Standard output on a full disk, or closed before the program starts: the
// program cannot say so there, so one line goes to standard error.
void expectStdoutFailureReported(const char *name)
{
    const Tool &t = tool(name);
    for (const char *redirect : {">/dev/full", ">&-"}) {
        Inputs in = makeInputs();
        RunResult r = runShell(t, t.args(in), std::string("exec \"$0\" \"$@\" ") + redirect);
        std::string what = std::string(t.name) + " with standard output " + redirect;
        expectNoCrash(r, what);
        EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
        EXPECT_EQ(countLines(r.err), 1) << what << "\n" << r.err;
    }
}

TEST(StandardOutputFails, Tagwright)
{
    expectStdoutFailureReported("tagwright");
}

TEST(StandardOutputFails, Patchfold)
{
    expectStdoutFailureReported("patchfold");
}

TEST(StandardOutputFails, Linkprune)
{
    expectStdoutFailureReported("linkprune");
}

TEST(StandardOutputFails, Hitsieve)
{
    expectStdoutFailureReported("hitsieve");
}

TEST(StandardOutputFails, Hitsieve2)
{
    expectStdoutFailureReported("hitsieve2");
}

TEST(StandardOutputFails, Paf2hits)
{
    expectStdoutFailureReported("paf2hits");
}

// A reader that stops early (head) closes the pipe; the program must notice
// the failed write and end, neither hanging nor reporting success.
TEST(ClosedPipe, ReaderThatStopsEarlyEndsTheProgramWithStatusOne)
{
    const int rows = 200000;
    for (const Tool &t : tools()) {
        Inputs in = makeInputs();
        std::string big;
        if (std::string(t.name) == "tagwright") {
            for (int i = 0; i < rows / 4; i++)
                big += "@r\nACGTACGTACGTACGTACGTACGT\n+\nIIIIIIIIIIIIIIIIIIIIIIII\n";
            writeFile(in.fastq, big);
            in.out = "/dev/stdout";
        } else if (std::string(t.name) == "patchfold") {
            writeFile(in.merged, ">m\n" + std::string(4 << 20, 'A') + "\n");
            writeFile(in.links, "");
            in.out = "/dev/stdout";
        } else if (std::string(t.name) == "paf2hits") {
            for (int i = 0; i < rows; i++)
                big += PAF_ROW;
            writeFile(in.paf, big);
        } else {
            // linkprune rows that do not overlap, so that every one is written
            const char *row = std::string(t.name) == "linkprune" ? "l 0 0 0 1 4 5 5 60 0\n"
                              : std::string(t.name) == "hitsieve" ? HITS14_ROW
                                                                  : HITS13_ROW;
            for (int i = 0; i < rows; i++)
                big += row;
            writeFile(in.links, big);
            writeFile(in.hits14, big);
            writeFile(in.hits13, big);
        }
        // timeout turns a hang into status 124 instead of a stuck test; the
        // status is the program's, not head's
        RunResult s = runShell(t, t.args(in),
                               "timeout 120 \"$0\" \"$@\" | head -c 10 >/dev/null; "
                               "exit ${PIPESTATUS[0]}",
                               "/bin/bash");
        std::string what = std::string(t.name) + " into a pipe closed early";
        expectNoCrash(s, what);
        EXPECT_NE(s.status, 124) << what << ": still running after 120 s";
        EXPECT_EQ(s.status, 1) << what << "\n" << s.err;
    }
}

// ---- zero bytes, over-long lines and over-long tokens in every table ----

struct Hostile {
    const char *tool;
    const char *what;
    std::string Inputs::*slot;
    std::string content;
    // checks beyond "no crash, status 0 or 1 with a message"
    std::function<void(const RunResult &, const Inputs &)> check;
};

// A literal that holds zero bytes, all of it.
template <size_t N> std::string nul(const char (&text)[N])
{
    return std::string(text, N - 1);
}

std::vector<Hostile> hostileCases()
{
    const std::string long_token(5000, 'x');
    const std::string long_digits(5000, '9');
    const std::string pad(2500, ' ');
    const std::string hits14_nul = nul("SRR\0a gi|7| 0 0 0 0 72 7868 7940 R 72 98.61 72 10140\n");
    const std::string hits14_long = long_token + " gi|7| 0 0 0 0 72 7868 7940 R 72 98.61 72 10140\n";
    const std::string hits14_spaced = "a b 1 0 0 0 72 7868 7940" + pad + "F 72 98.61 72 10140\n";
    auto echoes = [](const std::string &table) {
        return [table](const RunResult &r, const Inputs &) {
            EXPECT_EQ(r.status, 0);
            // the echo stands between the report lines and the closing line
            size_t at = r.out.find(table);
            EXPECT_NE(at, std::string::npos) << "table not echoed byte for byte";
            // the closing line counts rows as 1999-byte line pieces
            int pieces = 0;
            for (size_t start = 0; start < table.size();) {
                size_t end = table.find('\n', start) + 1;
                pieces += (int)((end - start + 1998) / 1999);
                start = end;
            }
            EXPECT_EQ(r.out.substr(at + table.size()), "Job finished for " + std::to_string(pieces) + " reads!\n");
        };
    };
    auto refused = [](const char *start) {
        return [start](const RunResult &r, const Inputs &) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(lastLine(r.out).rfind(start, 0), 0u) << r.out;
        };
    };
    auto lines = [](int n) {
        return [n](const RunResult &r, const Inputs &) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(countLines(r.out), n) << r.out;
        };
    };
    return {
        {"tagwright", "zero bytes in a record", &Inputs::fastq, nul("@r\0x\nAC\0GTACGTACGT\n+\nIIIIIIIIIIIII\n"),
         [](const RunResult &r, const Inputs &in) {
             // no sequence file holds one: refused, nothing written
             EXPECT_EQ(r.status, 1);
             EXPECT_EQ(r.err, "tagwright: " + in.fastq + ": not FASTQ or FASTA: a NUL byte at byte 2\n");
             EXPECT_FALSE(fileExists(in.out));
         }},
        {"tagwright", "a sequence line of 5000 bases and a header of 5000 characters", &Inputs::fastq,
         "@" + long_token + "\n" + std::string(5000, 'A') + "\n+\n" + std::string(5000, 'I') + "\n",
         [](const RunResult &r, const Inputs &in) {
             EXPECT_EQ(r.status, 0);
             EXPECT_NE(readFile(in.out).find("\n" + std::string(5000, 'A') + "\n"), std::string::npos);
         }},
        {"patchfold", "a link name of 5000 characters", &Inputs::links, long_token + " 0 0 0 1 4 3 5 60 0\n",
         refused("ERROR link 0:")},
        {"patchfold", "a merge_index of 5000 digits", &Inputs::links, "l 0 " + long_digits + " 0 1 4 3 5 60 0\n",
         refused("ERROR link 0:")},
        {"patchfold", "zero bytes and a line of 2500 characters in the table", &Inputs::links,
         nul("l\0x 0 0 0 1 4 3 5 60 0\n") + "k 0 0" + pad + "0 1 4 5 5 60 0\n",
         [](const RunResult &r, const Inputs &in) {
             EXPECT_EQ(r.status, 0) << r.out;
             EXPECT_EQ(readFile(in.out), ">m\nACGGGTGGTCGTAC\n>n\nTTTT\n");
         }},
        {"patchfold", "zero bytes in the merged records", &Inputs::merged, nul(">m\nAC\0TACGTAC\n"),
         [](const RunResult &r, const Inputs &in) {
             // no sequence file holds one: refused, nothing written
             EXPECT_EQ(r.status, 1) << r.out;
             EXPECT_EQ(r.err, "patchfold: " + in.merged + ": not FASTQ or FASTA: a NUL byte at byte 5\n");
             EXPECT_FALSE(fileExists(in.out));
         }},
        {"linkprune", "a link name of 5000 characters", &Inputs::links, long_token + " 0 0 0 1 4 3 5 60 0\n",
         [](const RunResult &r, const Inputs &) {
             EXPECT_EQ(r.status, 1);
             EXPECT_EQ(r.out, "ERROR link 0: link_name of 5000 characters, the limit is 99\n");
         }},
        {"linkprune", "zero bytes and a line of 2500 characters", &Inputs::links,
         nul("l\0x 0 0 0 1 4 3 5 60 0\n") + "k 0 1" + pad + "0 1 4 5 5 60 0\n",
         [](const RunResult &r, const Inputs &) {
             EXPECT_EQ(r.status, 0);
             EXPECT_EQ(r.out, "l 0 0 0 1 4 3 5 60 0\nk 0 1 0 1 4 5 5 60 0\n");
         }},
        {"linkprune", "zero bytes, a line of 2500 characters and a number of 5000 digits", &Inputs::links,
         nul("l\0x 0 0 0 1 4 3 5 60 0\n") + "k 0 1" + pad + "0 1 4 5 5 60 0\nd 0 " + long_digits +
             " 0 0 0 0 0 0 0\n",
         [](const RunResult &r, const Inputs &in) {
             EXPECT_EQ(r.status, 1);
             EXPECT_EQ(r.out, "ERROR link 2: merge_index \"" + std::string(64, '9') +
                                  "...\" does not fit a 32-bit integer\n");
             EXPECT_EQ(r.err, "linkprune: " + in.links + ": line 3: column 3: \"" + std::string(64, '9') +
                                  "...\" does not fit a 32-bit integer\n");
         }},
        {"hitsieve", "zero bytes in a row", &Inputs::hits14, hits14_nul + hits14_nul, echoes(hits14_nul + hits14_nul)},
        {"hitsieve", "a query name of 5000 characters", &Inputs::hits14, hits14_long + hits14_long,
         echoes(hits14_long + hits14_long)},
        {"hitsieve", "a line of 2500 characters", &Inputs::hits14, hits14_spaced + hits14_spaced,
         echoes(hits14_spaced + hits14_spaced)},
        {"hitsieve2", "zero bytes in a row", &Inputs::hits13,
         nul("h\0t 37 SRR1.2_x7868 gi|7|_0 0 72 7868 7940 R 72 98.61 72 10140\n"), lines(1)},
        // its read name would be cut
        {"hitsieve2", "a combined query name of 5000 characters", &Inputs::hits13,
         "hit 37 " + long_token + "_x7868 gi|7|_0 0 72 7868 7940 R 72 98.61 72 10140\n", refused("ERROR main:: ")},
        {"hitsieve2", "a line of 2500 characters", &Inputs::hits13,
         "hit 37 SRR1.2_x7868 gi|7|_0 0" + pad + "72 7868 7940 R 72 98.61 72 10140\n", lines(1)},
    };
}

TEST(HostileTables, ZeroBytesLongLinesAndLongTokensEndInOutputOrARefusal)
{
    for (const Hostile &c : hostileCases()) {
        const Tool &t = tool(c.tool);
        Inputs in = makeInputs();
        writeFile(in.*c.slot, c.content);
        RunResult r = runProgram(t.bin, t.args(in));
        SCOPED_TRACE(std::string(c.tool) + ": " + c.what);
        expectNoCrash(r, c.what);
        EXPECT_TRUE(r.status == 0 || (r.status == 1 && !lastLine(r.out).empty())) << r.status << "\n" << r.out;
        c.check(r, in);
    }
}

}  // namespace
