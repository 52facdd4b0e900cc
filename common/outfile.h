// Output files that appear whole or not at all.
//
// A run that fails part way (a full disk, bad input found after records were
// written, a refusal) must not leave a half-written file under the name the
// user gave, nor destroy the file that was there before.  So a regular file,
// or a name not taken yet, is written under a temporary name in the same
// folder, ".NAME.XXXXXX", and renamed over NAME only once every byte is
// written and the file closed; a failure removes the temporary file and the
// old NAME stays as it was.  A run stopped by any signal whose default action
// ends the process (SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGALRM, a fault, ...)
// removes it too; only SIGKILL can leave one behind.
//
// Opening refuses what opening NAME itself would refuse, with the same error
// number: a file that may not be written, a folder that does not exist or may
// not be added to.  The new file gets the permission bits the old one had (or
// 0666 less the umask for a new name), and its owner where the system allows.
// A symbolic link is followed: the file it names is replaced and the link
// stays.  A file with more than one name (hard links) is replaced under this
// name only; the other names keep the old contents.
//
// Anything that is not a regular file (/dev/null, a named pipe, a terminal)
// is opened and written directly.  A name that stands for one of the
// process's open descriptors (/dev/stdout, /dev/fd/N), and "-" for standard
// output, is written through that descriptor, at its offset and with its
// flags, whatever it leads to: "/dev/stdout" appended to a log stays
// appended.  An existing file in a folder where no temporary file can be made
// is refused: written in place it would be cut before the run is over, and it
// may be the very input being read.
#pragma once

struct OutFile {
    char *temp;    // the name being written; null when the path is written directly
    char *target;  // the name it replaces: the path, or the file a link leads to
    int no_temp;   // the open failed: a file that could only be written in place
};

// Opens path for writing as open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666)
// would, with close-on-exec; returns the descriptor, or -1 with errno set as
// that open would set it (ENOMEM when memory ran out); outFileOpenError then
// says why in words.
int outFileOpen(OutFile *f, const char *path);
// Whether outFileOpen(path) writes through a descriptor this process has
// open already ("-", /dev/stdout, /dev/fd/N), which may be standard output
// itself.
bool outFileWritesThrough(const char *path);

// Why the last outFileOpen failed: the system's error text, or "cannot make a
// temporary file in FOLDER: REASON" for an existing file that could only
// have been written in place.
const char *outFileOpenError();

// For a program whose output file is "-": standard output is kept aside for
// that file's data, and descriptor 1 is pointed at standard error, so that
// every line the program prints (and the commands it runs) goes there.  -1
// with errno when the descriptors could not be arranged.
int outStdoutForData();

// Puts the written file in place once its descriptor is closed; -1 with
// errno when that failed, and then nothing is left of it.
int outFileCommit(OutFile *f);

// Drops what was written (its descriptor closed): the temporary file goes
// and the old file stays.  errno is kept, so that the caller can report the
// failure that led here.
void outFileAbandon(OutFile *f);
