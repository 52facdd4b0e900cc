/*
 * Formats the reasons for refusing an input and prints them on standard error. Each line has the
 * form program, path (when known), then reason. `faultReason` turns a `NumberFault` into its
 * reason text by its kind. `refusalText` puts "PATH: " with an optional line number in front of a
 * formatted reason. `keepRefusal` stores that text in a `RefusalText` so the driver can print it
 * later with `printRefusal`. `refuse` and `refuseFault` print at once.
 */
#include "common/refusal.h"

#include <cstdio>

#include "common/fields.h"

void faultReason(const NumberFault *f, char *buf, size_t cap)
{
    // Any kind other than token, truncated or too long, `FAULT_RANGE` included, falls to
    // `rangeReason`.
    if (f->kind == FAULT_TOKEN)
        fieldReason(buf, cap, f->line, f->column, f->expected != nullptr ? f->expected : "a number", f->text);
    else if (f->kind == FAULT_TRUNCATED)
        truncatedReason(buf, cap, f->fields, f->of);
    else if (f->kind == FAULT_TOO_LONG)
        snprintf(buf, cap, "line %lld: column %d: %s", (long long)f->line, f->column, f->text);
    else
        rangeReason(buf, cap, f->line, f->column, f->text, f->bits);
}

void refusalText(char *buf, size_t cap, const char *path, int64_t line, int style, const char *fmt, va_list ap)
{
    const int n = line <= 0              ? snprintf(buf, cap, "%s: ", path)
                  : style == LINE_COMPACT ? snprintf(buf, cap, "%s:%lld: ", path, (long long)line)
                                          : snprintf(buf, cap, "%s: line %lld: ", path, (long long)line);
    // `snprintf` returns the length it wanted, so a prefix that fills or overflows `buf` leaves no
    // room; starting the reason at `buf + n` would write past the end.
    if (n < 0 || (size_t)n >= cap)
        return;
    vsnprintf(buf + n, cap - (size_t)n, fmt, ap);
}

int keepRefusal(RefusalText *r, const char *path, int64_t line, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    refusalText(r->text, sizeof r->text, path, line, r->style, fmt, ap);
    va_end(ap);
    return -1;
}

void printRefusal(const char *program, const char *text)
{
    fprintf(stderr, "%s: %s\n", program, text);
}

void vrefuse(const char *program, const char *path, const char *fmt, va_list ap)
{
    // A reason longer than 1023 bytes is cut there.
    char reason[1024];
    vsnprintf(reason, sizeof reason, fmt, ap);
    fprintf(stderr, "%s: %s: %s\n", program, path != nullptr ? path : "(no path)", reason);
}

void refuse(const char *program, const char *path, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vrefuse(program, path, fmt, ap);
    va_end(ap);
}

void refuseFault(const char *program, const char *path, const NumberFault *f)
{
    char reason[256];
    faultReason(f, reason, sizeof reason);
    // The reason goes through "%s" so that a '%' in the quoted field text is printed as written,
    // not read as a format.
    refuse(program, path, "%s", reason);
}
