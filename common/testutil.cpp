/*
 * Test helpers that make temporary folders, read and write whole files, run programs or function
 * bodies in forked children and collect their output and status, feed pipes from threads, and
 * capture what a writer puts into an OutBuf. Every folder tempDir makes is recorded in g_dirs and
 * removed at exit by the process that made the first one. stubDir builds, once, a folder of silent
 * `ps` and `date` scripts that shell, silentStubPath and runProgram put first on PATH. Child
 * statuses follow the shell's rule: the exit code, or 128 plus the signal number.
 */
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Every folder tempDir made, in order; g_dirs_owner is the pid that made the first one and is set
// only then.
static std::vector<std::string> g_dirs;
static pid_t g_dirs_owner;

// A forked child (death tests, runInChild) that calls exit() runs this too;
// only the process that made the folders may remove them.
static void removeDirs()
{
    if (getpid() != g_dirs_owner)
        return;
    for (const std::string &d : g_dirs) {
        // The folder is quoted for the shell; its name comes from mkdtemp filling a fixed
        // template.
        std::string cmd = "rm -rf '" + d + "'";
        // The status of rm is ignored, so a folder that cannot be removed simply stays.
        int rc = system(cmd.c_str());
        (void)rc;
    }
}

std::string tempDir()
{
    char tmpl[] = "/tmp/suite-test-XXXXXX";
    char *d = mkdtemp(tmpl);
    if (d == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // Only the first folder registers removeDirs, so it runs once at exit however many folders are
    // made.
    if (g_dirs.empty()) {
        g_dirs_owner = getpid();
        atexit(removeDirs);
    }
    g_dirs.push_back(d);
    return d;
}

void writeFile(const std::string &path, const std::string &content)
{
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp == nullptr)
        throw std::runtime_error("cannot write " + path);
    fwrite(content.data(), 1, content.size(), fp);
    fclose(fp);
}

std::string readFile(const std::string &path)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == nullptr)
        throw std::runtime_error("cannot read " + path);
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        s.append(buf, n);
    fclose(fp);
    return s;
}

bool fileExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string stubFolder(const std::vector<std::pair<std::string, std::string>> &scripts)
{
    std::string dir = tempDir();
    for (const auto &script : scripts) {
        std::string p = dir + "/" + script.first;
        writeFile(p, "#!/bin/sh\n" + script.second + "\n");
        if (chmod(p.c_str(), 0755) != 0)
            throw std::runtime_error("cannot make " + p + " executable");
    }
    return dir;
}

static const std::string &stubDir()
{
    // A function-local static: the folder is made on first use, once per process, and being from
    // tempDir it is removed at exit.
    static const std::string dir = stubFolder({{"ps", "exit 0"}, {"date", "exit 0"}});
    return dir;
}

std::string silentStubPath()
{
    // With PATH unset, /usr/bin:/bin still lets the program find the usual commands behind the
    // stubs.
    return stubDir() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
}

