#include "tools/tagwright/tagwright.h"

int main(int argc, char **argv)
{
    return tagwrightRun(argc, argv);
}
