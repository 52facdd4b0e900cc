/*
 * Supports refusing a table. It pre-scans the table's shape, and it maps a link row or a byte
 * offset back to a line number by opening and reading the file again. These functions open and
 * close their own InFile, so they can run after the main read has finished.
 */
#include "tools/linktable/linktable.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/lines.h"
#include "common/fields.h"

int tableLeavesDoubt(InFile *in, TableShape *shape)
{
    std::unique_ptr<char[]> buf(new char[LINK_READ_BUFFER]);
    FieldReader r;
    fieldReaderInit(&r, in, buf.get(), LINK_READ_BUFFER);
    fieldScanTable(&r, shape);
    if (fieldReaderFailed(&r))
        return -1;
    return shapeDoubts(shape) ? 1 : 0;
}

void startLinkShape(TableShape *shape)
{
    shapeStart(shape, 10, 1u, LINK_NAME_CAP);
}

int64_t linkLineNumber(const char *path, int64_t row, int merge_width)
{
    InFile in;
    if (inOpen(&in, path) != 0)
        return -1;
    std::unique_ptr<char[]> buf(new char[LINK_READ_BUFFER]);
    LinkReader r;
    linkReaderInit(&r, &in, buf.get(), LINK_READ_BUFFER, merge_width);
    // readLink records Link::offset for this row, so the loop below ends holding the name offset
    // of the wanted link.
    r.offset_row = row;
    Link l;
    int64_t offset = -1;
    while (r.links <= row && readLink(&r, &l) == 1)
        offset = l.offset;
    inClose(&in);
    // r.links > row shows the table really had that link. A shorter table leaves offset from an
    // earlier link, which is ignored.
    return r.links > row && offset >= 0 ? lineAtOffset(path, offset) : -1;
}

int64_t lineAtOffset(const char *path, int64_t offset)
{
    InFile in;
    if (inOpen(&in, path) != 0)
        return -1;
    const int64_t cap = LINK_READ_BUFFER;
    std::unique_ptr<char[]> buf(new char[cap]);
    LineReader r;
    lineReaderInit(&r, &in, buf.get(), cap);
    int64_t line = 1, at = 0;
    const char *piece;
    int64_t len;
    for (;;) {
        int k = lineReaderNext(&r, &piece, &len);
        if (k == PIECE_ERROR) {
            line = -1;
            break;
        }
        if (k == PIECE_END || at + len > offset)
            break;
        at += len;
        // Only a piece ending in a line feed advances the count, so a line that arrives in several
        // pieces counts once.
        line += piece[len - 1] == '\n';
    }
    inClose(&in);
    return line;
}

void refuseLinkFault(const char *program, const char *path, const LinkRange *g)
{
    LinkRange f = *g;
    // An offset of -1 means the input ended inside the link, so the file is not read again.
    f.line = g->offset >= 0 ? lineAtOffset(path, g->offset) : -1;
    refuseFault(program, path, &f);
}
