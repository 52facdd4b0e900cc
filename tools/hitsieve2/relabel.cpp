// The relabelling pass: each 13-column record printed as a 14-column line
// with the read name, the locus name and the reference number split out.
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/fields.h"
#include "tools/hitcommon/hitfields.h"
#include "tools/hitsieve2/hitsieve2.h"

namespace hitsieve2 {

enum { LOAD_WINDOW = 2 << 20 };
enum { NAME_CAP = 61 };    // a name-matrix row: 60 characters and the terminator
enum { QUERY_CAP = 72 };   // column 3: at most 71 characters
enum { TEXT_CAP = 64 };    // column 11: at most 63 characters
// Column 9 has no limit of its own: a whole line's characters (1998 before
// the line feed) are echoed.
enum { DIRECTION_CAP = 1999 };

// A text as it is printed: cut to its column, up to any zero byte in it.
struct Text {
    const char *p;
    size_t n;
};

static Text textOf(const char *s)
{
    return Text{s, strlen(s)};
}

static Text cut(const char *p, size_t n, size_t cap)
{
    return Text{p, n < cap - 1 ? n : cap - 1};
}

// Column 3 split as splitQueryName does it, as pieces of the text, where
// its last "_" is at p (null: none).
static void splitQueryAt(Text query, const char *p, Text *read_name, Text *locus)
{
    if (p == nullptr) {
        // no locus part: the whole token names the read
        *read_name = cut(query.p, query.n, NAME_CAP);
        *locus = Text{query.p, 0};
        return;
    }
    *read_name = cut(query.p, (size_t)(p - query.p), NAME_CAP);
    const char *end = query.p + query.n;
    // a token that ends at the "_" has no marker and no locus
    *locus = p + 1 < end ? cut(p + 2, (size_t)(end - (p + 2)), NAME_CAP) : Text{end, 0};
}

// The same, the "_" looked for in the text; lo: the first byte before the
// text that may be read.
static void splitQuery(Text query, Text *read_name, Text *locus, const char *lo)
{
    splitQueryAt(query, lastByte(query.p, query.n, '_', lo), read_name, locus);
}

// The last "_" of a column-3 token that splitQuery may keep whole (null:
// none, or the token is too long to keep).
static const char *queryUnderscore(Text query, const char *lo)
{
    return lastByte(query.p, query.n < QUERY_CAP ? query.n : 0, '_', lo);
}

// Whether splitQuery keeps all of a column-3 token of query.n bytes, whose
// last "_" queryUnderscore found at p: a cut locus would be a wrong locus.
// When not, why says so.
static bool queryFitsAt(Text query, const char *p, char *why, size_t cap)
{
    const size_t read_len = p != nullptr ? (size_t)(p - query.p) : query.n;
    const size_t locus_len = p != nullptr && p + 2 <= query.p + query.n ? (size_t)(query.p + query.n - (p + 2)) : 0;
    if (query.n >= QUERY_CAP)
        snprintf(why, cap, "query name of %zu characters, the limit is %d", query.n, QUERY_CAP - 1);
    else if (read_len >= NAME_CAP)
        snprintf(why, cap, "read name of %zu characters, the limit is %d", read_len, NAME_CAP - 1);
    else if (locus_len >= NAME_CAP)
        snprintf(why, cap, "locus name of %zu characters, the limit is %d", locus_len, NAME_CAP - 1);
    else
        return true;
    return false;
}

// The same for a token whose first bytes at query.p, at least those up to
// its last "_", may be read from lo on.
static bool queryFits(Text query, const char *lo, char *why, size_t cap)
{
    return queryFitsAt(query, queryUnderscore(query, lo), why, cap);
}

void splitQueryName(const char *text, char *read_name, char *locus_name, int cap)
{
    const char *p = strrchr(text, '_');
    if (p == nullptr) {
        copyCut(read_name, text, strlen(text), cap);
        locus_name[0] = 0;
        return;
    }
    copyCut(read_name, text, (size_t)(p - text), cap);
    if (p[1] == 0) {
        locus_name[0] = 0;
        return;
    }
    copyCut(locus_name, p + 2, strlen(p + 2), cap);
}

// referenceNumber of a text that is not terminated: FIELD_OK with *number
// (0 when there is no number), or FIELD_RANGE with *number 0 and the number's
// place in *num (its sign and digits).
static int referenceNumberOf(Text ref, const char *lo, int32_t *number, Text *num)
{
    *number = 0;
    const char *p = lastByte(ref.p, ref.n, '_', lo);
    if (p == nullptr)
        return FIELD_OK;
    const char *q = p + 1, *end = ref.p + ref.n;
    // leading blanks, as the decimal conversion skips them
    while (q < end && isTableSpace((unsigned char)*q))
        q++;
    const char *start = q;
    bool neg = false;
    if (q < end && (*q == '-' || *q == '+'))
        neg = *q++ == '-';
    uint64_t v = 0;
    while (q < end && (unsigned)(*q - '0') <= 9)
        v = addDigit(v, (unsigned)(*q++ - '0'));
    int64_t value = 0;
    if (fieldValue(v, neg, INT32_MIN, INT32_MAX, &value) != FIELD_OK) {
        *num = Text{start, (size_t)(q - start)};
        return FIELD_RANGE;
    }
    *number = (int32_t)value;
    return FIELD_OK;
}

int referenceNumber(const char *name, int32_t *number)
{
    Text num;
    return referenceNumberOf(textOf(name), name, number, &num);
}

// One record as converted.  Integers not reached stay 0 and texts not reached
// stay empty, so a short record never shows text of another.
struct Record {
    Text tag, query, ref, direction, identity;
    int32_t score, read1, read2, locus1, locus2, length, readlen, superlen;
    int32_t reference;   // the number at the end of column 4
    // columns 1 and 2, and 5 to 13, exactly as they are printed (single
    // blanks, plain numbers, texts within their limits), when they are; else
    // empty
    Text head, tail;
    int range_column;   // nonzero: the integer of this column did not fit
};

// Where the texts of a record converted field by field are kept.
struct RecordText {
    char tag[NAME_CAP];
    char query[QUERY_CAP];
    char ref[NAME_CAP];
    char direction[DIRECTION_CAP];
    char identity[TEXT_CAP];
};

// A whole record of plain tokens on the rest of one line; false (nothing
// consumed) for anything else.
static bool fastRecord(HitReader *r, Record *h)
{
    const char *p, *nl, *tok;
    int64_t len;
    if (!fieldLine(r, &p, &nl))
        return false;
    if (!fastToken(&p, nl + 1, &tok, &len))
        return false;
    h->tag = cut(tok, (size_t)len, NAME_CAP);
    bool plain_head;
    if (!fastIntPlain(&p, &h->score, &plain_head))
        return false;
    h->head = Text{tok, plain_head && len < NAME_CAP ? (size_t)(p - tok) : 0};
    if (!fastToken(&p, nl + 1, &tok, &len))
        return false;
    char why[FIELD_SHOWN + 4];
    if (!queryFits(Text{tok, (size_t)len}, r->w.buf, why, sizeof why))
        return false;
    h->query = cut(tok, (size_t)len, QUERY_CAP);
    if (!fastToken(&p, nl + 1, &tok, &len))
        return false;
    h->ref = cut(tok, (size_t)len, NAME_CAP);
    Text num;
    if (referenceNumberOf(h->ref, r->w.buf, &h->reference, &num) != FIELD_OK)
        return false;
    const char *tail = p + 1;
    bool plain[7];
    if (!fastIntPlain(&p, &h->read1, &plain[0]) || !fastIntPlain(&p, &h->read2, &plain[1]) ||
        !fastIntPlain(&p, &h->locus1, &plain[2]) || !fastIntPlain(&p, &h->locus2, &plain[3]))
        return false;
    bool one_blank = p[0] == ' ' && (unsigned char)p[1] > ' ';
    if (!fastToken(&p, nl + 1, &tok, &len))
        return false;
    h->direction = cut(tok, (size_t)len, DIRECTION_CAP);
    bool within = len < DIRECTION_CAP;
    if (!fastIntPlain(&p, &h->length, &plain[4]))
        return false;
    one_blank = one_blank && p[0] == ' ' && (unsigned char)p[1] > ' ';
    if (!fastToken(&p, nl + 1, &tok, &len))
        return false;
    h->identity = cut(tok, (size_t)len, TEXT_CAP);
    within = within && len < TEXT_CAP;
    if (!fastIntPlain(&p, &h->readlen, &plain[5]) || !fastIntPlain(&p, &h->superlen, &plain[6]))
        return false;
    fieldConsume(r, p);
    bool all = one_blank && within;
    for (bool b : plain)
        all = all && b;
    h->tail = all ? Text{tail, (size_t)(p - tail)} : Text{tail, 0};
    return true;
}

// Copies n bytes in blocks of 16: up to 15 bytes beyond each end are read
// and written (the window's padding, the output's reserve).
static inline char *copyBlocks16(char *d, const char *s, size_t n)
{
    for (size_t i = 0; i < n; i += 16)
        memcpy(d + i, s + i, 16);
    return d + n;
}

// The most a plain record prints: its line (a mapped record lies within
// LINE_MAP_WORDS * 64 bytes), names 60 each, reference 11, blanks and line
// feed 5; and a block copy's overrun.
enum { PLAIN_OUT = LINE_MAP_WORDS * 64 + 2 * 60 + 11 + 5 + 16 };

// The next record as a mapped line of single-blank separated tokens whose
// integers are plain (at most nine digits, as printed) and whose reference
// number fits: nothing in it can fail to convert.  *p is its first byte,
// *underscore the last "_" of its query name (null: none).  Nothing is
// consumed.
static bool plainLine(HitReader *r, const char **p, LineMap *m, int32_t *reference, const char **underscore)
{
    const char *nl;
    if (!fieldLine(r, p, &nl) || !mapLine(r, *p, nl, 13, m))
        return false;
    bool ok = true;
    for (int k : {1, 4, 5, 6, 7, 9, 11, 12})
        ok &= mapPlainInt(m, k);
    const int32_t *e = m->end;
    char why[FIELD_SHOWN + 4];
    const Text query{*p + e[1] + 1, (size_t)(e[2] - e[1] - 1)};
    *underscore = queryUnderscore(query, r->w.buf);
    ok = ok && queryFitsAt(query, *underscore, why, sizeof why);
    Text num;
    // a number that does not fit is told by the field-by-field path
    return ok && referenceNumberOf(cut(*p + e[2] + 1, (size_t)(e[3] - e[2] - 1), NAME_CAP), r->w.buf, reference,
                                   &num) == FIELD_OK;
}

// A record of single-blank separated tokens whose columns all print as they
// stand (texts within their limits, plain numbers), printed straight from
// its line: the line's pieces are copied and only the names and the
// reference number are made.  False (nothing consumed or printed) for any
// other record; only the printed line is made, nothing is stored.
static bool plainRecord(HitReader *r, OutBuf *o)
{
    const char *p;
    LineMap m;
    int32_t reference;
    const char *underscore;
    if (!plainLine(r, &p, &m, &reference, &underscore))
        return false;
    const int32_t *e = m.end;
    if (e[0] >= NAME_CAP || e[10] - e[9] - 1 >= TEXT_CAP)
        return false;
    char *d = outReserve(o, PLAIN_OUT);
    if (d == nullptr)
        return false;
    char *const start = d;
    Text read_name, locus;
    // plainLine found the query within its limit: it is whole
    splitQueryAt(Text{p + e[1] + 1, (size_t)(e[2] - e[1] - 1)}, underscore, &read_name, &locus);
    d = copyBlocks16(d, p, (size_t)e[1]);
    *d++ = ' ';
    d = copyBlocks16(d, read_name.p, read_name.n);
    *d++ = ' ';
    d = copyBlocks16(d, locus.p, locus.n);
    *d++ = ' ';
    if ((uint32_t)reference < 10)
        *d++ = (char)('0' + reference);
    else
        d += formatInt(d, reference);
    *d++ = ' ';
    d = copyBlocks16(d, p + e[3] + 1, (size_t)(e[12] - e[3] - 1));
    *d++ = '\n';
    outCommit(o, (size_t)(d - start));
    fieldConsume(r, p + e[12]);
    return true;
}

// The columns of the 13-column table as refusals name them.
static const char *const COLUMN_NAME[] = {
    "tagname",    "hit_score", "query name", "reference name", "hit_read1",  "hit_read2",  "hit_locus1",
    "hit_locus2", "direction", "hit_length", "identity",       "readlength", "superlength"};
enum { COLUMNS = 13 };

static const HitLayout LAYOUT = {COLUMN_NAME, COLUMNS};

static void stopAt(HitReader *r, Record *h, int col, int k)
{
    hitStopAt(r, &LAYOUT, &h->range_column, col, k);
}

static bool column(HitReader *r, Record *h, int col, int32_t *v)
{
    return hitIntColumn(r, &LAYOUT, &h->range_column, col, v);
}

// Text column col into out (cap bytes); its whole length in *len.
static bool textColumn(HitReader *r, Record *h, int col, char *out, int64_t cap, int64_t *len = nullptr)
{
    const int64_t n = readText(r, out, cap);
    if (len != nullptr)
        *len = n;
    if (n != FIELD_END)
        return true;
    stopAt(r, h, col, FIELD_END);
    return false;
}

// Whether the reference number of text (in the window when in_window) fits;
// notes the one that does not in r->range.
static bool referenceFits(HitReader *r, Record *h, Text ref, const char *lo, bool in_window)
{
    Text num;
    if (referenceNumberOf(ref, lo, &h->reference, &num) == FIELD_OK)
        return true;
    h->range_column = 4;
    if (in_window) {
        fieldNoteRange(r, num.p, (int64_t)num.n);
    } else {
        // the name was copied out of the window, which has gone on to the
        // blank after it: no line feed lies between
        fieldNoteRange(r, r->w.buf + r->w.pos, 0);
        shownNumber(num.p, (int64_t)num.n, r->range.text);
    }
    return false;
}

// Columns 2 to 13, stopping at the first that does not convert (or a column
// 3 too long to split).  Returns the number of columns converted, counting
// column 1.
static int slowColumns(HitReader *r, Record *h, RecordText *x)
{
    if (!column(r, h, 2, &h->score))
        return 1;
    int64_t query_len = 0;
    if (!textColumn(r, h, 3, x->query, QUERY_CAP, &query_len))
        return 2;
    char why[FIELD_SHOWN + 4];
    if (!queryFits(Text{x->query, (size_t)query_len}, x->query, why, sizeof why)) {
        h->range_column = 3;
        fieldNoteTooLong(r, why);
        return 2;
    }
    if (!textColumn(r, h, 4, x->ref, NAME_CAP))
        return 3;
    if (!referenceFits(r, h, textOf(x->ref), x->ref, false))
        return 4;
    int32_t *coords[] = {&h->read1, &h->read2, &h->locus1, &h->locus2};
    for (int c = 0; c < 4; c++)
        if (!column(r, h, 5 + c, coords[c]))
            return 4 + c;
    if (!textColumn(r, h, 9, x->direction, DIRECTION_CAP))
        return 8;
    if (!column(r, h, 10, &h->length))
        return 9;
    if (!textColumn(r, h, 11, x->identity, TEXT_CAP))
        return 10;
    if (!column(r, h, 12, &h->readlen))
        return 11;
    if (!column(r, h, 13, &h->superlen))
        return 12;
    return 13;
}

// The next record: 1 with *h filled (its texts in *x or in the reader's
// window, valid until the next call), 0 at the end of the input.
static int readRecord(HitReader *r, Record *h, RecordText *x, int64_t *short_records)
{
    *h = Record{};
    if (fastRecord(r, h))
        return 1;
    *h = Record{};
    if (readText(r, x->tag, NAME_CAP) == FIELD_END)
        return 0;
    x->query[0] = x->ref[0] = x->direction[0] = x->identity[0] = 0;
    if (slowColumns(r, h, x) < 13)
        ++*short_records;
    h->tag = textOf(x->tag);
    h->query = textOf(x->query);
    h->ref = textOf(x->ref);
    h->direction = textOf(x->direction);
    h->identity = textOf(x->identity);
    return 1;
}

static inline void outText(OutBuf *o, Text t)
{
    outWrite(o, t.p, t.n);
}

static void printRecord(OutBuf *o, const Record &h, Text read_name, Text locus)
{
    if (h.head.n > 0) {
        outText(o, h.head);
    } else {
        outText(o, h.tag);
        outChar(o, ' ');
        outInt(o, h.score);
    }
    outChar(o, ' ');
    outText(o, read_name);
    outChar(o, ' ');
    outText(o, locus);
    outChar(o, ' ');
    outInt(o, h.reference);
    if (h.tail.n > 0) {
        outChar(o, ' ');
        outText(o, h.tail);
        outChar(o, '\n');
        return;
    }
    const int32_t numbers[] = {h.read1, h.read2, h.locus1, h.locus2};
    for (int32_t v : numbers) {
        outChar(o, ' ');
        outInt(o, v);
    }
    outChar(o, ' ');
    outText(o, h.direction);
    outChar(o, ' ');
    outInt(o, h.length);
    outChar(o, ' ');
    outText(o, h.identity);
    outChar(o, ' ');
    outInt(o, h.readlen);
    outChar(o, ' ');
    outInt(o, h.superlen);
    outChar(o, '\n');
}

static void storeRecord(HitRows *t, int64_t i, const Record &h, Text read_name, Text locus)
{
    copyCut(t->tagname[i], h.tag.p, h.tag.n, NAME_CAP);
    copyCut(t->names.S_Name[i], h.ref.p, h.ref.n, NAME_CAP);
    copyCut(t->names.R_Name[i], read_name.p, read_name.n, NAME_CAP);
    copyCut(t->locname[i], locus.p, locus.n, NAME_CAP);
#define STORE_COLUMN(type, name, value) t->name[i] = value;
    HITSIEVE2_COLUMNS(STORE_COLUMN, HIT_NO_COLUMN)
#undef STORE_COLUMN
}

int64_t relabelHits(HitRows *t, InFile *in, OutBuf *out, int64_t *short_records, int *err, int64_t *table_rows,
                    RangeFault *range)
{
    std::unique_ptr<char[]> buf(new char[LOAD_WINDOW + HIT_PAD]);
    HitReader r;
    hitReaderInit(&r, in, buf.get(), LOAD_WINDOW, HIT_PAD);
    const int64_t records = relabelRecords(t, &r, out, short_records);
    if (table_rows != nullptr)
        *table_rows = fieldRows(&r);
    if (range != nullptr)
        *range = r.range.column != 0 ? r.range : RangeFault{};
    if (hitFailed(&r)) {
        if (err != nullptr)
            *err = r.err;
        return -1;
    }
    return records;
}

int64_t relabelRecords(HitRows *t, HitReader *r, OutBuf *out, int64_t *short_records)
{
    RecordText texts;
    Record h;
    int64_t records = 0;
    *short_records = 0;
    for (;;) {
        // rows past the stored ones need only their line
        if (records >= t->n_rows && plainRecord(r, out)) {
            records++;
            if (out->failed)
                break;
            continue;
        }
        if (!readRecord(r, &h, &texts, short_records))
            break;
        if (h.range_column != 0) {
            // nothing of this record is printed or stored
            r->range.column = h.range_column;
            break;
        }
        Text read_name, locus;
        // the texts may lie in RecordText: nothing before them is read
        splitQuery(h.query, &read_name, &locus, h.query.p);
        // records beyond the rows (lines of more than 13 columns) are
        // printed but have no row to go to
        if (records < t->n_rows)
            storeRecord(t, records, h, read_name, locus);
        printRecord(out, h, read_name, locus);
        records++;
        if (out->failed)
            break;
    }
    return records;
}

// A record that plainLine takes: nothing in it can fail to convert.  Consumed
// as plainRecord consumes it; false (nothing consumed) for any other record.
static bool plainFits(HitReader *r)
{
    const char *p;
    LineMap m;
    int32_t reference;
    const char *underscore;
    if (!plainLine(r, &p, &m, &reference, &underscore))
        return false;
    fieldConsume(r, p + m.end[12]);
    return true;
}

void startShape(TableShape *shape)
{
    // columns 1, 3, 4, 9 and 11, from 0
    const uint32_t text = 1u << 0 | 1u << 2 | 1u << 3 | 1u << 8 | 1u << 10;
    shapeStart(shape, 13, text, NAME_CAP);
}

int64_t checkRanges(InFile *in, RangeFault *range, int64_t *table_rows)
{
    std::unique_ptr<char[]> buf(new char[LOAD_WINDOW + HIT_PAD]);
    HitReader r;
    hitReaderInit(&r, in, buf.get(), LOAD_WINDOW, HIT_PAD);
    RecordText texts;
    Record h;
    int64_t records = 0, short_records = 0;
    *range = RangeFault{};
    for (;; records++) {
        if (plainFits(&r))
            continue;
        if (!readRecord(&r, &h, &texts, &short_records))
            break;
        if (h.range_column != 0) {
            *range = r.range;
            range->column = h.range_column;
            break;
        }
    }
    if (table_rows != nullptr)
        *table_rows = fieldRows(&r);
    return hitFailed(&r) ? -1 : records;
}

}  // namespace hitsieve2
