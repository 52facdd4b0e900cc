// Decoding on a second thread: a worker fills a small ring of large blocks
// from an Unpacker while the reading thread parses the blocks before them, so
// that decompression and parsing overlap.
#pragma once
#include <cstdint>

#include "common/unpack.h"

struct Pump;

// Starts a worker decoding fd as unpackOpen does (format, head bytes already
// taken from fd).  The descriptor stays the caller's, open until pumpStop.
Pump *pumpStart(int format, int fd, const char *head, int64_t head_len);

// The next decoded bytes, in place: *data points at them until the next call.
// Returns their number, 0 at the end, -1 when decoding failed (all bytes
// decoded before the failure have been given out by then).
int64_t pumpTake(Pump *p, const char **data, int64_t most);

// Copies n bytes unless the input ends first; the count, or -1 as pumpTake.
int64_t pumpRead(Pump *p, char *buf, int64_t n);

// The decoder, for the failure's reason after a -1.
const Unpacker *pumpUnpacker(const Pump *p);

// Stops the worker (it may be in mid-block) and frees everything.
void pumpStop(Pump *p);
