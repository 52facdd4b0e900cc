#include <gtest/gtest.h>

#include "tools/hitsieve2/hitsieve2_state.h"

// The relabelling tool's own default: an edge of 2 hits, though its usage
// text shows 2000.
TEST(Hitsieve2Options, DefaultsAreBuiltIn)
{
    EXPECT_EQ(hitsieve2::edge_set, 2);
    EXPECT_EQ(hitsieve2::edge_flag, 0);
    EXPECT_EQ(hitsieve2::IMOD, 0);
    EXPECT_EQ(hitsieve2::n_type, 0);
    EXPECT_EQ(hitsieve2::tiles_flag, 0);
    EXPECT_EQ(hitsieve2::mapNumber, 2);
    EXPECT_EQ(hitsieve2::max_len, 100000);
    EXPECT_EQ(hitsieve2::file_flag, 2);
}
