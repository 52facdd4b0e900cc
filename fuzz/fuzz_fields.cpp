// The whitespace field reader on memory input, side by side with the C stream
// conversions it stands in for ("%s", "%d", "%ld" through fscanf on the same
// bytes): both must convert the same fields to the same values and stop at the
// same place; a text field is cut to its destination, never overrun.  "%f"
// too: the same value and the same bytes consumed, also on a failure ("1e" of
// "1ex", "i" of "iw").  A number field that does not convert is quoted from
// its token's first byte (sign included), as much of it as the window holds,
// its first 64 bytes and "..." when longer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/fields.h"
#include "fuzz/fuzzcheck.h"

enum { CONV_TEXT, CONV_INT32, CONV_INT64, CONV_FLOAT };

// glibc's %d ends with an input failure (EOF) when the input ends right after
// a sign; the field reader calls that "not a number".  The tables never start
// a record with a number, so the two mean the same to every caller.  A number
// that the C conversion takes but that does not fit the field's type is
// FIELD_RANGE (fits is false then).
static int sameOutcome(int ours, int ref, int conv, bool fits)
{
    if (ref == EOF)
        return ours == FIELD_END || (conv != CONV_TEXT && ours == FIELD_NONE);
    if (ref == 1)
        return ours == (fits ? FIELD_OK : FIELD_RANGE);
    return ours == FIELD_NONE;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // the first two bytes choose the conversions of one cycle of 8; each
    // cycle starts with a text field so that a stuck number always moves on;
    // code 3 is a second "%d"
    uint16_t program = (uint16_t)(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    if (size == 0)
        return 0;
    static const int64_t caps[] = {4096, 4099, 6000, 1 << 16};
    int64_t cap;
    std::unique_ptr<char[]> heap = exactBuffer(caps, program, &cap);
    char *buf = heap.get();
    InFile in;
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    FieldReader r;
    fieldReaderInit(&r, &in, buf, cap);

    FILE *fp = fmemopen((void *)data, size, "r");
    FUZZ_CHECK(fp != nullptr);
    std::vector<char> ref_text(size + 1);
    const int64_t text_cap = 1 + (program >> 2) % 70;   // 1 .. 70 bytes
    std::vector<char> text((size_t)text_cap + 8, 'Z');

    const std::string whole((const char *)data, size);
    for (size_t step = 0; step < 8 * (size + 2); step++) {
        int conv = step % 8 == 0 ? CONV_TEXT : (program >> (2 * (step % 8))) & 3;
        int ours, ref;
        bool fits = true;
        if (conv == CONV_TEXT) {
            int64_t n = readText(&r, text.data(), text_cap);
            ours = n == FIELD_END ? FIELD_END : FIELD_OK;
            ref = fscanf(fp, "%s", ref_text.data());
            FUZZ_CHECK(text[(size_t)text_cap] == 'Z');
            if (ours == FIELD_OK && ref == 1) {
                int64_t full = (int64_t)strlen(ref_text.data());
                int64_t kept = full < text_cap - 1 ? full : text_cap - 1;
                // a NUL byte inside a token ends it for strlen only, so the
                // full length may exceed what strlen sees
                FUZZ_CHECK(n >= full && (int64_t)strlen(text.data()) == kept);
                FUZZ_CHECK(memcmp(text.data(), ref_text.data(), (size_t)kept) == 0);
            }
        } else if (conv == CONV_FLOAT) {
            float v = 0, w = 0;
            ours = readFloat(&r, &v);
            ref = fscanf(fp, "%f", &w);
            FUZZ_CHECK(ours != FIELD_OK || ref != 1 || memcmp(&v, &w, sizeof v) == 0 || (v != v && w != w));
            FUZZ_CHECK(ftell(fp) == winOffset(&r.w));
        } else if (conv == CONV_INT32) {
            int32_t v = 0;
            long w = 0;
            ours = readInt32(&r, &v);
            ref = scanNumber(fp, whole, 32, &w, &fits);
            FUZZ_CHECK(ours != FIELD_OK || ref != 1 || v == w);
        } else {
            int64_t v = 0;
            long w = 0;
            ours = readInt64(&r, &v);
            ref = scanNumber(fp, whole, 64, &w, &fits);
            FUZZ_CHECK(ours != FIELD_OK || ref != 1 || v == w);
        }
        FUZZ_CHECK(sameOutcome(ours, ref, conv, fits));
        if (ours == FIELD_RANGE) {
            // quoted from its first byte, as written
            char shown[FIELD_SHOWN + 4];
            rangeText(&r, shown);
            size_t n = strlen(shown);
            if (n > FIELD_SHOWN)
                n = FIELD_SHOWN;   // the "..." of a longer number
            FUZZ_CHECK(r.range.kind == FAULT_RANGE && r.range.offset == r.range_offset);
            FUZZ_CHECK(r.range_offset >= 0 && r.range_offset + (int64_t)n <= (int64_t)size);
            FUZZ_CHECK(memcmp(shown, data + r.range_offset, n) == 0);
        }
        if (ours == FIELD_NONE && conv != CONV_TEXT) {
            FUZZ_CHECK(r.range.offset >= 0 && r.range.offset < (int64_t)size);
            size_t end = (size_t)r.range.offset;
            while (end < size && data[end] != ' ' && (data[end] < '\t' || data[end] > '\r'))
                end++;
            const size_t token = end - (size_t)r.range.offset;
            size_t shown = strnlen(r.range.text, sizeof r.range.text);
            const bool cut = shown >= 3 && memcmp(r.range.text + shown - 3, "...", 3) == 0 && token > FIELD_SHOWN;
            if (cut)
                shown -= 3;
            // zero bytes of the token end the quoted text early
            FUZZ_CHECK(shown >= 1 || memchr(data + r.range.offset, 0, token) != nullptr);
            FUZZ_CHECK(shown <= token && shown <= FIELD_SHOWN);
            FUZZ_CHECK(memcmp(r.range.text, data + r.range.offset, shown) == 0);
        }
        if (ref == EOF || ours == FIELD_END)
            break;
    }
    fclose(fp);
    FUZZ_CHECK(!fieldReaderFailed(&r));

    // floats and texts taking turns must reach the end without getting stuck
    inOpenMemory(&in, (const char *)data, (int64_t)size);
    fieldReaderInit(&r, &in, buf, cap);
    size_t steps = 0;
    for (;;) {
        float v;
        if (readFloat(&r, &v) == FIELD_END || readText(&r, text.data(), text_cap) == FIELD_END)
            break;
        FUZZ_CHECK(text[(size_t)text_cap] == 'Z');
        FUZZ_CHECK(++steps <= size);
    }

    // %d on the whole input as one text
    std::vector<char> z(data, data + size);
    z.push_back(0);
    int64_t v64;
    int32_t v32;
    long w = 0;
    int from = 0, to = 0;
    const int k64 = parseInt64(z.data(), &v64), k32 = parseInt32(z.data(), &v32);
    if (sscanf(z.data(), " %n%ld%n", &from, &w, &to) == 1) {
        const bool fits64 = fitsBits(z.data() + from, (size_t)(to - from), 64);
        const bool fits32 = fitsBits(z.data() + from, (size_t)(to - from), 32);
        FUZZ_CHECK(k64 == (fits64 ? FIELD_OK : FIELD_RANGE) && (!fits64 || v64 == w));
        FUZZ_CHECK(k32 == (fits32 ? FIELD_OK : FIELD_RANGE) && (!fits32 || v32 == w));
        const char *start = nullptr;
        FUZZ_CHECK(numberSpan(z.data(), &start) == to - from && start == z.data() + from);
    } else {
        FUZZ_CHECK(k64 == FIELD_NONE && k32 == FIELD_NONE);
    }
    return 0;
}
