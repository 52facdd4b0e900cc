// Output files appear whole or not at all: tagwright and patchfold write a
// regular file under a temporary name beside it and rename it into place at
// the end, so that a failed or stopped run leaves the file of that name as it
// was and nothing else in the folder, while refusals and special files
// (devices, pipes) behave as when the file itself was opened.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/testutil.h"

namespace {

// Bases that do not compress much, the same on every run.
std::string randomBases(size_t n, uint32_t seed)
{
    std::string s(n, 'A');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        s[i] = "ACGT"[seed >> 30];
    }
    return s;
}

std::string fastqReads(int count, uint32_t seed)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += "@r" + std::to_string(i) + "\n" + randomBases(100, seed + (uint32_t)i) + "\n+\n" +
                std::string(100, 'I') + "\n";
    return text;
}

std::set<std::string> entries(const std::string &dir)
{
    std::set<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.insert(e->d_name);
    closedir(d);
    return names;
}

unsigned modeOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 07777) : 0u;
}

std::string lastLine(const std::string &text)
{
    size_t end = text.size() - (text.empty() || text.back() != '\n' ? 0 : 1);
    size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end - start);
}

// A file's bytes, or a mark for none, so that a missing file fails the check
// it was meant for instead of ending the test.
std::string contents(const std::string &path)
{
    return fileExists(path) ? readFile(path) : "<no file>";
}

bool runsAsRoot()
{
    return geteuid() == 0;
}

// One program that writes a named output file, with inputs of its own
// that give about a megabyte of output, more than one output buffer.
struct Program {
    const char *name;
    std::string bin;
    std::vector<std::string> inputs;   // every argument before the output
    // the line standard output ends with when the output cannot be opened
    std::function<std::string(const std::string &out)> open_refusal;

    std::vector<std::string> args(const std::string &out) const
    {
        std::vector<std::string> a = inputs;
        a.push_back(out);
        return a;
    }
};

std::vector<Program> programs()
{
    const std::string in = tempDir();
    writeFile(in + "/reads.fq", fastqReads(10000, 7));
    writeFile(in + "/links.txt", "");
    writeFile(in + "/ref.fa", ">r\nACGT\n");
    std::string merged;
    for (int i = 0; i < 20; i++)
        merged += ">m" + std::to_string(i) + "\n" + randomBases(50000, 11 + (uint32_t)i) + "\n";
    writeFile(in + "/merged.fa", merged);
    return {
        {"tagwright", TAGWRIGHT_BIN, {in + "/reads.fq"},
         [](const std::string &) { return std::string("ERROR main:: reads group file "); }},
        {"patchfold", PATCHFOLD_BIN, {in + "/links.txt", in + "/ref.fa", in + "/merged.fa"},
         [](const std::string &out) { return "ERROR main:: reads group file: " + out + " "; }},
    };
}

const std::vector<Program> &allPrograms()
{
    static const std::vector<Program> all = programs();
    return all;
}

// What a run into a fresh name writes.
std::string wantedOutput(const Program &p, const char *suffix)
{
    const std::string out = tempDir() + "/want" + suffix;
    RunResult r = runProgram(p.bin, p.args(out));
    EXPECT_EQ(r.status, 0) << p.name << "\n" << r.out << r.err;
    return readFile(out);
}

// Runs the program through sh, with shell commands before it.
RunResult runAfter(const std::string &setup, const Program &p, const std::string &out)
{
    std::vector<std::string> args = {"-c", setup + "; exec \"$0\" \"$@\"", p.bin};
    for (const std::string &a : p.args(out))
        args.push_back(a);
    return runProgram("/bin/sh", args);
}

const char *const OLD = "the previous output\n";