int shell(const std::string &cmd)
{
    // PATH is set inside the shell, so the test process keeps its own; a shell ended by a signal
    // gives -1.
    int st = system(("PATH=" + stubDir() + ":$PATH; " + cmd).c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

RunResult runProgram(const std::string &exe, const std::vector<std::string> &args,
                     const std::string &stdin_text)
{
    // Worked out before fork, so the child only copies it into its environment.
    std::string path = silentStubPath();
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Without closing its own copy of in[1], the child would never see the end of its input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        setenv("PATH", path.c_str(), 1);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(exe.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails; 127 is what shells report for a command they cannot run.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A program that exits without reading all its input then makes write fail instead of killing
    // the test; the w < 0 case below closes in[1].
    signal(SIGPIPE, SIG_IGN);
    size_t fed = 0;
    // Empty input: the program sees the end of its input at once, and in[1] is never polled.
    if (stdin_text.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    RunResult r{0, "", ""};
    int open_out = 1, open_err = 1;
    char buf[65536];
    // Input, output and error are served together: writing all input first could stall both sides
    // once the program fills its output pipe.
    while (open_out || open_err) {
        struct pollfd p[3];
        int n = 0;
        if (open_out)
            p[n++] = {out[0], POLLIN, 0};
        if (open_err)
            p[n++] = {err[0], POLLIN, 0};
        if (in[1] >= 0)
            p[n++] = {in[1], POLLOUT, 0};
        if (poll(p, (nfds_t)n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < n; i++) {
            if (p[i].revents == 0)
                continue;
            if (p[i].fd == in[1]) {
                ssize_t w = write(in[1], stdin_text.data() + fed, stdin_text.size() - fed);
                if (w > 0)
                    fed += (size_t)w;
                // Partial writes advance fed: a write that takes 65536 of 100000 bytes leaves fed
                // at 65536 and in[1] polled again.
                if (w < 0 || fed == stdin_text.size()) {
                    close(in[1]);
                    in[1] = -1;
                }
                continue;
            }
            ssize_t got = read(p[i].fd, buf, sizeof buf);
            // 0 means every writer of that pipe is gone; a read error also stops that stream.
            if (got <= 0) {
                if (p[i].fd == out[0])
                    open_out = 0;
                else
                    open_err = 0;
                continue;
            }
            (p[i].fd == out[0] ? r.out : r.err).append(buf, (size_t)got);
        }
    }
    if (in[1] >= 0)
        close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by SIGKILL (9) gives 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

RunResult runInChild(const std::function<void()> &body)
{
    std::string dir = tempDir();
    std::string out_path = dir + "/stdout", err_path = dir + "/stderr";
    // Buffered output flushed before fork cannot be written twice, once by each process.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 when the capture files cannot be opened; body does not run.
        if (out < 0 || err < 0)
            _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
        body();
        fflush(stdout);
        fflush(stderr);
        // _exit skips the copied process's atexit handlers and destructors; stdio is flushed by
        // hand first.
        _exit(CHILD_RETURNED);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", ""};
    if (fileExists(out_path))
        r.out = readFile(out_path);
    if (fileExists(err_path))
        r.err = readFile(err_path);
    return r;
}

static void writeAll(int fd, const std::string &bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        // Stops at the first failed or empty write, such as EPIPE once the reader closed; the rest
        // is dropped.
        if (w <= 0)
            break;
        done += (size_t)w;
    }
}

static void writeAndClose(int fd, const std::string &bytes)
{
    writeAll(fd, bytes);
    close(fd);
}

std::thread feedDescriptor(int fd, std::string bytes)
{
    signal(SIGPIPE, SIG_IGN);
    // The thread owns its moved copy of bytes; the caller must join or detach it.
    return std::thread([fd, bytes = std::move(bytes)] { writeAndClose(fd, bytes); });
}

std::thread feedFifo(const std::string &path, std::string bytes, std::atomic<bool> *hold)
{
    signal(SIGPIPE, SIG_IGN);
    return std::thread([path, bytes = std::move(bytes), hold] {
        int fd = -1;
        // 6000 tries 10 ms apart is about a minute; a hold already set stops the wait early.
        for (int tries = 0; fd < 0 && tries < 6000 && !(hold != nullptr && hold->load()); tries++) {
            fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);   // ENXIO until a reader is there
            if (fd < 0)
                usleep(10000);
        }
        if (fd < 0)
            return;
        // Blocking again, so writeAll waits for a slow reader instead of failing with EAGAIN.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (hold != nullptr) {
            // the reader waits for more until the test lets the pipe close
            writeAll(fd, bytes);
            while (!hold->load())
                usleep(10000);
        }
        // With hold the bytes are already written, so an empty string only closes fd.
        writeAndClose(fd, hold != nullptr ? std::string() : bytes);
    });
}

std::string commandLine(const std::vector<std::string> &args)
{
    std::string s;
    for (const std::string &a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

std::string caseName(const char *what)
{
    std::string s;
    for (const char *p = what; *p; p++)
        s += isalnum((unsigned char)*p) ? *p : '_';
    return s;
}

std::string lastLine(const std::string &text)
{
    if (text.empty())
        return "";
    // "ab\ncd\n": end = 5, rfind from 4 finds 2, start = 3, giving "cd"; "abc" finds nothing and
    // gives "abc"; "\n" gives "".
    size_t end = text.back() == '\n' ? text.size() - 1 : text.size();
    size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    start = start == std::string::npos || start >= end ? 0 : start + 1;
    return text.substr(start, end - start);
}

std::string repeatTo(const std::string &unit, size_t n)
{
    std::string s;
    // unit "ab", n = 5: "ababab" is cut to "ababa".
    while (s.size() < n)
        s += unit;
    s.resize(n);
    return s;
}

OutBuf *captureStart(OutCapture *c)
{
    // open_memstream sets data and size; they are read only after fclose in captureEnd.
    c->fp = open_memstream(&c->data, &c->size);
    if (c->fp == nullptr)
        throw std::runtime_error("open_memstream failed");
    outAttach(&c->buf, c->fp);
    return &c->buf;
}

std::string captureEnd(OutCapture *c)
{
    // outClose runs before fclose, because the OutBuf writes into fp and data and size are final
    // only after fclose.
    EXPECT_EQ(outClose(&c->buf), 0);
    fclose(c->fp);
    std::string s(c->data, c->size);
    // The buffer from open_memstream belongs to the caller and is released with free.
    free(c->data);
    c->data = nullptr;
    return s;
}

std::string captureOut(const std::function<void(OutBuf *)> &write)
{
    OutCapture c;
    // captureStart must come before write; c stays on this frame for both calls.
    write(captureStart(&c));
    return captureEnd(&c);
}
