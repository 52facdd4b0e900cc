/*
 * Reads a tool's command line and prepares its process. Options are words matched exactly, each
 * taking the next argument as its value. nextOption is the one walk that optionPosition,
 * scanOptions and optionText share, so all three skip the same arguments. toolStart guards the
 * standard descriptors and signals before runOnStdout hands the caller's run function an OutBuf on
 * stdout.
 */
#include "common/cmdline.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/byteclass.h"
#include "common/fields.h"
#include "common/outbuf.h"
#include "common/refusal.h"
#include "suite_version.h"

// Copies the first word of value into text, NUL-terminated and cut to cap - 1 bytes; for example,
// "  ab c" with cap 4 gives "ab".
static void setWord(char *text, int cap, const char *value)
{
    memset(text, 0, (size_t)cap);
    while (isTableSpace((unsigned char)*value))
        value++;
    int n = 0;
    while (value[n] != 0 && !isTableSpace((unsigned char)value[n]) && n < cap - 1) {
        text[n] = value[n];
        n++;
    }
}

// The option that argv[i] is, or null.
static const OptionDef *optionAt(char **argv, int i, const OptionDef *defs, int ndefs)
{
    for (int j = 0; j < ndefs; j++)
        if (strcmp(argv[i], defs[j].word) == 0)
            return &defs[j];
    return nullptr;
}

// Refuses the value of option d, a number too large for an int.
static int refuseOutOfRange(const OptionDef *d, const char *value, const char *program, OutBuf *out)
{
    const char *start = value;
    char shown[FIELD_SHOWN + 4];
    shownNumber(start, numberSpan(value, &start), shown);
    char reason[128];
    rangeReason(reason, sizeof reason, 0, 0, shown, 32);
    outPrintf(out, "ERROR main:: option %s value %s\n", d->word, reason);
    char option[64];
    snprintf(option, sizeof option, "option %s", d->word);
    refuse(program, option, "%s", reason);
    return OPTION_OUT_OF_RANGE;
}

// The first option at or after argv[*i], with *i moved to it; null (and *i
// at argc) when none follows.  The one walk of the positional rule: a
// recognised option takes the next argument as its value.
static const OptionDef *nextOption(int argc, char **argv, const OptionDef *defs, int ndefs, int *i)
{
    for (; *i < argc; (*i)++) {
        const OptionDef *d = optionAt(argv, *i, defs, ndefs);
        if (d != nullptr)
            return d;
    }
    return nullptr;
}

int optionPosition(int argc, char **argv, const OptionDef *defs, int ndefs)
{
    int k = 0;
    // Stepping by 2 passes over each option's value, so a value that spells an option word is not
    // read as one. For example, with "-x" an option, "prog -x 5 in out" counts k = 1 and returns
    // 3, the index of "in".
    for (int i = 1; nextOption(argc, argv, defs, ndefs, &i) != nullptr; i += 2) {
        if (i + 1 >= argc)
            return OPTION_NO_VALUE;
        k++;
    }
    return 1 + 2 * k;
}

int scanOptions(int argc, char **argv, const OptionDef *defs, int ndefs, const char *program, OutBuf *out)
{
    MessageOut msg(out);
    int k = 0;
    const OptionDef *d;
    for (int i = 1; (d = nextOption(argc, argv, defs, ndefs, &i)) != nullptr; i += 2) {
        if (i + 1 >= argc) {
            outPrintf(msg.o, "ERROR main:: option %s has no value\n", argv[i]);
            return OPTION_NO_VALUE;
        }
        const char *value = argv[i + 1];
        // Only an out-of-range number is refused here; other results of parseInt32 let the scan go
        // on.
        if (d->value != nullptr && parseInt32(value, d->value) == FIELD_RANGE)
            return refuseOutOfRange(d, value, program, msg.o);
        if (d->seen != nullptr)
            *d->seen = 1;
        if (d->text != nullptr && d->text_cap > 0)
            setWord(d->text, d->text_cap, value);
        k++;
    }
    return 1 + 2 * k;
}

const char *optionText(int argc, char **argv, const OptionDef *defs, int ndefs, const char *word)
{
    const char *found = nullptr;
    const OptionDef *d;
    // Every occurrence is walked and the last one's value is kept, so a repeated option means its
    // final value.
    for (int i = 1; (d = nextOption(argc, argv, defs, ndefs, &i)) != nullptr; i += 2)
        if (i + 1 < argc && strcmp(d->word, word) == 0)
            found = argv[i + 1];
    return found;
}

const char *argumentAt(int argc, char **argv, int pos)
{
    if (pos < 0 || pos >= argc)
        return nullptr;
    return argv[pos];
}

int toolStart()
{
    // Ignoring these signals turns a closed pipe or an exceeded file-size limit into a failed
    // write that the output code reports, instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    if (fcntl(1, F_GETFD) < 0) {
        fprintf(stderr, "ERROR main:: standard output is closed\n");
        return -1;
    }
    const int fds[] = {0, 2};
    // A closed stdin or stderr is pointed at /dev/null, so that a file opened later cannot take
    // descriptor 0 or 2. When open itself returns fd, that slot is already filled and no dup2 is
    // needed.
    for (int fd : fds)
        if (fcntl(fd, F_GETFD) < 0) {
            int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    return 0;
}

int runOnStdout(int argc, char **argv, int (*run)(int, char **, OutBuf *), const char *lead)
{
    if (toolStart() != 0)
        return 1;
    OutBuf out;
    outAttach(&out, stdout);
    const int status = run(argc, argv, &out);
    // With a lead, the finishing call decides the exit status; without one, a failed close leaves
    // status unchanged.
    if (lead != nullptr)
        return outFinishStdoutAs(&out, status, lead);
    outClose(&out);
    return status;
}

void runDiagnostic(OutBuf *out, const char *command)
{
    outBeforeChild(out);
    // The command's exit status is ignored.
    int rc = system(command);
    (void)rc;
}

int takeNoListing(int *argc, char **argv)
{
    int found = 0, kept = 1;
    for (int i = 1; i < *argc; i++) {
        if (argv[i] != nullptr && strcmp(argv[i], NO_LISTING) == 0)
            found = 1;
        else
            argv[kept++] = argv[i];
    }
    // The freed tail is set to null. argc shrinks only when it was positive, since kept starts at
    // 1.
    for (int i = kept; i < *argc; i++)
        argv[i] = nullptr;
    if (*argc > 0)
        *argc = kept;
    return found;
}

int helpOrVersion(int argc, char **argv, const char *name, const char *help)
{
    // -1 tells the caller to go on with normal parsing; only a lone "--help", "-h" or "--version"
    // is answered here.
    if (argc != 2 || argv[1] == nullptr)
        return -1;
    const char *a = argv[1];
    const bool wants_help = strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0;
    if (!wants_help && strcmp(a, "--version") != 0)
        return -1;
    OutBuf out;
    outAttach(&out, stdout);
    if (wants_help)
        outStr(&out, help);
    else
        outPrintf(&out, "%s %s\n", name, SUITE_VERSION);
    return outFinishStdout(&out, 0);
}
