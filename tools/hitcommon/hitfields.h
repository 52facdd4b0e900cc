// The hit tables' names for the suite's one table reader (common/fields.h,
// common/fieldline.h): a hit reader is a field reader that tallies the rows
// as it reads, so that a fault is placed on its line and the rows need no
// counting pass of their own.
#pragma once
#include <cstdint>

#include "common/fieldline.h"
#include "common/fields.h"
#include "common/refusal.h"
#include "common/tableshape.h"

// A field that does not convert is kept in the suite's one fault record
// (common/refusal.h); the first one met ends the run before anything of the
// table is printed.
using RangeFault = NumberFault;
enum {
    HIT_FAULT_RANGE = FAULT_RANGE,
    HIT_FAULT_TOKEN = FAULT_TOKEN,
    HIT_FAULT_TRUNCATED = FAULT_TRUNCATED,
    HIT_FAULT_TOO_LONG = FAULT_TOO_LONG,
};

using HitReader = FieldReader;
using HitMap = LineMap;
constexpr int64_t HIT_PAD = FIELD_PAD;

inline void hitReaderInit(HitReader *r, InFile *in, char *buf, int64_t cap, int64_t pad = 0)
{
    fieldReaderInit(r, in, buf, cap, pad, true);
}

inline int64_t hitText(HitReader *r, char *out, int64_t cap) { return readText(r, out, cap); }
inline int hitInt32(HitReader *r, int32_t *value) { return readInt32(r, value); }
inline int hitFloat(HitReader *r, float *value) { return readFloat(r, value); }
inline int64_t hitRows(const HitReader *r) { return fieldRows(r); }
inline void hitScanTable(HitReader *r, TableShape *shape) { fieldScanTable(r, shape); }
inline bool hitLine(HitReader *r, const char **p, const char **nl) { return fieldLine(r, p, nl); }
inline void hitConsume(HitReader *r, const char *q) { fieldConsume(r, q); }
inline bool hitMapLine(const HitReader *r, const char *p, const char *nl, int n, HitMap *m) { return mapLine(r, p, nl, n, m); }
inline int32_t hitTokenStart(const HitMap *m, int k) { return lineTokenStart(m, k); }
inline bool hitPlainInt(const HitMap *m, int k) { return mapPlainInt(m, k); }

// Nonzero when a read failed.
inline int hitFailed(const HitReader *r)
{
    return r->w.failed;
}
