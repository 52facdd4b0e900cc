// The two-pass loader: extractFastq counts records, decodeFastq packs them.
#include <climits>
#include <cstdio>
#include <cstring>

#include "fast/fast.h"
#include "fast/fastpriv.h"

// The caller allocates count + 1 records, so the count must leave room for
// that spare slot in an int.
constexpr int64_t kMaxCount = INT_MAX - 1;

// What the counting walk found: the count, and whether the text ended in a
// way each pass reports with its own message.
struct RecordCount {
    int64_t count;
    enum { kClean, kHeaderAtEnd, kPlusAtEnd } ending;
};

// The count extractFastq last gave, and for which block.  decodeFastq on the
// same block refuses a file that now holds more records, which would run
// past the caller's array of count + 1.
static const char *counted_block = nullptr;
static int64_t counted_size = 0;
static int64_t counted_records = -1;

// The file whose text extractFastq left in counted_block, and the counting
// walk over that text.  decodeFastq reads the file again only when it may
// have changed since; once it has packed the block, the text is gone.
static InFileId read_id;
static RecordCount read_count;
static bool read_valid = false;

// The record count both passes agree on: a walk over four states.  Every "@"
// and ">" on a header line counts, and only a line feed moves between states.
static RecordCount countRecords(const char *text, int64_t length)
{
    RecordCount rc = {0, RecordCount::kClean};
    enum { kHeader, kSequence, kPlus, kQuality } state = kHeader;
    int64_t count = 0;
    int64_t i = 0;
    while (i < length) {
        if (state == kHeader) {
            while (i < length && text[i] != '\n') {
                if (isRecordByte(text[i]))
                    count++;
                i++;
            }
            if (i >= length)
                break;
            if (i == length - 1) {
                rc.ending = RecordCount::kHeaderAtEnd;
                break;
            }
            state = kSequence;
            i++;
            continue;
        }
        const char *nl = (const char *)memchr(text + i, '\n', (size_t)(length - i));
        if (nl == nullptr)
            break;
        i = nl - text;
        if (i == length - 1) {
            if (state == kPlus)
                rc.ending = RecordCount::kPlusAtEnd;
            break;
        }
        const char next = text[i + 1];
        if (state == kPlus)
            state = kQuality;
        else if (isRecordByte(next))
            state = kHeader;
        else if (state == kSequence && next == '+')
            state = kPlus;
        i++;
    }
    rc.count = count;
    return rc;
}

static int64_t reportCount(const RecordCount *rc, const char *header_at_end, const char *plus_at_end)
{
    if (rc->ending == RecordCount::kHeaderAtEnd)
        printf("%s\n", header_at_end);
    else if (rc->ending == RecordCount::kPlusAtEnd)
        printf("%s\n", plus_at_end);
    return rc->count;
}

// rc receives the walk's result, for decodeFastq on the same text.
static int extractText(const char *path, const char *text, int64_t length, RecordCount *rc)
{
    const char first = length > 0 ? text[0] : '\0';
    if (first != '>' && first != '@')
        fprintf(stderr, "Corrupt input file %s *dp=>%c< [1].\n", path, first);
    *rc = countRecords(text, length);
    const int64_t count = reportCount(rc, "Corrupt input file [2].", "Corrupt input file [3].");
    if (count > kMaxCount) {
        printf("error: more than %d segments in %s\n", (int)kMaxCount, path);
        return 0;
    }
    if (count == 0)
        printf("error: no segments found\n");
    return (int)count;
}

int extractFastqText(const char *path, char *text, int64_t length)
{
    RecordCount rc;
    return extractText(path, text, length, &rc);
}

