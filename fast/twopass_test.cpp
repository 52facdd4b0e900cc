// Two files loaded at once, each through a TwoPassLoad of its own: what
// extractFastq left for one file is not lost when the other is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <ctime>
#include <vector>

#include "common/infile.h"
#include "common/testutil.h"
#include "fast/fast.h"
#include "fast/testsupport.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Counted, then grown to more records than counted, while another file is
// counted in between: still refused, so the array of count + 1 is never
// overrun; the other file loads whole.
TEST(TwoPassLoad, EachLoadKeepsItsOwnCount)
{
    const std::string a = writeInput("@r1\nAC\n+\nII\n");
    const std::string b = writeInput("@s1\nGG\n+\n55\n@s2\nTT\n+\n66\n");
    std::vector<char> block_a(64), block_b(64);
    TwoPassLoad load_a, load_b;
    CaptureStdout();
    ASSERT_EQ(extractFastq(&load_a, a.c_str(), block_a.data(), 64), 1);
    ASSERT_EQ(extractFastq(&load_b, b.c_str(), block_b.data(), 64), 2);
    GetCapturedStdout();
    writeFile(a, "@a\n\n@b\n\n@c\n\n");

    SeqRecord recs_a[2] = {}, recs_b[3] = {};
    int count = -1;
    int64_t total = -1;
    CaptureStdout();
    EXPECT_EQ(decodeFastq(&load_a, a.c_str(), &count, &total, block_a.data(), 64, recs_a), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "error decodeFastq: " + a + " changed since its records were counted\n");
    EXPECT_EQ(count, -1);

    CaptureStdout();
    ASSERT_EQ(decodeFastq(&load_b, b.c_str(), &count, &total, block_b.data(), 64, recs_b), recs_b);
    GetCapturedStdout();
    EXPECT_EQ(dumpRecords(recs_b, count), "s1=GG:20,20 | s2=TT:21,21");
}

// The text extractFastq read stays usable by decodeFastq for its own load
// while another load counts another file (the example file is settled, so
// its text is not read again: the mark made in the block shows).
TEST(TwoPassLoad, EachLoadKeepsItsOwnText)
{
    const std::string other = writeInput("@s1\nGG\n+\n55\n");
    const std::string path = std::string(EXAMPLES_DIR) + "/bee_virus_parents.fa";
    const int64_t size = inMeasure(path.c_str()) + 1;
    std::vector<char> block((size_t)size), other_block(64);
    TwoPassLoad load, other_load;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || std::max(st.st_ctime, st.st_mtime) > time(nullptr) - 5)
        GTEST_SKIP() << "the example file was changed moments ago";
    CaptureStdout();
    ASSERT_EQ(extractFastq(&load, path.c_str(), block.data(), size), 2);
    ASSERT_EQ(extractFastq(&other_load, other.c_str(), other_block.data(), 64), 1);
    GetCapturedStdout();
    ASSERT_EQ(block[1], 'g');
    block[1] = 'Q';
    SeqRecord recs[3] = {};
    int count = 0;
    int64_t total = 0;
    CaptureStdout();
    ASSERT_EQ(decodeFastq(&load, path.c_str(), &count, &total, block.data(), size, recs), recs);
    GetCapturedStdout();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(recs[0].name[0], 'Q');
}
