#include <memory>

#include "common/fields.h"
#include "tools/hitsieve/hitsieve_state.h"

namespace hitsieve {

enum { LOAD_BUFFER = 4 << 20 };

// The columns of one record as converted; a column the record did not reach
// stays 0 (and the direction empty, which counts as reverse).
struct HitRecord {
    int32_t index, quelen, refdex, read1, read2, locus1, locus2, length, readlen, superlen;
    float identy;
    char direction[9];   // column 10: at most 8 characters
};

// Converts the columns after the first, stopping at the first that does not
// convert; the next record begins where the conversion stopped.
static void convertRecord(FieldReader *r, HitRecord *h)
{
    char name[64];   // column 2, discarded: at most 63 characters
    if (readText(r, name, sizeof name) == FIELD_END)
        return;
    int32_t *before[] = {&h->index, &h->quelen, &h->refdex, &h->read1, &h->read2, &h->locus1, &h->locus2};
    for (int32_t *v : before)
        if (readInt32(r, v) != FIELD_OK)
            return;
    if (readText(r, h->direction, sizeof h->direction) == FIELD_END)
        return;
    if (readInt32(r, &h->length) != FIELD_OK || readFloat(r, &h->identy) != FIELD_OK ||
        readInt32(r, &h->readlen) != FIELD_OK)
        return;
    readInt32(r, &h->superlen);
}

int64_t loadHits(InFile *in)
{
    std::unique_ptr<char[]> buf(new char[LOAD_BUFFER]);
    FieldReader r;
    fieldReaderInit(&r, in, buf.get(), LOAD_BUFFER);
    int64_t records = 0;
    for (;;) {
        char name[64];   // column 1, discarded: at most 63 characters
        if (readText(&r, name, sizeof name) == FIELD_END)
            break;
        HitRecord h = {};
        convertRecord(&r, &h);
        // records beyond the counted rows (lines of more than 14 columns)
        // are counted but have no row to go to
        if (records < n_rows) {
            int64_t i = records;
            hit_index[i] = h.index;
            hit_quelen[i] = h.quelen;
            hit_refdex[i] = h.refdex;
            hit_read1[i] = h.read1;
            hit_read2[i] = h.read2;
            hit_locus1[i] = h.locus1;
            hit_locus2[i] = h.locus2;
            hit_rcdex[i] = h.direction[0] == 'F' ? 0 : 1;
            hit_length[i] = h.length;
            hit_identy[i] = h.identy;
            readlength[i] = h.readlen;
            superlength[i] = h.superlen;
            hit_mask[i] = 0;
        }
        records++;
    }
    if (fieldReaderFailed(&r))
        return -1;
    return records;
}

}  // namespace hitsieve
