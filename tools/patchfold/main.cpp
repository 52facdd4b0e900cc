#include "tools/patchfold/patchfold.h"

int main(int argc, char **argv)
{
    return patchfoldRun(argc, argv);
}
