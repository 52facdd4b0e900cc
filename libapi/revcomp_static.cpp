// Reverse complements into static buffers that the module's own code reads
// until the next call.  Only lower-case a, c, g, t are complemented; every
// other byte, upper case included, is copied as it is.
#include <cstring>

#include "libapi/arrayutil.h"
#include "fast/complement.h"

SeqRecord *expt = nullptr;

static char rc_sub[RC_SUB_SIZE];
static char rc_char[RC_CHAR_SIZE];

namespace {

constexpr std::array<char, 256> COMPLEMENT = complementTable(COMPLEMENT_LOWER, KEEP_OTHER_BYTES);

// Writes the reverse complement of the last `limit` bytes of src[0..n) at most,
// so a run longer than the buffer fills it exactly and nothing more.
void reverseComplementInto(char *dst, int64_t limit, const char *src, int64_t n)
{
    int64_t out = n < limit ? n : limit;
    for (int64_t k = 0; k < out; k++)
        dst[k] = COMPLEMENT[(unsigned char)src[n - 1 - k]];
}

} // namespace

const char *rcSubBuffer() { return rc_sub; }
const char *rcCharBuffer() { return rc_char; }

// A record of 5000 bases or more fills rc_sub without a terminating zero;
// readers go by the buffer's size, not by a terminator.
int ReverseComplement(int index)
{
    memset(rc_sub, 0, sizeof rc_sub);
    if (expt == nullptr)
        return 0;
    const SeqRecord *rec = &expt[index];
    if (rec->len > 0 && rec->bases != nullptr)
        reverseComplementInto(rc_sub, RC_SUB_SIZE, rec->bases, rec->len);
    return 0;
}

// Bytes past the new result keep what an earlier, longer call left there.
int Reverse_Complement_Contig(const char *bases, int n)
{
    if (n > 0 && bases != nullptr)
        reverseComplementInto(rc_char, RC_CHAR_SIZE, bases, n);
    return 0;
}
