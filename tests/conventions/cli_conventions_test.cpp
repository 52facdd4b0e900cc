// The command-line conventions of every program: --help or -h alone prints the
// help text and ends with 0, --version alone prints "name version", neither
// runs the diagnostic command, and every other command line (no arguments,
// or --help beside something else) is taken as it always was.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/testutil.h"

namespace {

struct Program {
    const char *name;
    std::string bin;
    std::vector<std::string> options;   // every option word its code knows
    std::string usage;                  // what it prints without arguments, after "Usage: " and its path
    bool diagnostic;                    // runs the diagnostic command first
    bool writes_gz;                     // writes BGZF when the output name ends in .gz
};

const char *const LINK_USAGE =
    " <merge_link_file> <input_ref_fastq_file> <input_merge_fastq_file> <output_fastq_file\n";
const char *const HIT_USAGE = " [-edge 2000] <duomap_ouput file>\n";

std::vector<Program> programs()
{
    const std::vector<std::string> hit_options = {"-edge", "-mod", "-type", "-tile",
                                                  "-map",  "-max", "-file", "--no-listing"};
    std::vector<Program> p = {
        {"tagwright", TAGWRIGHT_BIN, {"-name", "-len", "-num", "-mod", "--no-listing"},
         " <-name contigs> <-len 10> <input fastq file> <output fastq file>>\n", true, true},
        {"patchfold", PATCHFOLD_BIN, {"-fastq", "-name", "-agp"}, LINK_USAGE, false, true},
        // linkprune prints its own usage line (it used to print patchfold's)
        {"linkprune", LINKPRUNE_BIN, {"-fastq", "-name"}, " [-fastq N] [-name N] <merge_link_file>\n", false, false},
        {"hitsieve", HITSIEVE_BIN, hit_options, HIT_USAGE, true, false},
        {"hitsieve2", HITSIEVE2_BIN, hit_options, HIT_USAGE, true, false},
    };
#ifdef PAF2HITS_BIN
    p.push_back({"paf2hits", PAF2HITS_BIN, {"--allow-long-names", "hits14", "hits13", "links"}, "", false, false});
#endif
#ifdef PLOTWRIGHT_BIN
    p.push_back({"plotwright", PLOTWRIGHT_BIN, {"-len", "links", "patch", "coverage", "lengths"}, "", false, true});
#endif
    return p;
}

// A folder whose `date` prints a marker, so that a run of the diagnostic
// command ("ps ... | grep ...; date") shows in the output.
const std::string &loudStubs()
{
    static const std::string dir = stubFolder({{"ps", "exit 0"}, {"date", "echo DIAGNOSTIC-RAN"}});
    return dir;
}
const char *const MARKER = "DIAGNOSTIC-RAN\n";

// Runs the program with the loud stubs first on PATH; stdout_path, when
// given, takes its standard output instead of the captured file.
RunResult run(const Program &p, const std::vector<std::string> &args, const char *stdout_path = nullptr)
{
    std::string path = loudStubs() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    return runInChild([&] {
        setenv("PATH", path.c_str(), 1);
        if (stdout_path != nullptr) {
            int fd = open(stdout_path, O_WRONLY);
            if (fd < 0 || dup2(fd, 1) < 0)
                _exit(126);
            close(fd);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(p.bin.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(p.bin.c_str(), argv.data());
        _exit(127);
    });
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The text with every run of blanks and line ends made one space, so that a
// phrase is found wherever the lines happen to break.
std::string flowed(const std::string &text)
{
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\n')
            s += c;
        else if (!s.empty() && s.back() != ' ')
            s += ' ';
    return s;
}

TEST(CliConventions, HelpAloneDescribesTheProgramAndSucceeds)
{
    for (const Program &p : programs()) {
        RunResult help = run(p, {"--help"});
        SCOPED_TRACE(p.name);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        ASSERT_FALSE(help.out.empty());
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + p.name + " ", 0), 0u) << help.out;
        EXPECT_FALSE(has(help.out, MARKER)) << "--help ran the diagnostic command";
        for (const std::string &o : p.options)
            EXPECT_TRUE(has(help.out, o + " ")) << o;
        const std::string text = flowed(help.out);
        for (const char *part : {"--help", "--version", "gzip", "BGZF", "zstd", "- for standard input",
                                 "Exit status", " 0 ", " 1 "})
            EXPECT_TRUE(has(text, part)) << part;
        EXPECT_EQ(has(help.out, ".gz"), p.writes_gz);
        EXPECT_EQ(help.out.back(), '\n');
        // fits a terminal of 80 columns
        size_t start = 0;
        for (size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 79u) << help.out.substr(start, end - start);

        RunResult short_help = run(p, {"-h"});
        EXPECT_EQ(short_help.status, 0);
        EXPECT_EQ(short_help.out, help.out);
        EXPECT_EQ(short_help.err, "");
    }
}

TEST(CliConventions, VersionAloneIsOneLine)
{
    for (const Program &p : programs()) {
        RunResult r = run(p, {"--version"});
        SCOPED_TRACE(p.name);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(p.name) + " " + SUITE_VERSION_TEXT + "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliConventions, NoArgumentsPrintsTheUsageLineAsBefore)
{
    for (const Program &p : programs()) {
        if (p.usage.empty())
            continue;
        RunResult r = run(p, {});
        SCOPED_TRACE(p.name);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, std::string(p.diagnostic ? MARKER : "") + "Usage: " + p.bin + p.usage);
    }
}

// --no-listing leaves the diagnostic listing out wherever it stands on the
// line, and changes nothing else: the options and files are found as
// without it, and the same bytes come out.
TEST(CliConventions, NoListingLeavesOutTheListingWhereverItStands)
{
    const std::string dir = tempDir();
    writeFile(dir + "/reads.fq", "@a\nACGTACGTACGT\n+\nIIIIIIIIIIII\n@b\nACG\n+\nIII\n");
    writeFile(dir + "/t.hits14", "q0 chr 0 10 7 1 50 1000 1049 F 50 98.00 72 9000\n"
                                 "q0 chr 0 10 7 60 100 4799 4839 F 41 99.00 72 9000\n");
    writeFile(dir + "/t.hits13", "hit 37 SRR059298.2.2_x7868 gi|71480055|ref|NC-004830.2|_0 0 72 7868 7940 R 72 "
                                 "98.61 72 10140\n");
    const std::string out = dir + "/reads.out";
    const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
        {"tagwright", {"-len", "5", "-name", "s1", dir + "/reads.fq", out}},
        {"hitsieve", {"-edge", "100", dir + "/t.hits14"}},
        {"hitsieve2", {"-edge", "3", dir + "/t.hits13"}},
    };
    for (const Program &p : programs())
        for (const auto &[name, line] : lines) {
            if (name != p.name)
                continue;
            unlink(out.c_str());
            RunResult plain = run(p, line);
            const std::string written = fileExists(out) ? readFile(out) : "";
            ASSERT_EQ(plain.out.rfind(MARKER, 0), 0u) << plain.out;
            const std::string want = plain.out.substr(strlen(MARKER));
            for (size_t at : {(size_t)0, (size_t)2, line.size() - 1, line.size()}) {
                std::vector<std::string> args = line;
                args.insert(args.begin() + (long)at, "--no-listing");
                SCOPED_TRACE(commandLine(args));
                unlink(out.c_str());
                RunResult r = run(p, args);
                EXPECT_EQ(r.status, plain.status);
                EXPECT_EQ(r.out, want);
                EXPECT_EQ(r.err, plain.err);
                EXPECT_EQ(fileExists(out) ? readFile(out) : "", written);
            }
        }
}

// Only the word alone is a request for help or the version: next to anything
// else, or spelled differently, it is an argument like any other and the
// program fails on it as it always did.
TEST(CliConventions, AnythingButTheWordAloneIsAnOrdinaryCommandLine)
{
    const std::vector<std::vector<std::string>> lines = {
        {"--help", "x"}, {"-h", "x"}, {"x", "--help"}, {"--help", "--help"}, {"--version", "x"},
        {"--version", "--help"}, {"-help"}, {"--HELP"}, {"--versions"}, {"-v"}, {"--help="},
    };
    for (const Program &p : programs())
        for (const std::vector<std::string> &line : lines) {
            RunResult r = run(p, line);
            SCOPED_TRACE(std::string(p.name) + " " + line[0] + (line.size() > 1 ? " " + line[1] : ""));
            EXPECT_EQ(r.status, 1);
            EXPECT_FALSE(has(r.out, "Exit status"));
            EXPECT_FALSE(has(r.out, std::string(p.name) + " " + SUITE_VERSION_TEXT));
            if (p.diagnostic) {
                EXPECT_EQ(r.out.rfind(MARKER, 0), 0u) << r.out;
            }
        }
}

TEST(CliConventions, HelpAndVersionFailWhenStandardOutputCannotBeWritten)
{
    for (const Program &p : programs())
        for (const char *word : {"--help", "--version"}) {
            RunResult r = run(p, {word}, "/dev/full");
            SCOPED_TRACE(std::string(p.name) + " " + word);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "ERROR main:: cannot write standard output\n");
        }
}

// The manual page says what --help says: every option word, in the sections
// a reader looks for.
TEST(CliConventions, ManualPageCoversEveryOption)
{
    for (const Program &p : programs()) {
        SCOPED_TRACE(p.name);
        const std::string page = readFile(std::string(MAN_DIR) + "/" + p.name + ".1");
        std::string title = p.name;
        for (char &c : title)
            c = (char)toupper((unsigned char)c);
        EXPECT_EQ(page.rfind(".TH " + title + " 1 ", 0), 0u);
        for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"})
            EXPECT_TRUE(has(page, std::string("\n.SH ") + section + "\n")) << section;
        for (std::string word : p.options) {
            std::string escaped;
            for (char c : word)
                escaped += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_TRUE(has(page, escaped)) << escaped;
        }
        for (const char *word : {"\\-\\-help", "\\-\\-version"})
            EXPECT_TRUE(has(page, word)) << word;
    }
}

} // namespace
