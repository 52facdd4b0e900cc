/*
 * Checks the renamer at two levels. Unit tests call the quality generator, formatZeroPadded,
 * option scanning, the text running number and writeRenamed directly on in-memory records,
 * capturing what they write. Command-line tests run the built binary on files in a fresh temporary
 * folder and compare its status, standard output, standard error and output file byte for byte.
 * The references are independent of the code: printf for numbers, the C library's drand48 and
 * erand48 for made-up qualities, and hand-built FASTQ text for records. The draw state and the
 * erand48 array are threaded through each test in the order the program draws, so a skipped or
 * extra draw shows as a mismatch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>

#include "common/testutil.h"
#include "fast/testsupport.h"
#include "tools/tagwright/tagwright.h"

// ---- made-up quality sequence -------------------------------------------

// Nothing else in this test program draws from drand48(), so the library's
// own unseeded sequence is the reference.
TEST(MadeUpQualities, StepMatchesLibraryDrand48OverManyDraws)
{
    // Each library call and each drand48Step advance together. The draw must equal the state
    // divided by 2^48 exactly, and madeUpQuality must give the character the program would form
    // from that double, 'I' (73) through 'R' (82).
    uint64_t x = DRAND48_START;
    long mismatches = 0;
    for (int i = 0; i < 2000000; i++) {
        x = drand48Step(x);
        double d = drand48();
        if (d != std::ldexp((double)x, -48) || madeUpQuality(x) != (char)(73 + (int)(d * 10)))
            mismatches++;
    }
    EXPECT_EQ(mismatches, 0);
}

// The characters a generator in its initial state gives for a run of bases,
// taken from the C library's erand48 on a zero state (the unseeded drand48 state).
static std::string libraryQualities(const std::string &bases, unsigned short xs[3])
{
    // The first base never draws and always gets '!', so a read of n bases takes n - 1 values from
    // xs. That leaves xs where the next read continues.
    std::string q = "!";
    for (size_t j = 1; j < bases.size(); j++) {
        double d = erand48(xs);
        // The draw happens before the base is looked at, so a '#' under uppercase N or X still
        // uses up a value. Lowercase n and x get a drawn character like any other base.
        q += (bases[j] == 'N' || bases[j] == 'X') ? '#' : (char)(73 + (int)(d * 10));
    }
    return q;
}

// ---- zero-padded numbers ----------------------------------------------------

TEST(ZeroPadded, MatchesPrintfAlsoWhenWiderThanThePad)
{
    // The values lie on both sides of each pad width and include negatives and the int extremes.
    // At width 7, 150 takes the two-digits-at-a-time path: 50 lands in the last pair, 01 in the
    // pair before, 00 before that, and a single 0 first, giving 0000150. At width 8, 123456789 is
    // not below 10^8, and -1 is negative, so both fall back to formatInt.
    const int64_t values[] = {0, 7, 150, 9999999, 10000000, 99999999, 123456789, 2147483647,
                              -1, -150, -1234567, -12345678, -2147483647 - 1};
    // Width 0 always falls back, and width 1 ends the fast path on its single-digit step. printf's
    // %0*d counts the minus sign in the width, so -1 at width 8 must read -0000001.
    for (int width : {0, 1, 7, 8}) {
        for (int64_t v : values) {
            char want[64], got[64];
            snprintf(want, sizeof want, "%0*d", width, (int)v);
            int n = formatZeroPadded(got, v, width);
            EXPECT_EQ(std::string(got, (size_t)n), want) << v << " width " << width;
        }
    }
}

// ---- command line -------------------------------------------------------------

TEST(Options, WordsValuesAndFilePosition)
{
    // pos is the argv index tagScanOptions returns for the input file; the other fields are the
    // settings it must leave behind.
    struct Case {
        std::vector<std::string> args;
        int pos, header_style, min_length, mod;
        const char *prefix;
    };
    const std::string long35(35, 'p');
    // Traced cases. After -num 3 -len 0 the input sits at index 5, since index 0 is the program
    // name. -num abc keeps style 1 because the value starts with no number. -name keeps its first
    // word and cuts 35 characters to 29. An option after the files still sets its value, but the
    // returned position 3 points at -len itself. -LEN is no option, so it is taken as the input at
    // index 1.
    const Case cases[] = {
        {{"in", "out"}, 1, 1, 10, 0, "Contig"},
        {{"-num", "3", "-len", "0", "in", "out"}, 5, 3, 0, 0, "Contig"},
        {{"-mod", "9", "in", "out"}, 3, 1, 10, 9, "Contig"},
        {{"-num", "abc", "in", "out"}, 3, 1, 10, 0, "Contig"},        // no number: unchanged
        {{"-len", "-4", "in"}, 3, 1, -4, 0, "Contig"},
        {{"-name", "", "in", "out"}, 3, 1, 10, 0, ""},
        {{"-name", "bee reads", "in", "out"}, 3, 1, 10, 0, "bee"},      // first word only
        {{"-name", long35, "in", "out"}, 3, 1, 10, 0, "ppppppppppppppppppppppppppppp"},
        {{"in", "out", "-len", "5"}, 3, 1, 5, 0, "Contig"},           // counted wherever it stands
        {{"-LEN", "5", "in"}, 1, 1, 10, 0, "Contig"},                 // exact words only
    };
    for (const Case &c : cases) {
        // argv[0] is the program name, as in a real call, so the returned position counts from it.
        std::vector<char *> argv = {const_cast<char *>("tagwright")};
        for (const std::string &a : c.args)
            argv.push_back(const_cast<char *>(a.c_str()));
        SCOPED_TRACE(commandLine(c.args));
        TagSettings s;
        tagDefaults(&s);
        // No OutBuf is passed here; the out parameter defaults to nullptr.
        EXPECT_EQ(tagScanOptions((int)argv.size(), argv.data(), &s), c.pos) << c.args[0];
        EXPECT_EQ(s.header_style, c.header_style) << c.args[0];
        EXPECT_EQ(s.min_length, c.min_length) << c.args[0];
        EXPECT_EQ(s.IMOD, c.mod) << c.args[0];
        EXPECT_STREQ(s.prefix, c.prefix) << c.args[0];
    }
}

// ---- writing records ----------------------------------------------------------

struct Read {
    std::string name;
    std::string bases;
    std::vector<int8_t> quals; // empty: read as FASTA
};

// Builds SeqRecords that point into the strings of reads, so reads must outlive the call. A read
// without quality values is marked is_fasta with null quals, the two signs writeRecordInRoom and
// writeQualityLine test. *state and *written come back for tests that continue the draw sequence
// or count the written records.
static std::string writeReads(std::vector<Read> &reads, const TagSettings &s, uint64_t *state,
                              int *written)
{
    std::vector<SeqRecord> recs(reads.size());
    for (size_t i = 0; i < reads.size(); i++) {
        recs[i] = SeqRecord{};
        recs[i].name = reads[i].name.data();
        // Lengths are narrowed to int32_t; every read used here is far below that limit.
        recs[i].len = (int32_t)reads[i].bases.size();
        recs[i].bases = reads[i].bases.data();
        recs[i].is_fasta = reads[i].quals.empty() ? 1 : 0;
        recs[i].quals = reads[i].quals.empty() ? nullptr : reads[i].quals.data();
    }
    // The captured bytes are what writeRenamed put into the OutBuf; callers compare them with
    // expected FASTQ text.
    return captureOut([&](OutBuf *o) { *written = writeRenamed(o, recs.data(), (int)recs.size(), &s, state); });
}

// Each call starts from DRAND48_START, so the output of separate calls never depends on an earlier
// one.
static std::string writeReads(std::vector<Read> reads, const TagSettings &s)
{
    uint64_t state = DRAND48_START;
    int written = 0;
    return writeReads(reads, s, &state, &written);
}

// Turns quality characters back into stored values, the character less 33, so writeRenamed adding
// 33 gives the characters back.
static std::vector<int8_t> qualsOf(const std::string &chars)
{
    std::vector<int8_t> q;
    for (char c : chars)
        q.push_back((int8_t)(c - 33));
    return q;
}

// snprintf into the 30-byte prefix cuts a longer prefix to 29 characters.
static TagSettings settings(int header_style, int min_length, const char *prefix = "Contig")
{
    TagSettings s;
    tagDefaults(&s);
    s.header_style = header_style;
    s.min_length = min_length;
    snprintf(s.prefix, sizeof s.prefix, "%s", prefix);
    return s;
}

TEST(WriteRenamed, HeaderStyleChosenByNum)
{
    // The first quality character is always written as '!', so body takes qual only from its
    // second character on.
    const std::string seq = repeatTo("ACGGT", 150), qual = repeatTo("#5?IJ", 150);
    const std::string body = seq + "\n+\n!" + qual.substr(1) + "\n";
    struct Case { int num; std::string header; };
    // Style 1 pads the number to eight digits and the length to seven, so 150 becomes 0000150.
    // Style 3 adds the record's own name after a space. The values 0, 4 and -1 reach writeHeader's
    // default case and write no header line, leaving the other three lines unchanged.
    const Case cases[] = {
        {1, "@Contig_00000000_0000150\n"},
        {2, "@Contig_0\n"},
        {3, "@Contig_0 SRR059298.1.1\n"},
        {0, ""},
        {4, ""},
        {-1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(writeReads({{"SRR059298.1.1", seq, qualsOf(qual)}}, settings(c.num, 10)),
                  c.header + body)
            << "num " << c.num;
}

TEST(WriteRenamed, ShortRecordsTakeNoNumber)
{
    // With a minimum of 10, b (5 bases) and d (9 bases) are skipped before numbering, so a, c and
    // e become 0, 1 and 2. c, at exactly 10 bases, is kept because only lengths below the minimum
    // drop.
    std::vector<Read> reads = {
        {"a", repeatTo("A", 12), qualsOf(repeatTo("I", 12))},
        {"b", repeatTo("C", 5), qualsOf(repeatTo("I", 5))},
        {"c", repeatTo("G", 10), qualsOf(repeatTo("I", 10))},
        {"d", repeatTo("T", 9), qualsOf(repeatTo("I", 9))},
        {"e", repeatTo("A", 30), qualsOf(repeatTo("I", 30))},
    };
    uint64_t state = DRAND48_START;
    int written = 0;
    std::string out = writeReads(reads, settings(2, 10, "bee"), &state, &written);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(out, "@bee_0\n" + repeatTo("A", 12) + "\n+\n!" + repeatTo("I", 11) + "\n" +
                       "@bee_1\n" + repeatTo("G", 10) + "\n+\n!" + repeatTo("I", 9) + "\n" +
                       "@bee_2\n" + repeatTo("A", 30) + "\n+\n!" + repeatTo("I", 29) + "\n");
}

TEST(WriteRenamed, ZeroLengthRecordWrittenOnlyWithLenZeroOrLess)
{
    // Two zero-length records: one read as FASTA, one with a single quality value.
    // writeRecordInRoom needs len > 0, so both go through writeHeader and writeQualityLine, whose
    // loop never runs and which writes only '!' and the line feed.
    std::vector<Read> reads = {{"z", "", {}}, {"q", "", std::vector<int8_t>{0}}};
    const std::string entry0 = "@Contig_00000000_0000000\n\n+\n!\n";
    const std::string entry1 = "@Contig_00000001_0000000\n\n+\n!\n";
    EXPECT_EQ(writeReads(reads, settings(1, 0)), entry0 + entry1);
    EXPECT_EQ(writeReads(reads, settings(1, -3)), entry0 + entry1);
    // A minimum of 1 drops both records, since 0 < 1.
    EXPECT_EQ(writeReads(reads, settings(1, 1)), "");
}

TEST(WriteRenamed, FastqQualityIsValuePlus33AfterABang)
{
    Read r{"r", "ACGTAC", {}};
    // Values are offset by 33 with no clamping. 0 gives '!', 93 gives '~', -20 gives 13 (a
    // carriage return), 31 gives '@' and 12 gives '-'. The first value, 40, is replaced by '!'.
    r.quals = {40, 0, 93, -20, 31, 12};
    EXPECT_EQ(writeReads({r}, settings(2, 0)),
              std::string("@Contig_0\nACGTAC\n+\n!!~\r@-\n"));
}

TEST(WriteRenamed, FastaGetsDrawnCharactersAndHashUnderUpperNX)
{
    // b1 mixes upper- and lowercase N and X with plain bases. b2 is only N and X, so after '!' its
    // line is all '#'. b3 has no uppercase N or X, so every character after its '!' is drawn.
    const std::string b1 = "ANXnxACGTNNNNXXXXacgtn" + repeatTo("ACGTN", 300);
    const std::string b2 = repeatTo("NX", 80);
    const std::string b3 = repeatTo("acgt", 60);
    const std::string shortRead = "ACGTACG"; // dropped: draws nothing
    std::vector<Read> reads = {{"f1", b1, {}}, {"f0", shortRead, {}}, {"f2", b2, {}}, {"f3", b3, {}}};
    uint64_t state = DRAND48_START;
    int written = 0;
    // Style 0 writes no header, so each record is just its bases, the '+' line and the quality
    // line, as want builds them.
    std::string out = writeReads(reads, settings(0, 10), &state, &written);

    // One erand48 state runs across the three kept reads, as draw_state runs across records in
    // writeRenamed. The dropped 7-base read must take no draws from it.
    unsigned short xs[3] = {0, 0, 0};
    std::string want;
    for (const std::string &b : {b1, b2, b3})
        want += b + "\n+\n" + libraryQualities(b, xs) + "\n";
    EXPECT_EQ(out, want);
    // rfind finds the '+' line of b3, and the +3 skips '+', the line feed and '!'. That leaves
    // only drawn characters, which madeUpQuality keeps within 'I'..'R'.
    for (char c : want.substr(want.rfind("+\n") + 3)) {
        if (c != '\n') {
            EXPECT_TRUE(c >= 'I' && c <= 'R') << c;
        }
    }
    // b2 is 80 bases long, since repeatTo fills to the given length, so its quality line is '!'
    // followed by 79 '#'.
    EXPECT_NE(out.find("\n+\n!" + std::string(79, '#') + "\n"), std::string::npos);
}

TEST(WriteRenamed, LongQualityLinesCrossBufferBlocks)
{
    // Each read is 100003 bases. Under style 2 writeRecordInRoom declines, so writeQualityLine
    // fills the buffer's free space piece by piece, flushing between pieces, for both drawn and
    // offset qualities.
    const std::string seq = repeatTo("ACGTTNA", 100003);
    const std::string qchars = repeatTo("!#%+5?IJ~", 100003);
    std::string out = writeReads({{"big", seq, {}}, {"bigq", seq, qualsOf(qchars)}}, settings(2, 10));
    unsigned short xs[3] = {0, 0, 0};
    EXPECT_EQ(out, "@Contig_0\n" + seq + "\n+\n" + libraryQualities(seq, xs) + "\n" +
                       "@Contig_1\n" + seq + "\n+\n!" + qchars.substr(1) + "\n");
}

// Records of every length, FASTQ and FASTA mixed, written one after another
// past several buffer fills: the ones that fit the room left and the ones
// that straddle a flush read alike, as printf and the library's draws give.
TEST(WriteRenamed, RecordsAroundBufferFillsMatchPrintf)
{
    std::vector<Read> reads;
    std::string want;
    unsigned short xs[3] = {0, 0, 0};
    int k = 0;
    for (int i = 0; i < 2500; i++) {
        // Lengths step by 37 modulo 3001, giving 2500 distinct lengths between 0 and 3000; for
        // example i = 81 gives 2997 and i = 82 wraps to 33. i % 5 puts N and X into the bases, and
        // i % 7 makes the read FASTA.
        const int len = (i * 37) % 3001;
        const std::string seq = repeatTo(i % 5 == 0 ? "ACNGTX" : "GATTACA", (size_t)len);
        const std::string qchars = repeatTo("!#%+5?IJ~", (size_t)len);
        const bool fasta = i % 7 == 0;
        reads.push_back({"r", seq, fasta ? std::vector<int8_t>{} : qualsOf(qchars)});
        if (len < 10)
            continue;
        char header[64];
        // printf builds the header from k, which counts only kept reads, so it lags i once short
        // reads are skipped.
        snprintf(header, sizeof header, "@Contig_%08d_%07d\n", k++, len);
        std::string qline = qchars;
        // The first quality character is always '!'. FASTA reads instead take the library's draws,
        // in the same order as the program.
        qline[0] = '!';
        if (fasta)
            qline = libraryQualities(seq, xs);
        want += header;
        want += seq + "\n+\n" + qline + "\n";
    }
    uint64_t state = DRAND48_START;
    int written = 0;
    const std::string got = writeReads(reads, settings(1, 10), &state, &written);
    EXPECT_EQ(written, k);
    // Comparing through EXPECT_TRUE keeps the failure message to the two sizes rather than
    // printing both multi-megabyte strings.
    EXPECT_TRUE(got == want) << "output differs; " << got.size() << " bytes, want " << want.size();
}

// The running number is stepped as text: every carry, through 9/10, 99/100
// and 999/1000 in each header style, and on past the eight digits the first
// style pads to, reads as printf has it.
TEST(WriteRenamed, RunningNumberCarriesThroughEveryNine)
{
    const std::string seq = repeatTo("ACGT", 10);
    // 1002 identical reads carry the number across 9 to 10, 99 to 100 and 999 to 1000 in each
    // style.
    const std::vector<Read> reads(1002, Read{"orig", seq, qualsOf(repeatTo("I", 10))});
    struct Case { int num; int width; std::string after; };
    // In style 1 the tail is the 10-base length padded to seven digits. Styles 2 and 3 both use
    // width 1, and style 3 adds the original name.
    const Case cases[] = {{1, 8, "_0000010\n"}, {2, 1, "\n"}, {3, 1, " orig\n"}};
    for (const Case &c : cases) {
        std::string want;
        for (int k = 0; k < (int)reads.size(); k++) {
            char number[32];
            snprintf(number, sizeof number, "%0*d", c.width, k);
            want += "@Contig_" + std::string(number) + c.after + seq + "\n+\n!" + repeatTo("I", 9) + "\n";
        }
        EXPECT_TRUE(writeReads(reads, settings(c.num, 10)) == want) << "num " << c.num;
    }

    struct Start { int num; int64_t first; int width; };
    // Each start leads into a carry recordNameNext must handle. 99999990 reaches 100000000, one
    // digit past the eight-digit pad. 999999990 starts already wider than the pad, so
    // recordNameStart's formatting falls back. 2147483640 runs past the largest int. 9999999999990
    // grows from 13 to 14 digits in an unpadded style.
    const Start starts[] = {
        {1, 99999990, 8}, {1, 999999990, 8}, {2, 0, 1}, {3, 2147483640, 1}, {2, 9999999999990, 1},
    };
    for (const Start &st : starts) {
        const TagSettings s = settings(st.num, 10);
        RecordName name;
        recordNameStart(&name, &s, st.first);
        for (int64_t k = st.first; k < st.first + 25; k++) {
            char want[32];
            snprintf(want, sizeof want, "%0*lld", st.width, (long long)k);
            // The number is read straight from digits[first..NAME_DIGITS) and compared with
            // printf's %0*lld.
            ASSERT_EQ(std::string(name.digits + name.first, (size_t)(NAME_DIGITS - name.first)), want)
                << "numbering from " << st.first;
            recordNameNext(&name);
        }
    }
}

// A jump of k steps lands where k single steps do.
TEST(MadeUpQualities, JumpEqualsThatManySingleSteps)
{
    for (int k : {1, 2, 7, 8, 64}) {
        // A product a * x that overflows 64 bits still leaves the right low 48 bits, because 2^48
        // divides 2^64. So masking a * x + c is enough.
        const Drand48Jump j = drand48JumpOf(k);
        // The smallest and largest 48-bit states and one mixed value.
        for (uint64_t x : {0ULL, 1ULL, 0xFFFFFFFFFFFFULL, 0x123456789ABULL}) {
            uint64_t y = x;
            for (int i = 0; i < k; i++)
                y = drand48Step(y);
            EXPECT_EQ((j.a * x + j.c) & ((1ULL << 48) - 1), y) << "k " << k << " x " << x;
        }
    }
}

// Runs of every length around the lane width, one after another, give the
// library's sequence and leave the state where the library's is.
TEST(MadeUpQualities, DrawnRunsOfAnyLengthFollowTheLibrary)
{
    const std::string bases = repeatTo("ACNGTXAACGTTNNXA", 5000);
    unsigned short xs[3] = {0, 0, 0};
    uint64_t state = DRAND48_START;
    size_t at = 0;
    // The run lengths sit around 8 and 16, plus a few long runs, and each run starts where the
    // last ended. So state and xs must stay in step across calls, and the zero-length run must
    // draw nothing.
    for (int64_t n : {0, 1, 7, 8, 9, 15, 16, 17, 24, 3, 1000, 2500}) {
        std::string got((size_t)n, '?');
        drawQualities(got.data(), bases.data() + at, n, &state);
        // libraryQualities puts "!" for the first base and draws from the second
        std::string run = "A";
        run.append(bases, at, (size_t)n);
        std::string want = libraryQualities(run, xs);
        EXPECT_EQ("!" + got, want) << "run of " << n;
        at += (size_t)n;
    }
    // xs holds the 48-bit erand48 state as three 16-bit words, lowest first, so packing them gives
    // a value to compare with draw_state.
    uint64_t lib = (uint64_t)xs[0] | (uint64_t)xs[1] << 16 | (uint64_t)xs[2] << 32;
    EXPECT_EQ(state, lib);
}

// Every vector path this processor has draws what the plain 64-bit steps do,
// over runs that start at any offset, with lengths around each path's block,
// and leaves the same state behind.
TEST(MadeUpQualities, VectorPathsMatchThePortableOne)
{
    const std::string bases = repeatTo("ACNGTXAACGTTNNXAnxGATTACA", 20000);
    for (int path = DRAW_PORTABLE + 1; path < DRAW_PATHS; path++) {
        // A path this processor lacks is skipped, so on such a machine nothing is compared for it.
        if (!drawPathAvailable(path))
            continue;
        // A non-zero start state. Each path keeps its own copy so the two states can be compared
        // after every run.
        uint64_t want_state = 0x123456789ABCULL, got_state = want_state;
        size_t at = 0;
        // Lengths around 64 and 128 with a few others. Advancing at by n + 1 makes each run begin
        // at a shifting offset into bases.
        for (int64_t n : {0, 1, 63, 64, 65, 127, 128, 129, 191, 200, 1000, 4096, 5003, 3}) {
            std::string want((size_t)n, '?'), got((size_t)n, '?');
            drawQualitiesOn(DRAW_PORTABLE, want.data(), bases.data() + at, n, &want_state);
            drawQualitiesOn(path, got.data(), bases.data() + at, n, &got_state);
            EXPECT_EQ(got, want) << "path " << path << " run of " << n;
            EXPECT_EQ(got_state, want_state) << "path " << path << " run of " << n;
            at += (size_t)n + 1;
        }
    }
}

// ---- the program --------------------------------------------------------------

static const std::string SEQ150 = repeatTo("ACGTTGCA", 150);
static const std::string QUAL150 = repeatTo("I5?#@A+", 150);
// a 150-base read, a 5-base read, a 12-base read and a read of no bases
static const std::string FOUR_READS =
    "@read1 first read\n" + SEQ150 + "\n+read1\n" + QUAL150 + "\n" +
    "@short\nACGTA\n+\nIIIII\n" +
    "@r3\nACGTACGTACGT\n+\nABCDEFGHIJKL\n" +
    "@empty\n\n+\n\n";

// The FASTQ text expected for one record: the quality line is '!' followed by qual from its second
// character, and an empty qual gives '!' alone.
static std::string entry(const std::string &header, const std::string &seq, const std::string &qual)
{
    return header + "\n" + seq + "\n+\n!" + (qual.empty() ? "" : qual.substr(1)) + "\n";
}

// Under the default minimum of 10 only the 150- and 12-base reads are written, numbered 0 and 1.
static const std::string E150 = entry("@Contig_00000000_0000150", SEQ150, QUAL150);
static const std::string E12 = entry("@Contig_00000001_0000012", "ACGTACGTACGT", "ABCDEFGHIJKL");
// Both count lines report all four records read, including the two too short to be written.
static const std::string DONE4 = "Number of shotgun reads  4 \nJob finished for 4 contigs!\n";

struct CliCase {
    const char *what;
    std::vector<std::string> args; // "IN" and "OUT" stand for the test's files
    int status;
    std::string out;
    const char *file; // expected output file; null: it must not have been written
    std::string err = ""; // standard error; DIR stands for the test's folder
};

TEST(TagwrightCli, MessagesStatusAndOutputFile)
{
    // Only the first 29 characters of this string survive as the prefix.
    const std::string long35 = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string cut29 = long35.substr(0, 29);
    const std::string f_default = E150 + E12;
    const std::string f_num2 = entry("@Contig_0", SEQ150, QUAL150) + entry("@Contig_1", "ACGTACGTACGT", "ABCDEFGHIJKL");
    const std::string f_num3 = entry("@Contig_0 read1", SEQ150, QUAL150) + entry("@Contig_1 r3", "ACGTACGTACGT", "ABCDEFGHIJKL");
    // With no header line, entry("") begins with the empty header's line feed, which substr(1)
    // drops.
    const std::string f_num0 = entry("", SEQ150, QUAL150).substr(1) + entry("", "ACGTACGTACGT", "ABCDEFGHIJKL").substr(1);
    // -len 0 keeps all four records; the zero-length one comes last, with only '!' on its quality
    // line.
    const std::string f_len0 = E150 + entry("@Contig_00000001_0000005", "ACGTA", "IIIII") +
                               entry("@Contig_00000002_0000012", "ACGTACGTACGT", "ABCDEFGHIJKL") +
                               "@Contig_00000003_0000000\n\n+\n!\n";
    const std::string f_noname = entry("@_00000000_0000150", SEQ150, QUAL150) +
                                 entry("@_00000001_0000012", "ACGTACGTACGT", "ABCDEFGHIJKL");
    const std::string f_long = entry("@" + cut29 + "_0", SEQ150, QUAL150) + entry("@" + cut29 + "_1", "ACGTACGTACGT", "ABCDEFGHIJKL");
    // -len 13 keeps only the 150-base read.
    const std::string f_len13 = E150;

    // In "options after files" the input position lands on -len itself, so -len is the path that
    // fails to open and 5 becomes the output path. In "input only" the output path is null;
    // openOutput marks it unopenable without the no_temp flag. The whole input is therefore read
    // and counted before refuseOutput prints the group-file line and "no output file given".
    const std::vector<CliCase> cases = {
        {"defaults", {"IN", "OUT"}, 0, "name:  Contig\n" + DONE4, f_default.c_str()},
        {"num 2", {"-num", "2", "IN", "OUT"}, 0, "name:  Contig\n" + DONE4, f_num2.c_str()},
        {"num 3", {"-num", "3", "IN", "OUT"}, 0, "name:  Contig\n" + DONE4, f_num3.c_str()},
        {"num 0", {"-num", "0", "IN", "OUT"}, 0, "name:  Contig\n" + DONE4, f_num0.c_str()},
        {"num not a number", {"-num", "x2", "IN", "OUT"}, 0, "name:  Contig\n" + DONE4, f_default.c_str()},
        {"len 0", {"-len", "0", "IN", "OUT"}, 0, "name:  Contig\n" + DONE4, f_len0.c_str()},
        {"len 13", {"-len", "13", "IN", "OUT"}, 0, "name:  Contig\n" + DONE4, f_len13.c_str()},
        {"mod shifts only", {"-mod", "7", "IN", "OUT"}, 0, "name:  Contig\n" + DONE4, f_default.c_str()},
        {"empty name", {"-name", "", "IN", "OUT"}, 0, "name:  \n" + DONE4, f_noname.c_str()},
        {"long name cut", {"-name", long35, "-num", "2", "IN", "OUT"}, 0, "name:  " + cut29 + "\n" + DONE4, f_long.c_str()},
        {"options after files", {"IN", "OUT", "-len", "5"}, 1, "name:  Contig\nCannot open file\n", nullptr,
         "tagwright: -len: No such file or directory\n"},
        {"options, no files", {"-len", "5", "-num", "2"}, 1, "name:  Contig\nCannot open file\n", nullptr,
         "tagwright: no input file given\n"},
        {"input only", {"IN"}, 1, "name:  Contig\nNumber of shotgun reads  4 \nERROR main:: reads group file \n", nullptr,
         "tagwright: no output file given\n"},
        {"input missing", {"NOFILE", "OUT"}, 1, "name:  Contig\nCannot open file\n", nullptr,
         "tagwright: DIR/missing.fastq: No such file or directory\n"},
        {"input a folder", {"DIR", "OUT"}, 1, "name:  Contig\nCannot open file\n", nullptr,
         "tagwright: DIR: Is a directory\n"},
        {"output not openable", {"IN", "DIR/no/such/out"}, 1, "name:  Contig\nNumber of shotgun reads  4 \nERROR main:: reads group file \n", nullptr,
         "tagwright: DIR/no/such/out: No such file or directory\n"},
        {"output disk full", {"IN", "/dev/full"}, 1, "name:  Contig\nNumber of shotgun reads  4 \nERROR main:: cannot write output file /dev/full\n", nullptr,
         "tagwright: /dev/full: No space left on device\n"},
        {"option as last argument", {"IN", "OUT", "-len"}, 1, "ERROR main:: option -len has no value\n", nullptr,
         "tagwright: -len: option has no value\n"},
        {"name as last argument", {"-name"}, 1, "ERROR main:: option -name has no value\n", nullptr,
         "tagwright: -name: option has no value\n"},
        // a number too large for an int is refused, not wrapped (to a
        // length that keeps every read)
        {"len beyond an int", {"-len", "99999999999999999999", "IN", "OUT"}, 1,
         "ERROR main:: option -len value \"99999999999999999999\" does not fit a 32-bit integer\n", nullptr,
         "tagwright: option -len: \"99999999999999999999\" does not fit a 32-bit integer\n"},
        {"num below an int", {"-name", "x", "-num", " -2147483649x", "IN", "OUT"}, 1,
         "ERROR main:: option -num value \"-2147483649\" does not fit a 32-bit integer\n", nullptr,
         "tagwright: option -num: \"-2147483649\" does not fit a 32-bit integer\n"},
        {"mod beyond an int", {"-mod", "4294967296", "IN", "OUT"}, 1,
         "ERROR main:: option -mod value \"4294967296\" does not fit a 32-bit integer\n", nullptr,
         "tagwright: option -mod: \"4294967296\" does not fit a 32-bit integer\n"},
        {"len at the edge of an int", {"-len", "-0002147483648", "IN", "OUT"}, 0, "name:  Contig\n" + DONE4,
         f_len0.c_str()},
    };
    // Each case gets a fresh folder holding FOUR_READS as input, so a file left by one case cannot
    // satisfy another.
    for (const CliCase &c : cases) {
        const std::string dir = tempDir();
        const std::string in = dir + "/reads.fastq", out = dir + "/renamed.fastq";
        writeFile(in, FOUR_READS);
        std::vector<std::string> args;
        for (const std::string &a : c.args) {
            std::string v = a;
            // IN, OUT and NOFILE become paths in this case's folder. A word is rewritten for DIR
            // only when it begins with DIR, while the expected standard error has every DIR
            // replaced.
            if (v == "IN")
                v = in;
            else if (v == "OUT")
                v = out;
            else if (v == "NOFILE")
                v = dir + "/missing.fastq";
            else if (v.rfind("DIR", 0) == 0)
                v = dir + v.substr(3);
            args.push_back(v);
        }
        std::string want_out = c.out;
        // In the out-of-range cases the scan's own line quotes only the digits it read. "
        // -2147483649x" is quoted as -2147483649, without the leading space or trailing x.
        // -0002147483648 is the smallest int, so it is accepted and keeps every read, just as -len
        // 0 does.
        RunResult r = runProgram(TAGWRIGHT_BIN, args);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, want_out) << c.what;
        EXPECT_EQ(r.err, replaceAll(c.err, "DIR", dir)) << c.what;
        if (c.file != nullptr) {
            EXPECT_EQ(readFile(out), c.file) << c.what;
        } else {
            EXPECT_FALSE(fileExists(out)) << c.what;
        }
    }
}

TEST(TagwrightCli, NoArgumentsPrintsUsage)
{
    // With no arguments argc is 1, so run prints the usage line naming argv[0], the binary's path,
    // and returns 1 before any option is scanned.
    RunResult r = runProgram(TAGWRIGHT_BIN, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("Usage: ") + TAGWRIGHT_BIN +
                         " <-name contigs> <-len 10> <input fastq file> <output fastq file>>\n");
}

TEST(TagwrightCli, FastqRoundTripKeepsSequenceAndQualityButTheFirst)
{
    // quality lines that begin with "@" and carry the whole printable range
    std::string in_text, want;
    for (int i = 0; i < 50; i++) {
        // Reads of 20 to 363 bases, each starting at a rotated point of the ten-character pattern
        // so lowercase and N bases fall in varied places.
        std::string seq = repeatTo(std::string("ACGTNacgtn").substr((size_t)i % 10) + "ACGT", 20 + (size_t)i * 7);
        std::string qual;
        for (size_t j = 0; j < seq.size(); j++)
            qual += (char)(33 + (i * 13 + (int)j * 7) % 94);
        // On every third read the quality line opens with '@', and the expected output still
        // treats it as that record's quality line.
        if (i % 3 == 0)
            qual[0] = '@';
        in_text += "@SRR" + std::to_string(i) + " x y\n" + seq + "\n+\n" + qual + "\n";
        // Style 3 carries only the first word of each original header; the x y description is
        // dropped.
        want += entry("@Contig_" + std::to_string(i) + " SRR" + std::to_string(i), seq, qual);
    }
    const std::string dir = tempDir();
    writeFile(dir + "/in.fq", in_text);
    RunResult r = runProgram(TAGWRIGHT_BIN, {"-num", "3", dir + "/in.fq", dir + "/out.fq"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "name:  Contig\nNumber of shotgun reads  50 \nJob finished for 50 contigs!\n");
    EXPECT_EQ(readFile(dir + "/out.fq"), want);
}

TEST(TagwrightCli, FastaGetsTheSameMadeUpQualitiesOnEveryRun)
{
    // s1 is split over two FASTA lines and must come out as one 26-base line. s3 has 9 bases,
    // below the minimum, so it counts among the 3 reads but is written with no number and takes no
    // draws.
    const std::string s1 = "ACGTNNXXnnxxACGTACGTACGTAC", s2 = repeatTo("GATTACA", 700), s3 = "ACGTNNNNN";
    const std::string in_text = ">s1 first\nACGTNNXXnnxxA\nCGTACGTACGTAC\n>s2\n" + s2 + "\n>s3\n" + s3 + "\n";
    const std::string dir = tempDir();
    writeFile(dir + "/in.fa", in_text);
    // One erand48 state across s1 and s2 gives the expected qualities. Each run of the program
    // starts its draws afresh, so both runs must equal the same want.
    unsigned short xs[3] = {0, 0, 0};
    std::string want = "@Contig_00000000_0000026\n" + s1 + "\n+\n" + libraryQualities(s1, xs) + "\n";
    want += "@Contig_00000001_0000700\n" + s2 + "\n+\n" + libraryQualities(s2, xs) + "\n";
    for (int run = 0; run < 2; run++) {
        const std::string out = dir + "/out" + std::to_string(run) + ".fq";
        RunResult r = runProgram(TAGWRIGHT_BIN, {dir + "/in.fa", out});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "name:  Contig\nNumber of shotgun reads  3 \nJob finished for 3 contigs!\n");
        EXPECT_EQ(readFile(out), want) << "run " << run;
    }
}

// The loader keeps some FASTQ records with fewer quality values than bases and
// fills the missing positions with 0; they come out as "!", never as bytes of
// the record that follows.
TEST(TagwrightCli, MissingQualityPositionsWriteBang)
{
    struct Case { const char *what; std::string input; std::string file; };
    const std::string seq = "ACGTACGTACGT";
    // A quality line of J5? before the next header is padded with zeros, written as '!5?' and nine
    // '!'. AB in the second case becomes '!B' and ten '!'.
    const Case cases[] = {
        {"quality line cut short before a header", "@a\n" + seq + "\n+\nJ5?\n@b\n" + seq + "\n+\nABCDEFGHIJKL\n",
         "@Contig_0\n" + seq + "\n+\n!5?!!!!!!!!!\n@Contig_1\n" + seq + "\n+\n!BCDEFGHIJKL\n"},
        {"short quality line before the last record",
         "@a\n" + seq + "\n+\nABCDEFGHIJKL\n@b\n" + seq + "\n+\nAB\n@c\n" + seq + "\n+\nABCDEFGHIJKL\n",
         "@Contig_0\n" + seq + "\n+\n!BCDEFGHIJKL\n@Contig_1\n" + seq + "\n+\n!B!!!!!!!!!!\n"},
    };
    for (const Case &c : cases) {
        const std::string dir = tempDir();
        writeFile(dir + "/in.fq", c.input);
        RunResult r = runProgram(TAGWRIGHT_BIN, {"-num", "2", dir + "/in.fq", dir + "/out.fq"});
        EXPECT_EQ(r.status, 0) << c.what;
        // The case whose name starts with 's' has three records; for it only the first two written
        // records are compared, as a prefix of the file.
        const int n = c.what[0] == 's' ? 3 : 2;
        EXPECT_EQ(r.out, "name:  Contig\nNumber of shotgun reads  " + std::to_string(n) + " \nJob finished for " +
                             std::to_string(n) + " contigs!\n")
            << c.what;
        if (n == 3)
            EXPECT_EQ(readFile(dir + "/out.fq").rfind(c.file, 0), 0u) << c.what;
        else
            EXPECT_EQ(readFile(dir + "/out.fq"), c.file) << c.what;
    }
}

TEST(TagwrightCli, InputWithoutRecordsGivesEmptyOutputAndStatusZero)
{
    const std::string dir = tempDir();
    // An empty file is not refused: zero records are read, zero are written, and an empty output
    // file is published.
    writeFile(dir + "/empty.fq", "");
    RunResult r = runProgram(TAGWRIGHT_BIN, {dir + "/empty.fq", dir + "/out.fq"});
    EXPECT_EQ(r.status, 0);
    // Only the first line, the count line and the end are checked, so other lines between them do
    // not affect the result.
    EXPECT_EQ(r.out.rfind("name:  Contig\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Number of shotgun reads  0 \n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("Job finished for 0 contigs!\n")) << r.out;
    EXPECT_EQ(readFile(dir + "/out.fq"), "");
}

TEST(TagwrightCli, FullDiskMidwayIsAFailure)
{
    // more output than one buffer, so the failure shows on a write, not only on the close
    std::string in_text;
    // 20000 records of 100 bases, over 4 MB of output.
    for (int i = 0; i < 20000; i++)
        in_text += "@r" + std::to_string(i) + "\n" + repeatTo("ACGT", 100) + "\n+\n" + repeatTo("I", 100) + "\n";
    const std::string dir = tempDir();
    writeFile(dir + "/in.fq", in_text);
    RunResult r = runProgram(TAGWRIGHT_BIN, {dir + "/in.fq", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    // The count still shows all 20000, because the read loop keeps consuming records after the
    // buffer failed and only skips the writes. outSeal then fails, refuseWrite reports it, and no
    // Job finished line follows.
    EXPECT_EQ(r.out, "name:  Contig\nNumber of shotgun reads  20000 \n"
                     "ERROR main:: cannot write output file /dev/full\n");
}

TEST(TagwrightCli, ExampleReadsRenamedAndFiltered)
{
    const std::string in = std::string(EXAMPLES_DIR) + "/bee_virus_reads_4k.fastq";
    const std::string text = readFile(in);
    std::vector<std::string> lines;
    for (size_t p = 0; p < text.size();) {
        size_t e = text.find('\n', p);
        lines.push_back(text.substr(p, e - p));
        p = e + 1;
    }
    // The example holds exactly 4000 four-line records with one-line sequences, so the expected
    // output can be built line by line.
    ASSERT_EQ(lines.size(), 16000u);
    std::string want;
    for (size_t i = 0; i < lines.size(); i += 4) {
        char header[64];
        // Every record is expected to pass -len 50 (the first and last have 72 bases), so the
        // number is simply i / 4.
        snprintf(header, sizeof header, "@bee_%08d_%07d", (int)(i / 4), (int)lines[i + 1].size());
        want += entry(header, lines[i + 1], lines[i + 3]);
    }
    const std::string out = tempDir() + "/bee.fq";
    RunResult r = runProgram(TAGWRIGHT_BIN, {"-name", "bee", "-len", "50", in, out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "name:  bee\nNumber of shotgun reads  4000 \nJob finished for 4000 contigs!\n");
    const std::string got = readFile(out);
    EXPECT_EQ(got.substr(0, 25), "@bee_00000000_0000072\nTAA");
    EXPECT_NE(got.find("\n@bee_00003999_0000072\n"), std::string::npos);
    EXPECT_EQ(got, want);
}

TEST(TagwrightCli, ExampleGenomesAsFastqWithOwnNames)
{
    const std::string out = tempDir() + "/parents.fq";
    RunResult r = runProgram(TAGWRIGHT_BIN, {"-num", "3", std::string(EXAMPLES_DIR) + "/bee_virus_parents.fa", out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "name:  Contig\nNumber of shotgun reads  2 \nJob finished for 2 contigs!\n");
    const std::string got = readFile(out);
    // Style 3 keeps the first word of the FASTA header as the original name.
    ASSERT_EQ(got.rfind("@Contig_0 gi|71480055|ref|NC_004830.2|\n", 0), 0u) << got.substr(0, 80);
    std::vector<std::string> lines;
    for (size_t p = 0; p < got.size();) {
        size_t e = got.find('\n', p);
        lines.push_back(got.substr(p, e - p));
        p = e + 1;
    }
    // Two records of four lines each; the 10140- and 10112-base sequences each sit on a single
    // output line.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1].size(), 10140u);
    EXPECT_EQ(lines[5].size(), 10112u);
    EXPECT_EQ(lines[4].rfind("@Contig_1 ", 0), 0u);
    for (int q : {3, 7}) {
        EXPECT_EQ(lines[(size_t)q].size(), lines[(size_t)q - 2].size());
        // FASTA input has no qualities, so each line is '!', then '#' under uppercase N or X and a
        // drawn 'I'..'R' elsewhere.
        EXPECT_EQ(lines[(size_t)q][0], '!');
        for (size_t j = 1; j < lines[(size_t)q].size(); j++) {
            char b = lines[(size_t)q - 2][j], c = lines[(size_t)q][j];
            EXPECT_TRUE((b == 'N' || b == 'X') ? c == '#' : (c >= 'I' && c <= 'R')) << j;
        }
    }
}

// A FASTA and a FASTQ input, each run from a file, from standard input
// redirected from that file, and from a named pipe: the same lines, the same
// file, the same made-up qualities.
TEST(TagwrightCli, StandardInputAndNamedPipeGiveTheFileRun)
{
    const std::string fastq = std::string(EXAMPLES_DIR) + "/bee_virus_reads_4k.fastq";
    const std::string fasta = std::string(EXAMPLES_DIR) + "/bee_virus_parents.fa";
    for (const std::string &in : {fastq, fasta}) {
        const std::string dir = tempDir();
        RunResult file = runProgram(TAGWRIGHT_BIN, {"-num", "3", in, dir + "/file.fq"});
        ASSERT_EQ(file.status, 0) << file.out;
        const std::string want = readFile(dir + "/file.fq");

        const std::string tw = TAGWRIGHT_BIN;
        // $0 becomes the binary, and "-" as input reads the file through standard input. The
        // output still goes to a file, so the lines on standard output and standard error must
        // match the file run's.
        RunResult piped = runProgram("/bin/sh", {"-c", "exec \"$0\" -num 3 - \"$1\" < \"$2\"", tw, dir + "/stdin.fq", in});
        EXPECT_EQ(piped.status, 0) << in;
        EXPECT_EQ(piped.out, file.out) << in;
        EXPECT_EQ(piped.err, file.err) << in;
        EXPECT_EQ(readFile(dir + "/stdin.fq"), want) << in;

        const std::string fifo = dir + "/reads.pipe";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // cat fills the FIFO in the background while the program opens it by name and reads it as
        // a stream.
        RunResult named = runProgram("/bin/sh", {"-c", "cat \"$2\" > \"$3\" & exec \"$0\" -num 3 \"$3\" \"$1\"", tw,
                                                 dir + "/fifo.fq", in, fifo});
        EXPECT_EQ(named.status, 0) << in;
        EXPECT_EQ(named.out, file.out) << in;
        EXPECT_EQ(readFile(dir + "/fifo.fq"), want) << in;
    }
}

// A run whose output names its input renames the file in place, as the
// whole-load run did: the input is read whole before it is replaced.
TEST(TagwrightCli, OutputNamingTheInputReplacesItWhenDone)
{
    const std::string dir = tempDir();
    std::string text;
    for (int i = 0; i < 30000; i++)
        text += "@r" + std::to_string(i) + "\n" + repeatTo("ACGT", 60) + "\n+\n" + repeatTo("I", 60) + "\n";
    writeFile(dir + "/a.fq", text);
    writeFile(dir + "/b.fq", text);
    RunResult apart = runProgram(TAGWRIGHT_BIN, {dir + "/a.fq", dir + "/a.out"});
    // A distinct mode, 0640, which the replaced file must still carry afterwards.
    ASSERT_EQ(chmod((dir + "/b.fq").c_str(), 0640), 0);
    RunResult same = runProgram(TAGWRIGHT_BIN, {dir + "/b.fq", dir + "/b.fq"});
    EXPECT_EQ(same.status, 0);
    // The in-place run reports the same lines as the run into a separate file.
    EXPECT_EQ(same.out, apart.out);
    EXPECT_EQ(readFile(dir + "/b.fq"), readFile(dir + "/a.out"));
    struct stat st;
    ASSERT_EQ(stat((dir + "/b.fq").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Input that is no sequence file, or a FASTQ cut in its last record, is
// refused like an unreadable file: the read-failure lines, status 1, one line
// naming the file and what is wrong, and no output file (an earlier one
// stays).  Before, each ran to status 0 with made-up qualities or records.
TEST(TagwrightCli, CutOrForeignInputIsRefused)
{
    const std::string seq = "ACGTACGTACGT";
    struct Case {
        const char *what;
        std::string input, reason;
    };
    // Truncated last records are reported with the counts the loader held: 12 bases and 0
    // qualities when the + line is missing, 5 qualities for a cut quality line, and 0 and 0 when
    // the file ends inside a header. A FASTA record after FASTQ ones counts as a cut FASTQ record.
    // The NUL sits at byte 5 counting from 0, after '@', 'a', a line feed, 'A' and 'C'.
    const Case cases[] = {
        {"last record without its + line", "@a\n" + seq + "\n+\nABCDEFGHIJKL\n@b\n" + seq + "\n",
         "truncated: the last record (b) has 12 bases and 0 quality values"},
        {"last record cut in its quality line", "@a\n" + seq + "\n+\nABCDEFGHIJKL\n@b\n" + seq + "\n+\nABCDE",
         "truncated: the last record (b) has 12 bases and 5 quality values"},
        {"last record cut after its header", "@a\n" + seq + "\n+\nABCDEFGHIJKL\n@b x",
         "truncated: the last record (b) has 0 bases and 0 quality values"},
        {"FASTA record last in a FASTQ file", "@a\n" + seq + "\n+\nABCDEFGHIJKL\n>b\n" + seq + "\n",
         "truncated: the last record (b) has 12 bases and 0 quality values"},
        {"a table", "r1\t0\t100\n", "not FASTQ or FASTA: starts with \"r1\\x090\\x09100\""},
        {"a NUL byte", std::string("@a\nAC\0T\n+\nIIII\n", 15), "not FASTQ or FASTA: a NUL byte at byte 5"},
        {"CRLF, cut", "@a\r\n" + seq + "\r\n+\r\nABC\r\n", "truncated: the last record (a) has 12 bases and 3 quality values"},
    };
    for (const Case &c : cases) {
        const std::string dir = tempDir();
        writeFile(dir + "/in.fq", c.input);
        // An earlier file at OUT must survive every refusal unchanged.
        writeFile(dir + "/out.fq", "earlier\n");
        RunResult r = runProgram(TAGWRIGHT_BIN, {dir + "/in.fq", dir + "/out.fq"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(lastLine(r.out), "no query data found.") << c.what << "\n" << r.out;
        // after the loader's first-byte warning, where there is one
        EXPECT_EQ(lastLine(r.err), "tagwright: " + dir + "/in.fq: " + c.reason) << c.what;
        // find and rfind agreeing means exactly one line of standard error starts with "tagwright:
        // ".
        EXPECT_EQ(r.err.find("tagwright: "), r.err.rfind("tagwright: ")) << c.what;
        EXPECT_EQ(readFile(dir + "/out.fq"), "earlier\n") << c.what;
    }
}

// A CRLF file gives the bytes its LF twin gives, a carriage return elsewhere
// staying a base; white space alone is an empty input.
TEST(TagwrightCli, CrlfInputGivesTheSameOutputAsLf)
{
    // r1's sequence spans two lines, ACGT and AC, for six bases. r2 holds a lone carriage return
    // inside its sequence, which must stay a base.
    const std::string lf = "@r1 x y\nACGT\nAC\n+\nIIIIII\n@r2\nA\rC\n+\nIII\n@r3\nGG\n+\nII\n";
    std::string crlf;
    for (char ch : lf)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const std::string dir = tempDir();
    writeFile(dir + "/lf.fq", lf);
    writeFile(dir + "/crlf.fq", crlf);
    for (const char *num : {"1", "3"}) {
        // Every record is shorter than the default 10, so -len 1 is needed to keep all three.
        RunResult a = runProgram(TAGWRIGHT_BIN, {"-num", num, "-len", "1", dir + "/lf.fq", dir + "/lf.out"});
        RunResult b = runProgram(TAGWRIGHT_BIN, {"-num", num, "-len", "1", dir + "/crlf.fq", dir + "/crlf.out"});
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(b.status, a.status);
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(b.err, a.err);
        EXPECT_EQ(readFile(dir + "/crlf.out"), readFile(dir + "/lf.out"));
        EXPECT_NE(readFile(dir + "/lf.out").find("A\rC"), std::string::npos);
    }
    // White space and line ends only: no first byte is left to check, so the result is zero
    // records, status 0 and an empty output.
    writeFile(dir + "/blank.fq", " \r\n\n\t\n");
    RunResult r = runProgram(TAGWRIGHT_BIN, {dir + "/blank.fq", dir + "/blank.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir + "/blank.out"), "");
}
