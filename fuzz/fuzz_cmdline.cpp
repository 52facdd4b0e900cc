// The command-line scan over an argument vector cut from the input at NUL
// bytes: whatever the words, the scan reads no argument past the last, a word
// option stays inside its field, and the positional start obeys 1 + 2k.
#include <cstdint>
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
    int p = scanOptions(argc, argv.data(), defs, 4);

    // the scan's own count of options, redone here the plain way
    int k = 0, last_without_value = 0;
    for (int i = 1; i < argc;) {
        int is_opt = 0;
        for (const OptionDef &d : defs)
            is_opt |= strcmp(argv[i], d.word) == 0;
        if (!is_opt) {
            i++;
            continue;
        }
        if (i + 1 >= argc) {
            last_without_value = 1;
            break;
        }
        k++;
        i += 2;
    }
    FUZZ_CHECK(p == (last_without_value ? -1 : 1 + 2 * k));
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
