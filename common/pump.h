// A second thread that fills a small ring of large blocks while the calling
// thread parses the blocks before them, so that decompression, or the
// kernel's copy of a plain file's bytes, overlaps parsing.
#pragma once
#include <atomic>
#include <cstdint>

#include "common/unpack.h"

struct Pump;

// Blocks in the ring: one being parsed, one ready, one being filled.
constexpr int PUMP_SLOTS = 3;

// How the worker fills a block: up to cap bytes into block, as a read would
// give them (cap unless the input ends).  Returns the count, 0 at the end, -1
// on a failure.  slot (0 to PUMP_SLOTS - 1) names the block, for a caller
// that keeps something of its own beside each one; cancel is set when the
// pump is being stopped.  Runs on the worker thread only.
typedef int64_t (*PumpFill)(void *ctx, int slot, char *block, int64_t cap, const std::atomic<int> *cancel);

// Starts a worker decoding fd as unpackOpen does (format, head bytes already
// taken from fd).  The descriptor stays the caller's, open until pumpStop.
Pump *pumpStart(int format, int fd, const char *head, int64_t head_len);

// Starts a worker filling blocks of block_size bytes with fill(ctx, ...).
Pump *pumpStartFill(PumpFill fill, void *ctx, int64_t block_size);

// The next bytes, in place: *data points at them until the next call.
// Returns their number, 0 at the end, -1 when decoding failed (all bytes
// decoded before the failure have been given out by then).
int64_t pumpTake(Pump *p, const char **data, int64_t most);

// Copies n bytes unless the input ends first; the count, or -1 as pumpTake.
int64_t pumpRead(Pump *p, char *buf, int64_t n);

// The slot of the block the last pumpTake or pumpRead gave bytes from; the
// block stays the caller's until the next call, so what the fill kept beside
// it may be read.
int pumpSlot(const Pump *p);

// The decoder, for the failure's reason after a -1 (null for pumpStartFill).
const Unpacker *pumpUnpacker(const Pump *p);

// Stops the worker (it may be in mid-block) and frees everything.
void pumpStop(Pump *p);
