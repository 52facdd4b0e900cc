/*
 * Holds a whole merge-link table as parallel columns in one allocation and turns its faults into
 * messages. loadLinkTable counts the file's lines and sizes the columns by that count with
 * allocateLinkColumns. It then reads the file again through readLinks, which stores merge_index
 * and six 32-bit numbers per link and grows the block when links outnumber lines. readLinks also
 * remembers the first over-long name and the first field that did not convert. The message
 * functions turn a row and its LinkRange into one output line.
 */
#include "tools/linktable/linktable.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "common/bigalloc.h"
#include "common/lines.h"
#include "common/outbuf.h"

// bytes of one row over all columns
enum { ROW_BYTES = 6 * sizeof(int32_t) + sizeof(int64_t) };

// Lays the columns out in block, for cap rows; the 64-bit column comes first
// so that it stays aligned.
static void placeColumns(LinkTable *t, void *block, int64_t cap)
{
    char *p = (char *)block;
    t->merge_index = (int64_t *)p;
    // Each column takes cap elements. With cap 1024, merge_index takes 8192 bytes and each of the
    // six int32 columns 4096, for 1024 * ROW_BYTES = 32768 bytes in all.
    p += cap * (int64_t)sizeof(int64_t);
    int32_t **cols[] = {&t->ref_index, &t->strand,      &t->ref_start,
                        &t->ref_end,   &t->merge_start, &t->merge_end};
    for (int32_t **c : cols) {
        *c = (int32_t *)p;
        p += cap * (int64_t)sizeof(int32_t);
    }
    t->block = block;
    t->cap = cap;
}

int allocateLinkColumns(LinkTable *t, int64_t n, OutBuf *out)
{
    // An empty table still gets a one-row block.
    if (n < 1)
        n = 1;
    // The bound keeps n * ROW_BYTES from wrapping around size_t.
    void *block = (uint64_t)n > SIZE_MAX / ROW_BYTES ? nullptr : callocTable((size_t)n, ROW_BYTES);
    if (block == nullptr) {
        // the tenth column was always allocated first
        MessageOut msg(out);
        outStr(msg.o, "ERROR Contig_Hist: calloc - hit_reflen\n");
        // Returning before placeColumns leaves t on its previous block and columns.
        return -1;
    }
    // The old pointers are taken before placeColumns overwrites them, so the copy below can still
    // read the previous columns.
    LinkTable old;
    old.block = t->block;
    old.cap = t->cap;
    old.merge_index = t->merge_index;
    old.ref_index = t->ref_index;
    old.strand = t->strand;
    old.ref_start = t->ref_start;
    old.ref_end = t->ref_end;
    old.merge_start = t->merge_start;
    old.merge_end = t->merge_end;
    placeColumns(t, block, n);
    // Rows beyond the new capacity are not copied. For example, 1500 rows into n 1024 keeps 1024.
    int64_t keep = t->rows < n ? t->rows : n;
    if (old.block != nullptr && keep > 0) {
        memcpy(t->merge_index, old.merge_index, (size_t)keep * sizeof(int64_t));
        std::pair<int32_t *, const int32_t *> cols[] = {
            {t->ref_index, old.ref_index}, {t->strand, old.strand},
            {t->ref_start, old.ref_start}, {t->ref_end, old.ref_end},
            {t->merge_start, old.merge_start}, {t->merge_end, old.merge_end}};
        for (auto &c : cols)
            memcpy(c.first, c.second, (size_t)keep * sizeof(int32_t));
    }
    return 0;   // old frees the previous block
}

LinkTable::LinkTable(LinkTable &&o) noexcept
{
    // Swapping with this object's default members leaves o with a null block, so o's destructor
    // frees nothing.
    std::swap(block, o.block);
    std::swap(cap, o.cap);
    std::swap(ref_index, o.ref_index);
    std::swap(strand, o.strand);
    std::swap(merge_index, o.merge_index);
    std::swap(ref_start, o.ref_start);
    std::swap(ref_end, o.ref_end);
    std::swap(merge_start, o.merge_start);
    std::swap(merge_end, o.merge_end);
    std::swap(rows, o.rows);
    std::swap(long_name_row, o.long_name_row);
    std::swap(long_name_len, o.long_name_len);
    std::swap(range_row, o.range_row);
    std::swap(range, o.range);
}

LinkTable::~LinkTable()
{
    free(block);
}

