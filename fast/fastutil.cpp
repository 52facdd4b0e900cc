// Small operations on loaded records that the programs run: upper case.
#include "fast/fast.h"
#include "fast/fastpriv.h"

void fastaUC(SeqRecord *records, int count)
{
    for (int i = 0; i < count; i++)
        if (records[i].bases != nullptr)
            shiftLetters(records[i].bases, records[i].len, 'a', 'A' - 'a');
}
