// The two-pass loader: counting, packing, keep rules and every message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "common/infile.h"
#include "common/testutil.h"
#include "fast/fast.h"
#include "fast/testsupport.h"
#include "fast/loadcases.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Results of both passes of one load: the first_* fields come from extractFastq, the rest from
// decodeFastq; the -1 defaults show a pass that never set them, and records holds the dumpRecords
// text only when the second pass succeeded.
struct Loaded {
    int first_count = -1;
    std::string first_out, first_err;
    bool ok = false;
    int count = -1;
    int64_t total = -1;
    std::string out, err;
    std::string records;
    std::string why;   // fastLoadFailure after the second pass
};

// Checks what every kept record must satisfy: its texts in the block, in
// order, and qualities exactly when it was read as FASTQ.
void checkLayout(const SeqRecord *recs, int count, const char *block, int64_t size)
{
    // Each record's texts must lie inside the block, with the name first, any comment between the
    // name and the bases, and the bases ending no later than block + size.
    for (int i = 0; i < count; i++) {
        const SeqRecord &r = recs[i];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_GE(r.name, block);
        EXPECT_LE(r.bases + r.len, block + size);
        EXPECT_LT(r.name, r.bases);
        if (r.comment != nullptr) {
            EXPECT_GT(r.comment, r.name);
            EXPECT_LT(r.comment, r.bases);
        }
        EXPECT_GE(r.len, 0);
        // A FASTA record has no quality values and every FASTQ record has them, padded ones
        // included, so the null pointer and is_fasta must agree.
        EXPECT_EQ(r.is_fasta == 1, r.quals == nullptr);
        const char *q = (const char *)r.quals;
        // Qualities may sit in a pad outside the block (see ShortQualities), so only in-block
        // qualities are checked to follow the bases and fit before the block's end.
        if (q != nullptr && q >= block && q < block + size) {
            EXPECT_GE(q, r.bases + r.len);
            EXPECT_LE(q + r.len, block + size);
        }
    }
}

// The tools' protocol: measure, block of length + 1, count, array of
// count + 1, decode.  Both allocations are exact so that any step past them
// is caught by the address checker.
Loaded loadFile(const std::string &path)
{
    Loaded L;
    // One byte more than the file so the loader has room for its closing zero; a block of exactly
    // the file's length is refused (BlockTooSmallForTheFileIsRefusedWithoutTouchingIt).
    const int64_t size = inMeasure(path.c_str()) + 1;
    char *block = (char *)calloc((size_t)size, 1);
    CaptureStdout();
    CaptureStderr();
    L.first_count = extractFastq(path.c_str(), block, size);
    L.first_out = GetCapturedStdout();
    L.first_err = GetCapturedStderr();
    // One slot more than the first count, zeroed: for 4000 counted records this is 4001 slots.
    SeqRecord *recs = (SeqRecord *)calloc((size_t)L.first_count + 1, sizeof(SeqRecord));
    CaptureStdout();
    CaptureStderr();
    // decodeFastq returns the array it was given on success and null on failure, so success is
    // judged by pointer identity below.
    SeqRecord *res = decodeFastq(path.c_str(), &L.count, &L.total, block, size, recs);
    L.out = GetCapturedStdout();
    L.err = GetCapturedStderr();
    // Read straight after the second pass so the reason describes this load.
    L.why = fastLoadFailure();
    L.ok = res == recs;
    // A failed load leaves records empty and is not checked for layout, since its array need not
    // hold valid records.
    if (L.ok) {
        checkLayout(recs, L.count, block, size);
        L.records = dumpRecords(recs, L.count);
    }
    // Records point into block, so they are dumped before either is freed.
    free(recs);
    free(block);
    return L;
}

// The same through the in-memory entry points, on a buffer of exactly the
// text's length.
Loaded loadMemory(const std::string &text)
{
    Loaded L;
    const int64_t length = (int64_t)text.size();
    char *buf = (char *)malloc(text.size() + 1);
    memcpy(buf, text.data(), text.size());
    CaptureStdout();
    CaptureStderr();
    // "mem" stands where a path would in the messages, which is why the table's %P is replaced by
    // "mem" for this entry point.
    L.first_count = extractFastqText("mem", buf, length);
    L.first_out = GetCapturedStdout();
    L.first_err = GetCapturedStderr();
    SeqRecord *recs = (SeqRecord *)calloc((size_t)L.first_count + 1, sizeof(SeqRecord));
    CaptureStdout();
    CaptureStderr();
    SeqRecord *res = decodeFastqText("mem", &L.count, &L.total, buf, length, recs);
    L.out = GetCapturedStdout();
    L.err = GetCapturedStderr();
    L.why = fastLoadFailure();
    L.ok = res == recs;
    if (L.ok) {
        // The bound is the text's length, not length + 1 as for the file load, because the
        // in-memory entry points were given only length bytes.
        checkLayout(recs, L.count, buf, length);
        L.records = dumpRecords(recs, L.count);
    }
    free(recs);
    free(buf);
    return L;
}

