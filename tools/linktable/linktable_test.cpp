#include "tools/linktable/linktable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/testutil.h"
#include "tools/linktable/testtables.h"

static std::vector<int64_t> rowOf(const LinkTable &t, int64_t r)
{
    return {t.ref_index[r],   t.merge_index[r], t.strand[r],   t.ref_start[r], t.ref_end[r],
            t.merge_start[r], t.merge_end[r],   t.col9[r],     t.col10[r]};
}

static std::vector<std::string> namesOf(const LinkTable &t)
{
    std::vector<std::string> out;
    for (size_t p = 0; p < t.names.size(); p += out.back().size() + 1)
        out.emplace_back(t.names.data() + p);
    return out;
}

TEST(LinkTableRead, ConvertsTenFieldsPerLink)
{
    LinkTable t = linksFromText("seq1 0 2 1 100 200 5 105 60 99\nseq2 1 3 0 7 9 0 2 1 2\n", MERGE_INDEX_64);
    ASSERT_EQ(t.rows, 2);
    EXPECT_EQ(rowOf(t, 0), (std::vector<int64_t>{0, 2, 1, 100, 200, 5, 105, 60, 99}));
    EXPECT_EQ(rowOf(t, 1), (std::vector<int64_t>{1, 3, 0, 7, 9, 0, 2, 1, 2}));
    EXPECT_EQ(namesOf(t), (std::vector<std::string>{"seq1", "seq2"}));
    EXPECT_EQ(t.long_name_row, -1);
}

