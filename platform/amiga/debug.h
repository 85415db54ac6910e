// kprintf, the platform's debug output.
#ifndef AMIGA_DEBUG_H
#define AMIGA_DEBUG_H

// Writes to the debug sink: nowhere, unless ZEPT_AMIGA_DEBUG is "stderr" (standard error)
// or the path of a file to append to; tests capture it instead (amiga/testing.h).
void kprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