TEST(AtomicOutput, SuccessReplacesTheFileAndKeepsItsMode)
{
    for (const Program &p : allPrograms())
        for (const char *suffix : {".out", ".out.gz"}) {
            SCOPED_TRACE(std::string(p.name) + " writing " + suffix);
            const std::string want = wantedOutput(p, suffix);
            const std::string dir = tempDir(), old = dir + "/old" + suffix, fresh = dir + "/new" + suffix;
            writeFile(old, OLD);
            ASSERT_EQ(chmod(old.c_str(), 0604), 0);
            RunResult r = runAfter("umask 077", p, old);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_TRUE(contents(old) == want);
            EXPECT_EQ(modeOf(old), 0604u);
            r = runAfter("umask 027", p, fresh);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_TRUE(contents(fresh) == want);
            EXPECT_EQ(modeOf(fresh), 0640u);
            EXPECT_EQ(entries(dir), (std::set<std::string>{"old" + std::string(suffix), "new" + std::string(suffix)}));
        }
}

// A write that fails part way: the file of that name keeps its bytes and
// mode, a name that was free stays free, and no temporary file is left.
TEST(AtomicOutput, FailedWriteKeepsThePreviousFile)
{
    struct Case {
        const char *what;
        const char *setup;   // shell commands before the program
        const char *suffix;
        int status;
        const char *reason;  // on standard error; null: not checked
    };
    // SIGXFSZ, at its default or ignored, is a failed write like any other,
    // and a compressed output reports its writing thread's own error
    const Case cases[] = {
        {"file-size limit", "ulimit -f 64; trap '' XFSZ", ".out", 1, "File too large"},
        {"file-size limit, compressed", "ulimit -f 64; trap '' XFSZ", ".out.gz", 1, "File too large"},
        {"file-size limit, SIGXFSZ at its default", "ulimit -c 0; ulimit -f 64", ".out", 1, "File too large"},
        {"file-size limit, SIGXFSZ at its default, compressed", "ulimit -c 0; ulimit -f 64", ".out.gz", 1,
         "File too large"},
        {"file-size limit, BGZF by .bgz", "ulimit -c 0; ulimit -f 64", ".out.bgz", 1, "File too large"},
        {"file-size limit, zstd", "ulimit -c 0; ulimit -f 64", ".out.zst", 1, "File too large"},
    };
    for (const Program &p : allPrograms())
        for (const Case &c : cases)
            for (bool existing : {true, false}) {
                SCOPED_TRACE(std::string(p.name) + ", " + c.what + (existing ? ", over a file" : ", new name"));
                const std::string dir = tempDir(), out = dir + "/result" + c.suffix;
                if (existing) {
                    writeFile(out, OLD);
                    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
                }
                RunResult r = runAfter(c.setup, p, out);
                EXPECT_EQ(r.status, c.status) << r.out << r.err;
                if (c.status == 1) {
                    EXPECT_EQ(lastLine(r.out), "ERROR main:: cannot write output file " + out);
                    const std::string head = std::string(p.name) + ": " + out + ": ";
                    EXPECT_EQ(r.err.substr(0, head.size()), head);
                    if (c.reason != nullptr) {
                        EXPECT_EQ(r.err, head + c.reason + "\n");
                    }
                }
                if (existing) {
                    EXPECT_EQ(contents(out), OLD);
                    EXPECT_EQ(modeOf(out), 0640u);
                    EXPECT_EQ(entries(dir), std::set<std::string>{"result" + std::string(c.suffix)});
                } else {
                    EXPECT_EQ(entries(dir), std::set<std::string>{});
                }
            }
}

