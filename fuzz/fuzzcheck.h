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

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// A reader's buffer of exactly caps[pick % 4] bytes (in *cap), so that a
// read past it is caught; the choice varies where pieces straddle refills.
inline std::unique_ptr<char[]> exactBuffer(const int64_t (&caps)[4], size_t pick, int64_t *cap)
{
    *cap = caps[pick % 4];
    return std::unique_ptr<char[]>(new char[*cap]);
}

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
// whether it fits `bits` bits, 0 when the field is no number, EOF when the
// input has ended (nothing but white space left).
inline int scanNumber(FILE *fp, const std::string &text, int bits, long *value, bool *fits)
{
    const long at = ftell(fp);
    int from = 0, to = 0;
    const int got = fscanf(fp, " %n%ld%n", &from, value, &to);
    if (got == 1)
        *fits = fitsBits(text.data() + at + from, (size_t)(to - from), bits);
    if (got == EOF && at >= 0) {
        // EOF only when nothing but white space was left (a lone sign at the
        // very end is a field that is no number, not the input's end)
        for (size_t i = (size_t)at; i < text.size(); i++)
            if (!strchr(" \t\n\v\f\r", text[i]) || text[i] == 0)
                return 0;
    }
    return got;
}

// One "%f" conversion from fp, a stream over text: 1 with the value, 0 when
// the field is no real number, EOF when the input has ended (nothing but
// white space left), as scanNumber tells them apart.
inline int scanReal(FILE *fp, const std::string &text, float *value)
{
    const long at = ftell(fp);
    const int got = fscanf(fp, " %f", value);
    if (got == EOF && at >= 0) {
        for (size_t i = (size_t)at; i < text.size(); i++)
            if (!strchr(" \t\n\v\f\r", text[i]) || text[i] == 0)
                return 0;
    }
    return got;
}

// One "%s" conversion from fp into buf (room for the whole text): 1, or EOF
// when the input has ended.
inline int scanWord(FILE *fp, char *buf)
{
    return fscanf(fp, " %s", buf);
}

// Where the stream conversion of a table of `columns` columns, taken column
// by column, first fails: the records before it, the column (0 when every
// record converts) and the kind the caller's column(fp, col) gave.  Column 1
// is a word; column(fp, col) converts column col (2 and on) and returns -1
// when it converts, else the fault's kind (0 or more).
struct StreamFault {
    int64_t records = 0;
    int column = 0, kind = 0;
};

template <class Column>
StreamFault firstFault(const std::string &text, int columns, Column column)
{
    StreamFault f;
    if (text.empty())
        return f;
    FILE *fp = fmemopen((void *)text.data(), text.size(), "r");
    FUZZ_CHECK(fp != nullptr);
    std::string word(text.size() + 1, 0);
    for (;; f.records++) {
        if (scanWord(fp, &word[0]) == EOF)
            break;
        for (int col = 2; col <= columns && f.column == 0; col++) {
            const int kind = column(fp, col);
            if (kind >= 0) {
                f.column = col;
                f.kind = kind;
            }
        }
        if (f.column != 0)
            break;
    }
    fclose(fp);
    return f;
}
