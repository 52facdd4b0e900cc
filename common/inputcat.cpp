// Reads inputs through the input layer and writes their bytes to standard
// output, or counts their line feeds (-l): for measuring the layer against
// other readers by hand (e.g. `igzip -dc x.gz | wc -l` against
// `inputcat -l x.gz`), and for trying a kind of input from the shell.
// -p reads through inMeasure and inOpen, the multi-pass way (decoded copy).
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "common/infile.h"

int main(int argc, char **argv)
{
    int count = 0, passes = 0, first = 1;
    for (; first < argc && argv[first][0] == '-' && argv[first][1] != 0; first++) {
        if (strcmp(argv[first], "-l") == 0)
            count = 1;
        else if (strcmp(argv[first], "-p") == 0)
            passes = 1;
        else
            break;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: inputcat [-l] [-p] PATH...\n");
        return 1;
    }
    const int64_t cap = 4 << 20;
    std::unique_ptr<char[]> buf(new char[cap]);
    long long lines = 0;
    for (int a = first; a < argc; a++) {
        InFile in;
        if (passes && inMeasure(argv[a]) < 0) {
            fprintf(stderr, "inputcat: %s: %s\n", argv[a], inOpenError());
            return 1;
        }
        if ((passes ? inOpen(&in, argv[a]) : inOpenStream(&in, argv[a])) != 0) {
            fprintf(stderr, "inputcat: %s: %s\n", argv[a], inOpenError());
            return 1;
        }
        for (;;) {
            int64_t n = inRead(&in, buf.get(), cap);
            if (n < 0) {
                fprintf(stderr, "inputcat: %s: %s\n", argv[a], inReadError(&in));
                return 1;
            }
            if (n == 0)
                break;
            if (count) {
                // a loop the compiler vectorises, as wc does: memchr per line
                // would time the counting rather than the reading
                const char *p = buf.get();
                long long k = 0;
                for (int64_t i = 0; i < n; i++)
                    k += p[i] == '\n';
                lines += k;
            } else if (fwrite(buf.get(), 1, (size_t)n, stdout) != (size_t)n) {
                return 1;
            }
        }
        inClose(&in);
    }
    if (count)
        printf("%lld\n", lines);
    return fclose(stdout) == 0 ? 0 : 1;
}
