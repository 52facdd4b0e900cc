// The printing of plain lines straight from a line map against the
// token-by-token conversion: a reader without a padded window never maps a
// line, so the two runs below take different paths over the same records
// and must print the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/hitcommon/hit_testutil.h"
#include "tools/hitsieve2/hitsieve2.h"

using namespace hitsieve2;

namespace {

// Starts at -1 so that a field the run never set is easy to tell apart from a real count of 0.
struct Printed {
    int64_t records = -1;
    int64_t short_records = -1;
    int64_t rows = -1;
    std::string out;
};

Printed printAll(const std::string &table, bool padded, int64_t cap)
{
    InFile in;
    inOpenMemory(&in, table.data(), (int64_t)table.size());
    // The buffer always has room for the pad after the window. Both readers get the same size, and
    // the plain reader is simply told the pad is 0.
    std::vector<char> buf((size_t)(cap + HIT_PAD));
    HitReader r;
    hitReaderInit(&r, &in, buf.data(), cap, padded ? HIT_PAD : 0);
    // An empty HitRows with n_rows 0 stores nothing, so the run only prints.
    HitRows none;
    Printed p;
    OutCapture c;
    OutBuf *out = captureStart(&c);
    p.records = relabelRecords(&none, &r, out, &p.short_records);
    // The rows as the reader counted them, compared between the two readers alongside the records.
    p.rows = hitRows(&r);
    p.out = captureEnd(&c);
    return p;
}

void expectSamePrinting(const std::string &table, const std::string &what)
{
    // 4096 makes lines cross window refills often, while 1 << 16 holds most tables in one window.
    for (int64_t cap : {4096, 1 << 16}) {
        const Printed mapped = printAll(table, true, cap);
        const Printed plain = printAll(table, false, cap);
        EXPECT_EQ(mapped.records, plain.records) << what << ", window " << cap;
        EXPECT_EQ(mapped.short_records, plain.short_records) << what << ", window " << cap;
        EXPECT_EQ(mapped.rows, plain.rows) << what << ", window " << cap;
        EXPECT_EQ(mapped.out, plain.out) << what << ", window " << cap;
    }
}

// 13 tokens. The query splits into SRR059298.2.2.c0 and 7868, and the reference ends in _0, so it
// gives 0.
const char *const PLAIN = "hit 37 SRR059298.2.2.c0_x7868 gi|71480055|ref|NC-004830.2|_0 0 72 7868 7940 R 72 98.61 72 10140";

// The plain line with token k replaced.
std::string withToken(int k, const std::string &token)
{
    std::vector<std::string> t;
    std::string line = PLAIN, cur;
    for (char ch : line) {
        if (ch == ' ') {
            t.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    t.push_back(cur);
    // k counts from 0, so token k is column k + 1; for example, withToken(3, ...) replaces the
    // reference name.
    t[(size_t)k] = token;
    std::string s;
    for (size_t i = 0; i < t.size(); i++)
        s += (i ? " " : "") + t[i];
    return s;
}

}  // namespace

TEST(PlainLines, PrintAsTheTokenByTokenConversion)
{
    const std::string plain = PLAIN;
    struct Case {
        const char *what;
        std::string line;
    } cases[] = {
        {"plain", plain},
        {"numbers not in their printed form", withToken(1, "05")},
        {"minus zero", withToken(4, "-0")},
        {"plus sign", withToken(5, "+5")},
        {"negative", withToken(6, "-5")},
        {"nine digits", withToken(7, "123456789")},
        {"ten digits", withToken(9, "1234567890")},
        {"nineteen digits", withToken(11, "9223372036854775808")},
        {"number with a tail", withToken(12, "12abc")},
        {"tag of 60", withToken(0, std::string(60, 't'))},
        {"tag of 61", withToken(0, std::string(61, 't'))},
        {"direction of 63", withToken(8, std::string(63, 'F'))},
        {"direction of 64", withToken(8, std::string(64, 'F'))},
        {"identity of 64", withToken(10, std::string(64, '9'))},
        {"query of 71 and 72", withToken(2, std::string(64, 'r') + "_x1234") + "\n" +
                                    withToken(2, std::string(65, 'r') + "_x1234")},
        {"query without an underscore", withToken(2, "plainread")},
        {"underscore far from the end", withToken(2, "r_x" + std::string(40, '7'))},
        {"two underscores 16 apart", withToken(2, "a_" + std::string(14, 'b') + "_x12")},
        {"short names at the start", "t 1 q_x1 r_2 0 72 7868 7940 R 72 98.61 72 10140"},
        {"query ending at its underscore", withToken(2, "read_")},
        {"read name over 60", withToken(2, std::string(62, 'r') + "_x1")},
        {"reference without an underscore", withToken(3, "chr1")},
        {"reference numbers", withToken(3, "ctg_-12") + "\n" + withToken(3, "ctg_+7") + "\n" +
                                  withToken(3, "ctg_12abc") + "\n" + withToken(3, "ctg_99999999999999999999")},
        {"reference over 60", withToken(3, std::string(58, 'c') + "_123")},
        {"high bytes", withToken(0, "h\xc3\xa9t")},
        {"tab between columns", "hit\t" + plain.substr(4)},
        {"two blanks", "hit  " + plain.substr(4)},
        {"carriage return", plain + "\r"},
        {"blank at the end", plain + " "},
        {"leading blanks", "   " + plain},
        {"a fourteenth column", plain + " extra"},
        {"twelve columns", plain.substr(0, plain.rfind(' '))},
        {"zero byte", std::string("hi\0t 37", 7) + plain.substr(6)},
        {"control byte", "hit\x01 " + plain.substr(4)},
        // the last white space of the first 64 bytes, between plain columns
        {"control byte ending a 64-byte block",
         "hit 3 " + std::string(47, 's') + "_x1 r_0\x1c" + "1234 72 7868 7940 R 72 98.61 72 10140"},
        {"blank line between", plain + "\n\n" + plain},
        {"no line feed at the end", plain},
        {"long line", withToken(2, std::string(600, 'q') + "_x1")},
    };
    // The cases sit on the limits named in their labels (60 and 61, 63 and 64, a query of 71 and
    // 72), on odd separators and bytes, and on faulty records. The runs must only agree with each
    // other, whatever the result is.
    for (const Case &c : cases) {
        // alone, and among plain lines (the last without a line feed)
        expectSamePrinting(c.line + "\n", c.what);
        // Placing the case between plain lines, with the last one lacking a line feed, tests how
        // it interacts with its neighbours and the end of input.
        expectSamePrinting(plain + "\n" + c.line + "\n" + plain, c.what);
    }
}

TEST(PlainLines, AcrossTheWindowsEdge)
{
    // lines of every length around the 4096-byte window, so that a line map
    // would reach past what was read, and the window refills mid-line
    std::string table;
    // Tags of 1 to 70 bytes and a blank line after every ninth line give lines of shifting lengths
    // over about ten 4096-byte windows.
    for (int k = 0; table.size() < 40000; k++) {
        table += withToken(0, std::string((size_t)(1 + k % 70), 'a' + (char)(k % 26)));
        table += k % 9 == 0 ? "\n\n" : "\n";
    }
    expectSamePrinting(table, "many lines");
}

TEST(PlainLines, MappedRunPrintsTheConvertedValues)
{
    // the lines the map takes still come out relabelled
    const Printed p = printAll(std::string(PLAIN) + "\n" + withToken(3, "ctg_12") + "\n", true, 4096);
    EXPECT_EQ(p.records, 2);
    EXPECT_EQ(p.short_records, 0);
    // Worked output: the reference ctg_12 gives 12 where PLAIN's _0 gives 0, and every other
    // column is printed as in the first line.
    EXPECT_EQ(p.out, "hit 37 SRR059298.2.2.c0 7868 0 0 72 7868 7940 R 72 98.61 72 10140\n"
                     "hit 37 SRR059298.2.2.c0 7868 12 0 72 7868 7940 R 72 98.61 72 10140\n");
}
