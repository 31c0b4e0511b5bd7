// The message log's file handling comes with the message log; until then nothing holds the
// log file open, so there is nothing to close and nothing opened.
#include "data/moddata.h"

bool OpenLogDatabase()
{
    return false;
}

void CloseLogDatabase()
{
}
