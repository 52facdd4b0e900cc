// Merge-link tables: ten whitespace-separated fields per link, normally one
// link per line, read one field after another without regard to line ends.
// Columns: link_name, ref_index, merge_index, strand, ref_start, ref_end,
// merge_start, merge_end, and two carried columns (9 and 10).
//
// Tables are read in two passes: the line count sizes the columns, then the
// fields are converted.  A link that converts fewer than ten fields still
// counts, its unconverted numbers 0.  A last line without a line end, or a
// line with more than ten fields, yields links beyond the counted lines; the
// columns grow for them, so no link is dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/bigalloc.h"
#include "common/infile.h"

// Column storage from callocTable: a table of millions of links is filled
// row by row into fresh memory, which costs one page fault per 2 MiB rather
// than per 4 KiB.
template <class T> struct TableAllocator {
    using value_type = T;
    TableAllocator() = default;
    template <class U> TableAllocator(const TableAllocator<U> &) {}
    T *allocate(size_t n)
    {
        T *p = (T *)callocTable(n, sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
    void deallocate(T *p, size_t) { free(p); }
    template <class U> bool operator==(const TableAllocator<U> &) const { return true; }
};

template <class T> using Column = std::vector<T, TableAllocator<T>>;

// A link_name of this many characters or more is outside the format.
constexpr int LINK_NAME_CAP = 100;

struct LinkTable {
    // one element per link in file order; the vectors are at least `rows` long
    Column<int32_t> col10;
    Column<int32_t> ref_index;
    Column<int32_t> strand;
    Column<int64_t> merge_index;
    Column<int32_t> ref_start;
    Column<int32_t> ref_end;
    Column<int32_t> merge_start;
    Column<int32_t> merge_end;
    Column<int32_t> col9;
    Column<char> names;        // link names in row order, each ended by a zero byte (when kept)
    int64_t rows = 0;          // links read
    int64_t long_name_row = -1; // first link whose name has LINK_NAME_CAP or more characters
    int64_t long_name_len = 0;
};

// merge_index is converted as a 64-bit number by patchfold, as a 32-bit one
// (low 32 bits of the value) by linkprune.
enum { MERGE_INDEX_32 = 0, MERGE_INDEX_64 = 1 };

// Sizes every column to n zero-filled elements, in the order the tools have
// always allocated them; prints the failing column's message and returns -1
// when memory runs out.
int allocateLinkColumns(LinkTable *t, int64_t n);

// Converts links from in until the input ends before a link name.  Returns 0,
// -1 when the input could not be read, -2 after printing the message of a
// column that could not grow.  keep_names stores the names (cut to
// LINK_NAME_CAP - 1 characters) in t->names.
int readLinks(InFile *in, LinkTable *t, int merge_width, int keep_names);

// Both passes over the table at path, with the tools' messages on standard
// output for a table that cannot be opened or read.  0 on success, -1 after
// the message.
int loadLinkTable(const char *path, LinkTable *t, int merge_width, int keep_names);

// One line (no line end) that refuses the first over-long link name; 0 when
// every name fits.
int longNameMessage(const LinkTable *t, char *msg, size_t cap);

// Command line shared by patchfold and linkprune.  Nothing reads the two
// settings; old pipelines still pass them.
struct LinkSettings {
    int fastq_flag;
    int name_flag;
};

// Position of the first positional argument, or -1 after a one-line message
// when an option is the last argument.
int scanLinkOptions(int argc, char **argv, LinkSettings *s);

void printLinkUsage(const char *program);

// Start of both programs: closed pipes become write errors, and the usage
// text is printed when there is no argument or fewer than `needed`
// positional arguments after the options.  Returns the position of the
// first positional argument, or -1 after a message (exit status 1).
int startLinkTool(int argc, char **argv, int needed);
