// Command-line mechanics shared by every program of the suite.
//
// An argument is an option only when it equals an option word exactly.  Each
// option takes the next argument as its value, whatever that looks like.  The
// positional arguments start at position 1 + 2k, k being the number of options
// recognised anywhere on the line, so options must come first.
#pragma once

struct OutBuf;

struct OptionDef {
    const char *word;   // e.g. "-len"
    int *value;         // integer option: set when the value converts, else unchanged
    char *text;         // word option: cleared, then the value's first word, cut to text_cap - 1
    int text_cap;
    int *seen;          // if not null, set to 1 whenever the option is given
};

enum { OPTION_NO_VALUE = -1, OPTION_OUT_OF_RANGE = -2 };

// Returns the position of the first positional argument, or
//   - OPTION_NO_VALUE after printing a one-line message on standard output
//     when an option is the last argument (no value to read);
//   - OPTION_OUT_OF_RANGE when an integer option's value is a number that
//     does not fit an int: one line on standard output in the same family
//     and one on standard error, "program: option -len: "TEXT" does not fit
//     a 32-bit integer", TEXT being the number as written (sign and
//     digits, cut as fields.h quotes numbers).  A wrapped value would pass
//     for one the user meant.  program names the
//     program in that line.
// The standard output lines go to out, the run's standard output; a caller
// that gives none has them on standard output at once.
int scanOptions(int argc, char **argv, const OptionDef *defs, int ndefs, const char *program,
                OutBuf *out = nullptr);

// The whole value argument of the last `word` the line gives, read by the
// same rule as scanOptions (a recognised option takes the next argument);
// null when the option is not given.  For a value that is a path, which may
// hold blanks.
const char *optionText(int argc, char **argv, const OptionDef *defs, int ndefs, const char *word);

// The position scanOptions returns, found without taking a value or printing
// anything: for a program that must know where its files stand before it
// speaks (OPTION_NO_VALUE when an option is the last argument).
int optionPosition(int argc, char **argv, const OptionDef *defs, int ndefs);

// Argument at position pos, or null when the line has no such argument.
const char *argumentAt(int argc, char **argv, int pos);

// Start of every program: a closed pipe on an output, or a file-size limit
// (ulimit -f), must show up as a write error (reported, exit status 1), not
// as a silent kill by SIGPIPE or SIGXFSZ.  A program
// started with standard output closed is refused: -1 after the message, and
// the program ends with status 1 (the next file it opened would take
// descriptor 1 and receive its reports).  Closed standard input or error are
// pointed at /dev/null for the same reason.  0 otherwise.
int toolStart();

// A program's whole run: toolStart, then run(argc, argv, out) with out, the
// run's one standard output, attached from the start, then out written out.
// A failed write makes the status 1 with "LEAD cannot write standard output"
// on standard error (outFinishStdoutAs).  With lead null the status stays as
// run gave it: for a program whose standard output carries only the lines
// of a run that fails with status 1 anyway.
int runOnStdout(int argc, char **argv, int (*run)(int, char **, OutBuf *), const char *lead);

// Runs a fixed diagnostic shell command, ignoring its result.  The child
// writes to standard output itself, so out (the run's standard output) is
// written out first and its listing lands after what was printed so far.
void runDiagnostic(OutBuf *out, const char *command);

// The long option that leaves the diagnostic listing out, so that a run's
// output is the same every time.  It may stand anywhere on the line and
// takes no value.
constexpr const char NO_LISTING[] = "--no-listing";

// Takes every NO_LISTING off the command line before the position rule sees
// it: the arguments after it move up, *argc shrinks and the slots freed at
// the end become null.  Returns whether it was given.
int takeNoListing(int *argc, char **argv);

// Every program's help text, defined in its own help.cpp.
extern const char TOOL_HELP[];

// The conventions every program keeps: "--help" or "-h" as the only argument
// prints help on standard output, "--version" as the only argument prints one
// line "name version".  Called before anything else in main, so that neither
// runs the diagnostic command.  Returns the exit status (0, or 1 when standard
// output could not be written), or -1 for any other command line, which the
// program then takes as it always has.
int helpOrVersion(int argc, char **argv, const char *name, const char *help);
