// What the stand-in's own modules share.
#ifndef AMIGA_STANDIN_H
#define AMIGA_STANDIN_H

#include "amiga/dos.h"

namespace amiga {

// Hands a platform call to the test's hook, if one is set.
void report(const char *call, IPTR argument);

// A zeroed, ready process record below 4 GiB; every task, process or not, lives in one.
Process *new_process_record();
// Returns an unused record to the pool.
void recycle(Process *process);
// Makes the record the calling thread's task; it goes back to the pool when the thread ends.
void adopt(Process *process);

} // namespace amiga

#endif
