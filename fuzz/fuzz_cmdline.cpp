// The command-line scan over an argument vector cut from the input at NUL
// bytes: whatever the words, the scan reads no argument past the last, a word
// option stays inside its field, the positional start obeys 1 + 2k, and an
// integer value beyond an int refuses the line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/cmdline.h"
#include "fuzz/fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> words{"prog"};
    std::string cur;
    for (size_t i = 0; i < size && words.size() < 64; i++) {
        if (data[i] == 0) {
            words.push_back(cur);
            cur.clear();
        } else {
            cur.push_back((char)data[i]);
        }
    }
    if (!cur.empty())
        words.push_back(cur);
    // each argument in its own allocation, so that a read past one is caught
    std::vector<char *> argv;
    for (const std::string &w : words) {
        char *a = (char *)malloc(w.size() + 1);
        memcpy(a, w.c_str(), w.size() + 1);
        argv.push_back(a);
    }
    int argc = (int)argv.size();
    argv.push_back(nullptr);

    int edge = 2000, num = 1, len = 10, seen_edge = 0;
    char name[30];
    strcpy(name, "Contig");
    const OptionDef defs[] = {
        {"-edge", &edge, nullptr, 0, &seen_edge},
        {"-num", &num, nullptr, 0, nullptr},
        {"-len", &len, nullptr, 0, nullptr},
        {"-name", nullptr, name, (int)sizeof name, nullptr},
    };
    int p = scanOptions(argc, argv.data(), defs, 4, "fuzz");

    // the scan's own count of options, redone here the plain way; the first
    // integer value beyond an int, or an option without a value, ends it
    int k = 0, refused = 0;
    for (int i = 1; i < argc;) {
        const OptionDef *opt = nullptr;
        for (const OptionDef &d : defs)
            if (strcmp(argv[i], d.word) == 0)
                opt = &d;
        if (opt == nullptr) {
            i++;
            continue;
        }
        if (i + 1 >= argc) {
            refused = OPTION_NO_VALUE;
            break;
        }
        long w;
        int from = 0, to = 0;
        if (opt->value != nullptr && sscanf(argv[i + 1], " %n%ld%n", &from, &w, &to) == 1 &&
            !fitsBits(argv[i + 1] + from, (size_t)(to - from), 32)) {
            refused = OPTION_OUT_OF_RANGE;
            break;
        }
        k++;
        i += 2;
    }
    FUZZ_CHECK(p == (refused != 0 ? refused : 1 + 2 * k));
    FUZZ_CHECK(memchr(name, 0, sizeof name) != nullptr);
    for (int pos = -1; pos < argc + 4; pos++) {
        const char *a = argumentAt(argc, argv.data(), pos);
        FUZZ_CHECK((a != nullptr) == (pos >= 0 && pos < argc));
        FUZZ_CHECK(a == nullptr || a == argv[pos]);
    }
    for (int i = 0; i < argc; i++)
        free(argv[i]);
    return 0;
}
