// The two hit-table layouts, written in the order of a HitOrder.
//
// 14 columns: query name, target name, query index, 0 (query offset),
// target index, query start, query end, target start, target end, F or R,
// block length, identity, query length, target length.
//
// 13 columns: "hit", mapping quality, the query name + "_x" + target start
// (a combined name whose last "_" is followed by a marker and the locus),
// the target name with every "_" turned into "-", then "_" and the target
// index (so that the number after the last "_" is the index), then the
// columns from query start on as above.
//
// Identity is matches * 100 / block length, with two decimals.
#pragma once

#include "common/outbuf.h"
#include "tools/paf2hits/grouping.h"
#include "tools/paf2hits/pafread.h"

void writeHits14(OutBuf *o, const PafRows *p, const HitOrder *h);
void writeHits13(OutBuf *o, const PafRows *p, const HitOrder *h);
