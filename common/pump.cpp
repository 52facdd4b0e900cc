#include "common/pump.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

// Decoded blocks of 4 MiB: large enough that handing one over costs nothing
// next to decoding it, and the ring small enough that a run holds 12 MiB for
// it.
constexpr int RING_SLOTS = PUMP_SLOTS;
constexpr int64_t PUMP_BLOCK = 4 << 20;

struct Pump {
    Unpacker *u; // decoding: the decoder the fill reads from; else null
    PumpFill fill;
    void *ctx;
    int64_t block_size;
    std::atomic<int> cancel;
    std::thread worker;
    std::mutex m;
    std::condition_variable cv;
    char *block[RING_SLOTS];
    int64_t len[RING_SLOTS];
    int64_t taken;    // blocks the reader has finished with
    int64_t filled;   // blocks the worker has filled; filled - taken are ready
    int64_t pos;      // reader's position in block[taken % RING_SLOTS]
    int last_slot;    // the block the reader last took bytes from
    int done;         // the worker is finished: end of input or failure
    int failed;
};

static void work(Pump *p)
{
    for (;;) {
        std::unique_lock<std::mutex> lk(p->m);
        p->cv.wait(lk, [p] { return p->cancel.load() || p->filled - p->taken < RING_SLOTS; });
        if (p->cancel.load())
            return;
        const int slot = (int)(p->filled % RING_SLOTS);
        lk.unlock();
        // the slot is free: the reader is at most on the blocks before it
        const int64_t n = p->fill(p->ctx, slot, p->block[slot], p->block_size, &p->cancel);
        lk.lock();
        if (n > 0) {
            p->len[slot] = n;
            p->filled++;
        } else {
            p->done = 1;
            p->failed = n < 0;
        }
        p->cv.notify_all();
        if (p->done)
            return;
    }
}

static int64_t decodeInto(void *ctx, int, char *block, int64_t cap, const std::atomic<int> *)
{
    return unpackRead((Unpacker *)ctx, block, cap);
}

// A pump whose worker is not started yet: the decoder must exist first, and
// it looks at the pump's cancel flag while it waits on a pipe.
static Pump *newPump(PumpFill fill, int64_t block_size)
{
    Pump *p = new Pump();
    p->cancel.store(0);
    p->fill = fill;
    p->block_size = block_size;
    for (int i = 0; i < RING_SLOTS; i++)
        p->block[i] = new char[block_size];
    return p;
}

static Pump *startWorker(Pump *p, void *ctx)
{
    p->ctx = ctx;
    p->worker = std::thread(work, p);
    return p;
}

Pump *pumpStart(int format, int fd, const char *head, int64_t head_len)
{
    Pump *p = newPump(decodeInto, PUMP_BLOCK);
    p->u = unpackOpen(format, fd, head, head_len, &p->cancel);
    return startWorker(p, p->u);
}

Pump *pumpStartFill(PumpFill fill, void *ctx, int64_t block_size)
{
    return startWorker(newPump(fill, block_size), ctx);
}

int64_t pumpTake(Pump *p, const char **data, int64_t most)
{
    std::unique_lock<std::mutex> lk(p->m);
    for (;;) {
        if (p->filled > p->taken) {
            const int slot = (int)(p->taken % RING_SLOTS);
            const int64_t left = p->len[slot] - p->pos;
            if (left > 0) {
                const int64_t take = left < most ? left : most;
                *data = p->block[slot] + p->pos;
                p->pos += take;
                p->last_slot = slot;
                return take;
            }
            // the block was handed out whole at the last call: give it back
            p->taken++;
            p->pos = 0;
            p->cv.notify_all();
            continue;
        }
        if (p->done)
            return p->failed ? -1 : 0;
        p->cv.wait(lk);
    }
}

int64_t pumpRead(Pump *p, char *buf, int64_t n)
{
    int64_t got = 0;
    while (got < n) {
        const char *data;
        const int64_t k = pumpTake(p, &data, n - got);
        if (k < 0)
            return got > 0 ? got : -1;
        if (k == 0)
            break;
        memcpy(buf + got, data, (size_t)k);
        got += k;
    }
    return got;
}

int pumpSlot(const Pump *p)
{
    return p->last_slot;
}

const Unpacker *pumpUnpacker(const Pump *p)
{
    return p->u;
}

void pumpStop(Pump *p)
{
    if (p == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lk(p->m);
        p->cancel.store(1);
        p->cv.notify_all();
    }
    p->worker.join();
    if (p->u != nullptr)
        unpackClose(p->u);
    for (int i = 0; i < RING_SLOTS; i++)
        delete[] p->block[i];
    delete p;
}
