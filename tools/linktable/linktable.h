// Merge-link tables: ten whitespace-separated fields per link, normally one
// link per line, read one field after another without regard to line ends.
// Columns: link_name, ref_index, merge_index, strand, ref_start, ref_end,
// merge_start, merge_end, and two carried columns (9 and 10).
//
// A link whose fields do not all convert is no link to store with zeros:
// the link stops at the first field that does not, and carries the fault in
// Link::range for the tool to refuse the table.  The faults are a number too
// large for its column's type (consumed whole, never wrapped), a token where
// a number stands that the conversion does not take at all, and the input
// ending inside the link.  A last line without a line end, or a line with
// more than ten fields, yields links beyond the counted lines.
//
// readLink is the one place where links are read: linkprune streams them
// through it, patchfold keeps their columns in a LinkTable.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/fields.h"
#include "common/infile.h"
#include "common/refusal.h"
#include "common/tableshape.h"

struct OutBuf;

// A link_name of this many characters or more is outside the format.
constexpr int LINK_NAME_CAP = 100;

// merge_index is converted as a 64-bit number by patchfold, as a 32-bit one
// by linkprune; every other number is 32-bit.
enum { MERGE_INDEX_32 = 0, MERGE_INDEX_64 = 1 };

// The field of a link that did not convert, in the suite's one fault record
// (common/refusal.h): column 2 to 10 (link_name is column 1), 0 when every
// field converted; the input offset of the number or token, -1 when the
// input ended; bits 32 or 64.
using LinkRange = NumberFault;
enum {
    LINK_FAULT_RANGE = FAULT_RANGE,
    LINK_FAULT_TOKEN = FAULT_TOKEN,
    LINK_FAULT_TRUNCATED = FAULT_TRUNCATED,
};

// One link as read.  The pointers are valid until the next readLink call.
struct Link {
    int64_t merge_index;
    int32_t ref_index, strand, ref_start, ref_end, merge_start, merge_end, col9, col10;
    const char *name;     // cut to LINK_NAME_CAP - 1 bytes
    int64_t name_shown;   // bytes of name before its first zero byte, as "%s" prints it
    int64_t name_len;     // the whole token's length
    // When not null, the link stands on one line of its own already in its
    // normalised form ("name" and nine plain decimals, single blanks, a line
    // feed): text[0, text_len) is the row a writer would make of it.
    const char *text;
    int64_t text_len;
    int64_t offset;       // input offset of the name, when asked for (see LinkReader)
    LinkRange range;      // the number that ended the link by not fitting, if any
};

// Bit c: column c (2 to 10) of a link.
constexpr uint32_t linkColumn(int c)
{
    return 1u << c;
}
constexpr uint32_t LINK_ALL_COLUMNS = 0x7FCu;

struct LinkReader {
    FieldReader fields;
    int merge_width;
    // The columns a link taken whole from its line (Link::text set) gets
    // converted; the others are 0 there.  All of them unless a caller that
    // needs fewer says so: a link that is not taken whole gets all.
    uint32_t columns;
    int64_t links;        // links read so far
    int64_t offset_row;   // the link whose name offset Link::offset gets, besides over-long names
    char name[LINK_NAME_CAP];
};

// buf (cap bytes, at least 4096) is the reader's window onto in.
void linkReaderInit(LinkReader *r, InFile *in, char *buf, int64_t cap, int merge_width);

// 1 and the next link in *l; 0 when the input ends before a link name; -1
// when the input could not be read.  Link::offset is set for an over-long
// name and for the link numbered r->offset_row, -1 for the others.
int readLink(LinkReader *r, Link *l);

enum { LINK_READ_BUFFER = 1 << 20 };

// ---- a whole table held, for patchfold ---------------------------------

// The columns splicing reads, one element per link in file order, all in one
// zero-filled block.
struct LinkTable {
    void *block = nullptr;
    int64_t cap = 0;            // rows the block holds
    int32_t *ref_index = nullptr;
    int32_t *strand = nullptr;
    int64_t *merge_index = nullptr;
    int32_t *ref_start = nullptr;
    int32_t *ref_end = nullptr;
    int32_t *merge_start = nullptr;
    int32_t *merge_end = nullptr;
    int64_t rows = 0;           // links read
    int64_t long_name_row = -1; // first link whose name has LINK_NAME_CAP or more characters
    int64_t long_name_len = 0;
    int64_t range_row = -1;     // first link with a number that does not fit
    LinkRange range{};