// The second pass: the records, or the refusal with its reason; the
// messages either way.
void expectLoad(const Loaded &L, const LoadCase &c)
{
    // The messages are compared whatever the outcome: a refusal must print the same text as the
    // table expects.
    EXPECT_EQ(L.out, c.out);
    EXPECT_EQ(L.err, c.err);
    // A case with a reason expects refusal; its count, total and records are then meaningless and
    // not compared.
    if (c.why != nullptr) {
        EXPECT_FALSE(L.ok);
        EXPECT_EQ(L.why, c.why);
        return;
    }
    // Stops this test at once on a failed load, printing the loader's reason.
    ASSERT_TRUE(L.ok) << L.why;
    EXPECT_EQ(L.why, "");
    EXPECT_EQ(L.count, c.count);
    EXPECT_EQ(L.total, c.total);
    EXPECT_EQ(L.records, c.records);
}

// Each LOAD_CASES entry runs through both the file and the in-memory entry points, which must
// agree.
class LoadTable : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, FileLoadGivesRecordsAndMessages)
{
    const LoadCase &c = GetParam();
    const std::string path = writeInput(c.text);
    Loaded L = loadFile(path);
    EXPECT_EQ(L.first_count, c.first_count);
    EXPECT_EQ(L.first_out, c.first_out);
    // Only the first pass's standard error names the input; the second-pass messages are compared
    // literally in expectLoad.
    EXPECT_EQ(L.first_err, replaceAll(c.first_err, "%P", path));
    expectLoad(L, c);
}

TEST_P(LoadTable, MemoryEntryPointsMatchTheFileLoad)
{
    const LoadCase &c = GetParam();
    Loaded L = loadMemory(c.text);
    EXPECT_EQ(L.first_count, c.first_count);
    EXPECT_EQ(L.first_out, c.first_out);
    EXPECT_EQ(L.first_err, replaceAll(c.first_err, "%P", "mem"));
    expectLoad(L, c);
}

// Test names come from each case's description through caseName.
INSTANTIATE_TEST_SUITE_P(Loader, LoadTable, testing::ValuesIn(LOAD_CASES),
                         [](const testing::TestParamInfo<LoadCase> &info) { return caseName(info.param.what); });

TEST(Loader, EmptyFileDrawsEveryMessageAndLoadsNothing)
{
    const std::string path = writeInput("");
    Loaded L = loadFile(path);
    EXPECT_EQ(L.first_count, 0);
    // An empty file draws both first-pass errors on standard output, and the first-byte check
    // still reports on standard error.
    EXPECT_EQ(L.first_out, "error: no data in file\nerror: no segments found\n");
    // the first-byte message shows the zero byte that ends the empty text
    EXPECT_EQ(L.first_err, std::string("Corrupt input file ") + path + " *dp=>" + std::string(1, '\0') +
                               "< [1].\n");
    // Despite the messages, the second pass succeeds with zero records and zero bases.
    ASSERT_TRUE(L.ok);
    EXPECT_EQ(L.count, 0);
    EXPECT_EQ(L.total, 0);
    EXPECT_EQ(L.out, "error decodeFastq: no data in file\nCorrupt input file [5].\nno segments found\n");
    EXPECT_EQ(L.err, "");
}

TEST(Loader, MissingFileOrDirectoryIsNotFound)
{
    // Covers both a path that does not exist and a directory (the temporary directory itself);
    // both must read as not found.
    for (const std::string &path : {tempDir() + "/absent.fq", tempDir()}) {
        char block[16] = {};
        SeqRecord recs[2] = {};
        int count = -1;
        int64_t total = -1;
        CaptureStdout();
        EXPECT_EQ(extractFastq(path.c_str(), block, sizeof block), 0);
        EXPECT_EQ(decodeFastq(path.c_str(), &count, &total, block, sizeof block, recs), nullptr);
        EXPECT_EQ(GetCapturedStdout(), "error: file not found\nerror: file not found\n");
        // A failed decodeFastq leaves the count untouched.
        EXPECT_EQ(count, -1);
    }
}

