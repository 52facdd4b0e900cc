// The one-call loader: each record keeps its own mode, qualities may wrap
// over lines, and only records with one value per base are kept.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fast/fastpriv.h"
#include "fast/walk.h"
#include "libapi/libapi.h"

// Lines that begin with "@" or ">"; each can start at most one record.
static int64_t countRecordLines(const char *text, int64_t length)
{
    int64_t count = length > 0 && isRecordByte(text[0]) ? 1 : 0;
    int64_t i = 0;
    while (i < length) {
        const char *nl = (const char *)memchr(text + i, '\n', (size_t)(length - i));
        if (nl == nullptr)
            break;
        i = nl - text + 1;
        if (i < length && isRecordByte(text[i]))
            count++;
    }
    return count;
}

// Character-form qualities: every byte but line feeds is a value, up to the
// end of the text or a "@" that begins a line (the quality line's own start
// included).  Returns the number of values; *r ends at that "@" or at length.
static int64_t readWrappedChars(char *text, int64_t length, int64_t *r, int64_t out)
{
    int64_t rd = *r, n = 0;
    while (rd < length && text[rd] != '@') {
        const char *nl = (const char *)memchr(text + rd, '\n', (size_t)(length - rd));
        const int64_t end = nl ? nl - text : length;
        for (int64_t k = rd; k < end; k++)
            text[out + n++] = (char)(unsigned char)(text[k] - 33);
        rd = nl ? end + 1 : length;
    }
    *r = rd;
    return n;
}

// Numeric-form qualities over any number of lines; a line feed separates
// numbers like any other non-digit byte.  A number cut off by the end of the
// text is not stored.
static int64_t readWrappedNumbers(char *text, int64_t length, int64_t *r, int64_t out)
{
    int64_t rd = *r, n = 0;
    QualityNumbers q;
    bool line_start = true;
    while (rd < length) {
        const unsigned char c = (unsigned char)text[rd];
        if (line_start && c == '@')
            break;
        line_start = c == '\n';
        qualityNumberByte(&q, c, text + out, &n);
        rd++;
    }
    *r = rd;
    return n;
}

SeqRecord *decodeFastq2Text(const char *path, int *count, int64_t *total, int qthresh, char *block,
                            int64_t length)
{
    char *text = block;
    load_failure[0] = 0;
    const int64_t raw_length = length;
    if (!acceptSequenceText(text, &length)) {
        printf("error decodeFastq: %s\n", load_failure);
        free(block);
        return nullptr;
    }
    if (length < raw_length)
        text[length] = 0;   // the text ends where the CRs left it

    const int64_t counted = countRecordLines(text, length);
    if (counted == 0) {
        printf("error decodeFastq: no segments found\n");
        free(block);
        return nullptr;
    }
    if (counted > INT_MAX) {
        printf("error decodeFastq: more than %d segments in %s\n", INT_MAX, path);
        free(block);
        return nullptr;
    }
    SeqRecord *records = (SeqRecord *)calloc((size_t)counted, sizeof(SeqRecord));
    if (records == nullptr) {
        printf("error decodeFastq: calloc error\n");
        free(block);
        return nullptr;
    }

    int64_t r = 0, o = 0;
    bool line_start = true;
    int64_t kept = 0, bases_total = 0, qbases = 0;
    while (kept < counted && findRecordStart(text, length, &r, line_start)) {
        SeqRecord *rec = &records[kept];
        const bool fasta = text[r] == '>';
        const int64_t name_off = o;
        r++;
        // a tab belongs to the name here
        const int64_t comment_off = packHeader(text, length, &r, &o, false);
        const int64_t bases_off = o;
        const int64_t len = packSequence(text, length, &r, &o);
        if (len > INT32_MAX) {
            printf("error decodeFastq: %s has more than %d bases\n", text + name_off, INT32_MAX);
            free(records);
            free(block);
            return nullptr;
        }
        line_start = true;
        rec->name = text + name_off;
        rec->comment = comment_off >= 0 ? text + comment_off : nullptr;
        rec->bases = text + bases_off;
        rec->len = (int32_t)len;
        rec->is_fasta = fasta ? 1 : 0;
        rec->quals = nullptr;
        if (!fasta) {
            int64_t nquals = 0;
            const bool has_plus = r < length && text[r] == '+';
            if (has_plus) {
                const char *nl = (const char *)memchr(text + r, '\n', (size_t)(length - r));
                r = nl ? nl - text + 1 : length;
                nquals = numericQualities(text, length, r) ? readWrappedNumbers(text, length, &r, o)
                                                           : readWrappedChars(text, length, &r, o);
            }
            rec->quals = (int8_t *)text + o;
            if ((!has_plus || nquals < len) && firstNonBlank(text + r, length - r) == length - r) {
                truncatedWhy(load_failure, LOAD_FAILURE_CAP, rec->name, len, nquals);
                printf("error decodeFastq: %s\n", load_failure);
                free(records);
                free(block);
                return nullptr;
            }
            if (nquals != len) {
                printf("Warning: %-20.20s (%ld) has %d bases and %d quals, skipping entry\n", rec->name,
                       (long)strlen(rec->name), rec->len, nquals > INT_MAX ? INT_MAX : (int)nquals);
                o = name_off;
                memset(rec, 0, sizeof *rec);
                continue;
            }
            o += nquals;
        }
        bases_total += len;
        qbases += countQthresh(rec, qthresh);
        kept++;
    }

    printf("Total memory = %ld, total bases = %ld, Qbases(%d) = %ld, segments = %d\n", (long)o,
           (long)bases_total, qthresh, (long)qbases, (int)kept);
    if (kept == 0)
        free(block); // nothing points into it, so the caller could not free it
    *count = (int)kept;
    *total = bases_total;
    return records;
}

SeqRecord *decodeFastq2(const char *path, int *count, int64_t *total, int qthresh)
{
    int64_t length = inMeasure(path);
    InFile f;
    if (length < 0 || inOpen(&f, path) != 0) {
        printf("error decodeFastq: %s not found\n", path);
        return nullptr;
    }
    if (length == 0) {
        printf("error decodeFastq: no data in %s\n", path);
        inClose(&f);
        return nullptr;
    }
    char *block = (char *)malloc((size_t)length + 1);
    if (block == nullptr) {
        printf("error decodeFastq: malloc error\n");
        inClose(&f);
        return nullptr;
    }
    if (readInChunks(&f, block, length) != 0) {
        printf("error decodeFastq: %s is too small\n", path);
        inClose(&f);
        free(block);
        return nullptr;
    }
    inClose(&f);
    block[length] = '\0';
    return decodeFastq2Text(path, count, total, qthresh, block, length);
}
