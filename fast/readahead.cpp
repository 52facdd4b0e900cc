#include "fast/readahead.h"

#include "common/pump.h"

// Blocks of 1 MiB, so that the count walks a block the worker has just read
// while it is in the worker's cache, and the ring holds 3 MiB.
constexpr int64_t AHEAD_BLOCK = 1 << 20;

struct ReadAhead {
    Pump *pump;
    InFile *in;
    CountWalk count;                 // the worker's, over every block read
    CountWalk counted[PUMP_SLOTS];   // the count up to the end of each block
};

static int64_t readAndCount(void *ctx, int slot, char *block, int64_t cap, const std::atomic<int> *)
{
    ReadAhead *r = (ReadAhead *)ctx;
    const int64_t n = inRead(r->in, block, cap);
    if (n > 0) {
        countBytes(&r->count, block, n);
        r->counted[slot] = r->count;
    }
    return n;
}

static int64_t pullBytes(void *ctx, char *buf, int64_t n)
{
    return pumpRead(((ReadAhead *)ctx)->pump, buf, n);
}

ReadAhead *readAheadStart(InFile *in, InWindow *w)
{
    if (in->mem != nullptr || inHasReader(in))
        return nullptr;
    ReadAhead *r = new ReadAhead();
    r->in = in;
    inAllowCancel(in);
    countStart(&r->count);
    for (CountWalk &c : r->counted)
        c = r->count;
    r->pump = pumpStartFill(readAndCount, r, AHEAD_BLOCK);
    winPullFrom(w, pullBytes, r);
    return r;
}

void readAheadCount(const ReadAhead *r, CountWalk *c)
{
    *c = r->counted[pumpSlot(r->pump)];
}

void readAheadStop(ReadAhead *r)
{
    if (r == nullptr)
        return;
    // a worker waiting on a pipe gives up first
    inCancel(r->in);
    pumpStop(r->pump);
    delete r;
}
