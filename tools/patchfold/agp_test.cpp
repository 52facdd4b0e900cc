// patchfold -agp: the AGP lines of a small splice, exactly, and every output
// record of the real examples rebuilt from the AGP and the two inputs alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/testutil.h"

// The paths of the program under test and of the example inputs come from preprocessor macros, so
// both are fixed when the test is compiled.
static const std::string EXE = PATCHFOLD_BIN;
static const std::string EXAMPLES = EXAMPLES_DIR;

// name (first word of the header) -> bases, upper-cased as patchfold loads them.
static std::map<std::string, std::string> readFasta(const std::string &text)
{
    std::map<std::string, std::string> seqs;
    std::istringstream in(text);
    std::string line, *cur = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '>') {
            // The name ends before the first blank or tab. For ">r0 first reference",
            // find_first_of gives 3 and the length 3 - 1 = 2 yields r0. With no blank, npos - 1 is
            // huge and substr takes the rest of the line.
            cur = &seqs[line.substr(1, line.find_first_of(" \t") - 1)];
            continue;
        }
        // Bases before the first header have no record and are dropped. A pointer to a std::map
        // value stays valid as later names are inserted.
        for (char c : line)
            if (cur != nullptr)
                cur->push_back((char)toupper((unsigned char)c));
    }
    return seqs;
}

// Returns header lines in file order, each the whole line after '>'. It is used on patchfold's
// output, whose headers hold the name alone, so each entry matches a key of the rebuilt map.
static std::vector<std::string> fasta_order(const std::string &text)
{
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] == '>')
            names.push_back(line.substr(1));
    return names;
}

// Complements upper-case A, C, G and T and turns every other byte into N; readFasta has already
// upper-cased its input.
static std::string reverseComplement(const std::string &s)
{
    std::string r;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        switch (*it) {
        case 'A': r += 'T'; break;
        case 'C': r += 'G'; break;
        case 'G': r += 'C'; break;
        case 'T': r += 'A'; break;
        default: r += 'N';
        }
    }
    return r;
}

// The FASTA that the AGP describes, records in the merged file's order, 60
// bases per line; each record's lines must tile it from 1 without gaps.
static std::string rebuild(const std::string &agp, const std::map<std::string, std::string> &refs,
                           const std::map<std::string, std::string> &merged,
                           const std::vector<std::string> &order)
{
    std::map<std::string, std::string> built;
    std::istringstream in(agp);
    std::string line;
    std::getline(in, line);
    // The first line must be the version header; each later line is one W line.
    EXPECT_EQ(line, "##agp-version\t2.1");
    std::string last_object;
    long last_part = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string object, type, component, orient;
        long beg, end, part, cbeg, cend;
        f >> object >> beg >> end >> part >> type >> component >> cbeg >> cend >> orient;
        EXPECT_FALSE(f.fail()) << line;
        // Reading with >> would also accept spaces, so requiring exactly eight tabs makes sure the
        // nine columns are tab-separated.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 8) << line;
        EXPECT_EQ(type, "W");
        // part_number restarts at 1 whenever the object changes and otherwise steps by one. An
        // object that came back after another would restart at 1, but it would fail the beg check
        // because its sequence is no longer empty.
        last_part = object == last_object ? last_part + 1 : 1;
        last_object = object;
        EXPECT_EQ(part, last_part) << line;
        std::string &seq = built[object];
        // beg must be one past the bases built so far, so an object's lines tile it from 1 with no
        // gap or overlap.
        EXPECT_EQ(beg, (long)seq.size() + 1) << line;
        // The object range and the component range must span the same number of bases.
        EXPECT_EQ(end - beg, cend - cbeg) << line;
        // A line is read from the merged record only when it is + and names its own object. Every
        // other line, including every - line, is looked up among the references.
        bool from_merged = orient == "+" && merged.count(component) && component == object;
        const auto &src = from_merged ? merged : refs;
        auto it = src.find(component);
        // Ranges are 1-based and inclusive, so cbeg..cend must lie within 1..length of the named
        // record.
        if (it == src.end() || cbeg < 1 || cend > (long)it->second.size() || cbeg > cend) {
            ADD_FAILURE() << "component outside its record: " << line;
            continue;
        }
        // For the line m0 4 6 2 W r0 2 4 +, r0 is GGGTTT and substr(1, 3) is GGT, the bases
        // between ACG and CGTAC in the expected m0.
        std::string piece = it->second.substr(cbeg - 1, cend - cbeg + 1);
        seq += orient == "-" ? reverseComplement(piece) : piece;
    }
    std::string fasta;
    // Records come out in the output's order. A record with no AGP line, such as one of 0 bases,
    // gets its header and no bases, just as the FASTA writer gives it.
    for (const std::string &name : order) {
        fasta += ">" + name + "\n";
        const std::string &seq = built[name];
        for (size_t p = 0; p < seq.size(); p += 60)
            fasta += seq.substr(p, 60) + "\n";
    }
    return fasta;
}

