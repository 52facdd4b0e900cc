// The hit tables' field reader against the suite's own (common/fields.h) and
// counting pass (common/lines.h), on inputs that cross the window's edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fields.h"
#include "common/lines.h"
#include "tools/hitcommon/hitfields.h"

namespace {

// What a conversion gave: kind of field, result, and the value or text.
struct Step {
    int kind;
    int64_t result;
    std::string text;
};

// Converts the whole input with one conversion chosen per step by the
// pattern (t text, i integer, f identity), cycling, through both readers.
std::vector<Step> convertAll(const std::string &input, const char *pattern, bool hit, int64_t cap)
{
    InFile in;
    inOpenMemory(&in, input.data(), (int64_t)input.size());
    std::vector<char> buf((size_t)cap);
    FieldReader fr;
    HitReader hr;
    if (hit)
        hitReaderInit(&hr, &in, buf.data(), cap);
    else
        fieldReaderInit(&fr, &in, buf.data(), cap);
    std::vector<Step> steps;
    const size_t n = strlen(pattern);
    for (size_t k = 0; steps.size() < 100000; k++) {
        const char c = pattern[k % n];
        Step s = {c, 0, ""};
        if (c == 't') {
            char text[10];
            s.result = hit ? hitText(&hr, text, sizeof text) : readText(&fr, text, sizeof text);
            s.text = text;
        } else if (c == 'i') {
            int32_t v = 7;
            s.result = hit ? hitInt32(&hr, &v) : readInt32(&fr, &v);
            s.text = std::to_string(v);
        } else {
            float v = 7;
            s.result = hit ? hitFloat(&hr, &v) : readFloat(&fr, &v);
            s.text = std::to_string(v);
        }
        steps.push_back(s);
        if (s.result == FIELD_END)
            break;
    }
    return steps;
}

std::vector<std::string> inputs()
{
    std::vector<std::string> v = {
        "",
        "a 1 2.5\n",
        "  \t\n a  -12 +7 x 1e3 nan -- - + 9223372036854775808 -9223372036854775809 0x1p3 .5 5. 12abc\n",
        "tail-without-line-feed 42",
        std::string(5000, 'n') + " 17 3.25\n",
        std::string(4093, ' ') + "123456789012 98.61\n",
        std::string("zero\0byte 5\n", 12),
    };
    // numbers and texts lying across the edge of a 4096-byte window
    std::string many;
    for (int k = 0; many.size() < 30000; k++)
        many += "tok" + std::to_string(k) + " " + std::to_string(k * 7919 - 5000) + " " + std::to_string(k % 100) +
                "." + std::to_string(k % 7) + (k % 5 ? " " : "\n");
    v.push_back(many);
    return v;
}

}  // namespace

TEST(HitReader, ConvertsAsTheSuitesFieldReader)
{
    for (const std::string &input : inputs())
        for (const char *pattern : {"tif", "iii", "ttf", "fit", "t"})
            for (int64_t cap : {4096, 1 << 16}) {
                std::vector<Step> want = convertAll(input, pattern, false, cap);
                std::vector<Step> got = convertAll(input, pattern, true, cap);
                ASSERT_EQ(got.size(), want.size()) << pattern << " " << input.substr(0, 40);
                for (size_t k = 0; k < got.size(); k++) {
                    EXPECT_EQ(got[k].result, want[k].result) << pattern << " step " << k;
                    EXPECT_EQ(got[k].text, want[k].text) << pattern << " step " << k;
                }
            }
}

TEST(HitReader, TalliesTheRowsTheCountingPassCounts)
{
    std::vector<std::string> tables = {
        "",
        "a\n",
        "a\nb",
        "\n\n\n",
        std::string(1998, 'x') + "\n",
        std::string(1999, 'x') + "\n",
        std::string(1999, 'x'),
        std::string(4000, 'x') + "\n" + std::string(3998, 'y'),
        std::string(9000, 'z') + "\nq 1\n",
    };
    for (const std::string &t : tables) {
        InFile in;
        inOpenMemory(&in, t.data(), (int64_t)t.size());
        LineCount count;
        ASSERT_EQ(countLines(&in, &count), 0);
        for (int64_t cap : {4096, 1 << 16}) {
            inOpenMemory(&in, t.data(), (int64_t)t.size());
            std::vector<char> buf((size_t)cap);
            HitReader r;
            hitReaderInit(&r, &in, buf.data(), cap);
            char text[8];
            while (hitText(&r, text, sizeof text) != FIELD_END) {
            }
            EXPECT_EQ(hitRows(&r), count.lines + count.lost_tail) << t.size() << " bytes, window " << cap;
        }
    }
}

TEST(HitReader, LinesForTheFastPath)
{
    const std::string t = "  a b\nc d\nno line feed";
    InFile in;
    inOpenMemory(&in, t.data(), (int64_t)t.size());
    char buf[4096];
    HitReader r;
    hitReaderInit(&r, &in, buf, sizeof buf);
    const char *p, *nl;
    ASSERT_TRUE(hitLine(&r, &p, &nl));
    // from the first unread byte to the last line feed read: white space
    // before the line is left to the token scans
    EXPECT_EQ(std::string(p, nl), "  a b\nc d");
    hitConsume(&r, p + 5);
    ASSERT_TRUE(hitLine(&r, &p, &nl));
    EXPECT_EQ(std::string(p, nl), "c d");
    hitConsume(&r, nl);
    EXPECT_FALSE(hitLine(&r, &p, &nl));
    char text[16];
    EXPECT_EQ(hitText(&r, text, sizeof text), 2);
    EXPECT_STREQ(text, "no");
}
