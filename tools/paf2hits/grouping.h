// The order of the hit tables and their numbering: all rows of a query
// stand together, queries in order of first appearance, a query's rows in
// file order; query and target indices count the distinct names from 0 in
// the order in which they first appear in those output rows.
#pragma once
#include <cstdint>

#include "tools/paf2hits/pafread.h"

struct HitOrder {
    int64_t *row;     // [k] the PAF row written k-th
    int32_t *qindex;  // [name id] query index of the name, -1 when it names no query
    int32_t *tindex;  // [name id] target index of the name, -1 when it names no target
    int32_t queries, targets;
};

// 0, or -1 when memory runs out.
int orderHits(const PafRows *p, HitOrder *o);
void freeHitOrder(HitOrder *o);
