/*
 * Reads a FASTA file's record names, the sequence length of each record, and the line of its
 * header, without keeping any sequence. scanFastaHeads walks the file line by line through one
 * InWindow. It looks at each line's first byte: header lines go to readHeader, which registers the
 * name through addRecord, and other lines are skipped by passLine, which adds their bytes to the
 * current record's length. The FastaHeads arrays are indexed by the name id from the NameTable, so
 * names, len and line stay in step.
 */
#include "tools/paf2hits/fastaheads.h"

#include <cstdlib>
#include <cstring>

#include "common/window.h"
#include "tools/paf2hits/pafread.h"

void fastaHeadsInit(FastaHeads *f)
{
    namesInit(&f->names);
    f->len = f->line = nullptr;
    f->cap = 0;
}

void fastaHeadsFree(FastaHeads *f)
{
    namesFree(&f->names);
    free(f->len);
    free(f->line);
    // Puts the struct back in the state fastaHeadsInit gives, with null arrays and a cap of 0.
    fastaHeadsInit(f);
}

// Moves past the next line feed; *bytes gets the bytes before it.  0, or -1
// on a read error.
static int passLine(InWindow *w, int64_t *bytes)
{
    *bytes = 0;
    for (;;) {
        const char *b = w->buf + w->pos;
        const char *nl = (const char *)memchr(b, '\n', (size_t)(w->end - w->pos));
        if (nl != nullptr) {
            *bytes += nl - b;
            w->pos += nl - b + 1;
            return 0;
        }
        *bytes += w->end - w->pos;
        w->pos = w->end;
        int64_t got = winMore(w);
        // At end of file winMore gives 0, so a last line without a line feed still returns 0, with
        // its bytes counted.
        if (got <= 0)
            return (int)got;
    }
}

static int addRecord(FastaHeads *f, const char *name, int64_t n, int64_t line, const char *path, Refusal *why)
{
    // Caps the name quoted in the duplicate message at QUOTED_NAME_MAX bytes.
    const int q = n < QUOTED_NAME_MAX ? (int)n : QUOTED_NAME_MAX;
    if (n == 0)
        return keepRefusal(why, path, line, "a record without a name");
    // The duplicate check runs first, so namesAdd only ever sees a new name and gives the next id.
    int32_t old = namesFind(&f->names, name, n);
    if (old >= 0)
        return keepRefusal(why, path, line, "a second record named '%.*s' (the first is at line %lld)", q, name,
                      (long long)f->line[old]);
    int added;
    int32_t id = namesAdd(&f->names, name, n, &added);
    if (id >= 0 && id >= f->cap) {
        // Ids arrive one at a time, so doubling is enough: with a cap of 0, id 0 grows it to 256,
        // and id 256 grows it to 512.
        int64_t cap = f->cap == 0 ? 256 : (int64_t)f->cap * 2;
        int64_t *len = (int64_t *)realloc(f->len, (size_t)cap * sizeof *len);
        // Each array keeps whichever realloc succeeded, so no block is lost when the other one
        // fails.
        if (len != nullptr)
            f->len = len;
        int64_t *lines = (int64_t *)realloc(f->line, (size_t)cap * sizeof *lines);
        if (lines != nullptr)
            f->line = lines;
        if (len == nullptr || lines == nullptr)
            id = -1;
        else
            f->cap = (int32_t)(cap < INT32_MAX ? cap : INT32_MAX);
    }
    if (id < 0)
        return keepRefusal(why, path, line, "out of memory");
    f->len[id] = 0;
    f->line[id] = line;
    return 0;
}

// Reads the header at w->pos (its ">" or "@" included) and starts a record.
static int readHeader(InWindow *w, FastaHeads *f, int64_t line, const char *path, Refusal *why)
{
    int64_t n = 0; // name bytes, after the first
    for (;;) {
        const char *b = w->buf + w->pos + 1;
        const int64_t have = w->end - w->pos - 1;
        // The scan resumes at n after a refill, and b is recomputed from w->pos, so bytes already
        // checked are not scanned again.
        while (n < have && b[n] != ' ' && b[n] != '\t' && b[n] != '\n')
            n++;
        if (n < have || w->eof)
            break;
        // If the whole window holds only this unfinished name, refilling cannot make room, so the
        // name is longer than the window.
        if (w->end - w->pos == w->cap)
            return keepRefusal(why, path, line, "a record name longer than %lld bytes", (long long)w->cap);
        if (winMore(w) < 0)
            return keepRefusal(why, path, 0, "%s", inReadError(w->in));
    }
    if (addRecord(f, w->buf + w->pos + 1, n, line, path, why) != 0)
        return -1;
    int64_t skipped;
    // Skips the rest of the header line, such as a description after the name.
    if (passLine(w, &skipped) != 0)
        return keepRefusal(why, path, 0, "%s", inReadError(w->in));
    return 0;
}

int scanFastaHeads(InFile *in, const char *path, FastaHeads *f, Refusal *why)
{
    InWindow w;
    // a CRLF file reads as its LF twin: no CR in a name or a length
    inSequenceText(in);
    if (windowOn(&w, in, FASTA_NAME_WINDOW, path, why) != 0)
        return -1;
    int status = 0;
    bool in_sequence = false; // false after a "+" line: skipping to the next record
    // Stays -1 until the first header, so any earlier line refuses the file.
    int32_t record = -1;
    for (int64_t line = 1;; line++) {
        int64_t have = winFill(&w, 1);
        if (have < 0) {
            status = keepRefusal(why, path, 0, "%s", inReadError(in));
            break;
        }
        if (have == 0)
            break;
        const char c = w.buf[w.pos];
        if (record < 0 && c != '>') {
            status = keepRefusal(why, path, line, "not a FASTA file: it does not begin with '>'");
            break;
        }
        // A line starting with "@" opens a record only after a "+" line. Inside a sequence it
        // counts as bases.
        if (c == '>' || (!in_sequence && c == '@')) {
            if (readHeader(&w, f, line, path, why) != 0) {
                status = -1;
                break;
            }
            record = f->names.count - 1;
            in_sequence = true;
            continue;
        }
        if (c == '+')
            in_sequence = false;
        int64_t bytes;
        if (passLine(&w, &bytes) != 0) {
            status = keepRefusal(why, path, 0, "%s", inReadError(in));
            break;
        }
        if (in_sequence && c != '+')
            f->len[record] += bytes;
    }
    // A NUL byte anywhere in the input refuses the file, even after a scan that otherwise
    // succeeded.
    if (status == 0 && in->nul_at >= 0)
        status = keepRefusal(why, path, 0, "not FASTQ or FASTA: a NUL byte at byte %lld", (long long)in->nul_at);
    free(w.buf);
    return status;
}
