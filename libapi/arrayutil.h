// Array utilities: matrices with inclusive bounds, keyed and string
// quicksorts, and reverse complements into static buffers.
#pragma once
#include <cstdint>

#include "fast/fast.h"

struct OutBuf;

// Matrices: one block of row pointers and one contiguous zero-filled data
// block; m[i][j] for first_row <= i <= last_row, first_col <= j <= last_col.
// cmatrix says why it failed on out (standard output at once when null).
char **cmatrix(int64_t first_row, int64_t last_row, int64_t first_col, int64_t last_col, OutBuf *out = nullptr);
int32_t **imatrix(int64_t first_row, int64_t last_row, int64_t first_col, int64_t last_col);
// Release a matrix made with the same bounds; a null matrix is ignored.
void free_cmatrix(char **m, int64_t first_row, int64_t last_row, int64_t first_col, int64_t last_col);
void free_imatrix(int32_t **m, int64_t first_row, int64_t last_row, int64_t first_col, int64_t last_col);

// Keyed quicksorts (median of three, insertion below 8 elements); carried
// arrays are permuted in step with the keys.
void ArraySort_Int(int n, int32_t *keys);
void ArraySort_Long(int n, int64_t *keys);
void ArraySort_Int2(int n, int32_t *keys, int32_t *carried);
void ArraySort2_Int2(int n, int32_t *keys, int32_t *carried);   // non-increasing
void ArraySort_Mix(int n, int64_t *keys, int32_t *carried);
void ArraySort_Mix3(int n, int64_t *keys, int32_t *carried1, int32_t *carried2);

// String quicksort: texts are copied between fixed slots of 60 bytes.
void ArraySort_String(int n, char **slots, int32_t *carried);   // pointer form
void ArraySort_String(int n, char *rows, int32_t *carried);     // row form, 60-byte rows
void s_swap(char **slots, int p, int q);
void s_swap(char *rows, int p, int q);

// Reverse complements (lower-case letters only) into static buffers.
extern SeqRecord *expt;
int ReverseComplement(int index);                        // record expt[index] -> rc_sub
int Reverse_Complement_Contig(const char *bases, int n); // bases[0..n) -> rc_char
enum { RC_SUB_SIZE = 5000, RC_CHAR_SIZE = 500000 };
const char *rcSubBuffer();    // rc_sub, RC_SUB_SIZE bytes
const char *rcCharBuffer();   // rc_char, RC_CHAR_SIZE bytes
