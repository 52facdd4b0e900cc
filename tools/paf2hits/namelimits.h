// The longest names the table readers take.  hitsieve keeps the query and
// reference names of its 14-column table in 64-byte fields; hitsieve2 keeps
// its combined query name in 72 bytes and the read, locus and reference
// names in 61; patchfold and linkprune keep link names in LINK_NAME_CAP
// bytes.  A longer name would be cut or refused by the program that reads
// the table, so it is refused here, before anything is written, unless the
// user asks for the names as they are.
//
// Within these limits no line of any of the three tables reaches the 1998
// characters that the table readers take per line: two names and a dozen
// 64-bit numbers come to a few hundred.
#pragma once
#include <cstdint>

#include "tools/paf2hits/grouping.h"
#include "tools/paf2hits/pafread.h"
#include "tools/paf2hits/refusal.h"

constexpr int64_t HITS14_NAME_MAX = 63;
constexpr int64_t HITS13_COMBINED_MAX = 71; // read name, "_x", target start
constexpr int64_t HITS13_NAME_MAX = 60;     // the read name; the reference column

// 0, or -1 with the first offending row (in file order) in *why.
int checkHits14Names(const PafRows *p, const char *path, Refusal *why);
int checkHits13Names(const PafRows *p, const HitOrder *h, const char *path, Refusal *why);

// Decimal digits of v >= 0.
int decimalDigits(int64_t v);
