/*
 * Tests Indel_Process, which ends the process, so each scan runs in a child and its standard
 * output, error text and exit status are captured. scan loads rows whose per-row numbers are
 * simple functions of the row index, and contigsLine and report rebuild the expected output from
 * the same formulas. A run of rows sharing a read name is reported only when it has more than
 * three rows, exactly two reference groups of at least edge_set rows each, and no group name
 * starting with '*'. Further cases cover clamped and negative row counts, a standard output that
 * cannot be written, and working memory that cannot be allocated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

#include "common/testutil.h"
#include "tools/hitcommon/hit_testutil.h"
#include "libapi/libapi.h"

using namespace hitsieve2;

namespace {

// One loaded row: the read name and the reference name it hit.
struct Hit {
    const char *read;
    const char *ref;
};

// Loads the rows as the relabelling pass would leave them (per-row values
// derived from the row number) and runs the scan in a child, since it ends the
// process.
RunResult scan(const std::vector<Hit> &hits, int edge, std::optional<int> N = std::nullopt,
               bool to_full_disk = false)
{
    return runInChild([&] {
        if (to_full_disk)
            dup2(open("/dev/full", O_WRONLY), 1);
        static OutBuf o;
        outAttach(&o, stdout);
        static HitRows t;
        if (allocateRows(&t, (int64_t)hits.size(), &o) != 0)
            _exit(99);
        for (size_t r = 0; r < hits.size(); r++) {
            strcpy(t.names.R_Name[r], hits[r].read);
            strcpy(t.names.S_Name[r], hits[r].ref);
            // Row r gets read1 = 10r+1, read2 = 10r+2, locus1 = 100r+3, locus2 = 100r+4; hit_rcdex
            // is not set here, and the expected lines show 0 in that field.
            t.hit_read1[r] = (int)r * 10 + 1;
            t.hit_read2[r] = (int)r * 10 + 2;
            t.hit_locus1[r] = (int)r * 100 + 3;
            t.hit_locus2[r] = (int)r * 100 + 4;
            t.readlength[r] = 150;
            t.superlength[r] = 9000 + (int)r;
        }
        HitOptions options = defaultOptions();
        options.edge_set = edge;
        // Without an explicit N, the scan covers every loaded row.
        Indel_Process(&t, &options, &o, nullptr, 0, N.value_or((int)hits.size()));
    });
}

std::string contigsLine(const Hit &h, int r)
{
    // Fields appear in the order read1, read2, locus1, locus2, rcdex, readlength, superlength,
    // matching the values scan assigns.
    return "contigs: " + std::string(h.read) + " " + h.ref + " " + std::to_string(r * 10 + 1) + " " +
           std::to_string(r * 10 + 2) + " " + std::to_string(r * 100 + 3) + " " +
           std::to_string(r * 100 + 4) + " 0 150 " + std::to_string(9000 + r) + "\n";
}

// The report of rows i..j-1 whose first stretch holds s0 rows.
std::string report(const std::vector<Hit> &hits, int i, int j, int s0)
{
    // The two locus fields are locus2 of the first stretch's last row and locus1 of the second
    // stretch's first row; for i = 0 and s0 = 3 they are 2*100+4 = 204 and 3*100+3 = 303.
    std::string s = "translocation: " + std::string(hits[i].ref) + " " + hits[j - 1].ref + " " +
                    std::to_string((i + s0 - 1) * 100 + 4) + " " + std::to_string((i + s0) * 100 + 3) + "\n";
    for (int r = i; r < j; r++)
        s += contigsLine(hits[r], r);
    // A blank line ends each report.
    return s + "\n";
}

std::vector<Hit> oneRead(const char *read, std::vector<const char *> refs)
{
    std::vector<Hit> hits;
    for (const char *ref : refs)
        hits.push_back({read, ref});
    return hits;
}

} // namespace

TEST(TranslocationScan, TwoReferenceGroupsAreReportedWithEveryHit)
{
    // Keys are the first five characters, "chr01" and "chr02", giving stretches of 3 and 2, both
    // at least edge 2.
    std::vector<Hit> hits = oneRead("rd1", {"chr01_a", "chr01_a", "chr01_a", "chr02_b", "chr02_b"});
    RunResult r = scan(hits, 2);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report(hits, 0, 5, 3));
    // the locus fields are the last of the first stretch and the first of the second
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "translocation: chr01_a chr02_b 204 303");
}

TEST(TranslocationScan, RunsThatAreNotReportedPrintNothing)
{
    struct Case {
        const char *what;
        std::vector<const char *> refs;
        int edge;
    } cases[] = {
        {"keys agree in their first five characters", {"chr01_a", "chr01_a", "chr01_a", "chr01_b", "chr01_b"}, 2},
        {"stretch of one below edge 2", {"chrA1", "chrB1", "chrB1", "chrB1"}, 2},
        {"three stretches", {"A", "A", "B", "B", "A", "A"}, 1},
        {"first reference starts with *", {"*", "*", "chr02", "chr02"}, 1},
        {"last reference starts with *", {"chr01", "chr01", "*x", "*x"}, 1},
        {"three rows are never reported", {"chr01", "chr01", "chr02"}, 1},
        {"one stretch", {"chr01", "chr01", "chr01", "chr01"}, 1},
    };
    for (const Case &c : cases) {
        RunResult r = scan(oneRead("rd", c.refs), c.edge);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

TEST(TranslocationScan, EdgeSetBoundsBothStretches)
{
    std::vector<Hit> hits = oneRead("rd", {"chrA1", "chrB1", "chrB1", "chrB1"});
    // With edge 1 the single chrA1 row is enough for its stretch; with edge 2 it is not.
    EXPECT_EQ(scan(hits, 1).out, report(hits, 0, 4, 1));
    EXPECT_EQ(scan(hits, 2).out, "");
}

TEST(TranslocationScan, EachReadIsJudgedOnItsOwnRows)
{
    // The scan groups consecutive rows by read name: read a has only three rows and read d has
    // one, so only reads b and c qualify.
    std::vector<Hit> hits = {
        {"a", "chr01"}, {"a", "chr01"}, {"a", "chr02"},                   // three rows
        {"b", "chr03"}, {"b", "chr03"}, {"b", "chr04"}, {"b", "chr04"},   // reported
        {"c", "chr05"}, {"c", "chr05"}, {"c", "chr06"}, {"c", "chr06"},   // reported
        {"d", "chr01"},
    };
    RunResult r = scan(hits, 2);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report(hits, 3, 7, 2) + report(hits, 7, 11, 2));
    // only the rows passed in take part
    EXPECT_EQ(scan(hits, 2, 10).out, report(hits, 3, 7, 2));
}

TEST(TranslocationScan, NoRowsOrOneRowPrintNothingAndEndWithZero)
{
    std::vector<Hit> hits = oneRead("rd", {"chr01", "chr01", "chr02", "chr02"});
    // Counts of 0 and 1 leave nothing to scan, and a negative count is treated as zero.
    for (int n : {0, 1, -4}) {
        RunResult r = scan(hits, 1, n);
        EXPECT_EQ(r.status, 0) << n;
        EXPECT_EQ(r.out, "") << n;
    }
}

TEST(TranslocationScan, MoreRowsThanLoadedAreNotRead)
{
    std::vector<Hit> hits = oneRead("rd", {"chr01", "chr01", "chr02", "chr02"});
    // A count of 1000 is cut to the 4 loaded rows, and the run is still reported.
    RunResult r = scan(hits, 2, 1000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report(hits, 0, 4, 2));
}

TEST(TranslocationScan, ReportThatCannotBeWrittenEndsWithStatusOne)
{
    std::vector<Hit> hits = oneRead("rd", {"chr01", "chr01", "chr02", "chr02"});
    RunResult r = scan(hits, 2, std::nullopt, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST(TranslocationScan, WorkingMemoryFailuresEndWithStatusOne)
{
    SKIP_UNDER_ASAN();
    struct Case {
        int rows;
        const char *out;
    } cases[] = {
        // the two reserved arrays (8 GiB together) cannot be had
        {1 << 30, "ERROR Memory_Allocate: calloc - readIndex\n"},
        // they can, but the 2 GiB key matrix cannot
        {1 << 25, "error cmatrix: calloc error No. 2 \n"},
    };
    for (const Case &c : cases) {
        RunResult r = runInChild([&] {
            static char row[61];
            static char *names[1] = {row};
            static HitRows t;
            t.names.R_Name = t.names.S_Name = names;   // never read: the scan stops first
            t.n_rows = c.rows;
            static OutBuf o;
            outAttach(&o, stdout);
            const HitOptions options = defaultOptions();
            capAddressSpace((size_t)3 << 29);
            Indel_Process(&t, &options, &o, nullptr, 0, c.rows);
        });
        EXPECT_EQ(r.status, 1) << c.rows;
        EXPECT_EQ(r.out, c.out) << c.rows;
    }
}
