// The complement of a base, written once for the suite.  Its users differ in
// which case they complement and in what every other byte becomes, each by a
// rule its output has always followed; complementTable builds a user's table
// from the one pairing and that rule, at compile time.
#pragma once
#include <array>

enum ComplementCase { COMPLEMENT_UPPER, COMPLEMENT_LOWER };

// `other` for a table that leaves every byte but the four bases as it is
constexpr int KEEP_OTHER_BYTES = -1;

constexpr std::array<char, 256> complementTable(ComplementCase which, int other)
{
    std::array<char, 256> to{};
    for (int c = 0; c < 256; c++)
        to[c] = other == KEEP_OTHER_BYTES ? (char)c : (char)other;
    // A-T and C-G: each base of "ACGT" pairs with the one as far from the other end
    const char *bases = which == COMPLEMENT_UPPER ? "ACGT" : "acgt";
    for (int k = 0; k < 4; k++)
        to[(unsigned char)bases[k]] = bases[3 - k];
    return to;
}
