// The option lines that the --help texts of both hit tools share; EDGE is
// the default of -edge.
#pragma once

#define HIT_HELP_OPTIONS(EDGE) \
    "Options come before the file; each takes the next argument as its value.\n" \
    "The options with a number are recorded and do not change the output.\n" \
    "  -edge N       [" EDGE "]\n" \
    "  -mod N        [0]\n" \
    "  -type N       [0]\n" \
    "  -tile N       [0]\n" \
    "  -map N        [2]\n" \
    "  -max N        [100000]\n" \
    "  -file N       [2]\n" \
    "  --no-listing  leave out the diagnostic listing (see Output), so that the\n" \
    "                output is the same on every run; it may stand anywhere on\n" \
    "                the line and takes no value\n" \
    "  -h, --help    print this help and exit\n" \
    "  --version     print the program's version and exit\n" \
    "\n"
