// The option words and the settings they record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hitcommon/hittable.h"
#include "tools/hitsieve/hitsieve.h"

using namespace hitsieve;

namespace {

// Puts the program name in front as argv[0] and builds a null-terminated char* array into the
// strings of args. args is a by-value copy, so it outlives the call. The result is whatever
// scanHitOptions returns: the path position, or -1.
int scan(HitOptions *o, std::vector<std::string> args)
{
    args.insert(args.begin(), "hitsieve");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return scanHitOptions("hitsieve", (int)args.size(), argv.data(), o);
}

}  // namespace

TEST(HitsieveOptions, DefaultsAreBuiltIn)
{
    const HitOptions o = defaultOptions();
    EXPECT_EQ(o.IMOD, 0);
    EXPECT_EQ(o.n_type, 0);
    EXPECT_EQ(o.edge_set, 2000);
    EXPECT_EQ(o.edge_flag, 0);
    EXPECT_EQ(o.tiles_flag, 0);
    EXPECT_EQ(o.mapNumber, 2);
    EXPECT_EQ(o.max_len, 100000);
    EXPECT_EQ(o.file_flag, 2);
}

TEST(HitsieveOptions, EveryWordSetsItsSetting)
{
    HitOptions o = defaultOptions();
    // 15 is the index of "t.txt": the program name plus seven option-value pairs come before it.
    EXPECT_EQ(scan(&o, {"-mod", "1", "-type", "2", "-edge", "500", "-tile", "3", "-map", "4", "-max", "5", "-file",
                    "6", "t.txt"}),
              15);
    EXPECT_EQ(o.IMOD, 1);
    EXPECT_EQ(o.n_type, 2);
    EXPECT_EQ(o.edge_set, 500);
    EXPECT_EQ(o.edge_flag, 1);
    EXPECT_EQ(o.tiles_flag, 3);
    EXPECT_EQ(o.mapNumber, 4);
    EXPECT_EQ(o.max_len, 5);
    EXPECT_EQ(o.file_flag, 6);
}

TEST(HitsieveOptions, ValueThatDoesNotConvertKeepsTheSettingButEdgeIsMarked)
{
    HitOptions o = defaultOptions();
    // A value that does not convert leaves edge_set at 2000, yet -edge still sets edge_flag.
    EXPECT_EQ(scan(&o, {"-edge", "abc", "t.txt"}), 3);
    EXPECT_EQ(o.edge_set, 2000);
    EXPECT_EQ(o.edge_flag, 1);
    // A leading space and trailing junk are tolerated: " -12x" gives -12.
    EXPECT_EQ(scan(&o, {"-edge", " -12x", "t.txt"}), 3);
    EXPECT_EQ(o.edge_set, -12);
}

TEST(HitsieveOptions, OnlyWholeWordsAreOptions)
{
    HitOptions o = defaultOptions();
    // "-edges" and "-e" are not options, so the path stays at position 1 and neither touches the
    // edge settings.
    EXPECT_EQ(scan(&o, {"-edges", "5", "t.txt"}), 1);
    EXPECT_EQ(scan(&o, {"-e", "5", "t.txt"}), 1);
    EXPECT_EQ(o.edge_flag, 0);
    EXPECT_EQ(o.edge_set, 2000);
    // a stray word before an option: the path position moves to "5"
    EXPECT_EQ(scan(&o, {"x", "-edge", "5", "t.txt"}), 3);
    // With the path first and the option after it, 3 is returned, the position of "500".
    EXPECT_EQ(scan(&o, {"t.txt", "-edge", "500"}), 3);
}

TEST(HitsieveOptions, OptionWithoutValue)
{
    HitOptions o = defaultOptions();
    // The missing-value message goes to stdout, so stdout is captured to check it alongside the
    // -1.
    testing::internal::CaptureStdout();
    EXPECT_EQ(scan(&o, {"t.txt", "-max"}), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR main:: option -max has no value\n");
}
