#include "tools/paf2hits/paf2hits.h"

int main(int argc, char **argv)
{
    return paf2hitsRun(argc, argv);
}
