// Small operations on loaded records: lower case, copies, quality counts.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fast/complement.h"
#include "fast/fastpriv.h"
#include "libapi/libapi.h"

void fastaLC(SeqRecord *records, int count)
{
    // Records without bases are skipped; len gives the number of bytes shifted.
    for (int i = 0; i < count; i++)
        if (records[i].bases != nullptr)
            shiftLetters(records[i].bases, records[i].len, 'A', 'a' - 'A');
}

// One block for a copy: data_size bytes of bases and qualities, then the
// name and extra texts in an area of 10 x the name length + 40 bytes, grown
// when an extra text would not fit after the name.
static char *allocCopy(int64_t data_size, size_t name_len, const char *extra)
{
    // Example: a 10-character name reserves 140 bytes; an extra text of 200 characters needs
    // 10+1+200+1 = 212, so the area grows to 212.
    size_t area = 10 * name_len + 40;
    if (extra != nullptr) {
        size_t need = name_len + 1 + strlen(extra) + 1;
        if (need > area)
            area = need;
    }
    char *block = (char *)malloc((size_t)data_size + area);
    if (block == nullptr)
        printf("ERROR reverseCompliment: malloc\n");
    return block;
}

int duplicateRead(const SeqRecord *src, SeqRecord *dst)
{
    dst->bases = nullptr;
    dst->len = 0;
    const int64_t len = src->len;
    // data_size is len for FASTA and 2*len in FASTQ mode, with qualities following the bases in
    // one block. No bases or len 0 returns 1 with dst->bases null and len 0.
    const int64_t data_size = len * ((src->bases != nullptr ? 1 : 0) + (src->is_fasta == 0 ? 1 : 0));
    if (data_size <= 0 || src->bases == nullptr)
        return 1;
    const char *name = src->name != nullptr ? src->name : "";
    const size_t name_len = strlen(name);
    char *block = allocCopy(data_size, name_len, src->extra);
    if (block == nullptr)
        return 1;
    dst->bases = block;
    // The name sits right after the data and the extra text after the name's terminator, all
    // within the single allocation that starts at bases.
    dst->name = block + data_size;
    memcpy(dst->name, name, name_len + 1);
    dst->extra = nullptr;
    dst->aux = src->aux;
    if (src->extra != nullptr) {
        dst->extra = dst->name + name_len + 1;
        strcpy(dst->extra, src->extra);
    }
    dst->quals = nullptr;
    dst->is_fasta = src->is_fasta;
    dst->len = src->len;
    if (src->is_fasta == 0)
        dst->quals = (int8_t *)block + len;
    memcpy(dst->bases, src->bases, (size_t)len);
    if (src->is_fasta == 0) {
        // a FASTQ-mode record without quality values still gets defined ones
        if (src->quals != nullptr)
            memcpy(dst->quals, src->quals, (size_t)len);
        else
            memset(dst->quals, 0, (size_t)len);
    }
    return 0;
}

int reverseCompliment(const SeqRecord *src, SeqRecord *dst)
{
    dst->len = 0;
    const int64_t len = src->len;
    // Unlike duplicateRead, room for qualities follows whether src has them, not is_fasta, and no
    // extra text is copied or reset in dst.
    const int64_t data_size = len * ((src->bases != nullptr ? 1 : 0) + (src->quals != nullptr ? 1 : 0));
    if (data_size <= 0 || src->bases == nullptr)
        return 1;
    const char *name = src->name != nullptr ? src->name : "";
    const size_t name_len = strlen(name);
    char *block = allocCopy(data_size, name_len, nullptr);
    if (block == nullptr)
        return 1;
    dst->bases = block;
    dst->name = block + data_size;
    memcpy(dst->name, name, name_len + 1);
    dst->aux = src->aux;
    dst->quals = nullptr;
    dst->len = src->len;
    dst->is_fasta = src->is_fasta;
    if (src->quals != nullptr)
        dst->quals = (int8_t *)block + len;
    // only the upper-case bases are complemented; everything else is copied
    static constexpr std::array<char, 256> COMPLEMENT = complementTable(COMPLEMENT_UPPER, KEEP_OTHER_BYTES);
    // Position k takes the complement of base len-1-k, so "ACG" becomes "CGT"; qualities are only
    // reversed.
    for (int64_t k = 0; k < len; k++)
        dst->bases[k] = COMPLEMENT[(unsigned char)src->bases[len - 1 - k]];
    if (src->quals != nullptr)
        for (int64_t k = 0; k < len; k++)
            dst->quals[k] = src->quals[len - 1 - k];
    return 0;
}

int countQthresh(const SeqRecord *rec, int threshold)
{
    // FASTA records count every base; a FASTQ record counts qualities at or above threshold, and 0
    // when it has none.
    if (rec->is_fasta != 0)
        return rec->len;
    if (rec->len <= 0 || rec->quals == nullptr)
        return 0;
    int n = 0;
    for (int32_t k = 0; k < rec->len; k++)
        if (rec->quals[k] >= threshold)
            n++;
    return n;
}
