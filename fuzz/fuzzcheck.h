// A failed expectation inside a fuzz target: say which one, then abort so that
// libFuzzer saves the input as a crash.
#pragma once
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            abort();                                                                       \
        }                                                                                  \
    } while (0)

#include <cstring>
#include <string>

// Whether the integer text (an optional sign and decimal digits, as a
// conversion consumed them) fits a signed integer of `bits` bits (32 or 64):
// the reference for the readers' range rule, by comparing digit strings.
inline bool fitsBits(const char *text, size_t len, int bits)
{
    size_t i = 0;
    bool neg = false;
    if (i < len && (text[i] == '+' || text[i] == '-'))
        neg = text[i++] == '-';
    while (i + 1 < len && text[i] == '0')
        i++;
    const std::string digits(text + i, len - i);
    const char *limit = bits == 32 ? (neg ? "2147483648" : "2147483647")
                                   : (neg ? "9223372036854775808" : "9223372036854775807");
    const size_t n = strlen(limit);
    return digits.size() < n || (digits.size() == n && digits <= limit);
}

// One "%ld" conversion from fp, a stream over text: 1 with the value and
// whether it fits `bits` bits, 0 when the field is no number, EOF.
inline int scanNumber(FILE *fp, const std::string &text, int bits, long *value, bool *fits)
{
    const long at = ftell(fp);
    int from = 0, to = 0;
    const int got = fscanf(fp, " %n%ld%n", &from, value, &to);
    if (got == 1)
        *fits = fitsBits(text.data() + at + from, (size_t)(to - from), bits);
    return got;
}
