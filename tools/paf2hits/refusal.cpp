#include "tools/paf2hits/refusal.h"

#include <cstdarg>
#include <cstdio>

int refuse(Refusal *r, const char *path, int64_t line, const char *fmt, ...)
{
    int n = line > 0 ? snprintf(r->text, sizeof r->text, "%s:%lld: ", path, (long long)line)
                     : snprintf(r->text, sizeof r->text, "%s: ", path);
    if (n < 0 || (size_t)n >= sizeof r->text)
        return -1;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(r->text + n, sizeof r->text - (size_t)n, fmt, ap);
    va_end(ap);
    return -1;
}
