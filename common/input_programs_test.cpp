// The programs themselves on compressed and piped inputs: whatever way an
// input comes in, a program's standard output, output file and status are
// those of the plain file; an input that cannot be read is refused with the
// program's own message and one line on standard error, "NAME: PATH: reason".
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/testutil.h"

namespace {

void sh(const std::string &cmd)
{
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

// One input of one program: its command line, where "IN" stands for that
// input and "OUT" for the output file, and the example file the input is.
struct Slot {
    const char *name;   // for the test's name
    std::string bin;
    std::vector<std::string> args;
    std::string input;
};

// gtest names a case by it, not by its bytes
void PrintTo(const Slot &s, std::ostream *os)
{
    *os << s.name;
}

std::string program(const Slot &s)
{
    return s.bin.substr(s.bin.rfind('/') + 1);
}

#define EX EXAMPLES_DIR "/"

const Slot PROGRAM_SLOTS[] = {
    {"tagwright_reads", TAGWRIGHT_BIN, {"-len", "50", "IN", "OUT"}, EX "bee_virus_reads_4k.fastq"},
    {"patchfold_links", PATCHFOLD_BIN, {"IN", EX "bee_virus_parents.fa", EX "bee_virus_recombinants.fa", "OUT"},
     EX "recombinants_on_parents.links"},
    {"patchfold_reference", PATCHFOLD_BIN,
     {EX "recombinants_on_parents.links", "IN", EX "bee_virus_recombinants.fa", "OUT"}, EX "bee_virus_parents.fa"},
    {"patchfold_merged", PATCHFOLD_BIN, {EX "recombinants_on_parents.links", EX "bee_virus_parents.fa", "IN", "OUT"},
     EX "bee_virus_recombinants.fa"},
    {"linkprune_links", LINKPRUNE_BIN, {"IN"}, EX "mg1655_contigs_on_dh1.links"},
    {"hitsieve_hits", HITSIEVE_BIN, {"IN"}, EX "bee_reads_on_parents.hits14"},
    {"hitsieve2_hits", HITSIEVE2_BIN, {"IN"}, EX "bee_reads_on_parents.hits13"},
    {"paf2hits_alignments", PAF2HITS_BIN, {"hits13", "IN"}, EX "bee_reads_on_parents.paf"},
    {"paf2hits_merged", PAF2HITS_BIN, {"links", EX "bee_virus_parents.fa", "IN", EX "recombinants_on_parents.paf"},
     EX "bee_virus_recombinants.fa"},
};

std::vector<std::string> commandLine(const Slot &s, const std::string &in, const std::string &out)
{
    std::vector<std::string> args = s.args;
    for (std::string &a : args)
        if (a == "IN")
            a = in;
        else if (a == "OUT")
            a = out;
    return args;
}

// What a run left: its streams and status, and the output file (then removed).
struct Outcome {
    RunResult run;
    std::string file;
};

Outcome collect(const RunResult &r, const std::string &out)
{
    Outcome o = {r, "<none>"};
    if (fileExists(out)) {
        o.file = readFile(out);
        unlink(out.c_str());
    }
    return o;
}

// One way of handing the input over: run gets the slot, the output path and
// a fresh folder, and says in *arg which path the program was given.
struct Delivery {
    const char *what;
    std::function<RunResult(const Slot &, const std::string &out, const std::string &dir, std::string *arg)> run;
};

RunResult runWith(const Slot &s, const std::string &out, const std::string &arg, const std::string &stdin_text = "")
{
    return runProgram(s.bin, commandLine(s, arg, out), stdin_text);
}

const Delivery DELIVERIES[] = {
    {"gzip file",
     [](const Slot &s, const std::string &out, const std::string &dir, std::string *arg) {
         *arg = dir + "/in.gz";
         sh("gzip -c '" + s.input + "' > '" + *arg + "'");
         return runWith(s, out, *arg);
     }},
    {"BGZF file",
     [](const Slot &s, const std::string &out, const std::string &dir, std::string *arg) {
         *arg = dir + "/in.bgz";
         sh("bgzip -c '" + s.input + "' > '" + *arg + "'");
         return runWith(s, out, *arg);
     }},
    {"zstd file",
     [](const Slot &s, const std::string &out, const std::string &dir, std::string *arg) {
         *arg = dir + "/in.zst";
         sh("zstd -q -c '" + s.input + "' > '" + *arg + "'");
         return runWith(s, out, *arg);
     }},
    {"bzip2 file of two streams",
     [](const Slot &s, const std::string &out, const std::string &dir, std::string *arg) {
         *arg = dir + "/in.bz2";
         sh("(head -c 3000 '" + s.input + "' | bzip2 -c; tail -c +3001 '" + s.input + "' | bzip2 -c) > '" + *arg + "'");
         return runWith(s, out, *arg);
     }},
    {"xz file of two streams",
     [](const Slot &s, const std::string &out, const std::string &dir, std::string *arg) {
         *arg = dir + "/in.xz";
         sh("(head -c 3000 '" + s.input + "' | xz -c; tail -c +3001 '" + s.input + "' | xz -c) > '" + *arg + "'");
         return runWith(s, out, *arg);
     }},
    {"xz on standard input",
     [](const Slot &s, const std::string &out, const std::string &dir, std::string *arg) {
         *arg = "-";
         sh("xz -c '" + s.input + "' > '" + dir + "/in.xz'");
         return runWith(s, out, *arg, readFile(dir + "/in.xz"));
     }},
    {"standard input",
     [](const Slot &s, const std::string &out, const std::string &, std::string *arg) {
         *arg = "-";
         return runWith(s, out, *arg, readFile(s.input));
     }},
    {"gzip on standard input",
     [](const Slot &s, const std::string &out, const std::string &dir, std::string *arg) {
         *arg = "-";
         sh("gzip -c '" + s.input + "' > '" + dir + "/in.gz'");
         return runWith(s, out, *arg, readFile(dir + "/in.gz"));
     }},
    {"named pipe fed BGZF",
     [](const Slot &s, const std::string &out, const std::string &dir, std::string *arg) {
         *arg = dir + "/fifo";
         sh("bgzip -c '" + s.input + "' > '" + dir + "/in.bgz' && mkfifo '" + *arg + "'");
         std::thread w = feedFifo(*arg, readFile(dir + "/in.bgz"));
         RunResult r = runWith(s, out, *arg);
         w.join();
         return r;
     }},
    {"process substitution of zstd -dc",
     [](const Slot &s, const std::string &out, const std::string &dir, std::string *arg) {
         sh("zstd -q -c '" + s.input + "' > '" + dir + "/in.zst'");
         // every argument goes to bash as "$N", the input as <(zstd -dc "$N")
         const std::vector<std::string> args = commandLine(s, dir + "/in.zst", out);
         std::vector<std::string> bash = {"-c", "exec \"$0\"", s.bin};
         for (size_t i = 0; i < args.size(); i++) {
             const std::string ref = "\"${" + std::to_string(i + 1) + "}\"";
             bash[1] += s.args[i] == "IN" ? " <(zstd -dc " + ref + ")" : " " + ref;
             bash.push_back(args[i]);
         }
         // the path bash makes up, as the program reports it
         *arg = "/dev/fd/63";
         return runProgram("/bin/bash", bash);
     }},
};

std::string replaced(const std::string &s, const std::string &from, const std::string &to)
{
    std::string out;
    size_t done = 0;
    for (size_t at; (at = s.find(from, done)) != std::string::npos; done = at + from.size())
        out.append(s, done, at - done).append(to);
    return out.append(s, done, std::string::npos);
}

class EveryInput : public ::testing::TestWithParam<Slot> {};

TEST_P(EveryInput, EveryDeliveryRunsAsThePlainFile)
{
    const Slot &s = GetParam();
    const std::string out = tempDir() + "/out";
    const Outcome want = collect(runWith(s, out, s.input), out);
    ASSERT_EQ(want.run.status, 0) << want.run.out << want.run.err;
    ASSERT_NE(want.run.out + want.file, "");
    for (const Delivery &d : DELIVERIES) {
        std::string arg;
        const RunResult r = d.run(s, out, tempDir(), &arg);
        const Outcome got = collect(r, out);
        EXPECT_EQ(got.run.status, want.run.status) << d.what << "\n" << got.run.err;
        // a report line may name the input: the path given stands there
        EXPECT_TRUE(got.run.out == replaced(want.run.out, s.input, arg)) << d.what << ": standard output differs";
        EXPECT_EQ(got.run.err, replaced(want.run.err, s.input, arg)) << d.what;
        EXPECT_TRUE(got.file == want.file) << d.what << ": output file differs";
    }
}

// An input that cannot be read: how it is made from the slot's file in dir,
// and the reason the refusal line must give (a prefix when the place of the
// damage depends on the file; then it names a byte).
struct Unreadable {
    const char *what;
    std::function<std::string(const std::string &input, const std::string &dir, std::string *reason)> make;
    bool exact;
};

// The compressed file cut at half its length.
std::string cutHalf(const std::string &pack, const char *format, const std::string &input, const std::string &dir,
                    std::string *reason)
{
    const std::string whole = dir + "/whole", path = dir + "/cut";
    sh(pack + " -c '" + input + "' > '" + whole + "'");
    const std::string bytes = readFile(whole);
    writeFile(path, bytes.substr(0, bytes.size() / 2));
    *reason = std::string("truncated ") + format + " input at byte " + std::to_string(bytes.size() / 2);
    return path;
}

const Unreadable UNREADABLE[] = {
    {"cut gzip", [](const std::string &in, const std::string &dir,
                    std::string *reason) { return cutHalf("gzip", "gzip", in, dir, reason); },
     true},
    {"cut BGZF", [](const std::string &in, const std::string &dir,
                    std::string *reason) { return cutHalf("bgzip", "gzip", in, dir, reason); },
     true},
    {"cut zstd", [](const std::string &in, const std::string &dir,
                    std::string *reason) { return cutHalf("zstd -q", "zstd", in, dir, reason); },
     true},
    {"corrupt zstd",
     [](const std::string &in, const std::string &dir, std::string *reason) {
         sh("zstd -q -c '" + in + "' > '" + dir + "/bad.zst'");
         std::string bytes = readFile(dir + "/bad.zst");
         for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8; i++)
             bytes[i] = (char)(bytes[i] ^ 0x5a);
         writeFile(dir + "/bad.zst", bytes);
         reason->clear();
         return dir + "/bad.zst";
     },
     false},
    {"cut bzip2", [](const std::string &in, const std::string &dir,
                     std::string *reason) { return cutHalf("bzip2", "bzip2", in, dir, reason); },
     true},
    {"cut xz", [](const std::string &in, const std::string &dir,
                  std::string *reason) { return cutHalf("xz", "xz", in, dir, reason); },
     true},
    {"lz4 file",
     [](const std::string &in, const std::string &dir, std::string *reason) {
         sh("lz4 -q -c '" + in + "' > '" + dir + "/in.lz4'");
         *reason = "an lz4 file, which is not read";
         return dir + "/in.lz4";
     },
     true},
    {"BAM in BGZF",
     [](const std::string &in, const std::string &dir, std::string *reason) {
         sh("(printf 'BAM\\001'; cat '" + in + "') | bgzip -c > '" + dir + "/in.bam'");
         *reason = "a BAM file, which is not read";
         return dir + "/in.bam";
     },
     true},
    {"missing file",
     [](const std::string &, const std::string &dir, std::string *reason) {
         *reason = "No such file or directory";
         return dir + "/missing";
     },
     true},
    {"directory",
     [](const std::string &, const std::string &dir, std::string *reason) {
         *reason = "Is a directory";
         return dir;
     },
     true},
};

TEST_P(EveryInput, UnreadableInputIsRefusedWithOneLineGivingTheReason)
{
    const Slot &s = GetParam();
    const std::string out = tempDir() + "/out";
    for (const Unreadable &u : UNREADABLE) {
        std::string reason;
        const std::string path = u.make(s.input, tempDir(), &reason);
        const Outcome got = collect(runWith(s, out, path), out);
        EXPECT_EQ(got.run.status, 1) << u.what << "\n" << got.run.out;
        EXPECT_EQ(got.file, "<none>") << u.what << ": an output file was left";
        const std::string line = program(s) + ": " + path + ": " + reason;
        if (u.exact) {
            EXPECT_EQ(got.run.err, line + "\n") << u.what;
        } else {
            EXPECT_EQ(got.run.err.rfind(line, 0), 0u) << u.what << "\n" << got.run.err;
            EXPECT_NE(got.run.err.find(" at byte "), std::string::npos) << u.what << "\n" << got.run.err;
            EXPECT_EQ(got.run.err.find('\n'), got.run.err.size() - 1) << u.what << ": more than one line\n"
                                                                      << got.run.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramsOnPackedInput, EveryInput, ::testing::ValuesIn(PROGRAM_SLOTS),
                         [](const ::testing::TestParamInfo<Slot> &i) { return std::string(i.param.name); });

} // namespace

// The program's own read-failure message, its status, and one line saying
// what is wrong where.
TEST(ProgramsOnPackedInput, CutInputEndsWithTheReadFailureAndWhereItWasCut)
{
    const std::string dir = tempDir();
    const std::string links = dir + "/cut.gz", hits = dir + "/cut.zst";
    sh("gzip -c '" EXAMPLES_DIR "/mg1655_contigs_on_dh1.links' | head -c 1000 > '" + links + "'");
    sh("zstd -q -c '" EXAMPLES_DIR "/bee_reads_on_parents.hits14' | head -c 2000 > '" + hits + "'");
    RunResult r = runProgram(LINKPRUNE_BIN, {links});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR main:: cannot read merge-link table " + links + "\n");
    EXPECT_EQ(r.err, "linkprune: " + links + ": truncated gzip input at byte 1000\n");
    r = runProgram(HITSIEVE_BIN, {hits});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR main:: cannot read " + hits + "\n");
    EXPECT_EQ(r.err, "hitsieve: " + hits + ": truncated zstd input at byte 2000\n");
}

// A file redirected into standard input is read from where standard input
// stands, as the same bytes through a pipe are: the line a shell `read` took
// is not read again.
TEST(ProgramsOnPackedInput, StandardInputFromAFileStartsWhereTheShellLeftIt)
{
    const std::string dir = tempDir();
    const std::string links = EXAMPLES_DIR "/mg1655_contigs_on_dh1.links";
    const std::string text = readFile(links);
    writeFile(dir + "/rest.links", text.substr(text.find('\n') + 1));
    const RunResult want = runProgram(LINKPRUNE_BIN, {dir + "/rest.links"});
    ASSERT_EQ(want.status, 0);
    for (const char *arg : {"-", "/dev/stdin"}) {
        const RunResult got = runProgram("/bin/sh", {"-c", "{ read -r x; \"$0\" \"$1\"; } < \"$2\"", LINKPRUNE_BIN, arg, links});
        EXPECT_EQ(got.status, 0) << arg << "\n" << got.err;
        EXPECT_TRUE(got.out == want.out) << arg << ": the first line was read again";
    }
}
