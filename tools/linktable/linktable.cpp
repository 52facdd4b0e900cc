#include "tools/linktable/linktable.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "common/cmdline.h"
#include "common/fields.h"
#include "common/lines.h"

enum { LINK_READ_BUFFER = 1 << 20 };

// resize() rather than reserve(): unconverted fields of a short link must read 0
template <class T> static int sizeColumn(Column<T> *col, int64_t n, const char *msg)
{
    try {
        col->resize((size_t)n);
    } catch (const std::exception &) { // bad_alloc, or length_error past max_size()
        printf("%s\n", msg);
        return -1;
    }
    return 0;
}

int allocateLinkColumns(LinkTable *t, int64_t n)
{
    const char *reflen = "ERROR Contig_Hist: calloc - hit_reflen";
    const char *index = "ERROR Contig_Hist: calloc - hit_index";
    if (sizeColumn(&t->col10, n, reflen) != 0 || sizeColumn(&t->ref_index, n, index) != 0 ||
        sizeColumn(&t->strand, n, index) != 0 || sizeColumn(&t->merge_index, n, index) != 0 ||
        sizeColumn(&t->ref_start, n, reflen) != 0 || sizeColumn(&t->ref_end, n, index) != 0 ||
        sizeColumn(&t->merge_start, n, reflen) != 0 || sizeColumn(&t->merge_end, n, index) != 0 ||
        sizeColumn(&t->col9, n, reflen) != 0)
        return -1;
    return 0;
}

// Stops at the first field that does not convert, as the stream conversion
// does: that field is left for the next link's name.
static void readNumbers(FieldReader *r, LinkTable *t, int64_t row, int merge_width)
{
    if (readInt32(r, &t->ref_index[row]) != FIELD_OK)
        return;
    if (merge_width == MERGE_INDEX_64) {
        if (readInt64(r, &t->merge_index[row]) != FIELD_OK)
            return;
    } else {
        int32_t v;
        if (readInt32(r, &v) != FIELD_OK)
            return;
        t->merge_index[row] = v;
    }
    int32_t *rest[] = {&t->strand[row],      &t->ref_start[row], &t->ref_end[row],
                       &t->merge_start[row], &t->merge_end[row], &t->col9[row],
                       &t->col10[row]};
    for (int32_t *field : rest)
        if (readInt32(r, field) != FIELD_OK)
            return;
}

int readLinks(InFile *in, LinkTable *t, int merge_width, int keep_names)
{
    std::unique_ptr<char[]> buf(new char[LINK_READ_BUFFER]);
    FieldReader r;
    fieldReaderInit(&r, in, buf.get(), LINK_READ_BUFFER);
    t->rows = 0;
    t->long_name_row = -1;
    t->long_name_len = 0;
    t->names.clear();
    if (keep_names) {
        // the names with their zero bytes take at most the input's bytes and
        // one more, so they are stored once and never moved; pages the
        // names do not reach are never touched
        try {
            t->names.reserve((size_t)inLength(in) + 1);
        } catch (const std::exception &) {
            // without the room reserved the names still grow as they come
        }
    }
    char name[LINK_NAME_CAP];
    for (;;) {
        int64_t len = readText(&r, name, LINK_NAME_CAP);
        if (len == FIELD_END)
            break;
        int64_t row = t->rows;
        if (row >= (int64_t)t->ref_index.size()) {
            // more links than counted lines: a tail without a line end, or
            // lines of more than ten fields
            int64_t grown = row < 1024 ? 1024 : row * 2;
            if (allocateLinkColumns(t, grown) != 0)
                return -2;
        }
        if (len >= LINK_NAME_CAP && t->long_name_row < 0) {
            t->long_name_row = row;
            t->long_name_len = len;
        }
        if (keep_names) {
            try {
                // up to a zero byte, as "%s" output of the name would stop there
                t->names.insert(t->names.end(), name, name + strlen(name) + 1);
            } catch (const std::bad_alloc &) {
                printf("ERROR Contig_Hist: calloc - link_name\n");
                return -2;
            }
        }
        readNumbers(&r, t, row, merge_width);
        t->rows++;
    }
    return fieldReaderFailed(&r) ? -1 : 0;
}

int loadLinkTable(const char *path, LinkTable *t, int merge_width, int keep_names)
{
    InFile in;
    if (inOpen(&in, path) != 0) {
        printf("ERROR main:: reads group file \n");
        return -1;
    }
    LineCount count;
    int rc = countLines(&in, &count);
    inClose(&in);
    if (rc != 0) {
        printf("ERROR main:: cannot read merge-link table %s\n", path);
        return -1;
    }
    // a last line without a line end is not counted but holds a link
    if (allocateLinkColumns(t, count.lines + count.lost_tail) != 0)
        return -1;
    if (inOpen(&in, path) != 0) {
        printf("ERROR Memory_Allocate:: reads group file \n");
        return -1;
    }
    rc = readLinks(&in, t, merge_width, keep_names);
    inClose(&in);
    if (rc == -1)
        printf("ERROR main:: cannot read merge-link table %s\n", path);
    return rc == 0 ? 0 : -1;
}

int longNameMessage(const LinkTable *t, char *msg, size_t cap)
{
    if (t->long_name_row < 0)
        return 0;
    snprintf(msg, cap, "ERROR link %" PRId64 ": link_name of %" PRId64 " characters, the limit is %d",
             t->long_name_row, t->long_name_len, LINK_NAME_CAP - 1);
    return 1;
}

int scanLinkOptions(int argc, char **argv, LinkSettings *s)
{
    s->fastq_flag = 1;
    s->name_flag = 0;
    const OptionDef defs[] = {
        {"-fastq", &s->fastq_flag, nullptr, 0, nullptr},
        {"-name", &s->name_flag, nullptr, 0, nullptr},
    };
    return scanOptions(argc, argv, defs, (int)(sizeof defs / sizeof defs[0]));
}

void printLinkUsage(const char *program)
{
    printf("Usage: %s <merge_link_file> <input_ref_fastq_file> <input_merge_fastq_file> "
           "<output_fastq_file\n",
           program);
}

int startLinkTool(int argc, char **argv, int needed)
{
    toolStart();
    if (argc < 2) {
        printLinkUsage(argv[0]);
        return -1;
    }
    LinkSettings settings;
    int p = scanLinkOptions(argc, argv, &settings);
    if (p < 0)
        return -1;
    if (argumentAt(argc, argv, p + needed - 1) == nullptr) {
        printLinkUsage(argv[0]);
        return -1;
    }
    return p;
}