// Damaged input found after records were written, also when the output
// names the input itself: the input, or the earlier output, is kept.
TEST(AtomicOutput, InputFailingAfterWrittenRecordsKeepsThePreviousFile)
{
    const std::string dir = tempDir();
    writeFile(dir + "/reads.fq", fastqReads(20000, 3));
    RunResult z = runProgram("/bin/sh", {"-c", "gzip -c \"$0\" > \"$0.gz\"", dir + "/reads.fq"});
    ASSERT_EQ(z.status, 0) << z.err;
    const std::string packed = readFile(dir + "/reads.fq.gz");
    const std::string cut = packed.substr(0, packed.size() * 3 / 4);
    writeFile(dir + "/cut.fq.gz", cut);
    unlink((dir + "/reads.fq").c_str());
    unlink((dir + "/reads.fq.gz").c_str());

    struct Case {
        const char *what;
        std::string output;   // the input itself when empty
        const std::string before;
    };
    const Case cases[] = {
        {"over an earlier output", dir + "/out.fq", OLD},
        {"over an earlier compressed output", dir + "/out.fq.gz", OLD},
        {"in place of the input", "", cut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = dir + "/cut.fq.gz", out = c.output.empty() ? in : c.output;
        if (!c.output.empty())
            writeFile(out, c.before);
        RunResult r = runProgram(TAGWRIGHT_BIN, {in, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(lastLine(r.out), "no query data found.");
        EXPECT_EQ(r.err.rfind("tagwright: " + in + ": truncated gzip input", 0), 0u) << r.err;
        EXPECT_TRUE(contents(out) == c.before);
        std::set<std::string> want = {"cut.fq.gz"};
        if (!c.output.empty())
            want.insert(c.output.substr(dir.size() + 1));
        EXPECT_EQ(entries(dir), want);
        if (!c.output.empty())
            unlink(out.c_str());
    }
}

// Opening refuses what opening the file itself refuses, with the same lines,
// and changes nothing.  The permission cases need a user that permissions
// apply to; the others run as root too.
TEST(AtomicOutput, RefusedOpenSaysWhatOpeningTheFileSaid)
{
    struct Case {
        const char *what;
        const char *out;      // under the test's folder
        const char *reason;
        bool needs_user;      // permissions do not hold back root
    };
    const Case cases[] = {
        {"a folder", "folder", "Is a directory", false},
        {"in a missing folder", "missing/out.fq", "No such file or directory", false},
        {"under a plain file", "plain/out.fq", "Not a directory", false},
        {"a read-only file", "readonly.fq", "Permission denied", true},
        {"a new name in a read-only folder", "locked/out.fq", "Permission denied", true},
    };
    for (const Program &p : allPrograms())
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.what);
            if (c.needs_user && runsAsRoot())
                continue;
            const std::string dir = tempDir(), out = dir + "/" + c.out;
            ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
            ASSERT_EQ(mkdir((dir + "/locked").c_str(), 0755), 0);
            writeFile(dir + "/plain", OLD);
            writeFile(dir + "/readonly.fq", OLD);
            ASSERT_EQ(chmod((dir + "/readonly.fq").c_str(), 0444), 0);
            ASSERT_EQ(chmod((dir + "/locked").c_str(), 0555), 0);
            const std::set<std::string> before = entries(dir);
            RunResult r = runProgram(p.bin, p.args(out));
            ASSERT_EQ(chmod((dir + "/locked").c_str(), 0755), 0);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(lastLine(r.out), p.open_refusal(out));
            EXPECT_EQ(r.err, std::string(p.name) + ": " + out + ": " + c.reason + "\n");
            EXPECT_EQ(entries(dir), before);
            EXPECT_EQ(entries(dir + "/locked"), std::set<std::string>{});
            EXPECT_EQ(contents(dir + "/readonly.fq"), OLD);
        }
}

// A folder where no new name can be made: immutable for root (which
// permissions do not hold back), read-only for anyone else.  The reason the
// system gives for a new name there, or null when the folder cannot be locked
// (a file system without the immutable flag).
const char *lockFolder(const std::string &dir)
{
    if (!runsAsRoot())
        return chmod(dir.c_str(), 0555) == 0 ? "Permission denied" : nullptr;
    return shell("chattr +i '" + dir + "' 2>/dev/null") == 0 ? "Operation not permitted" : nullptr;
}

void unlockFolder(const std::string &dir)
{
    if (runsAsRoot())
        shell("chattr -i '" + dir + "' 2>/dev/null");
    else
        chmod(dir.c_str(), 0755);
}

// An existing file in a folder where no temporary file can be made could only
// be written in place, cut before the run is over: it is refused before any
// input is read, naming the folder, and left as it was, also when it is one
// of the inputs (which used to lose its records, with status 0).
TEST(AtomicOutput, FileThatCouldOnlyBeWrittenInPlaceIsRefusedFirst)
{
    for (const Program &p : allPrograms())
        for (bool is_input : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (is_input ? ": the output is an input" : ": an earlier output"));
            const std::string locked = tempDir() + "/locked";
            ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
            std::vector<std::string> args = p.inputs;
            std::string out;
            if (is_input) {
                out = locked + "/input";
                writeFile(out, readFile(args.back()));
                args.back() = out;
            } else {
                out = locked + "/kept.out";
                writeFile(out, OLD);
            }
            args.push_back(out);
            const std::string before = readFile(out);
            const char *reason = lockFolder(locked);
            if (reason == nullptr)
                GTEST_SKIP() << "this file system cannot lock a folder";
            RunResult r = runProgram(p.bin, args);
            unlockFolder(locked);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_EQ(lastLine(r.out), p.open_refusal(out));
            EXPECT_EQ(r.err, std::string(p.name) + ": " + out + ": cannot make a temporary file in " + locked + ": " +
                                 reason + "\n");
            // nothing was read: no count line, no report line
            EXPECT_EQ(r.out.find("Number of shotgun reads"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("list:"), std::string::npos) << r.out;
            EXPECT_TRUE(contents(out) == before);
            EXPECT_EQ(entries(locked), std::set<std::string>{out.substr(locked.size() + 1)});
        }
}

// A run whose standard output fails, at the end or all along, ends with
// status 1 and leaves the file of that name as it was: the file takes its
// name only once the report is written too.
TEST(AtomicOutput, FailingStandardOutputKeepsThePreviousFile)
{
    struct Case {
        const char *what;
        bool closed_pipe;   // a pipe whose reader has gone; else /dev/full
    };
    const Case cases[] = {{"standard output is /dev/full", false}, {"the reader of standard output has gone", true}};
    const std::string path = silentStubPath();
    for (const Program &p : allPrograms())
        for (const Case &c : cases)
            for (bool existing : {true, false}) {
                SCOPED_TRACE(std::string(p.name) + ": " + c.what + (existing ? ", over a file" : ", new name"));
                const std::string dir = tempDir(), out = dir + "/result.out";
                if (existing)
                    writeFile(out, OLD);
                const std::vector<std::string> args = p.args(out);
                RunResult r = runInChild([&] {
                    setenv("PATH", path.c_str(), 1);
                    int fd = -1;
                    if (c.closed_pipe) {
                        int ends[2];
                        if (pipe(ends) != 0)
                            _exit(126);
                        close(ends[0]);
                        fd = ends[1];
                    } else {
                        fd = open("/dev/full", O_WRONLY);
                    }
                    if (fd < 0 || dup2(fd, 1) < 0)
                        _exit(126);
                    std::vector<char *> argv = {const_cast<char *>(p.bin.c_str())};
                    for (const std::string &a : args)
                        argv.push_back(const_cast<char *>(a.c_str()));
                    argv.push_back(nullptr);
                    execv(p.bin.c_str(), argv.data());
                    _exit(127);
                });
                EXPECT_EQ(r.status, 1) << r.err;
                EXPECT_NE(r.err.find("ERROR main:: cannot write standard output\n"), std::string::npos) << r.err;
                if (existing) {
                    EXPECT_EQ(contents(out), OLD);
                }
                EXPECT_EQ(entries(dir), existing ? std::set<std::string>{"result.out"} : std::set<std::string>{});
            }
}

// patchfold's FASTA and its -agp file wait, both written and closed, until
// standard output is written: a failure there keeps both earlier files.
TEST(AtomicOutput, FailingStandardOutputKeepsBothFilesOfPatchfold)
{
    const Program &p = allPrograms()[1];
    ASSERT_STREQ(p.name, "patchfold");
    const std::string dir = tempDir(), out = dir + "/result.fa", agp = dir + "/result.agp";
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over earlier files" : "new names");
        if (existing) {
            writeFile(out, OLD);
            writeFile(agp, OLD);
        }
        std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full", p.bin, "-agp", agp};
        for (const std::string &a : p.args(out))
            args.push_back(a);
        RunResult r = runProgram("/bin/sh", args);
        EXPECT_EQ(r.status, 1) << r.err;
        if (existing) {
            EXPECT_EQ(contents(out), OLD);
            EXPECT_EQ(contents(agp), OLD);
        }
        const std::set<std::string> kept = existing ? std::set<std::string>{"result.agp", "result.fa"}
                                                    : std::set<std::string>{};
        EXPECT_EQ(entries(dir), kept);
        RunResult ok = runProgram(p.bin, {"-agp", agp, p.inputs[0], p.inputs[1], p.inputs[2], out});
        EXPECT_EQ(ok.status, 0) << ok.err;
        EXPECT_NE(contents(agp), OLD);
        unlink(out.c_str());
        unlink(agp.c_str());
    }
}

