// Sequence-file library: FASTQ/FASTA records, the two-pass loader, the
// one-call loader and small sequence utilities.
//
// A loaded record owns none of its text: name, comment, bases and quals point
// into one text block that holds the file and is rewritten in place into the
// packed record data (name, NUL, comment, NUL, bases, quality values).
#pragma once
#include <cstdint>

struct SeqRecord {
    char *name;       // first word of the header
    char *comment;    // rest of the header after the first space (or tab), or null
    int64_t aux;      // not set by the loaders
    char *extra;      // not set by the loaders
    int32_t len;      // number of bases
    char *bases;      // len bytes, not NUL-terminated
    int8_t *quals;    // len Phred values (character - 33), null for FASTA records
    int32_t is_fasta; // 1 when read as FASTA
};

// Two-pass loader.  The caller measures the file, allocates a zero-filled block
// of length + 1 bytes, calls extractFastq for the record count, allocates a
// zero-filled array of count + 1 records and calls decodeFastq with the same
// path and block; afterwards it uses the count decodeFastq reports.
int extractFastq(const char *path, char *block, int64_t size);
SeqRecord *decodeFastq(const char *path, int *count, int64_t *total, char *block, int64_t size,
                       SeqRecord *records);

// One-call loader that also counts the bases whose quality reaches qthresh.
// The caller frees records[0].name (the block), then the array.
SeqRecord *decodeFastq2(const char *path, int *count, int64_t *total, int qthresh);

void fastaUC(SeqRecord *records, int count);
void fastaLC(SeqRecord *records, int count);
int duplicateRead(const SeqRecord *src, SeqRecord *dst);
int reverseCompliment(const SeqRecord *src, SeqRecord *dst);
int countQthresh(const SeqRecord *rec, int threshold);
