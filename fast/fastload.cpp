// The two-pass loader: extractFastq counts records, decodeFastq packs them.
#include <climits>
#include <cstdio>
#include <cstring>

#include "common/outbuf.h"
#include "fast/fast.h"
#include "fast/fastpriv.h"
#include "fast/walk.h"

// The TwoPassLoad of callers that hold none.
static thread_local TwoPassLoad own_load;

static RecordCount readCount(const TwoPassLoad *load)
{
    RecordCount rc;
    rc.count = load->read_records;
    rc.ending = (decltype(rc.ending))load->read_ending;
    return rc;
}

// rc receives the walk's result, for decodeFastq on the same text.
static int extractText(const char *path, const char *text, int64_t length, RecordCount *rc, OutBuf *out)
{
    reportFirstByte(path, length > 0 ? text[0] : '\0');
    *rc = countRecords(text, length);
    return (int)reportExtractCount(path, rc, out);
}

int extractFastqText(const char *path, char *text, int64_t length)
{
    RecordCount rc;
    return extractText(path, text, length, &rc, nullptr);
}

static int rememberCount(TwoPassLoad *load, const char *block, int64_t size, int count, const RecordCount *rc)
{
    load->read_records = rc->count;
    load->read_ending = rc->ending;
    load->counted_block = block;
    load->counted_size = size;
    load->counted_records = count;
    return count;
}

// Reads the file's length bytes into the block and clears the rest of it, so
// the block holds the same bytes as when cleared whole before the read.
static int readBlock(InFile *f, char *block, int64_t length, int64_t size)
{
    if (readInChunks(f, block, length) != 0) {
        memset(block, 0, (size_t)size);
        return -1;
    }
    memset(block + length, 0, (size_t)(size - length));
    return 0;
}

int extractFastq(TwoPassLoad *load, const char *path, char *block, int64_t size, OutBuf *out)
{
    MessageOut msg(out);
    load->read_valid = false;
    int64_t length = inMeasure(path);
    InFile f;
    if (length < 0 || inOpen(&f, path) != 0) {
        outStr(msg.o, "error: file not found\n");
        return 0;
    }
    if (length == 0) {
        outStr(msg.o, "error: no data in file\n");
        inClose(&f);
        if (block != nullptr && size > 0)
            memset(block, 0, (size_t)size);
        RecordCount rc;
        const int count = extractText(path, block, 0, &rc, msg.o);
        return rememberCount(load, block, size, count, &rc);
    }
    // the text and its closing zero byte must fit; a file that grew since the
    // caller measured it is refused rather than read past the block
    if (block == nullptr || size < 1 || length > size - 1) {
        outPrintf(msg.o, "error: %s does not fit its text block\n", path);
        inClose(&f);
        return 0;
    }
    InFileId id;
    const bool identified = inIdentify(&f, &id) == 0;
    if (readBlock(&f, block, length, size) != 0) {
        outStr(msg.o, "error: file is too small\n");
        inClose(&f);
        return 0;
    }
    inClose(&f);
    load->read_id = id;
    RecordCount rc;
    const int count = extractText(path, block, length, &rc, msg.o);
    load->read_valid = identified && id.size == length;
    return rememberCount(load, block, size, count, &rc);
}

int extractFastq(const char *path, char *block, int64_t size, OutBuf *out)
{
    return extractFastq(&own_load, path, block, size, out);
}

// Gives a kept FASTQ record with fewer values than bases its missing values
// (zeros), in place when the packed data end before the unread text,
// otherwise in a pad.  Returns the end of the record's packed data, or -1
// when no pad can be had.
static int64_t completeQualities(char *text, SeqRecord *rec, int64_t quals_off, int64_t nquals,
                                 int64_t unread)
{
    const int64_t len = rec->len;
    if (quals_off + len <= unread) {
        memset(text + quals_off + nquals, 0, (size_t)(len - nquals));
        rec->quals = (int8_t *)text + quals_off;
        return quals_off + len;
    }
    int8_t *pad = qualityPad(len);
    if (pad == nullptr)
        return -1;
    memcpy(pad, text + quals_off, (size_t)nquals);
    rec->quals = pad;
    return quals_off;
}

// limit: the most records the caller's array was sized for (plus its spare
// slot), or -1 when only this text's own count is known.
// known: the counting walk's result for this very text, when extractFastq
// made it, or null.
thread_local char load_failure[LOAD_FAILURE_CAP];

const char *fastLoadFailure()
{
    return load_failure;
}

bool acceptSequenceText(char *text, int64_t *length)
{
    if (const char *nul = (const char *)memchr(text, 0, (size_t)*length)) {
        nulWhy(load_failure, (int)sizeof load_failure, nul - text);
        return false;
    }
    *length = dropCarriageReturns(text, *length);
    const int64_t lead = firstNonBlank(text, *length);
    return !leadRefused(text + lead, *length - lead, load_failure, (int)sizeof load_failure);
}

