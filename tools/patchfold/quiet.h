// Standard output or standard error on /dev/null for a while: for a pass
// whose messages were printed already, or will be printed later where they
// belong.
#pragma once

// Flushes the stdio streams and points descriptor fd at /dev/null.  Returns a
// copy of what fd was, for quietEnd, or -1 when nothing could be changed.
int quietStart(int fd);

// Flushes the stdio streams and gives fd back what it was.  saved -1 does
// nothing.
void quietEnd(int fd, int saved);