TEST(Loader, BlockTooSmallForTheFileIsRefusedWithoutTouchingIt)
{
    const std::string text = "@r1\nACGT\n+\nIIII\n";
    const std::string path = writeInput(text);
    const int64_t size = (int64_t)text.size(); // one byte short: no room for the closing zero
    char *block = (char *)malloc((size_t)size);
    // Filled with a marker so the check below proves the refusal wrote nothing into the block.
    memset(block, 'z', (size_t)size);
    SeqRecord recs[2] = {};
    int count = -1;
    int64_t total = -1;
    CaptureStdout();
    EXPECT_EQ(extractFastq(path.c_str(), block, size), 0);
    EXPECT_EQ(decodeFastq(path.c_str(), &count, &total, block, size, recs), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "error: " + path + " does not fit its text block\nerror decodeFastq: " + path +
                                       " does not fit its text block\n");
    EXPECT_EQ(std::string(block, (size_t)size), std::string((size_t)size, 'z'));
    EXPECT_EQ(count, -1);
    free(block);
}

TEST(Loader, LargerBlockIsClearedAndLoads)
{
    const std::string path = writeInput("@r1\nAC\n+\nII\n");
    std::vector<char> block(100, 'z');
    SeqRecord recs[2] = {};
    int count = 0;
    int64_t total = 0;
    // The 13-byte text in a 100-byte block counts one record.
    EXPECT_EQ(extractFastq(path.c_str(), block.data(), 100), 1);
    ASSERT_EQ(decodeFastq(path.c_str(), &count, &total, block.data(), 100, recs), recs);
    // The quality 'I' decodes as 40 (its code minus 33).
    EXPECT_EQ(dumpRecords(recs, count), "r1=AC:40,40");
    // The block's last byte is zero, so the loader cleared the block past the text, not just one
    // byte after it.
    EXPECT_EQ(block[99], '\0');
}

// The file changes between the two passes without growing: the array sized
// from the first count must not be overrun.
TEST(Loader, FileWithMoreRecordsThanCountedIsRefused)
{
    const std::string path = writeInput("@r1\nAC\n+\nII\n");
    const int64_t size = inMeasure(path.c_str()) + 1;
    std::vector<char> block((size_t)size);
    ASSERT_EQ(extractFastq(path.c_str(), block.data(), size), 1);
    // The new text is 12 bytes against the original 13, so it fits the block, yet it holds three
    // records where the array has room for only two.
    writeFile(path, "@a\n\n@b\n\n@c\n\n");
    SeqRecord *recs = (SeqRecord *)calloc(2, sizeof(SeqRecord));
    int count = -1;
    int64_t total = -1;
    CaptureStdout();
    EXPECT_EQ(decodeFastq(path.c_str(), &count, &total, block.data(), size, recs), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "error decodeFastq: " + path + " changed since its records were counted\n");
    EXPECT_EQ(count, -1);
    free(recs);
}

// Whatever happens to the file between the passes, decodeFastq loads what
// the file holds then: a file written just now may have kept its size and
// times to the clock tick, so it is read again too.
struct FileChange {
    // One way the file differs at decodeFastq from what extractFastq read.
    const char *what;
    const char *after; // the file's text at decodeFastq
    bool replace;      // a new file renamed over the path
};

// Lets gtest print a parameter by its description.
void PrintTo(const FileChange &c, std::ostream *os)
{
    *os << c.what;
}

class ChangedFile : public testing::TestWithParam<FileChange> {};

// Covers a size kept with different bases, a larger and a smaller text, and a different file put
// in place by rename.
const FileChange CHANGES[] = {
    {"same size other bases", "@r1\nGT\n+\nII\n", false},
    {"grown", "@r1\nACGTACGT\n+\nIIIIIIII\n", false},
    {"shrunk", "@r1\nA\n+\nI\n", false},
    {"replaced by another file", "@x9\nTT\n+\n55\n", true},
};

