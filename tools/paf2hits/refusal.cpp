/*
 * Formats a refusal message into its fixed text buffer, returning -1 so callers can return it
 * directly.
 */
#include "tools/paf2hits/refusal.h"

#include <cstdarg>

#include "common/refusal.h"

int refuse(Refusal *r, const char *path, int64_t line, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    refusalText(r->text, sizeof r->text, path, line, LINE_COMPACT, fmt, ap);
    va_end(ap);
    return -1;
}
