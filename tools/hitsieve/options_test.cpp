// The option words and the settings they record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve/hitsieve_state.h"

using namespace hitsieve;

namespace {

const HitSettings SETTINGS = {&IMOD, &n_type, &edge_set, &edge_flag, &tiles_flag, &mapNumber, &max_len, &file_flag};

int scan(std::vector<std::string> args)
{
    args.insert(args.begin(), "hitsieve");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return scanHitOptions((int)args.size(), argv.data(), SETTINGS);
}

void resetSettings()
{
    IMOD = n_type = tiles_flag = edge_flag = 0;
    edge_set = 2000;
    mapNumber = 2;
    max_len = 100000;
    file_flag = 2;
}

}  // namespace

TEST(HitsieveOptions, DefaultsAreBuiltIn)
{
    // nothing in this test binary scans options before this test
    EXPECT_EQ(IMOD, 0);
    EXPECT_EQ(n_type, 0);
    EXPECT_EQ(edge_set, 2000);
    EXPECT_EQ(edge_flag, 0);
    EXPECT_EQ(tiles_flag, 0);
    EXPECT_EQ(mapNumber, 2);
    EXPECT_EQ(max_len, 100000);
    EXPECT_EQ(file_flag, 2);
}

TEST(HitsieveOptions, EveryWordSetsItsSetting)
{
    resetSettings();
    EXPECT_EQ(scan({"-mod", "1", "-type", "2", "-edge", "500", "-tile", "3", "-map", "4", "-max", "5", "-file",
                    "6", "t.txt"}),
              15);
    EXPECT_EQ(IMOD, 1);
    EXPECT_EQ(n_type, 2);
    EXPECT_EQ(edge_set, 500);
    EXPECT_EQ(edge_flag, 1);
    EXPECT_EQ(tiles_flag, 3);
    EXPECT_EQ(mapNumber, 4);
    EXPECT_EQ(max_len, 5);
    EXPECT_EQ(file_flag, 6);
}

TEST(HitsieveOptions, ValueThatDoesNotConvertKeepsTheSettingButEdgeIsMarked)
{
    resetSettings();
    EXPECT_EQ(scan({"-edge", "abc", "t.txt"}), 3);
    EXPECT_EQ(edge_set, 2000);
    EXPECT_EQ(edge_flag, 1);
    EXPECT_EQ(scan({"-edge", " -12x", "t.txt"}), 3);
    EXPECT_EQ(edge_set, -12);
}

TEST(HitsieveOptions, OnlyWholeWordsAreOptions)
{
    resetSettings();
    EXPECT_EQ(scan({"-edges", "5", "t.txt"}), 1);
    EXPECT_EQ(scan({"-e", "5", "t.txt"}), 1);
    EXPECT_EQ(edge_flag, 0);
    EXPECT_EQ(edge_set, 2000);
    // a stray word before an option: the path position moves to "5"
    EXPECT_EQ(scan({"x", "-edge", "5", "t.txt"}), 3);
    EXPECT_EQ(scan({"t.txt", "-edge", "500"}), 3);
}

TEST(HitsieveOptions, OptionWithoutValue)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(scan({"t.txt", "-max"}), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR main:: option -max has no value\n");
}