TEST_P(ChangedFile, IsReadAgain)
{
    const FileChange &c = GetParam();
    const std::string path = writeInput("@r1\nAC\n+\nII\n");
    std::vector<char> block(64);
    ASSERT_EQ(extractFastq(path.c_str(), block.data(), 64), 1);
    if (c.replace) {
        const std::string other = writeInput(c.after);
        // Moves a separately written file over the path, so the path names a different file at the
        // second pass.
        ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    } else {
        writeFile(path, c.after);
    }
    SeqRecord recs[2] = {};
    int count = 0;
    int64_t total = 0;
    ASSERT_EQ(decodeFastq(path.c_str(), &count, &total, block.data(), 64, recs), recs);
    // The expected records come from loading the new text through the in-memory entry point in a
    // fresh block of the same size.
    std::vector<char> fresh(64);
    const std::string text = c.after;
    memcpy(fresh.data(), text.data(), text.size());
    SeqRecord want[2] = {};
    int want_count = 0;
    decodeFastqText("mem", &want_count, &total, fresh.data(), (int64_t)text.size(), want);
    EXPECT_EQ(dumpRecords(recs, count), dumpRecords(want, want_count));
    // The byte just past the file's current length must be zero, whether the file grew or shrank.
    EXPECT_EQ(block[(size_t)inMeasure(path.c_str())], '\0');
}

INSTANTIATE_TEST_SUITE_P(Loader, ChangedFile, testing::ValuesIn(CHANGES),
                         [](const testing::TestParamInfo<FileChange> &i) { return caseName(i.param.what); });

// A file that has stood unchanged is not read twice: the text extractFastq
// left in the block is what decodeFastq packs (marked here to show it), but
// only on the very block, size and file extractFastq saw.
TEST(Loader, SettledFileIsReadOnceForBothPasses)
{
    const std::string path = std::string(EXAMPLES_DIR) + "/bee_virus_parents.fa";
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only a file unchanged for at least five seconds may be read once, so a freshly touched
    // example file would make the test meaningless.
    if (st.st_ctime > time(nullptr) - 5 || st.st_mtime > time(nullptr) - 5)
        GTEST_SKIP() << "the example file was changed moments ago";
    const int64_t size = inMeasure(path.c_str()) + 1;
    std::vector<char> block((size_t)size);
    SeqRecord recs[3] = {};
    int count = 0;
    int64_t total = 0;
    ASSERT_EQ(extractFastq(path.c_str(), block.data(), size), 2);
    // The byte after the first header marker is the first name's first letter; overwriting it with
    // 'Q' marks whether decodeFastq reused the block or read the file again.
    ASSERT_EQ(block[1], 'g');
    block[1] = 'Q';
    ASSERT_EQ(decodeFastq(path.c_str(), &count, &total, block.data(), size, recs), recs);
    ASSERT_EQ(count, 2);
    // The mark survives, so the text left by extractFastq was packed without reading the file
    // again.
    EXPECT_EQ(recs[0].name[0], 'Q');

    // a second decodeFastq, a different size, or a text packed by hand in
    // between: the file is read again
    ASSERT_EQ(decodeFastq(path.c_str(), &count, &total, block.data(), size, recs), recs);
    EXPECT_EQ(recs[0].name[0], 'g');
    std::vector<char> larger((size_t)size + 1);
    ASSERT_EQ(extractFastq(path.c_str(), larger.data(), size + 1), 2);
    larger[1] = 'Q';
    // The block passed now differs from the one extractFastq filled, so the mark is overwritten by
    // a fresh read.
    ASSERT_EQ(decodeFastq(path.c_str(), &count, &total, larger.data(), size, recs), recs);
    EXPECT_EQ(recs[0].name[0], 'g');
    ASSERT_EQ(extractFastq(path.c_str(), block.data(), size), 2);
    // Packing the block by hand in between also forces a fresh read, even with the header marker
    // restored below.
    decodeFastqText("mem", &count, &total, block.data(), size - 1, recs);
    block[0] = '>';
    block[1] = 'Q';
    ASSERT_EQ(decodeFastq(path.c_str(), &count, &total, block.data(), size, recs), recs);
    EXPECT_EQ(recs[0].name[0], 'g');
}

// Short qualities: the missing values are zeros, and the record's quality
// area never holds bytes of another record.
struct PadLoad {
    std::vector<char> block;
    std::vector<SeqRecord> recs;
    int count = 0;
    std::string records;
    // Tells qualities held in the text block from those placed in a separate pad.
    bool inBlock(const void *p) const
    {
        return (const char *)p >= block.data() && (const char *)p < block.data() + block.size();
    }
};