    LinkTable() = default;
    LinkTable(const LinkTable &) = delete;
    LinkTable &operator=(const LinkTable &) = delete;
    LinkTable(LinkTable &&o) noexcept;
    ~LinkTable();
};

// Room for n links (existing rows kept); prints the column message and
// returns -1 when memory runs out.
int allocateLinkColumns(LinkTable *t, int64_t n, OutBuf *out = nullptr);

// Reads links from in until the input ends before a link name.  Returns 0,
// -1 when the input could not be read, -2 after printing the message of a
// table that could not grow.
int readLinks(InFile *in, LinkTable *t, int merge_width, OutBuf *out = nullptr);

// Counts the lines, sizes the columns by them, reads the links, with the
// messages on out (the run's standard output; standard output at once when
// null) for a table that cannot be opened or read, or that holds a number
// too large for its column (rangeMessage), and the reason on standard error
// ("program: path: reason", refuseLinkFault).  0 on success, -1 after the
// messages.
int loadLinkTable(const char *program, const char *path, LinkTable *t, int merge_width, OutBuf *out = nullptr);

// One line (no line end) that refuses an over-long link name.
void longNameMessage(int64_t row, int64_t len, char *msg, size_t cap);

// One line (no line end) that refuses link row for a field that does not
// convert: "ERROR link 3: ref_end "4294967300" does not fit a 32-bit
// integer", "ERROR link 3: expected ref_end, found "x"" or "ERROR link 3:
// truncated: the last record has 6 of its 10 fields".
void rangeMessage(int64_t row, const LinkRange *g, char *msg, size_t cap);

// ---- refusals ----------------------------------------------------------

// The name of link column 1..10 in the refusal of a field that does not
// convert ("ref_end", "col9").
const char *linkColumnName(int column);

// Looks at the whole input's shape (common/tableshape.h, started by the
// caller): 1 when it leaves a doubt that only reading the records can
// settle, 0 when every record converts whole, -1 when the input could not be
// read.
int tableLeavesDoubt(InFile *in, TableShape *shape);

// The shape of a merge-link table that leaves no doubt: ten fields per
// link, the first (link_name) any token; no token of LINK_NAME_CAP bytes or
// more (a table without one holds no over-long name).
void startLinkShape(TableShape *shape);

// The line (from 1) of the link numbered row of the table at path: where its
// name begins.  -1 when the table cannot be read again or has no such link.
int64_t linkLineNumber(const char *path, int64_t row, int merge_width);

// The line (from 1) that holds the byte at offset of the input at path; -1
// when it cannot be read.
int64_t lineAtOffset(const char *path, int64_t offset);

// "program: path: " and the formatted reason, one line on standard error:
// common's refuse, under the name patchfold calls it by.
inline constexpr void (&refusal)(const char *, const char *, const char *, ...) = refuse;

// The standard-error line of a field that does not convert, with the line
// it stands on: "program: path: line L: column C: "TEXT" does not fit a
// 32-bit integer", "program: path: line L: column C: expected NAME, found
// "TEXT"" ("line L: " left out when the table cannot be read again), or
// "program: path: truncated: the last record has K of its 10 fields".
void refuseLinkFault(const char *program, const char *path, const LinkRange *g);

// ---- command line ------------------------------------------------------

// Command line shared by patchfold and linkprune.  Nothing reads the two
// settings; old pipelines still pass them.
struct LinkSettings {
    int fastq_flag;
    int name_flag;
    const char *agp;   // patchfold's -agp PATH; null when not given
};

// Position of the first positional argument, or below 0 after the messages
// of an option that is the last argument or whose value does not fit an int
// (scanOptions).  "-agp" is an option word only when with_agp is set
// (patchfold); linkprune takes it for a positional argument as it always has.
int scanLinkOptions(const char *program, int argc, char **argv, LinkSettings *s,
                    bool with_agp = false, OutBuf *out = nullptr);

// The usage line on out: patchfold's, or linkprune's when needed is 1.
void printLinkUsage(const char *program, int needed, OutBuf *out);

// Start of both programs: closed pipes become write errors, and the usage
// text is printed when there is no argument or fewer than `needed`
// positional arguments after the options.  Returns the position of the
// first positional argument, or -1 after a message (exit status 1).  The
// messages go to out, the run's standard output.  With agp not null, "-agp
// PATH" is taken and *agp set to PATH (null when not given).
int startLinkTool(const char *program, int argc, char **argv, int needed, OutBuf *out,
                  const char **agp = nullptr);
