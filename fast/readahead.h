// Reading a sequence file on the second core: a worker reads the input in
// large blocks (the kernel's copy, the line-end rule and the NUL search of
// inSequenceText) and runs the record count over each block while it is
// still in cache, so that the parsing thread only walks and writes records.
#pragma once
#include "common/window.h"
#include "fast/walk.h"

struct ReadAhead;

// Starts reading w's input on a worker, the window taking its bytes from it
// (see winPullFrom): a plain file, pipe, standard input or device, or the
// decoded copy of an input read before.  in
// must read as sequence text already, and is the worker's until
// readAheadStop: its fields (nul_at, first_byte, why) may be looked at only
// after the window's first read and once the window met the end or a failure.
// A compressed input, decoded on a thread of its own already, and a memory
// source are read as before (null).
ReadAhead *readAheadStart(InFile *in, InWindow *w);

// The record count over every byte the window has read so far and the rest
// of the block they came from: never behind what the window holds, and
// exactly the count of the whole input once the window met its end.
void readAheadCount(const ReadAhead *r, CountWalk *c);

// Stops the worker and frees the reader; null is ignored.
void readAheadStop(ReadAhead *r);
