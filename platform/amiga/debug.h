// kprintf, the platform's debug output.
#ifndef AMIGA_DEBUG_H
#define AMIGA_DEBUG_H

// Writes to the debug sink: standard error unless a test captures it.
void kprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