TEST(PatchfoldAgp, LinesOfASmallSplice)
{
    std::string dir = tempDir();
    writeFile(dir + "/ref.fa", ">r0 first reference\nGGGTTT\n>r1\nACGTAC\nGTAC\n");
    writeFile(dir + "/m.fa", ">m0\nACGTACGTAC\n>m1 second\nttttt\n>m2\nacgn\n>empty\n");
    // m0: forward r0[1..4) into 3..5; m1: reverse of r0[2..4] over 0..2,
    // then forward r1[0..2) inserted at 3; m2 and empty have no links
    writeFile(dir + "/t.links", "l0 0 0 0 1 4 3 5 60 99\nl1 0 1 1 1 4 0 2 0 0\nl2 1 1 0 0 2 3 3 0 0\n");
    RunResult r = runProgram(EXE, {"-agp", dir + "/out.agp", dir + "/t.links", dir + "/ref.fa",
                                   dir + "/m.fa", dir + "/out.fa"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // For m1, the reverse link replaces TT at 0..2 with AAC, the reverse complement of r0[2..4] =
    // GTT. Then come a kept T, the AC inserted at 3, and the last TT. Lower-case input comes out
    // upper-cased, and the empty record keeps its header.
    EXPECT_EQ(readFile(dir + "/out.fa"), ">m0\nACGGGTCGTAC\n>m1\nAACTACTT\n>m2\nACGN\n>empty\n");
    // AGP ranges are 1-based: r0[2..4] becomes r0 3 5 -, and the kept m1[2, 3) becomes m1 3 3. The
    // empty record has no line at all.
    EXPECT_EQ(readFile(dir + "/out.agp"), "##agp-version\t2.1\n"
                                          "m0\t1\t3\t1\tW\tm0\t1\t3\t+\n"
                                          "m0\t4\t6\t2\tW\tr0\t2\t4\t+\n"
                                          "m0\t7\t11\t3\tW\tm0\t6\t10\t+\n"
                                          "m1\t1\t3\t1\tW\tr0\t3\t5\t-\n"
                                          "m1\t4\t4\t2\tW\tm1\t3\t3\t+\n"
                                          "m1\t5\t6\t3\tW\tr1\t1\t2\t+\n"
                                          "m1\t7\t8\t4\tW\tm1\t4\t5\t+\n"
                                          "m2\t1\t4\t1\tW\tm2\t1\t4\t+\n");
}

// -agp is counted by the positional rule like the other options; the AGP file
// appears only with the FASTA, and a run that cannot write it writes neither.
TEST(PatchfoldAgp, OptionPlaceAndRefusals)
{
    std::string dir = tempDir();
    writeFile(dir + "/ref.fa", ">r0\nGGGTTT\n");
    writeFile(dir + "/m.fa", ">m0\nACGTACGTAC\n");
    writeFile(dir + "/t.links", "l0 0 0 0 1 4 3 5 60 99\n");
    std::string t = dir + "/t.links", ref = dir + "/ref.fa", m = dir + "/m.fa", out = dir + "/o.fa";
    // This run without -agp gives the standard output and FASTA that the option runs are compared
    // against.
    RunResult plain = runProgram(EXE, {t, ref, m, out});
    std::string plain_fa = readFile(out);

    // -fastq and -name change nothing, so with -agp between them the FASTA and the report lines
    // must match the plain run.
    RunResult late = runProgram(EXE, {"-fastq", "1", "-agp", dir + "/late.agp", "-name", "0", t, ref, m, out});
    EXPECT_EQ(late.status, 0) << late.out;
    EXPECT_EQ(late.out, plain.out);
    EXPECT_EQ(readFile(out), plain_fa);
    EXPECT_TRUE(fileExists(dir + "/late.agp"));

    // the path is taken whole, blanks and all
    RunResult blank = runProgram(EXE, {"-agp", dir + "/a b.agp", t, ref, m, out});
    EXPECT_EQ(blank.status, 0);
    EXPECT_TRUE(fileExists(dir + "/a b.agp"));

    std::string fresh = dir + "/fresh.fa";
    // The AGP path names a missing directory, so the run fails with status 1 and the new FASTA
    // path must not appear.
    RunResult bad = runProgram(EXE, {"-agp", dir + "/no/such/dir/x.agp", t, ref, m, fresh});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("ERROR main:: cannot open AGP file " + dir + "/no/such/dir/x.agp\n"),
              std::string::npos) << bad.out;
    EXPECT_EQ(bad.err, "patchfold: " + dir + "/no/such/dir/x.agp: No such file or directory\n");
    EXPECT_FALSE(fileExists(fresh));

    // Given last, after the four files, -agp has no argument left to take as its value.
    RunResult no_value = runProgram(EXE, {t, ref, m, out, "-agp"});
    EXPECT_EQ(no_value.status, 1);
    EXPECT_EQ(no_value.out, "ERROR main:: option -agp has no value\n");
}

struct ExampleCase {
    const char *links, *ref, *merged;
};

TEST(PatchfoldAgp, RebuildsEveryExampleRecordFromTheAgp)
{
    const ExampleCase cases[] = {
        {"mg1655_contigs_on_dh1.links", "ecoli_dh1.fa", "ecoli_mg1655_contigs.fa"},
        {"recombinants_on_parents.links", "bee_virus_parents.fa", "bee_virus_recombinants.fa"},
    };
    // One temporary directory serves both cases; each run overwrites out.agp and out.fa.
    std::string dir = tempDir();
    for (const ExampleCase &c : cases) {
        SCOPED_TRACE(c.links);
        std::string ref = EXAMPLES + "/" + c.ref, merged = EXAMPLES + "/" + c.merged;
        RunResult r = runProgram(EXE, {"-agp", dir + "/out.agp", EXAMPLES + "/" + c.links, ref,
                                       merged, dir + "/out.fa"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string fasta = readFile(dir + "/out.fa");
        std::string agp = readFile(dir + "/out.agp");
        std::map<std::string, std::string> refs = readFasta(readFile(ref));
        std::map<std::string, std::string> contigs = readFasta(readFile(merged));
        // The records are rebuilt in the order the output FASTA lists them, so the rebuilt text
        // can be compared byte for byte with that FASTA.
        std::string rebuilt = rebuild(agp, refs, contigs, fasta_order(fasta));
        // At least one '-' must occur in the AGP text, so each example is expected to exercise
        // reverse segments.
        EXPECT_GT(std::count(agp.begin(), agp.end(), '-'), 0) << "no reverse segment in the example";
        // Using EXPECT_TRUE on == reports a failure without printing both whole FASTA texts.
        EXPECT_TRUE(rebuilt == fasta) << "the AGP does not rebuild " << c.links;
    }
}
