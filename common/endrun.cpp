/*
 * Writes out any buffered output, whose failure can change the status, then exits the process.
 */
#include "common/endrun.h"

#include <cstdio>
#include <cstdlib>

void endRun(OutBuf *out, int status)
{
    if (out != nullptr)
        status = outFinishStdout(out, status);
    fflush(stdout);
    exit(status);
}
