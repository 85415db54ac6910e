// The one allocation function of the library, so that tests can make an allocation fail.
#ifndef ZEPT_MEMORY_C_H
#define ZEPT_MEMORY_C_H

#include <cstddef>

extern "C" {

// malloc, unless a test has armed a failure for this allocation.
void *ZEPT_malloc(std::size_t size);

// Test seam: after `successes` more allocations succeed, the next one fails (once).
// A negative value disarms.
void ZEPT_FailAllocationAfter(int successes);
}

#endif
