// Test helpers: tables from text (captureOut, for what a writer puts into an
// OutBuf, is in common/testutil.h).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/outbuf.h"
#include "common/testutil.h"
#include "tools/linktable/linktable.h"

// Columns sized for one link, so that any longer table also exercises growth.
inline LinkTable linksFromText(const std::string &text, int merge_width = MERGE_INDEX_64)
{
    LinkTable t;
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    EXPECT_EQ(allocateLinkColumns(&t, 1), 0);
    EXPECT_EQ(readLinks(&in, &t, merge_width), 0);
    return t;
}

// One link as readLink gave it, copied out of the reader's window.
struct ReadBack {
    std::string name;             // as "%s" would print it
    int64_t name_len;
    std::vector<int64_t> values;  // ref_index .. col10
    bool plain;                   // the reader took the line as written
    int64_t offset;
};

// Every link of text, read through a window of cap bytes, with the columns
// asked for (LinkReader::columns).
inline std::vector<ReadBack> readBack(const std::string &text, int merge_width = MERGE_INDEX_64,
                                      int64_t cap = 4096, int64_t offset_row = -1,
                                      uint32_t columns = LINK_ALL_COLUMNS)
{
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    std::vector<char> buf((size_t)cap);
    LinkReader r;
    linkReaderInit(&r, &in, buf.data(), cap, merge_width);
    r.offset_row = offset_row;
    r.columns = columns;
    std::vector<ReadBack> out;
    Link l;
    while (readLink(&r, &l) == 1) {
        out.push_back({std::string(l.name, (size_t)l.name_shown), l.name_len,
                       {l.ref_index, l.merge_index, l.strand, l.ref_start, l.ref_end, l.merge_start,
                        l.merge_end, l.col9, l.col10},
                       l.text != nullptr, l.offset});
        if (l.text != nullptr) {
            EXPECT_EQ(std::string(l.text, (size_t)l.text_len).back(), '\n');
        }
    }
    return out;
}