// "-" is standard output: the data alone goes there, byte for byte what a
// file would get, and the program's own lines go to standard error.  No file
// named "-" is made.
TEST(AtomicOutput, DashIsStandardOutputAndTheReportGoesToStandardError)
{
    for (const Program &p : allPrograms()) {
        SCOPED_TRACE(p.name);
        const std::string out = tempDir() + "/want.out";
        RunResult to_file = runProgram(p.bin, p.args(out));
        ASSERT_EQ(to_file.status, 0) << to_file.out << to_file.err;
        const std::string want = readFile(out);
        const std::string dir = tempDir();
        std::vector<std::string> args = {"-c", "cd \"$0\" && exec \"$@\"", dir, p.bin};
        for (const std::string &a : p.args("-"))
            args.push_back(a);
        RunResult r = runProgram("/bin/sh", args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == want) << r.out.size() << " bytes, not " << want.size();
        EXPECT_EQ(r.err, to_file.out);
        EXPECT_EQ(entries(dir), std::set<std::string>{});
    }
}

// /dev/stdout on a regular file is written through the descriptor the shell
// opened: appended to a log it appends, and nothing is written over from
// offset 0 (which used to erase the log, or leave NUL bytes).
TEST(AtomicOutput, DevStdoutOnAFileWritesThroughTheOpenDescriptor)
{
    for (const Program &p : allPrograms())
        for (const char *redirect : {">>", ">"}) {
            SCOPED_TRACE(std::string(p.name) + " /dev/stdout " + redirect + " log");
            const std::string out = tempDir() + "/want.out";
            RunResult to_file = runProgram(p.bin, p.args(out));
            ASSERT_EQ(to_file.status, 0) << to_file.out << to_file.err;
            const std::string want = readFile(out);
            const std::string log = tempDir() + "/log.txt";
            writeFile(log, OLD);
            RunResult r = runAfter(std::string("exec ") + redirect + " '" + log + "'", p, "/dev/stdout");
            EXPECT_EQ(r.status, 0) << r.err;
            const std::string got = contents(log);
            const std::string kept = strcmp(redirect, ">>") == 0 ? OLD : "";
            EXPECT_EQ(got.substr(0, kept.size()), kept);
            EXPECT_EQ(got.size(), kept.size() + to_file.out.size() + want.size());
            EXPECT_NE(got.find(want), std::string::npos);
            EXPECT_EQ(got.find('\0'), std::string::npos);
        }
}

