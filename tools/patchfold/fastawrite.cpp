#include "tools/patchfold/fastawrite.h"

#include <array>
#include <cstring>

#include "fast/complement.h"
#include "fast/fast.h"

// the records were upper-cased on loading, so lower-case letters never get here
static constexpr std::array<char, 256> COMPLEMENT = complementTable(COMPLEMENT_UPPER, 'N');

void fastaStart(FastaOut *f, OutBuf *o, const char *name)
{
    f->o = o;
    f->col = 0;
    outChar(o, '>');
    outStr(o, name);
    outChar(o, '\n');
}

enum PutMode { AS_THEY_ARE, UPPER_CASED, REVERSE_COMPLEMENTED };

// Bases go into the buffer a line piece at a time, the line end behind each
// full line; reverse pieces are complemented on the way in, and upper-cased
// ones once they are in the buffer, while it is still in the cache.
static void put(FastaOut *f, const char *src, int64_t n, PutMode mode)
{
    const bool reverse = mode == REVERSE_COMPLEMENTED;
    OutBuf *o = f->o;
    const unsigned char *s = (const unsigned char *)src;
    int64_t done = 0;
    while (done < n && !o->failed) {
        if (o->cap - o->len < FASTA_LINE + 1) {
            outFlushBuffer(o);
            continue;
        }
        char *const start = o->buf + o->len;
        char *dst = start;
        char *const room_end = o->buf + o->cap - (FASTA_LINE + 1);
        while (done < n && dst <= room_end) {
            int64_t take = FASTA_LINE - f->col;
            if (take > n - done)
                take = n - done;
            if (!reverse) {
                memcpy(dst, s + done, (size_t)take);
            } else {
                const unsigned char *from = s + n - 1 - done;
                for (int64_t i = 0; i < take; i++)
                    dst[i] = COMPLEMENT[from[-i]];
            }
            dst += take;
            done += take;
            f->col += (int)take;
            if (f->col == FASTA_LINE) {
                *dst++ = '\n';
                f->col = 0;
            }
        }
        if (mode == UPPER_CASED) {
            SeqRecord piece = {};
            piece.bases = start;
            piece.len = (int32_t)(dst - start);
            fastaUC(&piece, 1);
        }
        o->len = (size_t)(dst - o->buf);
    }
}

void fastaBases(FastaOut *f, const char *bases, int64_t n)
{
    put(f, bases, n, AS_THEY_ARE);
}

void fastaBasesUpper(FastaOut *f, const char *bases, int64_t n)
{
    put(f, bases, n, UPPER_CASED);
}

void fastaReverseComplement(FastaOut *f, const char *src, int64_t n)
{
    put(f, src, n, REVERSE_COMPLEMENTED);
}

void fastaEnd(FastaOut *f)
{
    if (f->col > 0)
        outChar(f->o, '\n');
    f->col = 0;
}

void writeFastaRecord(OutBuf *o, const char *name, const char *bases, int64_t len)
{
    FastaOut f;
    fastaStart(&f, o, name);
    fastaBases(&f, bases, len);
    fastaEnd(&f);
}
