/*
 * Checks cmatrix and imatrix: their rows lie back to back in one zeroed block, and any first row
 * or column, negative ones included, indexes from itself. Freeing null does nothing, and each
 * unusable set of bounds gives null with one line on standard output. That line names the
 * allocation refused: "No. 1" for the row pointers, "No. 2" for the data block. Each test frees
 * with the bounds it allocated with.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "libapi/arrayutil.h"

// Huge requests must come back as null from calloc, as they do without the
// sanitizer, instead of ending the test.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

TEST(Cmatrix, RowsLieBackToBackAndStartZero)
{
    char **m = cmatrix(0, 4, 0, 9);
    ASSERT_NE(m, nullptr);
    // Columns 0..9 make rows of 10 bytes, so row 3 starts 3 × 10 = 30 bytes after row 0.
    EXPECT_EQ(m[3], m[0] + 30);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(m[i + 1], m[i] + 10);
    for (int i = 0; i <= 4; i++)
        for (int j = 0; j <= 9; j++)
            EXPECT_EQ(m[i][j], 0) << i << "," << j;
    free_cmatrix(m, 0, 4, 0, 9);
}

TEST(Cmatrix, FirstRowOtherThanZeroIndexesFromIt)
{
    char **m = cmatrix(1, 4, 0, 9);
    ASSERT_NE(m, nullptr);
    // (1,0) is the first byte of the data block and (4,9) its last
    EXPECT_EQ(&m[4][9], &m[1][0] + 39);
    m[1][0] = 'a';
    m[4][9] = 'z';
    EXPECT_EQ(m[1][0], 'a');
    EXPECT_EQ(m[4][9], 'z');
    EXPECT_EQ(m[2][0], 0);
    free_cmatrix(m, 1, 4, 0, 9);
}

TEST(Cmatrix, FirstColumnOtherThanZeroIndexesFromIt)
{
    char **m = cmatrix(0, 4, 2, 9);
    ASSERT_NE(m, nullptr);
    // 8 bytes per row: (1,2) is the ninth byte of the block
    EXPECT_EQ(&m[1][2], &m[0][2] + 8);
    EXPECT_EQ(&m[4][9], &m[0][2] + 39);
    free_cmatrix(m, 0, 4, 2, 9);
}

TEST(Cmatrix, NegativeBoundsWork)
{
    char **m = cmatrix(-2, 2, -3, 3);
    ASSERT_NE(m, nullptr);
    // Five rows of seven bytes: (2,3) is 4 × 7 + 6 = 34 bytes past (-2,-3).
    EXPECT_EQ(&m[2][3], &m[-2][-3] + 34);
    m[-2][-3] = 1;
    m[2][3] = 2;
    EXPECT_EQ(m[0][0], 0);
    free_cmatrix(m, -2, 2, -3, 3);
}

TEST(Cmatrix, SingleCellHoldsAnEmptyText)
{
    char **m = cmatrix(0, 0, 0, 0);
    ASSERT_NE(m, nullptr);
    // One zeroed byte reads as a string that ends at once.
    EXPECT_STREQ(m[0], "");
    free_cmatrix(m, 0, 0, 0, 0);
}

TEST(Imatrix, RowsOfIntegersStartZero)
{
    int32_t **m = imatrix(0, 2, 0, 3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[1], m[0] + 4);
    EXPECT_EQ(m[2], m[1] + 4);
    for (int i = 0; i <= 2; i++)
        for (int j = 0; j <= 3; j++)
            EXPECT_EQ(m[i][j], 0);
    m[2][3] = -7;
    EXPECT_EQ(m[2][3], -7);
    free_imatrix(m, 0, 2, 0, 3);
}

TEST(MatrixRelease, NullIsIgnored)
{
    // freeMatrix returns at once on null, whatever the bounds.
    free_cmatrix(nullptr, 0, 3, 0, 3);
    free_imatrix(nullptr, 0, 3, 0, 3);
}

struct FailCase {
    int64_t first_row, last_row, first_col, last_col;
    const char *message_tail;   // after "error cmatrix" / "error imatrix"
};

// Empty ranges, ranges past 64 bits and sizes that no allocation can satisfy.
static const FailCase FAIL_CASES[] = {
    {0, -1, 0, 60, ": calloc error No. 1 \n"},
    {5, 4, 0, 0, ": calloc error No. 1 \n"},
    {INT64_MIN, INT64_MAX, 0, 0, ": calloc error No. 1 \n"},
    {0, INT64_MAX / 16, 0, 0, ": calloc error No. 1 \n"},
    {0, 4, 0, -1, ": calloc error No. 2 \n"},
    {0, 4, 9, 2, ": calloc error No. 2 \n"},
    {0, 0, INT64_MIN, INT64_MAX, ": calloc error No. 2 \n"},
    {0, 3, 0, INT64_MAX / 2, ": calloc error No. 2 \n"},
    {0, 1, 0, INT64_MAX / 4, ": calloc error No. 2 \n"},
};

TEST(MatrixFailure, PrintsOneLineAndReturnsNull)
{
    for (const FailCase &c : FAIL_CASES) {
        testing::internal::CaptureStdout();
        char **cm = cmatrix(c.first_row, c.last_row, c.first_col, c.last_col);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(cm, nullptr);
        EXPECT_EQ(out, std::string("error cmatrix") + c.message_tail)
            << c.first_row << " " << c.last_row << " " << c.first_col << " " << c.last_col;

        testing::internal::CaptureStdout();
        int32_t **im = imatrix(c.first_row, c.last_row, c.first_col, c.last_col);
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(im, nullptr);
        EXPECT_EQ(out, std::string("error imatrix") + c.message_tail);
    }
}