// A write that fails says what the system said, also when a compressing
// thread did the writing (it used to say "Invalid argument" or
// "Input/output error"): the output leads to /dev/full.
TEST(AtomicOutput, FailedWriteSaysWhatTheSystemSaid)
{
    for (const Program &p : allPrograms())
        for (const char *suffix : {".out", ".out.gz", ".out.bgz", ".out.zst"}) {
            SCOPED_TRACE(std::string(p.name) + " writing " + suffix);
            const std::string out = tempDir() + "/full" + suffix;
            ASSERT_EQ(symlink("/dev/full", out.c_str()), 0);
            RunResult r = runProgram(p.bin, p.args(out));
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(lastLine(r.out), "ERROR main:: cannot write output file " + out);
            EXPECT_EQ(r.err, std::string(p.name) + ": " + out + ": No space left on device\n");
        }
}

// The name says how the file is written: ".gz" and ".bgz" as BGZF, ".zst" as
// zstd; each decompresses to the plain output.
TEST(AtomicOutput, CompressedOutputIsChosenByTheName)
{
    struct Case {
        const char *suffix;
        const char *magic;   // the first bytes of such a file
        size_t magic_len;
        const char *unpack;  // reads the file back
    };
    const Case cases[] = {
        {".gz", "\x1f\x8b\x08\x04", 4, "gzip -dc"},
        {".bgz", "\x1f\x8b\x08\x04", 4, "bgzip -dc <"},
        {".zst", "\x28\xb5\x2f\xfd", 4, "zstd -qdc"},
    };
    for (const Program &p : allPrograms()) {
        const std::string want = wantedOutput(p, ".out");
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(p.name) + " writing " + c.suffix);
            const std::string dir = tempDir(), out = dir + "/result" + c.suffix, back = dir + "/back";
            RunResult r = runProgram(p.bin, p.args(out));
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(contents(out).substr(0, c.magic_len), std::string(c.magic, c.magic_len));
            EXPECT_EQ(shell(std::string(c.unpack) + " '" + out + "' > '" + back + "'"), 0);
            EXPECT_TRUE(contents(back) == want);
        }
    }
}

