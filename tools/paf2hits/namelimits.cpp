/*
 * Checks, before anything is written, that the names each hit table needs fit the fixed fields of
 * its reader. checkHits13Names also counts the characters added around the names, so it needs the
 * HitOrder's target indices. Rows are checked in file order, and the first name that is too long
 * is refused through tooLong, which quotes at most QUOTED_NAME_MAX of its characters.
 */
#include "tools/paf2hits/namelimits.h"

int decimalDigits(int64_t v)
{
    int n = 1;
    for (; v >= 10; v /= 10)
        n++;
    return n;
}

static int tooLong(const NameTable *names, int32_t id, const char *what, int64_t len, int64_t max,
                   const char *table, const char *path, int64_t line, Refusal *why)
{
    const int64_t n = nameLen(names, id);
    return keepRefusal(why, path, line,
                  "%s '%.*s' makes %lld characters; %s tables take at most %lld "
                  "(--allow-long-names writes it anyway)",
                  what, (int)(n < QUOTED_NAME_MAX ? n : QUOTED_NAME_MAX), nameText(names, id), (long long)len,
                  table, (long long)max);
}

int checkHits14Names(const PafRows *p, const char *path, Refusal *why)
{
    const NameTable *names = &p->names;
    for (int64_t i = 0; i < p->count; i++) {
        const PafRow *r = &p->rows[i];
        if (nameLen(names, r->qname) > HITS14_NAME_MAX)
            return tooLong(names, r->qname, "query name", nameLen(names, r->qname), HITS14_NAME_MAX, "hits14",
                           path, i + 1, why);
        if (nameLen(names, r->tname) > HITS14_NAME_MAX)
            return tooLong(names, r->tname, "target name", nameLen(names, r->tname), HITS14_NAME_MAX, "hits14",
                           path, i + 1, why);
    }
    return 0;
}

int checkHits13Names(const PafRows *p, const HitOrder *h, const char *path, Refusal *why)
{
    const NameTable *names = &p->names;
    for (int64_t i = 0; i < p->count; i++) {
        const PafRow *r = &p->rows[i];
        const int64_t qlen = nameLen(names, r->qname);
        // The combined name is the query, "_x" and the target start: a 60-character query at start
        // 1234567890 makes 60 + 2 + 10 = 72, over 71, while start 123456789 makes 71 and passes.
        const int64_t combined = qlen + 2 + decimalDigits(r->tstart);
        // The reference column is the target with each "_" turned to "-" (same length), then "_"
        // and the index: 59 characters with index 0 give 61 and are refused, 58 give 60.
        const int64_t ref = nameLen(names, r->tname) + 1 + decimalDigits(h->tindex[r->tname]);
        // The plain query limit is tested first, so a 61-character query is refused as a query
        // name even when its combined name is too long as well.
        if (qlen > HITS13_NAME_MAX)
            return tooLong(names, r->qname, "query name", qlen, HITS13_NAME_MAX, "hits13", path, i + 1, why);
        if (combined > HITS13_COMBINED_MAX)
            return tooLong(names, r->qname, "combined name of query", combined, HITS13_COMBINED_MAX, "hits13",
                           path, i + 1, why);
        if (ref > HITS13_NAME_MAX)
            return tooLong(names, r->tname, "reference column of target", ref, HITS13_NAME_MAX, "hits13", path,
                           i + 1, why);
    }
    return 0;
}
