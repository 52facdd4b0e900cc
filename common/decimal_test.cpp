#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "common/decimal.h"
#include "common/fields.h"

namespace {

// The rule decimalRun must give: addDigit one digit at a time up to the first
// non-digit or the limit.
struct Expected {
    uint64_t magnitude;
    int64_t digits;
};

Expected byDigits(const char *p, const char *limit, uint64_t magnitude = 0)
{
    const char *q = p;
    for (; q < limit && isDigitByte((unsigned char)*q); q++)
        magnitude = addDigit(magnitude, (unsigned)(*q - '0'));
    return Expected{magnitude, q - p};
}

// Two pages, the second unreadable: a text placed to end at the first
// page's end can be converted with nothing after its limit to read.
class GuardedText {
public:
    GuardedText()
    {
        page_ = sysconf(_SC_PAGESIZE);
        void *m = mmap(nullptr, (size_t)(2 * page_), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = m == MAP_FAILED ? nullptr : (char *)m;
        if (base_ != nullptr)
            mprotect(base_ + page_, (size_t)page_, PROT_NONE);
    }
    ~GuardedText()
    {
        if (base_ != nullptr)
            munmap(base_, (size_t)(2 * page_));
    }
    bool ok() const { return base_ != nullptr; }
    // text copied so that its last byte is the last readable one
    const char *place(const std::string &text)
    {
        char *at = base_ + page_ - (long)text.size();
        memcpy(at, text.data(), text.size());
        return at;
    }
    const char *end() const { return base_ + page_; }

private:
    long page_ = 0;
    char *base_ = nullptr;
};

const uint64_t TWO_63 = (uint64_t)1 << 63;

}  // namespace

// Each run converts to the exact magnitude, or to FIELD_MAGNITUDE_BEYOND
// past 2^63, with its digit count, whatever stops it; the same run placed
// to end at an unreadable page converts the same without reading past it.
TEST(Decimal, RunsConvertAsDigitByDigit)
{
    struct Case {
        std::string digits;
        uint64_t want;   // the value, where it is worth stating
        bool stated;
    } cases[] = {
        {"0", 0, true},
        {"7", 7, true},
        {"42", 42, true},
        {"1234567", 1234567, true},
        {"12345678", 12345678, true},
        {"123456789", 123456789, true},
        {"9876543210", 9876543210ull, true},
        {"2147483647", (uint64_t)INT32_MAX, true},
        {"2147483648", (uint64_t)INT32_MAX + 1, true},
        {"4294967295", UINT32_MAX, true},
        {"4294967296", (uint64_t)UINT32_MAX + 1, true},
        {"123456789012345", 123456789012345ull, true},
        {"1234567890123456", 1234567890123456ull, true},
        {"12345678901234567", 12345678901234567ull, true},
        {"922337203685477580", TWO_63 / 10, true},
        {"9223372036854775807", TWO_63 - 1, true},
        {"9223372036854775808", TWO_63, true},
        {"9223372036854775809", FIELD_MAGNITUDE_BEYOND, true},
        {"9223372036854775810", FIELD_MAGNITUDE_BEYOND, true},
        {"18446744073709551615", FIELD_MAGNITUDE_BEYOND, true},
        {"18446744073709551616", FIELD_MAGNITUDE_BEYOND, true},
        {"99999999999999999999", FIELD_MAGNITUDE_BEYOND, true},
        {"00000000", 0, true},
        {"000000001", 1, true},
        {std::string(40, '0') + "2147483647", (uint64_t)INT32_MAX, true},
        {std::string(30, '0') + "9223372036854775808", TWO_63, true},
        {std::string(30, '0') + "9223372036854775809", FIELD_MAGNITUDE_BEYOND, true},
        {std::string("1") + std::string(30, '0'), FIELD_MAGNITUDE_BEYOND, true},
        {std::string(200, '9'), FIELD_MAGNITUDE_BEYOND, true},
        {"90000000000000000000000000000000000000000001", FIELD_MAGNITUDE_BEYOND, true},
        {"12", 0, false}, {"123", 0, false}, {"1234", 0, false}, {"12345", 0, false},
        {"123456", 0, false}, {"12345678901", 0, false}, {"123456789012", 0, false},
        {"1234567890123", 0, false}, {"12345678901234", 0, false}, {"123456789012345678", 0, false},
    };
    // the bytes that stop a run: white space, the bytes on either side of the
    // digits, bytes that are digits but for their high bit or that a sum
    // would carry out of, the end of a C string, the end of the bytes that
    // may be read
    const std::string stops[] = {".", " ", "\t", "\n", "/", ":", "\xb5", "\xba", "\xff", std::string(1, '\0'), "a", ""};
    GuardedText guard;
    ASSERT_TRUE(guard.ok());
    for (const Case &c : cases) {
        for (const std::string &stop : stops) {
            // what follows the stop must not be taken: more digits
            const std::string text = c.digits + stop + (stop.empty() ? "" : "123456789");
            for (int placed = 0; placed < 2; placed++) {
                const char *p = placed ? guard.place(text) : text.data();
                const char *limit = placed ? guard.end() : text.data() + text.size();
                uint64_t m = 0;
                const char *end = decimalRun(p, limit, &m);
                const Expected e = byDigits(p, limit);
                SCOPED_TRACE(c.digits + " stopped by byte " + std::to_string(stop.empty() ? -1 : (unsigned char)stop[0]));
                EXPECT_EQ(end - p, (int64_t)c.digits.size());
                EXPECT_EQ(end - p, e.digits);
                EXPECT_EQ(m, e.magnitude);
                if (c.stated) {
                    EXPECT_EQ(m, c.want);
                }
            }
        }
    }
}

// A limit anywhere inside a run ends it there: nothing at or after it is
// taken, and what a buffer's end cut off converts on from the magnitude the
// first piece gave to the same value as the whole run.
TEST(Decimal, LimitCutsTheRunAndTheRestGoesOn)
{
    const std::string runs[] = {
        "12345678901234567890123",
        "00000000000000000000009223372036854775807",
        "9223372036854775808",
        "92233720368547758090",
        "1844674407370955161518446744073709551615",
        std::string(17, '0') + "4294967296" + std::string(5, '7'),
    };
    GuardedText guard;
    ASSERT_TRUE(guard.ok());
    for (const std::string &run : runs) {
        const uint64_t whole = byDigits(run.data(), run.data() + run.size()).magnitude;
        for (size_t cut = 0; cut <= run.size(); cut++) {
            SCOPED_TRACE(run + " cut at " + std::to_string(cut));
            // the first piece ends at an unreadable page
            const char *p = guard.place(run.substr(0, cut));
            uint64_t m = 0;
            const char *end = decimalRun(p, guard.end(), &m);
            EXPECT_EQ(end, guard.end());
            EXPECT_EQ(m, byDigits(run.data(), run.data() + cut).magnitude);
            const std::string rest = run.substr(cut) + " ";
            end = decimalRun(rest.data(), rest.data() + rest.size(), &m);
            EXPECT_EQ(end - rest.data(), (int64_t)(run.size() - cut));
            EXPECT_EQ(m, whole);
        }
    }
}

// A run that does not begin with a digit takes nothing and leaves the
// magnitude it was given; so does an empty range.
TEST(Decimal, NoDigitTakesNothing)
{
    const std::string texts[] = {"-1", "+1", " 1", ".5", "x12345678", "/0", ":9", std::string("\0" "1", 2)};
    for (const std::string &t : texts) {
        for (uint64_t before : {(uint64_t)0, (uint64_t)12345, FIELD_MAGNITUDE_BEYOND}) {
            uint64_t m = before;
            EXPECT_EQ(decimalRun(t.data(), t.data() + t.size(), &m), t.data()) << t;
            EXPECT_EQ(m, before) << t;
        }
    }
    const char digits[] = "123";
    uint64_t m = 5;
    EXPECT_EQ(decimalRun(digits, digits, &m), digits);
    EXPECT_EQ(m, 5u);
}