// Collects what a named pipe carries until its writer closes it.
std::thread drainFifo(const std::string &path, std::string *into)
{
    return std::thread([path, into] {
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        char buf[65536];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0)
            into->append(buf, (size_t)n);
        close(fd);
    });
}

// Devices, named pipes and standard output are written directly, and stay
// what they are; /dev/stdout is standard output even when that is a file.
TEST(AtomicOutput, SpecialFilesAreWrittenDirectly)
{
    for (const Program &p : allPrograms()) {
        SCOPED_TRACE(p.name);
        const std::string want = wantedOutput(p, ".out");
        RunResult r = runProgram(p.bin, p.args("/dev/null"));
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        struct stat st;
        ASSERT_EQ(stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));

        r = runProgram(p.bin, p.args("/dev/stdout"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(want), std::string::npos);
        const std::string captured = tempDir() + "/stdout.txt";
        writeFile(captured, OLD);
        struct stat before, after;
        ASSERT_EQ(stat(captured.c_str(), &before), 0);
        r = runAfter("exec > '" + captured + "'", p, "/dev/stdout");
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(stat(captured.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(entries(captured.substr(0, captured.size() - 11)), std::set<std::string>{"stdout.txt"});

        const std::string dir = tempDir(), fifo = dir + "/pipe";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string got;
        std::thread reader = drainFifo(fifo, &got);
        r = runProgram(p.bin, p.args(fifo));
        // a program that never opened the pipe leaves the reader waiting
        int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0)
            close(unblock);
        reader.join();
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(got == want);
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(entries(dir), std::set<std::string>{"pipe"});
    }
}

// A symbolic link stays a link: the file it leads to is replaced, or kept
// when the run fails, and a link to a name not taken yet creates that file.
TEST(AtomicOutput, SymbolicLinkIsFollowed)
{
    for (const Program &p : allPrograms()) {
        SCOPED_TRACE(p.name);
        const std::string want = wantedOutput(p, ".out");
        const std::string dir = tempDir();
        ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
        writeFile(dir + "/data/real.out", OLD);
        ASSERT_EQ(chmod((dir + "/data/real.out").c_str(), 0640), 0);
        ASSERT_EQ(symlink("data/real.out", (dir + "/link.out").c_str()), 0);
        ASSERT_EQ(symlink("data/later.out", (dir + "/dangling.out").c_str()), 0);

        RunResult r = runAfter("ulimit -f 64; trap '' XFSZ", p, dir + "/link.out");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(contents(dir + "/data/real.out"), OLD);

        for (const char *link : {"link.out", "dangling.out"}) {
            r = runProgram(p.bin, p.args(dir + "/" + link));
            EXPECT_EQ(r.status, 0) << link << "\n" << r.out << r.err;
            struct stat st;
            ASSERT_EQ(lstat((dir + "/" + link).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
        }
        EXPECT_TRUE(contents(dir + "/data/real.out") == want);
        EXPECT_EQ(modeOf(dir + "/data/real.out"), 0640u);
        EXPECT_TRUE(contents(dir + "/data/later.out") == want);
        EXPECT_EQ(entries(dir), (std::set<std::string>{"data", "link.out", "dangling.out"}));
        EXPECT_EQ(entries(dir + "/data"), (std::set<std::string>{"real.out", "later.out"}));
    }
}

// The size of the temporary file beside out (".NAME.XXXXXX"), -1 while there
// is none.
long long tempFileSize(const std::string &dir, const std::string &name)
{
    for (const std::string &e : entries(dir))
        if (e.rfind("." + name + ".", 0) == 0 && e.size() == name.size() + 8) {
            struct stat st;
            if (stat((dir + "/" + e).c_str(), &st) == 0)
                return (long long)st.st_size;
        }
    return -1;
}

// A run stopped by a signal while it is writing: the output's name holds the
// earlier file, or nothing.  Every signal that ends the process and that the
// program can catch removes the temporary file (the timer and user signals
// used to leave it); after SIGKILL only that file, clearly named, may be
// left.
TEST(AtomicOutput, RunStoppedMidWriteLeavesNoPartialFile)
{
    // several output buffers' worth, then the input pipe stays open and empty
    const std::string reads = fastqReads(30000, 5);
    for (int sig : {SIGKILL, SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGSTKFLT})
        for (const char *name : {"out.fq", "out.fq.gz"})
            for (bool existing : {true, false}) {
                // the program inherits an ignored signal (a job started in the background)
                struct sigaction here;
                if (sigaction(sig, nullptr, &here) == 0 && here.sa_handler == SIG_IGN)
                    continue;
                SCOPED_TRACE(std::string(strsignal(sig)) + ", " + name + (existing ? ", over a file" : ", new name"));
                const std::string dir = tempDir(), out = dir + "/" + name, in = tempDir() + "/reads.pipe";
                ASSERT_EQ(mkfifo(in.c_str(), 0600), 0);
                if (existing)
                    writeFile(out, OLD);
                const std::string pid_file = in + ".pid";
                std::atomic<bool> release{false};
                std::thread feeder = feedFifo(in, reads, &release);
                RunResult result;
                std::thread run([&] {
                    result = runProgram("/bin/sh", {"-c", "echo $$ > \"$1\"; exec \"$0\" \"$2\" \"$3\"",
                                                    TAGWRIGHT_BIN, pid_file, in, out});
                });
                // until the temporary file (or the file itself) has grown:
                // the program is writing
                const long long before = existing ? (long long)strlen(OLD) : -1;
                bool writing = false;
                for (int tries = 0; tries < 6000 && !writing; tries++) {
                    struct stat st;
                    writing = tempFileSize(dir, name) > 0 ||
                              (stat(out.c_str(), &st) == 0 && (long long)st.st_size != before);
                    if (!writing)
                        usleep(10000);
                }
                EXPECT_TRUE(writing);
                pid_t pid = fileExists(pid_file) ? (pid_t)std::stol(readFile(pid_file)) : 0;
                ASSERT_GT(pid, 0);
                kill(pid, sig);
                run.join();
                release = true;
                feeder.join();
                EXPECT_EQ(result.status, 128 + sig) << result.out << result.err;
                if (existing)
                    EXPECT_EQ(contents(out), OLD);
                else
                    EXPECT_FALSE(fileExists(out));
                std::set<std::string> left = entries(dir);
                left.erase(name);
                if (sig == SIGKILL) {
                    const std::string temp_start = std::string(".") + name + ".";
                    for (const std::string &e : left)
                        EXPECT_EQ(e.rfind(temp_start, 0), 0u) << e;
                } else {
                    EXPECT_EQ(left, std::set<std::string>{});
                }
            }
}

} // namespace
