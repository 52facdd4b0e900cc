/*
 * Backs the fuzz targets' files with memfd descriptors reached through a /proc/self/fd path, cuts
 * an input into pieces at 0x1e bytes, and sends output into such files. captureStart swaps
 * descriptor 1 for a fresh memfd, and captureEnd must follow to put the saved descriptor back.
 * outputStart gives an OutBuf its own duplicate descriptor, which outputEnd closes before reading
 * the file.
 */
#include "fuzz/memfile.h"

#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

#include "common/infile.h"
#include "common/unpack.h"
#include "fuzz/fuzzcheck.h"

void memFileOpen(MemFile *f, const void *data, size_t n)
{
    f->fd = memfd_create("fuzz", 0);
    FUZZ_CHECK(f->fd >= 0);
    snprintf(f->path, sizeof f->path, "/proc/self/fd/%d", f->fd);
    // descriptor numbers come round again: a copy the input layer made of an
    // earlier file under this path must not stand in for this one
    inForget(f->path);
    const char *p = (const char *)data;
    // write may take fewer bytes than asked, so the loop advances by what it took until all n
    // bytes are in.
    while (n > 0) {
        ssize_t w = write(f->fd, p, n);
        FUZZ_CHECK(w > 0);
        p += w;
        n -= (size_t)w;
    }
}

void memFileClose(MemFile *f)
{
    close(f->fd);
    f->fd = -1;
}

std::string memFileRead(const MemFile *f)
{
    std::string s;
    char buf[65536];
    off_t at = 0;
    for (;;) {
        // pread reads at offset `at` and ignores the descriptor's position, which earlier writes
        // left at the end.
        ssize_t got = pread(f->fd, buf, sizeof buf, at);
        FUZZ_CHECK(got >= 0);
        if (got == 0)
            return s;
        s.append(buf, (size_t)got);
        at += got;
    }
}

std::vector<std::string> splitInput(const uint8_t *data, size_t size, int parts)
{
    std::vector<std::string> out((size_t)parts);
    size_t k = 0;
    for (size_t i = 0; i < size; i++) {
        // With parts 2, "a\x1eb\x1ec" gives "a" and "b\x1ec".
        if (data[i] == 0x1e && k + 1 < (size_t)parts)
            k++;
        else
            out[k].push_back((char)data[i]);
    }
    return out;
}

void captureStart(StdoutCapture *c)
{
    // Flushing first keeps text buffered before the capture out of the captured file.
    fflush(stdout);
    memFileOpen(&c->file, "", 0);
    c->saved = dup(1);
    FUZZ_CHECK(c->saved >= 0);
    FUZZ_CHECK(dup2(c->file.fd, 1) == 1);
}

std::string captureEnd(StdoutCapture *c)
{
    fflush(stdout);
    FUZZ_CHECK(dup2(c->saved, 1) == 1);
    close(c->saved);
    std::string s = memFileRead(&c->file);
    memFileClose(&c->file);
    return s;
}

void outputStart(OutputCapture *c)
{
    memFileOpen(&c->file, "", 0);
    // A duplicate descriptor lets fclose in outputEnd close only the copy, so c->file.fd stays
    // open for memFileRead.
    FILE *fp = fdopen(dup(c->file.fd), "w");
    FUZZ_CHECK(fp != nullptr);
    outAttach(&c->out, fp);
}

std::string outputEnd(OutputCapture *c)
{
    FILE *fp = c->out.fp;
    FUZZ_CHECK(outClose(&c->out) == 0);
    FUZZ_CHECK(fclose(fp) == 0);
    std::string text = memFileRead(&c->file);
    memFileClose(&c->file);
    return text;
}

bool looksPacked(const void *data, size_t n)
{
    return packFormat((const unsigned char *)data, (int64_t)n) != PACK_PLAIN;
}

bool anyLooksPacked(const std::vector<std::string> &parts)
{
    for (const std::string &p : parts)
        if (looksPacked(p.data(), p.size()))
            return true;
    return false;
}
