/*
 * Runs one conversion: parseCommand reads the command line, the whole PAF is loaded into PafRows,
 * and hitTable or linkTable checks everything the chosen table needs before writing it into the
 * buffer that runOnStdout supplies. Any refusal along the way is kept in one Refusal and printed
 * once by run, with exit status 1. Because nothing is written before all checks pass, a refused
 * run leaves standard output empty.
 */
#include "tools/paf2hits/paf2hits.h"

#include <cstdio>
#include <cstring>

#include "common/cmdline.h"
#include "common/outbuf.h"
#include "common/refusal.h"
#include "tools/paf2hits/fastaheads.h"
#include "tools/paf2hits/grouping.h"
#include "tools/paf2hits/hitwrite.h"
#include "tools/paf2hits/links.h"
#include "tools/paf2hits/namelimits.h"
#include "tools/paf2hits/pafread.h"

static const char USAGE[] =
    "Usage: paf2hits [--allow-long-names] hits14 IN.paf\n"
    "       paf2hits [--allow-long-names] hits13 IN.paf\n"
    "       paf2hits [--allow-long-names] links REF.fa MERGED.fa IN.paf\n"
    "The table goes to standard output.\n";

enum Table { HITS14, HITS13, LINKS };

struct Command {
    Table table;
    int long_names;
    const char *paf, *ref, *merged;
};

// 0, or -1 after printing why and the usage text.
static int parseCommand(int argc, char **argv, Command *cmd)
{
    const char *word[4];
    int n = 0, extra = 0;
    memset(cmd, 0, sizeof *cmd);
    // --allow-long-names is taken from any position; up to four other words are kept and any more
    // are only counted, so word[] never overflows and too many arguments still get the count
    // message.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--allow-long-names") == 0)
            cmd->long_names = 1;
        else if (n < 4)
            word[n++] = argv[i];
        else
            extra++;
    }
    if (n == 0) {
        fputs(USAGE, stderr);
        return -1;
    }
    int want;
    if (strcmp(word[0], "hits14") == 0) {
        cmd->table = HITS14;
        want = 2;
    } else if (strcmp(word[0], "hits13") == 0) {
        cmd->table = HITS13;
        want = 2;
    } else if (strcmp(word[0], "links") == 0) {
        cmd->table = LINKS;
        want = 4;
    } else {
        fprintf(stderr, "paf2hits: unknown table '%s'\n%s", word[0], USAGE);
        return -1;
    }
    // want counts the table word too: "links a b c d" gives n = 4 and extra = 1, 5 words against
    // 4, and the message says 3 file arguments.
    if (n + extra != want) {
        fprintf(stderr, "paf2hits: %s takes %d file argument%s\n%s", word[0], want - 1, want == 2 ? "" : "s",
                USAGE);
        return -1;
    }
    // The PAF is always the last word: word[1] for the hit tables, word[3] for links.
    cmd->paf = word[want - 1];
    if (cmd->table == LINKS) {
        cmd->ref = word[1];
        cmd->merged = word[2];
    }
    return 0;
}

// Opens path as a stream for read(in), which says how it went; a file that
// does not open is refused.
template <class Read>
static int readFile(const char *path, Refusal *why, Read read)
{
    InFile in;
    if (inOpenStream(&in, path) != 0)
        return keepRefusal(why, path, 0, "%s", inOpenError());
    const int status = read(&in);
    inClose(&in);
    return status;
}

static int loadPaf(const char *path, PafRows *p, Refusal *why)
{
    return readFile(path, why, [&](InFile *in) { return readPaf(in, path, p, why); });
}

static int loadFastaHeads(const char *path, FastaHeads *f, Refusal *why)
{
    return readFile(path, why, [&](InFile *in) { return scanFastaHeads(in, path, f, why); });
}

// Writes the table that was checked whole before, so that a refusal leaves
// standard output empty.
static void writeTable(const Command *cmd, const PafRows *p, const HitOrder *h, const LinkRows *l, OutBuf *out)
{
    if (cmd->table == HITS14)
        writeHits14(out, p, h);
    else if (cmd->table == HITS13)
        writeHits13(out, p, h);
    else
        writeLinks(out, p, l);
}

static int hitTable(const Command *cmd, const PafRows *p, Refusal *why, OutBuf *out)
{
    HitOrder h;
    // The order is built before the name checks because the hits13 reference column depends on the
    // target index it assigns.
    if (orderHits(p, &h) != 0)
        return keepRefusal(why, cmd->paf, 0, "out of memory");
    int status = 0;
    if (!cmd->long_names)
        status = cmd->table == HITS14 ? checkHits14Names(p, cmd->paf, why) : checkHits13Names(p, &h, cmd->paf, why);
    if (status == 0)
        writeTable(cmd, p, &h, nullptr, out);
    freeHitOrder(&h);
    return status;
}

static int linkTable(const Command *cmd, const PafRows *p, Refusal *why, OutBuf *out)
{
    FastaHeads refs, merged;
    fastaHeadsInit(&refs);
    fastaHeadsInit(&merged);
    LinkRows l;
    memset(&l, 0, sizeof l);
    const LinkSources src = {cmd->paf, cmd->ref, cmd->merged, cmd->long_names};
    int status = -1;
    // The steps run in this order and stop at the first failure, whose reason stays in why;
    // everything is freed afterwards either way, which is why the FASTA heads and l are
    // initialized first.
    if (loadFastaHeads(cmd->ref, &refs, why) == 0 && loadFastaHeads(cmd->merged, &merged, why) == 0 &&
        matchLinks(p, &refs, &merged, &src, &l, why) == 0) {
        writeTable(cmd, p, nullptr, &l, out);
        status = 0;
    }
    freeLinkRows(&l);
    fastaHeadsFree(&refs);
    fastaHeadsFree(&merged);
    return status;
}

static int run(int argc, char **argv, OutBuf *out)
{
    Command cmd;
    if (parseCommand(argc, argv, &cmd) != 0)
        return 1;
    Refusal why;
    PafRows rows;
    pafInit(&rows);
    // The PAF is read whole before any FASTA file is opened, so a malformed PAF row is reported
    // even when the FASTA files would not match.
    int status = loadPaf(cmd.paf, &rows, &why);
    if (status == 0)
        status = cmd.table == LINKS ? linkTable(&cmd, &rows, &why, out) : hitTable(&cmd, &rows, &why, out);
    pafFree(&rows);
    if (status < 0) {
        printRefusal("paf2hits", why.text);
        return 1;
    }
    return status;
}

int paf2hitsRun(int argc, char **argv)
{
    // The tests expect a standard output that cannot be written to end the run with "paf2hits:
    // cannot write standard output" and status 1.
    return runOnStdout(argc, argv, run, "paf2hits:");
}
