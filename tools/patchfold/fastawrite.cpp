#include "tools/patchfold/fastawrite.h"

#include <cstring>

void writeFastaRecord(OutBuf *o, const char *name, const char *bases, int64_t len)
{
    outChar(o, '>');
    outStr(o, name);
    outChar(o, '\n');
    int64_t done = 0;
    while (done < len && !o->failed) {
        // the buffer always holds at least one line with its line end
        size_t room = (o->cap - o->len) / (FASTA_LINE + 1);
        if (room == 0) {
            outFlushBuffer(o);
            continue;
        }
        char *dst = o->buf + o->len;
        for (; room > 0 && done < len; room--) {
            int64_t n = len - done < FASTA_LINE ? len - done : FASTA_LINE;
            memcpy(dst, bases + done, (size_t)n);
            dst[n] = '\n';
            dst += n + 1;
            done += n;
        }
        o->len = (size_t)(dst - o->buf);
    }
}
