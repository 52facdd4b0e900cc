/*
 * Fills a buffer with exactly the requested number of bytes from an input file, read in capped
 * pieces, failing on any short read.
 */
#include "fast/fastpriv.h"

int readInChunks(InFile *f, char *block, int64_t length)
{
    int64_t done = 0;
    while (done < length) {
        // Each call asks for at most READ_CHUNK bytes, so 2,500,000,000 bytes take three calls:
        // two full chunks, then 452,000,000 bytes.
        int64_t want = length - done < READ_CHUNK ? length - done : READ_CHUNK;
        if (inRead(f, block + done, want) != want)
            return -1;
        done += want;
    }
    return 0;
}
