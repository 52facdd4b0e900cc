// The programs themselves on compressed and piped inputs: whatever way a
// table comes in, a program's output and status are those of the plain file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/testutil.h"

namespace {

void sh(const std::string &cmd)
{
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

// Feeds bytes into a named pipe once a reader has opened it; gives up after a
// minute, so that a program that never opens it cannot stall the test.
std::thread fifoWriter(const std::string &fifo, const std::string &bytes)
{
    signal(SIGPIPE, SIG_IGN);
    return std::thread([fifo, bytes] {
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 6000; tries++) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                usleep(10000);
        }
        if (fd < 0)
            return;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        for (size_t done = 0; done < bytes.size();) {
            ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
            if (w <= 0)
                break;
            done += (size_t)w;
        }
        close(fd);
    });
}

// One way of handing a table to a program: the argument it gets, and how it runs.
struct Delivery {
    const char *what;
    std::function<RunResult(const std::string &bin, const std::string &table, std::string *arg)> run;
};

std::vector<Delivery> deliveries(const std::string &dir)
{
    return {
        {"gzip file",
         [dir](const std::string &bin, const std::string &table, std::string *arg) {
             *arg = dir + "/t.gz";
             sh("gzip -c '" + table + "' > '" + *arg + "'");
             return runProgram(bin, {*arg});
         }},
        {"BGZF file",
         [dir](const std::string &bin, const std::string &table, std::string *arg) {
             *arg = dir + "/t.bgz";
             sh("bgzip -c '" + table + "' > '" + *arg + "'");
             return runProgram(bin, {*arg});
         }},
        {"zstd file",
         [dir](const std::string &bin, const std::string &table, std::string *arg) {
             *arg = dir + "/t.zst";
             sh("zstd -q -c '" + table + "' > '" + *arg + "'");
             return runProgram(bin, {*arg});
         }},
        {"standard input",
         [](const std::string &bin, const std::string &table, std::string *arg) {
             arg->assign(1, '-');
             return runProgram(bin, {"-"}, readFile(table));
         }},
        {"gzip on standard input",
         [dir](const std::string &bin, const std::string &table, std::string *arg) {
             arg->assign(1, '-');
             sh("gzip -c '" + table + "' > '" + dir + "/in.gz'");
             return runProgram(bin, {"-"}, readFile(dir + "/in.gz"));
         }},
        {"named pipe fed gzip",
         [dir](const std::string &bin, const std::string &table, std::string *arg) {
             *arg = dir + "/fifo";
             sh("gzip -c '" + table + "' > '" + dir + "/f.gz' && mkfifo '" + *arg + "'");
             std::thread w = fifoWriter(*arg, readFile(dir + "/f.gz"));
             RunResult r = runProgram(bin, {*arg});
             w.join();
             return r;
         }},
        {"process substitution",
         [dir](const std::string &bin, const std::string &table, std::string *arg) {
             sh("zstd -q -c '" + table + "' > '" + dir + "/p.zst'");
             RunResult r = runProgram("/bin/bash", {"-c", "exec \"$0\" <(zstd -dc \"$1\")", bin, dir + "/p.zst"});
             // the path bash made up, as the program reports it
             arg->assign("/dev/fd/63", 10);
             return r;
         }},
    };
}

std::string replaced(const std::string &s, const std::string &from, const std::string &to)
{
    std::string out;
    size_t done = 0;
    for (size_t at; (at = s.find(from, done)) != std::string::npos; done = at + from.size())
        out.append(s, done, at - done).append(to);
    return out.append(s, done, std::string::npos);
}

void expectSameRunEveryWay(const std::string &bin, const std::string &table)
{
    const RunResult want = runProgram(bin, {table});
    ASSERT_EQ(want.status, 0) << want.out;
    for (const Delivery &d : deliveries(tempDir())) {
        std::string arg;
        RunResult r = d.run(bin, table, &arg);
        EXPECT_EQ(r.status, want.status) << d.what << "\n" << r.err;
        EXPECT_EQ(r.err, want.err) << d.what;
        // a report line may name the input: the path given stands there
        EXPECT_TRUE(r.out == replaced(want.out, table, arg)) << d.what << ": output differs";
    }
}

} // namespace

TEST(ProgramsOnPackedInput, LinkpruneReadsEveryDeliveryAsThePlainTable)
{
    expectSameRunEveryWay(LINKPRUNE_BIN, EXAMPLES_DIR "/mg1655_contigs_on_dh1.links");
}

TEST(ProgramsOnPackedInput, HitsieveReadsEveryDeliveryAsThePlainTable)
{
    expectSameRunEveryWay(HITSIEVE_BIN, EXAMPLES_DIR "/bee_reads_on_parents.hits14");
}

// The program's own read-failure message, its status, and one line from the
// input layer saying what is wrong where.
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
