// Why a run cannot go on: one line, "PATH:LINE: reason" or "PATH: reason",
// that the driver prints after "paf2hits: " on standard error; steps fill it
// with keepRefusal (common/refusal.h).
#pragma once
#include <cstdint>

#include "common/refusal.h"

struct Refusal : RefusalText {
    Refusal() { style = LINE_COMPACT; }
};

// Names are quoted in messages up to this many bytes, so that a runaway
// name still gives a readable line.
constexpr int QUOTED_NAME_MAX = 100;
