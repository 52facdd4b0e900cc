#include "tools/linktable/linktable.h"

#include <cstring>

#include "common/byteclass.h"
#include "common/decimal.h"

void linkReaderInit(LinkReader *r, InFile *in, char *buf, int64_t cap, int merge_width)
{
    fieldReaderInit(&r->fields, in, buf, cap);
    r->merge_width = merge_width;
    r->columns = LINK_ALL_COLUMNS;
    r->links = 0;
    r->offset_row = -1;
    r->name[0] = 0;
}

// A plain decimal that prints back as written: "0", or an optional minus and
// digits without a leading zero, within 32 bits.  Returns the byte after it,
// or null.
static inline const char *plainInt(const char *p, const char *e, int32_t *value)
{
    bool neg = p < e && *p == '-';
    p += neg;
    if (e - p >= 8) {
        // table fields are short: one load finds the digits of most of them
        const uint64_t x = decimalValues8(decimalLoad8(p));
        const uint64_t other = decimalOthers8(x);
        if (other != 0) {
            int n = __builtin_ctzll(other) >> 3;
            if (n == 0 || (n > 1 && (x & 0xFF) == 0) || (neg && n == 1 && (x & 0xFF) == 0))
                return nullptr;
            uint32_t v = decimalFirst(x, n);
            *value = neg ? -(int32_t)v : (int32_t)v;
            return p + n;
        }
    }
    if (p >= e || (unsigned)(*p - '0') > 9)
        return nullptr;
    if (*p == '0') {
        *value = 0;
        return neg ? nullptr : p + 1;   // "-0" prints as "0"
    }
    uint64_t v = 0;
    p = decimalRun(p, e, &v);
    if (v > (uint64_t)INT32_MAX + neg)
        return nullptr;
    *value = (int32_t)(neg ? -(int64_t)v : (int64_t)v);
    return p;
}

static void takePlainLine(LinkReader *r, Link *l, const char *start, const char *end, const int32_t *v)
{
    FieldReader *f = &r->fields;
    l->ref_index = v[0];
    l->merge_index = v[1];
    l->strand = v[2];
    l->ref_start = v[3];
    l->ref_end = v[4];
    l->merge_start = v[5];
    l->merge_end = v[6];
    l->col9 = v[7];
    l->col10 = v[8];
    l->name = start;
    l->text = start;
    l->text_len = end - start;
    l->offset = -1;
    l->range.column = 0;
    if (r->links == r->offset_row) {
        int64_t at = winOffset(&f->w);
        l->offset = at < 0 ? -1 : at + (start - (f->w.buf + f->w.pos));
    }
    f->w.pos = end - f->w.buf;
}

// The whole line at once: bit masks of its digits, blanks and signs say
// whether it is plain, and where its fields stand, without walking it byte
// by byte; the fields then convert independently of each other, those the
// reader wants only.  Lines of up to 64 bytes with numbers of up to seven
// digits (nearly all) are taken here.  Returns 1 after taking the line, 0 to
// leave it to readPlainBytes.
static int readPlainMasked(LinkReader *r, Link *l, const char *start, const char *e)
{
    if (e - start < 72)
        return 0;
    const Bytes64 v = load64(start);
    // a plain line is ten tokens, each ended by one byte of white space or
    // below: nine blanks and the line feed
    const uint64_t low = lowMask(v);
    uint64_t tenth = low;
    for (int k = 0; k < 9; k++)
        tenth &= tenth - 1;
    if (tenth == 0)
        return 0;
    const int nlpos = __builtin_ctzll(tenth);
    const uint64_t line = (1ull << nlpos) - 1;   // the bytes before the line feed
    const uint64_t sp = low & line;
    const int name_len = __builtin_ctzll(low);
    if (start[nlpos] != '\n' || name_len == 0 || (sp & ~bytesEqual64(v, ' ')) != 0)
        return 0;
    const uint64_t name = (1ull << name_len) - 1;
    const uint64_t dg = digitMask(v), zero = bytesEqual64(v, '0'), mn = bytesEqual64(v, '-');
    const uint64_t rest = line & ~name & ~(1ull << name_len);   // after the name's blank
    const uint64_t starts = sp << 1;                            // a field after each blank
    const uint64_t sign = mn & rest;
    const uint64_t lead = (starts & dg) | (sign << 1);          // each number's first digit
    if ((rest & ~(dg | sp | mn)) != 0 || (starts & ~(dg | mn)) != 0 || (sign & ~starts) != 0 ||
        ((sign << 1) & ~dg) != 0 || ((sign << 1) & zero) != 0 || (((lead & zero) << 1) & dg) != 0)
        return 0;
    uint64_t run = dg;
    for (int k = 1; k < 8; k++)
        run &= dg >> k;
    if ((run & rest) != 0)
        return 0;   // eight digits or more: the byte-wise form checks the range
    int32_t vals[9] = {};
    uint64_t s = starts;
    for (int i = 0; i < 9; i++) {
        const int at = __builtin_ctzll(s);
        s &= s - 1;
        if (((r->columns >> (i + 2)) & 1) == 0)
            continue;
        const int neg = (int)((sign >> at) & 1);
        const int from = at + neg;
        const int n = __builtin_ctzll(~(dg >> from));
        const int32_t value = (int32_t)decimalFirst(decimalValues8(decimalLoad8(start + from)), n);
        vals[i] = neg ? -value : value;
    }
    l->name_shown = l->name_len = name_len;
    takePlainLine(r, l, start, start + nlpos + 1, vals);
    return 1;
}