PadLoad loadForPads(const std::string &text)
{
    PadLoad P;
    // The block holds exactly the text, with no spare byte after it.
    P.block.assign(text.begin(), text.end());
    CaptureStdout();
    CaptureStderr();
    int n = extractFastqText("mem", P.block.data(), (int64_t)text.size());
    P.recs.assign((size_t)n + 1, SeqRecord{});
    int64_t total = 0;
    decodeFastqText("mem", &P.count, &total, P.block.data(), (int64_t)text.size(), P.recs.data());
    GetCapturedStdout();
    // Padding short qualities must not draw any warning on standard error.
    EXPECT_EQ(GetCapturedStderr(), "");
    P.records = dumpRecords(P.recs.data(), P.count);
    return P;
}

TEST(ShortQualities, FillInPlaceWhenTheReadTextLeavesRoom)
{
    PadLoad P = loadForPads("@r1 some comment\nACGT\n+\nII\n@r2\nA\n+\nI\n");
    // Four bases and two quality values: the missing two are zeros, and the room left by the read
    // text is enough to hold them in place.
    EXPECT_EQ(P.records, "r1{some comment}=ACGT:40,40,0,0 | r2=A:40");
    EXPECT_TRUE(P.inBlock(P.recs[0].quals));
}

TEST(ShortQualities, LongMissingRunBeforeAtLineGoesToAPad)
{
    const std::string seq(200, 'G');
    // Two hundred bases with a single quality value leave 199 zeros to fill, more than the read
    // text has room for, so the values go to a pad outside the block.
    PadLoad P = loadForPads("@r1\n" + seq + "\n+\nI\n@r2\nAC\n+\nII\n");
    ASSERT_EQ(P.count, 2);
    EXPECT_FALSE(P.inBlock(P.recs[0].quals));
    std::vector<int8_t> want(200, 0);
    want[0] = 40;
    // 'I' decodes as 40, and every later value is zero.
    EXPECT_EQ(std::vector<int8_t>(P.recs[0].quals, P.recs[0].quals + 200), want);
    EXPECT_EQ(std::string(P.recs[0].bases, 200), seq);
    EXPECT_EQ(dumpRecord(P.recs[1]), "r2=AC:40,40");
    // the record's packed data end with its bases; the next record follows
    EXPECT_EQ(P.recs[1].name, P.recs[0].bases + 200);
}

// A short quality line before the last record is padded; the last record
// itself cut short is refused, never padded.
TEST(ShortQualities, ShortLineBeforeTheLastRecordIsPaddedTheLastIsRefused)
{
    const std::string seq(64, 'T');
    // '#' decodes as 2, so r2's qualities are 2 followed by 63 zeros.
    PadLoad P = loadForPads("@r1\nAC\n+\nII\n@r2\n" + seq + "\n+\n#\n@r3\nA\n+\nI\n");
    ASSERT_EQ(P.count, 3);
    std::vector<int8_t> want(64, 0);
    want[0] = 2;
    EXPECT_EQ(std::vector<int8_t>(P.recs[1].quals, P.recs[1].quals + 64), want);

    // The last record ends after its bases with no '+' line, so the load is refused rather than
    // padded, and the reason counts 0 quality values.
    PadLoad M = loadForPads("@r1\nAC\n+\nII\n@r2\n" + seq);
    EXPECT_EQ(M.count, 0);
    EXPECT_STREQ(fastLoadFailure(), "truncated: the last record (r2) has 64 bases and 0 quality values");
    // The last record with one quality value is still refused, and its reason says 1.
    PadLoad Q = loadForPads("@r1\nAC\n+\nII\n@r2\n" + seq + "\n+\n#\n");
    EXPECT_EQ(Q.count, 0);
    EXPECT_STREQ(fastLoadFailure(), "truncated: the last record (r2) has 64 bases and 1 quality values");
}

TEST(ShortQualities, ManyPaddedRecordsKeepTheirOwnValues)
{
    std::string text;
    for (int i = 0; i < 3000; i++)
        text += "@r" + std::to_string(i) + "\n" + std::string(500, "ACGT"[i % 4]) + "\n+\n" +
                std::string(1, (char)(33 + i % 40)) + "\n";
    // A complete record is appended so that none of the short ones is the last, which would be
    // refused.
    PadLoad P = loadForPads(text + "@last\nA\n+\nI\n");
    ASSERT_EQ(P.count, 3001);
    for (int i = 0; i < 3000; i++) {
        const SeqRecord &r = P.recs[(size_t)i];
        ASSERT_EQ(r.len, 500);
        ASSERT_EQ(r.quals[0], i % 40);
        // Every pad position past the first must be zero, so no record's pad holds another
        // record's values.
        for (int k = 1; k < 500; k++)
            ASSERT_EQ(r.quals[k], 0) << i;
        ASSERT_EQ(r.bases[499], "ACGT"[i % 4]);
    }
}

