// Helpers for tests that run the suite's programs as a user would.
#pragma once
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct RunResult {
    int status;          // exit status, or 128 + signal number
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs exe with args, with a folder of silent `ps` and `date` stubs first on
// PATH so that the diagnostic listing is empty.  stdin_text is fed to the
// program's standard input.
RunResult runProgram(const std::string &exe, const std::vector<std::string> &args,
                     const std::string &stdin_text = "");

// Runs body in a forked child with standard output and standard error going
// to files, for operations that end the process.  A body that returns instead
// gives the status CHILD_RETURNED, so that "ended with 0" and "came back" differ.
constexpr int CHILD_RETURNED = 250;
RunResult runInChild(const std::function<void()> &body);

// A fresh empty folder for one test; removed when the test process ends.
std::string tempDir();
void writeFile(const std::string &path, const std::string &content);
std::string readFile(const std::string &path);
bool fileExists(const std::string &path);

// Writes bytes into fd and closes it, on a thread of its own (a pipe holds
// only 64 KiB); a reader that stops early ends it (SIGPIPE is ignored).
std::thread feedDescriptor(int fd, std::string bytes);

// Writes bytes into the named pipe at path once a reader has opened it, and
// closes it; gives up after a minute, so that a reader that never opens it
// cannot stall the test.
std::thread feedFifo(const std::string &path, std::string bytes);