// Nearly every table is written one link to a line in normalised form; such
// a line, whole in the window, converts here and can be written back as it
// stands.  Anything else (and a line running past the window) goes through
// the field conversions.  Returns 1 after taking the line.
static int readPlainLine(LinkReader *r, Link *l)
{
    FieldReader *f = &r->fields;
    const char *p = f->w.buf + f->w.pos, *e = f->w.buf + f->w.end;
    while (p < e && isTableSpace((unsigned char)*p))
        p++;
    if (readPlainMasked(r, l, p, e))
        return 1;
    const char *start = p;
    while (p < e && !isTableSpace((unsigned char)*p) && *p != 0)
        p++;
    int64_t name_len = p - start;
    if (p >= e || *p != ' ' || name_len == 0 || name_len >= LINK_NAME_CAP)
        return 0;
    int32_t v[9];
    for (int i = 0; i < 9; i++) {
        p = plainInt(p + 1, e, &v[i]);
        if (p == nullptr || p >= e || *p != (i < 8 ? ' ' : '\n'))
            return 0;
    }
    l->name_shown = l->name_len = name_len;
    takePlainLine(r, l, start, p + 1, v);
    return 1;
}

// True when the field converted; else the fault is kept in l->range.
static bool converted(LinkReader *r, Link *l, int k, int column, int bits)
{
    if (k == FIELD_OK)
        return true;
    LinkRange *g = &l->range;
    if (k == FIELD_END) {
        *g = LinkRange{};
        g->kind = FAULT_TRUNCATED;
    } else {
        *g = r->fields.range;   // its kind, offset and text
    }
    g->column = column;
    g->bits = bits;
    g->fields = column - 1;
    g->of = 10;
    g->expected = linkColumnName(column);
    return false;
}

// Stops at the first field that does not convert (l->range says why).
static void readNumbers(LinkReader *r, Link *l)
{
    FieldReader *f = &r->fields;
    if (!converted(r, l, readInt32(f, &l->ref_index), 2, 32))
        return;
    if (r->merge_width == MERGE_INDEX_64) {
        if (!converted(r, l, readInt64(f, &l->merge_index), 3, 64))
            return;
    } else {
        int32_t v;
        if (!converted(r, l, readInt32(f, &v), 3, 32))
            return;
        l->merge_index = v;
    }
    int32_t *rest[] = {&l->strand, &l->ref_start, &l->ref_end, &l->merge_start,
                       &l->merge_end, &l->col9, &l->col10};
    for (int i = 0; i < 7; i++)
        if (!converted(r, l, readInt32(f, rest[i]), 4 + i, 32))
            return;
}

int readLink(LinkReader *r, Link *l)
{
    if (readPlainLine(r, l)) {
        r->links++;
        return 1;
    }
    int64_t len = readText(&r->fields, r->name, LINK_NAME_CAP);
    if (len == FIELD_END)
        return fieldReaderFailed(&r->fields) ? -1 : 0;
    l->offset = -1;
    if (len >= LINK_NAME_CAP || r->links == r->offset_row) {
        // the name was the last thing taken from the window
        int64_t at = winOffset(&r->fields.w);
        l->offset = at < 0 ? -1 : at - len;
    }
    l->name = r->name;
    l->name_len = len;
    l->name_shown = (int64_t)strlen(r->name);
    l->text = nullptr;
    l->text_len = 0;
    l->merge_index = 0;
    l->ref_index = l->strand = l->ref_start = l->ref_end = 0;
    l->merge_start = l->merge_end = l->col9 = l->col10 = 0;
    l->range.column = 0;
    readNumbers(r, l);
    r->links++;
    return 1;
}