int readLinks(InFile *in, LinkTable *t, int merge_width, OutBuf *out)
{
    std::unique_ptr<char[]> buf(new char[LINK_READ_BUFFER]);
    LinkReader r;
    linkReaderInit(&r, in, buf.get(), LINK_READ_BUFFER, merge_width);
    // The row count and both markers are reset, so a table read twice does not keep the first
    // read's findings.
    t->rows = 0;
    t->long_name_row = -1;
    t->long_name_len = 0;
    t->range_row = -1;
    Link l;
    int k;
    while ((k = readLink(&r, &l)) == 1) {
        int64_t row = t->rows;
        // Growth goes to 1024 rows first, then doubles: a full table of 3000 rows grows to 6000.
        if (row >= t->cap) {
            // more links than counted lines: a tail without a line end, or
            // lines of more than ten fields
            if (allocateLinkColumns(t, row < 1024 ? 1024 : row * 2, out) != 0)
                return -2;
        }
        // Only the first over-long name and the first unconverted field are recorded; later ones
        // leave the markers unchanged.
        if (l.name_len >= LINK_NAME_CAP && t->long_name_row < 0) {
            t->long_name_row = row;
            t->long_name_len = l.name_len;
        }
        if (l.range.column != 0 && t->range_row < 0) {
            t->range_row = row;
            t->range = l.range;
        }
        t->merge_index[row] = l.merge_index;
        // col9 and col10 are read but not stored in the table.
        int32_t *const columns[] = {t->ref_index, t->strand, t->ref_start, t->ref_end, t->merge_start, t->merge_end};
        const int32_t values[] = {l.ref_index, l.strand, l.ref_start, l.ref_end, l.merge_start, l.merge_end};
        for (int c = 0; c < 6; c++)
            columns[c][row] = values[c];
        t->rows++;
    }
    // k is 0 when the input ended cleanly and -1 on a read failure.
    return k;
}

int loadLinkTable(const char *program, const char *path, LinkTable *t, int merge_width, OutBuf *out)
{
    MessageOut msg(out);
    InFile in;
    // The file is opened twice: once to count lines for the allocation, then again to read the
    // links.
    if (inOpen(&in, path) != 0) {
        outStr(msg.o, "ERROR main:: reads group file \n");
        refuse(program, path, "%s", inOpenError());
        return -1;
    }
    LineCount count;
    int rc = countLines(&in, &count);
    inClose(&in);
    if (rc != 0) {
        outPrintf(msg.o, "ERROR main:: cannot read merge-link table %s\n", path);
        refuse(program, path, "%s", inReadError(&in));
        return -1;
    }
    // a last line without a line end is not counted but holds a link
    if (allocateLinkColumns(t, count.lines + count.lost_tail, msg.o) != 0) {
        refuse(program, path, "no memory for the columns of its %" PRId64 " lines",
                count.lines + count.lost_tail);
        return -1;
    }
    if (inOpen(&in, path) != 0) {
        outStr(msg.o, "ERROR Memory_Allocate:: reads group file \n");
        refuse(program, path, "%s", inOpenError());
        return -1;
    }
    rc = readLinks(&in, t, merge_width, msg.o);
    inClose(&in);
    if (rc == -1) {
        outPrintf(msg.o, "ERROR main:: cannot read merge-link table %s\n", path);
        refuse(program, path, "%s", inReadError(&in));
    } else if (rc == -2) {
        // t->rows is the number of links already stored when the block could not grow.
        refuse(program, path, "no memory for the columns of more than %" PRId64 " links", t->rows);
    } else if (t->range_row >= 0) {
        // refused before any report line, which would show a number the
        // table does not hold, or a link it does not have
        char line[200];
        rangeMessage(t->range_row, &t->range, line, sizeof line);
        outStr(msg.o, line);
        outChar(msg.o, '\n');
        refuseLinkFault(program, path, &t->range);
        return -1;
    }
    // A long name does not fail the load here; long_name_row stays set in t.
    return rc == 0 ? 0 : -1;
}

void longNameMessage(int64_t row, int64_t len, char *msg, size_t cap)
{
    // The limit shown is LINK_NAME_CAP - 1, that is 99 characters.
    snprintf(msg, cap, "ERROR link %" PRId64 ": link_name of %" PRId64 " characters, the limit is %d",
             row, len, LINK_NAME_CAP - 1);
}

static const char *const LINK_COLUMN[] = {"link_name", "ref_index", "merge_index", "strand", "ref_start",
                                          "ref_end", "merge_start", "merge_end", "column 9", "column 10"};

// The column a field that did not convert should have been: the carried
// columns by the names the README gives them.
const char *linkColumnName(int column)
{
    static const char *const CARRIED[] = {"col9", "col10"};
    // Only the name lookup for columns 9 and 10 differs from LINK_COLUMN ("col9" rather than
    // "column 9"); numbers outside 1 to 10 become "field".
    if (column == 9 || column == 10)
        return CARRIED[column - 9];
    return column >= 1 && column <= 10 ? LINK_COLUMN[column - 1] : "field";
}

void rangeMessage(int64_t row, const LinkRange *g, char *msg, size_t cap)
{
    if (g->kind == LINK_FAULT_TOKEN) {
        snprintf(msg, cap, "ERROR link %" PRId64 ": expected %s, found \"%s\"", row, linkColumnName(g->column),
                 g->text);
    } else if (g->kind == LINK_FAULT_TRUNCATED) {
        char reason[96];
        // g->fields is one less than the failing column, so a link cut off while column 7 was
        // being read reports 6 of its 10 fields.
        truncatedReason(reason, sizeof reason, g->fields, 10);
        snprintf(msg, cap, "ERROR link %" PRId64 ": %s", row, reason);
    } else {
        // This branch names columns from LINK_COLUMN, so a range fault in column 9 reads "column
        // 9", while a token fault reads "col9".
        const char *column = g->column >= 1 && g->column <= 10 ? LINK_COLUMN[g->column - 1] : "field";
        snprintf(msg, cap, "ERROR link %" PRId64 ": %s \"%s\" does not fit a %d-bit integer", row, column,
                 g->text, g->bits);
    }
}