TEST(LinkTableRead, LinkSpanningLinesIsOneLink)
{
    LinkTable t = linksFromText("a 1 2\n3 4\n5 6 7\n8 9\n", MERGE_INDEX_64);
    ASSERT_EQ(t.rows, 1);
    EXPECT_EQ(rowOf(t, 0), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(LinkTableRead, FieldThatIsNotANumberEndsTheLinkAndStartsTheNext)
{
    LinkTable t = linksFromText("a 1 x 2 3 4 5 6 7 8 9\n", MERGE_INDEX_64);
    ASSERT_EQ(t.rows, 2);
    EXPECT_EQ(rowOf(t, 0), (std::vector<int64_t>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rowOf(t, 1), (std::vector<int64_t>{2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_EQ(namesOf(t), (std::vector<std::string>{"a", "x"}));
}

TEST(LinkTableRead, NameAloneAtTheEndIsALinkOfZeros)
{
    LinkTable t = linksFromText("a 1 2 3 4 5 6 7 8 9\nlonely", MERGE_INDEX_32);
    ASSERT_EQ(t.rows, 2);
    EXPECT_EQ(rowOf(t, 1), (std::vector<int64_t>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(LinkTableRead, MergeIndexWidthFollowsTheTool)
{
    const char *text = "a 1 4294967297 +7 007 -3 6 7 8 9\n";
    LinkTable wide = linksFromText(text, MERGE_INDEX_64);
    LinkTable narrow = linksFromText(text, MERGE_INDEX_32);
    EXPECT_EQ(wide.merge_index[0], 4294967297);
    EXPECT_EQ(narrow.merge_index[0], 1);
    EXPECT_EQ(rowOf(narrow, 0), (std::vector<int64_t>{1, 1, 7, 7, -3, 6, 7, 8, 9}));
}

TEST(LinkTableRead, EmptyAndBlankInputsHaveNoLinks)
{
    EXPECT_EQ(linksFromText("", MERGE_INDEX_64).rows, 0);
    EXPECT_EQ(linksFromText(" \n\n\t\n", MERGE_INDEX_64).rows, 0);
}

TEST(LinkTableRead, NameOfHundredCharactersIsMarkedAndCut)
{
    std::string ok(99, 'n'), big(100, 'b');
    LinkTable t = linksFromText(ok + " 0 0 0 0 0 0 0 0 0\n" + big + " 1 1 1 1 1 1 1 1 1\n" + big + "x 2\n",
                           MERGE_INDEX_32);
    ASSERT_EQ(t.rows, 3);
    EXPECT_EQ(t.long_name_row, 1);
    EXPECT_EQ(t.long_name_len, 100);
    EXPECT_EQ(namesOf(t), (std::vector<std::string>{ok, std::string(99, 'b'), std::string(99, 'b')}));
    EXPECT_EQ(rowOf(t, 1), (std::vector<int64_t>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
    char msg[200];
    ASSERT_EQ(longNameMessage(&t, msg, sizeof msg), 1);
    EXPECT_STREQ(msg, "ERROR link 1: link_name of 100 characters, the limit is 99");
}

// Links beyond the counted lines: a long line of many links and no line end.
TEST(LinkTableLoad, KeepsEveryLinkBeyondTheCountedLines)
{
    std::string text = "first 0 0 0 0 0 0 0 0 0\n";
    char link[64];
    for (int i = 1; i < 3000; i++) {
        snprintf(link, sizeof link, "l%d %d 0 0 0 0 0 0 %d 0 ", i, i, i);
        text += link;
    }
    std::string path = tempDir() + "/t.links";
    writeFile(path, text);
    LinkTable t;
    ASSERT_EQ(loadLinkTable(path.c_str(), &t, MERGE_INDEX_64, 1), 0);
    ASSERT_EQ(t.rows, 3000);
    ASSERT_GE((int64_t)t.col10.size(), t.rows);
    for (int i = 1; i < 3000; i++) {
        ASSERT_EQ(t.ref_index[i], i);
        ASSERT_EQ(t.col10[i], 0);
        ASSERT_EQ(t.col9[i], i);
    }
    EXPECT_EQ(namesOf(t).back(), "l2999");
}

// The names are stored once, in room the table's own length bounds, so they
// never move while the table is read; an input of unknown length (a pipe)
// still keeps every name.
TEST(LinkTableLoad, NamesStoredInRoomSizedByTheInput)
{
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += "link" + std::to_string(i) + " 0 1 0 2 3 4 5 6 7\n";
    text += "last 1";
    std::string path = tempDir() + "/n.links";
    writeFile(path, text);
    LinkTable t;
    ASSERT_EQ(loadLinkTable(path.c_str(), &t, MERGE_INDEX_32, 1), 0);
    EXPECT_GE(t.names.capacity(), text.size() + 1);
    std::vector<std::string> names = namesOf(t);
    ASSERT_EQ(names.size(), 5001u);
    EXPECT_EQ(names[4999], "link4999");
    EXPECT_EQ(names[5000], "last");

    // 1000 links fit the pipe's buffer, so one write fills it
    const std::string piped = text.substr(0, text.find("link1000 "));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], piped.data(), piped.size()), (ssize_t)piped.size());
    close(fds[1]);
    InFile in = {fds[0], nullptr, 0, 0, 0};
    LinkTable p;
    ASSERT_EQ(allocateLinkColumns(&p, 1), 0);
    ASSERT_EQ(readLinks(&in, &p, MERGE_INDEX_32, 1), 0);
    inClose(&in);
    names.resize(1000);
    EXPECT_EQ(namesOf(p), names);
}

TEST(LinkTableLoad, UnopenableTableIsReportedAsTheTableFile)
{
    std::string dir = tempDir();
    for (std::string path : {dir + "/missing.links", dir}) {
        LinkTable t;
        testing::internal::CaptureStdout();
        int rc = loadLinkTable(path.c_str(), &t, MERGE_INDEX_32, 0);
        fflush(stdout);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR main:: reads group file \n");
    }
}

TEST(LinkOptions, PositionalArgumentsFollowTheRecognisedOptions)
{
    struct Case {
        std::vector<const char *> args;
        int pos;
        int fastq_flag;
        int name_flag;
    } cases[] = {
        {{"p", "t", "r", "m", "o"}, 1, 1, 0},
        {{"p", "-fastq", "abc", "t", "r", "m", "o"}, 3, 1, 0},
        {{"p", "-name", "5", "-fastq", "-2", "t"}, 5, -2, 5},
        {{"p", "t", "-Name", "5"}, 1, 1, 0},
        {{"p", "t", "r", "-name", "3"}, 3, 1, 3},
    };
    for (const Case &c : cases) {
        LinkSettings s;
        int pos = scanLinkOptions((int)c.args.size(), (char **)c.args.data(), &s);
        EXPECT_EQ(pos, c.pos) << c.args[1];
        EXPECT_EQ(s.fastq_flag, c.fastq_flag) << c.args[1];
        EXPECT_EQ(s.name_flag, c.name_flag) << c.args[1];
    }
}

TEST(LinkOptions, OptionWithoutValueIsRefused)
{
    const char *args[] = {"p", "t", "-fastq"};
    LinkSettings s;
    testing::internal::CaptureStdout();
    int pos = scanLinkOptions(3, (char **)args, &s);
    fflush(stdout);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR main:: option -fastq has no value\n");
}
