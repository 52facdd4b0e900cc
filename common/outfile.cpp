#include "common/outfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

// Signals whose default action ends the process: those a user, a batch system
// or a timer sends to stop a run, SIGXFSZ of a file-size limit (the programs
// ignore it and take the failed write instead), and the faults, after which
// the file is not finished either.  The real-time signals end it too; they
// are added when the handlers are installed.
static const int STOP_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                   SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR,  SIGXFSZ, SIGXCPU,
                                   SIGSYS,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV};

// Every stop signal, the real-time ones included, in a set.
static void stopSignalSet(sigset_t *set)
{
    sigemptyset(set);
    for (int sig : STOP_SIGNALS)
        sigaddset(set, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        sigaddset(set, sig);
}

// The temporary files being written, for the signal handler to remove.  A
// handler has no other way to find them, so this is the one process-wide
// state here; the names are copied in, so that no handler reads freed memory.
enum { PENDING_SLOTS = 4, SLOT_FREE = 0, SLOT_TAKEN = 1, SLOT_READY = 2 };
struct PendingTemp {
    std::atomic<int> state;
    char name[PATH_MAX];
};
static PendingTemp pending[PENDING_SLOTS];
static std::atomic<int> handlers_installed;

// Every temporary file not yet put in place or dropped: on a stop signal,
// and at exit, so that a run ended through exit() before it finished its
// file (a library operation that ends the process) leaves none either.
static void removePendingTemps()
{
    for (PendingTemp &p : pending)
        if (p.state.load() == SLOT_READY)
            unlink(p.name);
}

static void removeTempsAndStop(int sig)
{
    removePendingTemps();
    // delivered again once the handler returns, now with the default action
    signal(sig, SIG_DFL);
    raise(sig);
}

// Only signals left at their default: one the user ignored (nohup) stays
// ignored, and one the program handles itself stays its own.
static void installHandlers()
{
    if (handlers_installed.exchange(1) != 0)
        return;
    atexit(removePendingTemps);
    sigset_t set;
    stopSignalSet(&set);
    for (int sig = 1; sig < NSIG; sig++) {
        if (sigismember(&set, sig) != 1)
            continue;
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction sa = {};
        sa.sa_handler = removeTempsAndStop;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

static int holdTemp(const char *name)
{
    if (strlen(name) >= PATH_MAX)
        return -1;
    for (int k = 0; k < PENDING_SLOTS; k++) {
        int expected = SLOT_FREE;
        if (pending[k].state.compare_exchange_strong(expected, SLOT_TAKEN)) {
            strcpy(pending[k].name, name);
            pending[k].state.store(SLOT_READY);
            return k;
        }
    }
    return -1;
}

static void releaseTemp(const char *name)
{
    for (PendingTemp &p : pending)
        if (p.state.load() == SLOT_READY && strcmp(p.name, name) == 0) {
            p.state.store(SLOT_FREE);
            return;
        }
}

// While a temporary file is made, or goes, this thread takes none of the stop
// signals, so that it never exists unregistered.
static void blockStopSignals(sigset_t *old)
{
    sigset_t set;
    stopSignalSet(&set);
    pthread_sigmask(SIG_BLOCK, &set, old);
}

static void restoreSignals(const sigset_t *old)
{
    pthread_sigmask(SIG_SETMASK, old, nullptr);
}

static char *joinPath(const char *a, size_t a_len, const char *b)
{
    const size_t b_len = strlen(b);
    char *s = (char *)malloc(a_len + b_len + 1);
    if (s == nullptr)
        return nullptr;
    memcpy(s, a, a_len);
    memcpy(s + a_len, b, b_len + 1);
    return s;
}

// The folder part of a path, up to and including its last slash.
static size_t folderLength(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash == nullptr ? 0 : (size_t)(slash - path) + 1;
}

// Links in /proc (/dev/stdout and /dev/fd/N lead there) stand for an open
// descriptor, not for the path they show: they are written through, so that
// "/dev/stdout" keeps meaning standard output wherever it goes.
static bool inProc(const char *name)
{
    char folder[PATH_MAX];
    const size_t n = folderLength(name);
    if (n >= sizeof folder)
        return false;
    memcpy(folder, name, n);
    folder[n] = '\0';
    struct statfs fs;
    return statfs(n > 0 ? folder : ".", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The name a write to path ends up in: path itself, or where its chain of
// symbolic links leads (whether that exists or not).  A chain too long to
// follow is left to the open, which then reports it.  *through is set when
// the chain passes through /proc.
static char *finalName(const char *path, bool *through)
{
    char *name = strdup(path);
    char link[PATH_MAX];
    *through = false;
    for (int hops = 0; name != nullptr && hops < 40; hops++) {
        if (inProc(name)) {
            *through = true;
            break;
        }
        ssize_t n = readlink(name, link, sizeof link - 1);
        if (n < 0 || n == (ssize_t)sizeof link - 1)
            break;
        link[n] = '\0';
        char *next = link[0] == '/' ? strdup(link) : joinPath(name, folderLength(name), link);
        free(name);
        name = next;
    }
    if (name == nullptr)
        errno = ENOMEM;
    return name;
}

// A name that a file can be renamed to: not empty, no trailing slash, not
// "." or "..".  Anything else is left to open, which refuses it.
static bool plainName(const char *path)
{
    const char *base = path + folderLength(path);
    return base[0] != '\0' && strcmp(base, ".") != 0 && strcmp(base, "..") != 0;
}

static uint64_t mix64(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Keeps the temporary name within the 255 bytes a folder entry may have.
constexpr size_t TEMP_BASE_CAP = 200;

// Makes ".NAME.XXXXXX" beside target, new and empty, with the given mode
// (less the umask); the descriptor, or -1 with errno.
static int createTemp(OutFile *f, const char *target, mode_t mode)
{
    const size_t dir_len = folderLength(target);
    size_t base_len = strlen(target + dir_len);
    if (base_len > TEMP_BASE_CAP)
        base_len = TEMP_BASE_CAP;
    char *temp = (char *)malloc(dir_len + base_len + 9);
    if (temp == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    memcpy(temp, target, dir_len);
    temp[dir_len] = '.';
    memcpy(temp + dir_len + 1, target + dir_len, base_len);
    char *tail = temp + dir_len + 1 + base_len;
    tail[0] = '.';
    tail[7] = '\0';

    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    uint64_t seed = ((uint64_t)ts.tv_sec << 30) ^ (uint64_t)ts.tv_nsec ^ ((uint64_t)getpid() << 40) ^
                    (uint64_t)(uintptr_t)temp;
    sigset_t old;
    blockStopSignals(&old);
    installHandlers();
    int fd = -1;
    for (int tries = 0; tries < 100; tries++) {
        uint64_t r = mix64(seed + (uint64_t)tries);
        for (int k = 1; k <= 6; k++, r /= 62)
            tail[k] = LETTERS[r % 62];
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd >= 0)
        holdTemp(temp);
    restoreSignals(&old);
    if (fd < 0) {
        const int err = errno;
        free(temp);
        errno = err;
        return -1;
    }
    f->temp = temp;
    return fd;
}

static int openDirect(const char *path)
{
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// The reason the last outFileOpen failed.  Like errno it is the thread's own;
// it is only ever set by a program's one output open.
static thread_local char open_error[PATH_MAX + 128];

const char *outFileOpenError()
{
    return open_error;
}

static int failOpen(int err)
{
    snprintf(open_error, sizeof open_error, "%s", strerror(err));
    errno = err;
    return -1;
}

// The descriptor a /proc name stands for ("/proc/self/fd/1", "/dev/fd/1"), when
// it is one of this process's and leads to the same file; -1 otherwise.
static int namedDescriptor(const char *name)
{
    const size_t folder = folderLength(name);
    if (folder < 4 || memcmp(name + folder - 4, "/fd/", 4) != 0)
        return -1;
    const char *digits = name + folder;
    char *end;
    errno = 0;
    const long n = strtol(digits, &end, 10);
    if (end == digits || *end != '\0' || errno != 0 || n < 0 || n > INT_MAX)
        return -1;
    struct stat named, open_one;
    if (fstat((int)n, &open_one) != 0 || stat(name, &named) != 0 || named.st_dev != open_one.st_dev ||
        named.st_ino != open_one.st_ino)
        return -1;
    return (int)n;
}

// Writes go through a copy of the open descriptor, at its offset and with
// its flags (appending, say), never through a new open that would truncate a
// regular file at offset 0.  What standard output's stdio buffer holds goes
// out first; the lines a run printed before wait in its OutBuf, which
// outOpenFile writes out first when given it (common/outbuf.h).
static int writeThrough(int fd)
{
    fflush(stdout);
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return copy >= 0 ? copy : failOpen(errno);
}

// Standard output as it was before outStdoutForData: where "-" writes.
static int data_stdout = STDOUT_FILENO;

int outStdoutForData()
{
    fflush(stdout);
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        const int err = errno;
        if (fd >= 0)
            close(fd);
        errno = err;
        return -1;
    }
    data_stdout = fd;
    return 0;
}

bool outFileWritesThrough(const char *path)
{
    if (strcmp(path, "-") == 0)
        return true;
    if (!plainName(path))
        return false;
    bool through_proc;
    char *target = finalName(path, &through_proc);
    if (target == nullptr)
        return false;
    const bool through = through_proc && namedDescriptor(target) >= 0;
    free(target);
    return through;
}

int outFileOpen(OutFile *f, const char *path)
{
    f->temp = nullptr;
    f->target = nullptr;
    f->no_temp = 0;
    if (strcmp(path, "-") == 0)
        return writeThrough(data_stdout);
    if (!plainName(path)) {
        const int fd = openDirect(path);
        return fd >= 0 ? fd : failOpen(errno);
    }
    bool through_proc;
    char *target = finalName(path, &through_proc);
    if (target == nullptr)
        return failOpen(errno);
    const int named_fd = through_proc ? namedDescriptor(target) : -1;
    if (named_fd >= 0) {
        free(target);
        return writeThrough(named_fd);
    }
    struct stat st;
    const bool exists = stat(target, &st) == 0;
    if ((exists && !S_ISREG(st.st_mode)) || (!exists && errno != ENOENT) || !plainName(target) || through_proc) {
        // devices, pipes, folders, other processes' descriptors and names
        // that cannot be looked up
        free(target);
        const int fd = openDirect(path);
        return fd >= 0 ? fd : failOpen(errno);
    }
    if (exists) {
        // what truncating it would have refused (no permission, a read-only
        // file system, a program being run), without truncating it
        int probe = open(target, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (probe < 0) {
            const int err = errno;
            free(target);
            return failOpen(err);
        }
        close(probe);
    }
    // a new name gets what open(..., 0666) would give; the replacement of
    // an existing file is private until it has that file's mode
    int fd = createTemp(f, target, exists ? 0600 : 0666);
    if (fd < 0) {
        const int err = errno;
        if (exists) {
            // Writing the file in place would cut it before the run is
            // over, and it may be the input itself: refused, naming the
            // folder, since the file alone could have been written.
            size_t n = folderLength(target);
            const char *folder = n > 0 ? target : ".";
            if (n == 0)
                n = 1;
            else if (n > 1)
                n--; // "d/" is shown as "d", "/" stays
            snprintf(open_error, sizeof open_error, "cannot make a temporary file in %.*s: %s", (int)n, folder,
                     strerror(err));
            f->no_temp = 1;
            errno = err;
        } else {
            failOpen(err);
        }
        free(target);
        return -1;
    }
    if (exists) {
        // the owner first: changing it clears the set-user-ID bits
        if (st.st_uid != geteuid() || st.st_gid != getegid())
            (void)!fchown(fd, st.st_uid, st.st_gid);
        fchmod(fd, st.st_mode & 07777);
    }
    f->target = target;
    return fd;
}

static void forget(OutFile *f)
{
    free(f->temp);
    free(f->target);
    f->temp = nullptr;
    f->target = nullptr;
}

int outFileCommit(OutFile *f)
{
    int status = 0;
    if (f->temp != nullptr) {
        sigset_t old;
        blockStopSignals(&old);
        if (rename(f->temp, f->target) != 0) {
            const int err = errno;
            unlink(f->temp);
            errno = err;
            status = -1;
        }
        releaseTemp(f->temp);
        restoreSignals(&old);
    }
    const int err = errno;
    forget(f);
    errno = err;
    return status;
}

void outFileAbandon(OutFile *f)
{
    const int err = errno;
    if (f->temp != nullptr) {
        sigset_t old;
        blockStopSignals(&old);
        unlink(f->temp);
        releaseTemp(f->temp);
        restoreSignals(&old);
    }
    forget(f);
    errno = err;
}