static int rememberCount(const char *block, int64_t size, int count)
{
    counted_block = block;
    counted_size = size;
    counted_records = count;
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

int extractFastq(const char *path, char *block, int64_t size)
{
    read_valid = false;
    int64_t length = inMeasure(path);
    InFile f;
    if (length < 0 || inOpen(&f, path) != 0) {
        printf("error: file not found\n");
        return 0;
    }
    if (length == 0) {
        printf("error: no data in file\n");
        inClose(&f);
        if (block != nullptr && size > 0)
            memset(block, 0, (size_t)size);
        return rememberCount(block, size, extractText(path, block, 0, &read_count));
    }
    // the text and its closing zero byte must fit; a file that grew since the
    // caller measured it is refused rather than read past the block
    if (block == nullptr || size < 1 || length > size - 1) {
        printf("error: %s does not fit its text block\n", path);
        inClose(&f);
        return 0;
    }
    InFileId id;
    const bool identified = inIdentify(&f, &id) == 0;
    if (readBlock(&f, block, length, size) != 0) {
        printf("error: file is too small\n");
        inClose(&f);
        return 0;
    }
    inClose(&f);
    read_id = id;
    const int count = extractText(path, block, length, &read_count);
    read_valid = identified && id.size == length;
    return rememberCount(block, size, count);
}

// One quality line in character form: a value per byte (byte - 33) up to
// the line feed, the end of the text or len values.  Returns the count.
static int64_t readLineChars(char *text, int64_t length, int64_t *r, int64_t out, int64_t len)
{
    const int64_t rd = *r;
    int64_t n = length - rd;
    if (n > len)
        n = len;
    if (n <= 0)
        return 0;
    const char *nl = (const char *)memchr(text + rd, '\n', (size_t)n);
    if (nl != nullptr)
        n = nl - (text + rd);
    for (int64_t k = 0; k < n; k++)
        text[out + k] = (char)(unsigned char)(text[rd + k] - 33);
    *r = rd + n;
    return n;
}

// One quality line in numeric form: numbers between any non-digit bytes,
// stored when a non-digit follows them, so a number right before the line
// feed or the end of the text is lost.  Returns the count.
static int64_t readLineNumbers(char *text, int64_t length, int64_t *r, int64_t out, int64_t len)
{
    int64_t rd = *r, n = 0;
    int value = 0;
    bool in_number = false;
    while (n < len && rd < length && text[rd] != '\n') {
        const unsigned char c = (unsigned char)text[rd];
        if (c >= '0' && c <= '9') {
            // only two digits count: 123 is stored as 12
            if (value <= 9)
                value = value * 10 + (c - '0');
            in_number = true;
        } else if (in_number) {
            text[out + n++] = (char)value;
            value = 0;
            in_number = false;
        }
        rd++;
    }
    *r = rd;
    return n;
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
static SeqRecord *decodeText(const char *path, int *count, int64_t *total, char *text, int64_t length,
                             SeqRecord *records, int64_t limit, const RecordCount *known)
{
    bool fasta = false;
    if (length == 0 || (text[0] != '@' && text[0] != '>'))
        printf("Corrupt input file [5].\n");
    else
        fasta = text[0] == '>';
    const RecordCount rc = known != nullptr ? *known : countRecords(text, length);
    const int64_t counted = reportCount(&rc, "Corrupt input file [6].", "Corrupt input file [7].");
    if (counted > kMaxCount) {
        printf("error decodeFastq: more than %d segments in %s\n", (int)kMaxCount, path);
        return nullptr;
    }
    if (limit >= 0 && counted > limit) {
        printf("error decodeFastq: %s changed since its records were counted\n", path);
        return nullptr;
    }
    if (counted == 0)
        printf("no segments found\n");

    int64_t r = 0;          // reading position
    int64_t o = 0;          // output position, never past r
    bool line_start = true; // text[r] begins a line
    int64_t kept = 0;
    int64_t bases_total = 0;
    while (findRecordStart(text, length, &r, line_start)) {
        SeqRecord *rec = &records[kept];
        memset(rec, 0, sizeof *rec);
        const int64_t name_off = o;
        r++;
        const int64_t comment_off = packHeader(text, length, &r, &o, true);
        const int64_t bases_off = o;
        const int64_t len = packSequence(text, length, &r, &o);
        if (len > INT32_MAX) {
            printf("error decodeFastq: %s has more than %d bases\n", text + name_off, INT32_MAX);
            return nullptr;
        }
        rec->name = text + name_off;
        rec->comment = comment_off >= 0 ? text + comment_off : nullptr;
        rec->bases = text + bases_off;
        rec->len = (int32_t)len;
        line_start = true;

        if (fasta) {
            rec->is_fasta = 1;
        } else {
            int64_t quals_off = o;
            int64_t nquals = 0;
            bool at_lf_before_record = false;
            if (r < length && text[r] == '+') {
                const char *nl = (const char *)memchr(text + r, '\n', (size_t)(length - r));
                r = nl ? nl - text + 1 : length;
                if (o < length)
                    text[o] = '\0';
                const int64_t line_begin = r;
                if (r < length && text[r] != '\n' && len > 0)
                    nquals = numericQualities(text, length, r) ? readLineNumbers(text, length, &r, o, len)
                                                               : readLineChars(text, length, &r, o, len);
                at_lf_before_record = r < length && text[r] == '\n' && r + 1 < length && text[r + 1] == '@';
                if (r < length && text[r] == '\n')
                    r++;
                else
                    line_start = r == line_begin;
            }
            rec->is_fasta = 0;
            rec->quals = (int8_t *)text + quals_off;
            o = quals_off + nquals;
            const bool keep = kept + 1 >= counted || at_lf_before_record || nquals == len;
            if (!keep) {
                fprintf(stderr, "Warning: %-20.20s has %d bases and %d quals, skipping entry\n", rec->name,
                        rec->len, (int)nquals);
                o = name_off;
                memset(rec, 0, sizeof *rec);
                continue;
            }
            if (nquals < len) {
                o = completeQualities(text, rec, quals_off, nquals, r);
                if (o < 0) {
                    printf("error decodeFastq: no memory for the qualities of %s\n", rec->name);
                    return nullptr;
                }
            }
        }
        bases_total += len;
        kept++;
        if (kept > counted)
            break;
    }
    *count = (int)kept;
    *total = bases_total;
    return records;
}

SeqRecord *decodeFastqText(const char *path, int *count, int64_t *total, char *text, int64_t length,
                           SeqRecord *records)
{
    // packing in place ends the read text that decodeFastq could reuse
    if (read_valid && (uintptr_t)text < (uintptr_t)counted_block + (uintptr_t)counted_size &&
        (uintptr_t)counted_block < (uintptr_t)text + (uintptr_t)length)
        read_valid = false;
    return decodeText(path, count, total, text, length, records, -1, nullptr);
}

SeqRecord *decodeFastq(const char *path, int *count, int64_t *total, char *block, int64_t size,
                       SeqRecord *records)
{
    const bool text_kept = read_valid;
    read_valid = false;
    int64_t length = inMeasure(path);
    InFile f;
    if (length < 0 || inOpen(&f, path) != 0) {
        printf("error: file not found\n");
        return nullptr;
    }
    if (length == 0) {
        printf("error decodeFastq: no data in file\n");
        inClose(&f);
        if (block != nullptr && size > 0)
            memset(block, 0, (size_t)size);
        return decodeFastqText(path, count, total, block, 0, records);
    }
    if (block == nullptr || size < 1 || length > size - 1) {
        printf("error decodeFastq: %s does not fit its text block\n", path);
        inClose(&f);
        return nullptr;
    }
    // the text extractFastq read into this block is still the file's, unless
    // the file may have changed since
    InFileId id;
    const bool unchanged = text_kept && block == counted_block && size == counted_size &&
                           inIdentify(&f, &id) == 0 && id.size == length &&
                           inUnchangedSince(&read_id, &id);
    if (!unchanged && readBlock(&f, block, length, size) != 0) {
        printf("%s\n", path);
        printf("error: file is too small\n");
        inClose(&f);
        return nullptr;
    }
    inClose(&f);
    const int64_t limit = block == counted_block && size == counted_size ? counted_records : -1;
    return decodeText(path, count, total, block, length, records, limit, unchanged ? &read_count : nullptr);
}
