// Helpers for tests that run the suite's programs as a user would, and for
// tests that call the libraries: what a writer puts into an OutBuf, a
// folder of stand-in commands, skipping where AddressSanitizer is on.
#pragma once
#include <cstdio>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/outbuf.h"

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

// A fresh folder of executable shell scripts, each given as {name, body};
// put first on PATH, it stands in for the commands of those names.
std::string stubFolder(const std::vector<std::pair<std::string, std::string>> &scripts);

// PATH with the silent `ps` and `date` of runProgram first, for tests that
// start a program or a shell in their own way.
std::string silentStubPath();

// Runs a shell command line with silent `ps` and `date` first on PATH;
// returns the exit status of the shell.
int shell(const std::string &cmd);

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
// cannot stall the test.  With hold, the pipe stays open after the bytes
// (the reader waits for more) until *hold is set.
std::thread feedFifo(const std::string &path, std::string bytes, std::atomic<bool> *hold = nullptr);

// A command line as one would type it, to name a case in a failure
// (SCOPED_TRACE): the words joined by blanks.
std::string commandLine(const std::vector<std::string> &args);

// A test name made of a case's description: every byte that is not a letter
// or a digit becomes "_", as gtest wants of parameterised test names.
std::string caseName(const char *what);

// The last line of a text, without its line feed.
std::string lastLine(const std::string &text);

// unit repeated and cut to n bytes.
std::string repeatTo(const std::string &unit, size_t n);

// Everything a writer puts into an OutBuf attached to a memory stream:
// captureStart gives the OutBuf, captureEnd closes it (which must succeed)
// and returns the bytes.  captureOut does both around write(OutBuf *).
struct OutCapture {
    char *data = nullptr;
    size_t size = 0;
    FILE *fp = nullptr;
    OutBuf buf;
};
OutBuf *captureStart(OutCapture *c);
std::string captureEnd(OutCapture *c);
std::string captureOut(const std::function<void(OutBuf *)> &write);

// AddressSanitizer maps its shadow memory up front, so a cap on address space
// (ulimit -v, RLIMIT_AS) leaves it no room; such tests skip themselves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ASAN = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UNDER_ASAN = true;
#else
constexpr bool UNDER_ASAN = false;
#endif
#else
constexpr bool UNDER_ASAN = false;
#endif
#define SKIP_UNDER_ASAN()                                                              \
    do {                                                                               \
        if (UNDER_ASAN)                                                                \
            GTEST_SKIP() << "a memory limit does not work with AddressSanitizer";      \
    } while (0)
