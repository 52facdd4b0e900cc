#include <gtest/gtest.h>

#include "tools/hitsieve2/hitsieve2.h"

// The relabelling tool's own default: an edge of 2 hits, though its usage
// text shows 2000.
TEST(Hitsieve2Options, DefaultsAreBuiltIn)
{
    const HitOptions o = hitsieve2::defaultOptions();
    EXPECT_EQ(o.edge_set, 2);
    EXPECT_EQ(o.edge_flag, 0);
    EXPECT_EQ(o.IMOD, 0);
    EXPECT_EQ(o.n_type, 0);
    EXPECT_EQ(o.tiles_flag, 0);
    EXPECT_EQ(o.mapNumber, 2);
    EXPECT_EQ(o.max_len, 100000);
    EXPECT_EQ(o.file_flag, 2);
}
