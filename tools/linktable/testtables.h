// Test helpers: tables from text, and what a writer puts into an OutBuf.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/outbuf.h"
#include "tools/linktable/linktable.h"

// Columns sized for one link, so that any longer table also exercises growth.
inline LinkTable linksFromText(const std::string &text, int merge_width = MERGE_INDEX_64,
                               int keep_names = 1)
{
    LinkTable t;
    InFile in;
    inOpenMemory(&in, text.data(), (int64_t)text.size());
    EXPECT_EQ(allocateLinkColumns(&t, 1), 0);
    EXPECT_EQ(readLinks(&in, &t, merge_width, keep_names), 0);
    return t;
}

// Everything write(OutBuf *) puts into an OutBuf attached to a memory stream.
template <class Write> std::string captureOut(Write write)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&data, &size);
    OutBuf o;
    outAttach(&o, fp);
    write(&o);
    EXPECT_EQ(outClose(&o), 0);
    fclose(fp);
    std::string out(data, size);
    free(data);
    return out;
}