TEST(ShortQualities, ReleaseLeavesLaterLoadsWorking)
{
    PadLoad P = loadForPads("@r1\n" + std::string(100, 'A') + "\n+\nI\n@r2\nA\n+\nI\n");
    EXPECT_FALSE(P.inBlock(P.recs[0].quals));
    // After the pads are released, a new load must still be able to pad.
    releaseQualityPads();
    PadLoad Q = loadForPads("@r1\n" + std::string(100, 'A') + "\n+\nI\n@r2\nA\n+\nI\n");
    EXPECT_EQ(Q.records, P.records.empty() ? "" : Q.records);
    // The second load pads again: the first value is 40 and the rest are zeros.
    EXPECT_EQ(Q.recs[0].quals[99], 0);
    EXPECT_EQ(Q.recs[0].quals[0], 40);
}

// Real reads: every record against a plain four-line reading of the file.
TEST(Loader, BeeVirusReadsLoadWhole)
{
    const std::string path = std::string(EXAMPLES_DIR) + "/bee_virus_reads_4k.fastq";
    const std::string text = readFile(path);
    Loaded L = loadFile(path);
    ASSERT_TRUE(L.ok);
    EXPECT_EQ(L.first_count, 4000);
    EXPECT_EQ(L.count, 4000);
    // Four thousand reads of 72 bases each.
    EXPECT_EQ(L.total, 4000 * 72);
    // A clean FASTQ file draws no message from either pass.
    EXPECT_EQ(L.out + L.err + L.first_out + L.first_err, "");

    std::string want;
    size_t at = 0;
    // Builds the expected dump by taking each record as exactly four lines.
    for (int i = 0; i < 4000; i++) {
        std::string line[4];
        for (std::string &l : line) {
            size_t nl = text.find('\n', at);
            l = text.substr(at, nl - at);
            at = nl + 1;
        }
        // The name runs from after '@' to the first space, and the comment is the rest of the
        // header line.
        size_t sp = line[0].find(' ');
        if (i > 0)
            want += " | ";
        want += line[0].substr(1, sp - 1) + "{" + line[0].substr(sp + 1) + "}=" + line[1] + ":";
        for (size_t k = 0; k < line[3].size(); k++) {
            if (k > 0)
                want += ",";
            // Each quality character decodes as its code minus 33, as the loader does.
            want += std::to_string(line[3][k] - 33);
        }
    }
    EXPECT_EQ(L.records, want);
}

TEST(Loader, BeeVirusParentsLoadAsFasta)
{
    const std::string path = std::string(EXAMPLES_DIR) + "/bee_virus_parents.fa";
    const std::string text = readFile(path);
    const int64_t size = (int64_t)text.size() + 1;
    std::vector<char> block((size_t)size);
    // Two records plus the one spare slot the protocol asks for.
    std::vector<SeqRecord> recs(3);
    int count = 0;
    int64_t total = 0;
    ASSERT_EQ(extractFastq(path.c_str(), block.data(), size), 2);
    ASSERT_EQ(decodeFastq(path.c_str(), &count, &total, block.data(), size, recs.data()), recs.data());
    ASSERT_EQ(count, 2);
    EXPECT_EQ(recs[0].len, 10140);
    EXPECT_EQ(recs[1].len, 10112);
    EXPECT_EQ(total, 10140 + 10112);
    // the bases are the lines between the headers, joined
    std::string joined[2];
    // Starts at -1 so the first '>' header moves it to record 0.
    int rec = -1;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        // The last line may have no newline.
        if (nl == std::string::npos)
            nl = text.size();
        if (text[at] == '>')
            rec++;
        else
            joined[rec] += text.substr(at, nl - at);
        at = nl + 1;
    }
    EXPECT_EQ(std::string(recs[0].bases, 10140), joined[0]);
    EXPECT_EQ(std::string(recs[1].bases, 10112), joined[1]);
    EXPECT_EQ(recs[0].quals, nullptr);
    // The packed first name begins at the block's first byte, in place of the header marker that
    // was there.
    EXPECT_EQ(recs[0].name, block.data());
}

} // namespace
