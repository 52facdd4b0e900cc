// The one place where library code ends the process.  Programs end a run by
// returning its status from main; the few library operations whose contract
// is to end the process themselves (a sort whose range stack is full, the
// hit tools' analysis steps on a refusal and the translocation scan at its
// end) call endRun rather than exit(), so that the run's output is written
// out, and a failed write reported, the same way at every end.
#pragma once
#include "common/outbuf.h"

// Writes out and closes out (outFinishStdout: a failed write makes the status
// 1, with its line on standard error), flushes standard output's stdio
// buffer, and ends the process with the status.  out may be null.
[[noreturn]] void endRun(OutBuf *out, int status);
