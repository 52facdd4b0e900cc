// Hand-made records for the unit tests of patchfold's operations.
#pragma once
#include <string>

#include "fast/fast.h"
#include "tools/linktable/testtables.h"

// bases must outlive the record
inline SeqRecord recordOf(const std::string &bases, const char *name = "m")
{
    SeqRecord r{};
    r.name = (char *)name;
    r.bases = (char *)bases.data();
    r.len = (int32_t)bases.size();
    r.is_fasta = 1;
    return r;
}