static SeqRecord *decodeText(const char *path, int *count, int64_t *total, char *text, int64_t length,
                             SeqRecord *records, int64_t limit, const RecordCount *known, OutBuf *out)
{
    MessageOut msg(out);
    load_failure[0] = 0;
    const int64_t raw_length = length;
    const bool first_ok = length > 0 && (text[0] == '@' || text[0] == '>');
    const RecordCount rc = known != nullptr ? *known : countRecords(text, length);
    if (!reportDecodeCount(path, first_ok, &rc, msg.o))
        return nullptr;
    const int64_t counted = rc.count;
    if (limit >= 0 && counted > limit) {
        outPrintf(msg.o, "error decodeFastq: %s changed since its records were counted\n", path);
        return nullptr;
    }
    if (counted == 0)
        outStr(msg.o, "no segments found\n");
    if (!acceptSequenceText(text, &length))
        return nullptr;
    // the text was cleared beyond its end; so are the bytes the CRs left
    memset(text + length, 0, (size_t)(raw_length - length));

    RecordWalk w;
    const int64_t lead = firstNonBlank(text, length);
    walkStart(&w, lead < length && text[lead] == '>');
    int64_t kept = 0;
    int64_t bases_total = 0;
    for (;;) {
        const WalkResult res = walkRecord(&w, text, length, true, false);
        if (res == WALK_END)
            break;
        if (res == WALK_TOO_LONG) {
            outPrintf(msg.o, "error decodeFastq: %s has more than %d bases\n", text + w.name_off, INT32_MAX);
            return nullptr;
        }
        SeqRecord *rec = &records[kept];
        walkFill(&w, text, rec);
        if (cutShort(&w) && firstNonBlank(text + w.read_pos, length - w.read_pos) == length - w.read_pos) {
            truncatedWhy(load_failure, (int)sizeof load_failure, rec->name, w.len, w.nquals);
            memset(rec, 0, sizeof *rec);
            return nullptr;
        }
        if (!w.fasta) {
            if (!keptByQualities(&w) && !keptAsLastCounted(kept, counted)) {
                warnDropped(rec, w.nquals);
                w.out_pos = w.name_off;
                memset(rec, 0, sizeof *rec);
                continue;
            }
            if (w.nquals < w.len) {
                w.out_pos = completeQualities(text, rec, w.quals_off, w.nquals, w.read_pos);
                if (w.out_pos < 0) {
                    outPrintf(msg.o, "error decodeFastq: no memory for the qualities of %s\n", rec->name);
                    return nullptr;
                }
            }
        }
        bases_total += w.len;
        kept++;
        if (pastTheCount(kept, counted))
            break;
    }
    *count = (int)kept;
    *total = bases_total;
    return records;
}

SeqRecord *decodeFastqText(const char *path, int *count, int64_t *total, char *text, int64_t length,
                           SeqRecord *records, OutBuf *out)
{
    // packing in place ends the read text that decodeFastq could reuse
    TwoPassLoad *load = &own_load;
    if (load->read_valid && (uintptr_t)text < (uintptr_t)load->counted_block + (uintptr_t)load->counted_size &&
        (uintptr_t)load->counted_block < (uintptr_t)text + (uintptr_t)length)
        load->read_valid = false;
    return decodeText(path, count, total, text, length, records, -1, nullptr, out);
}

SeqRecord *decodeFastq(TwoPassLoad *load, const char *path, int *count, int64_t *total, char *block,
                       int64_t size, SeqRecord *records, OutBuf *out)
{
    MessageOut msg(out);
    const bool text_kept = load->read_valid;
    load->read_valid = false;
    int64_t length = inMeasure(path);
    InFile f;
    if (length < 0 || inOpen(&f, path) != 0) {
        outStr(msg.o, "error: file not found\n");
        return nullptr;
    }
    if (length == 0) {
        outStr(msg.o, "error decodeFastq: no data in file\n");
        inClose(&f);
        if (block != nullptr && size > 0)
            memset(block, 0, (size_t)size);
        return decodeFastqText(path, count, total, block, 0, records, msg.o);
    }
    if (block == nullptr || size < 1 || length > size - 1) {
        outPrintf(msg.o, "error decodeFastq: %s does not fit its text block\n", path);
        inClose(&f);
        return nullptr;
    }
    // the text extractFastq read into this block is still the file's, unless
    // the file may have changed since
    InFileId id;
    const bool same_block = block == load->counted_block && size == load->counted_size;
    const bool unchanged = text_kept && same_block && inIdentify(&f, &id) == 0 && id.size == length &&
                           inUnchangedSince(&load->read_id, &id);
    if (!unchanged && readBlock(&f, block, length, size) != 0) {
        outPrintf(msg.o, "%s\n", path);
        outStr(msg.o, "error: file is too small\n");
        inClose(&f);
        return nullptr;
    }
    inClose(&f);
    const int64_t limit = same_block ? load->counted_records : -1;
    const RecordCount known = readCount(load);
    return decodeText(path, count, total, block, length, records, limit, unchanged ? &known : nullptr, msg.o);
}

SeqRecord *decodeFastq(const char *path, int *count, int64_t *total, char *block, int64_t size,
                       SeqRecord *records, OutBuf *out)
{
    return decodeFastq(&own_load, path, count, total, block, size, records, out);
}
