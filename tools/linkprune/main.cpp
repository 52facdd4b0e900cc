#include "tools/linkprune/linkprune.h"

int main(int argc, char **argv)
{
    return linkpruneRun(argc, argv);
}
