/*
 * The global read-name and reference-name row tables, null until a caller fills them.
 */
#include "tools/hitcommon/hitnames.h"

char **R_Name = nullptr;
char **S_Name = nullptr;
