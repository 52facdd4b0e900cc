// hitsieve: reports the co-linear blocks and indel candidates of a hit table,
// then writes the table back.
#include "tools/hitsieve/hitsieve.h"

int main(int argc, char **argv)
{
    return hitsieve::runHitsieve(argc, argv);
}
