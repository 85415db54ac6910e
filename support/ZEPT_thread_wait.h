// The thread core's waiting protocol: the mark a thread record's `state` takes besides 0
// (running, nobody registered) and the address of a task that waits and is not the creator.
#ifndef ZEPT_THREAD_WAIT_H
#define ZEPT_THREAD_WAIT_H

#include <cstdint>

// The thread's function has returned; its status is in the record.
constexpr std::uintptr_t thread_ended = 1;

#endif
