#include <cstring>
#include <initializer_list>
#include <memory>

#include "common/fields.h"
#include "tools/hitsieve2/hitsieve2_state.h"

namespace hitsieve2 {

enum { LOAD_BUFFER = 4 << 20 };
enum { NAME_CAP = 61 };    // a name-matrix row: 60 characters and the terminator
enum { QUERY_CAP = 72 };   // column 3: at most 71 characters
enum { TEXT_CAP = 64 };    // columns 9 and 11: at most 63 characters

static void copyCut(char *dst, const char *src, size_t n, int cap)
{
    if (n > (size_t)cap - 1)
        n = (size_t)cap - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

void splitQueryName(const char *text, char *read_name, char *locus_name, int cap)
{
    const char *p = strrchr(text, '_');
    if (p == nullptr) {
        // no locus part: the whole token names the read
        copyCut(read_name, text, strlen(text), cap);
        locus_name[0] = 0;
        return;
    }
    copyCut(read_name, text, (size_t)(p - text), cap);
    if (p[1] == 0) {
        // the token ends at the "_": no marker and no locus
        locus_name[0] = 0;
        return;
    }
    copyCut(locus_name, p + 2, strlen(p + 2), cap);
}

int32_t referenceNumber(const char *name)
{
    const char *p = strrchr(name, '_');
    int32_t number = 0;
    if (p != nullptr)
        parseInt32(p + 1, &number);
    return number;
}

// The columns of one record as converted.  Integers not reached stay 0 and
// texts not reached stay empty, so a short record never shows text of another.
struct Record {
    char query[QUERY_CAP];
    char direction[TEXT_CAP];
    char identity[TEXT_CAP];
    int32_t score, read1, read2, locus1, locus2, length, readlen, superlen;
};

// Columns 2 to 13, stopping at the first that does not convert.  Returns the
// number of columns converted, counting column 1.
static int convertRecord(FieldReader *r, Record *h, char *reference)
{
    if (readInt32(r, &h->score) != FIELD_OK)
        return 1;
    if (readText(r, h->query, QUERY_CAP) == FIELD_END)
        return 2;
    if (readText(r, reference, NAME_CAP) == FIELD_END)
        return 3;
    int32_t *coords[] = {&h->read1, &h->read2, &h->locus1, &h->locus2};
    for (int c = 0; c < 4; c++)
        if (readInt32(r, coords[c]) != FIELD_OK)
            return 4 + c;
    if (readText(r, h->direction, TEXT_CAP) == FIELD_END)
        return 8;
    if (readInt32(r, &h->length) != FIELD_OK)
        return 9;
    if (readText(r, h->identity, TEXT_CAP) == FIELD_END)
        return 10;
    if (readInt32(r, &h->readlen) != FIELD_OK)
        return 11;
    if (readInt32(r, &h->superlen) != FIELD_OK)
        return 12;
    return 13;
}

static void printRecord(const char *tag, const Record &h, const char *read_name, const char *locus,
                        int32_t reference)
{
    OutBuf *o = hit_out;
    outStr(o, tag);
    outChar(o, ' ');
    outInt(o, h.score);
    outChar(o, ' ');
    outStr(o, read_name);
    outChar(o, ' ');
    outStr(o, locus);
    for (int32_t v : {reference, h.read1, h.read2, h.locus1, h.locus2}) {
        outChar(o, ' ');
        outInt(o, v);
    }
    outChar(o, ' ');
    outStr(o, h.direction);
    outChar(o, ' ');
    outInt(o, h.length);
    outChar(o, ' ');
    outStr(o, h.identity);
    outChar(o, ' ');
    outInt(o, h.readlen);
    outChar(o, ' ');
    outInt(o, h.superlen);
    outChar(o, '\n');
}

int64_t relabelHits(InFile *in, int64_t *short_records)
{
    std::unique_ptr<char[]> buf(new char[LOAD_BUFFER]);
    FieldReader r;
    fieldReaderInit(&r, in, buf.get(), LOAD_BUFFER);
    // records beyond the counted rows (lines of more than 13 columns) are
    // printed from these instead of rows that do not exist
    char spare[4][NAME_CAP];
    int64_t records = 0;
    *short_records = 0;
    for (;;) {
        const bool stored = records < n_rows;
        char *tag = stored ? tagname[records] : spare[0];
        char *reference = stored ? S_Name[records] : spare[1];
        char *read_name = stored ? R_Name[records] : spare[2];
        char *locus = stored ? locname[records] : spare[3];
        if (readText(&r, tag, NAME_CAP) == FIELD_END)
            break;
        Record h = {};
        reference[0] = 0;
        if (convertRecord(&r, &h, reference) < 13)
            ++*short_records;
        splitQueryName(h.query, read_name, locus, NAME_CAP);
        const int32_t ref_number = referenceNumber(reference);
        if (stored) {
            const int64_t i = records;
            hit_score[i] = h.score;
            hit_read1[i] = h.read1;
            hit_read2[i] = h.read2;
            hit_locus1[i] = h.locus1;
            hit_locus2[i] = h.locus2;
            hit_length[i] = h.length;
            readlength[i] = h.readlen;
            superlength[i] = h.superlen;
            hit_mask[i] = 0;
        }
        printRecord(tag, h, read_name, locus, ref_number);
        records++;
        if (hit_out->failed)
            break;
    }
    if (fieldReaderFailed(&r))
        return -1;
    return records;
}

}  // namespace hitsieve2
