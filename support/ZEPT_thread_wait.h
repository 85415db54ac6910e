// The thread core's waiting protocol: the marks a thread record's `state` takes besides 0
// (running, nobody registered) and the address of a task that waits and is not the creator.
// Whoever sees the other side's mark frees the record.
#ifndef ZEPT_THREAD_WAIT_H
#define ZEPT_THREAD_WAIT_H

#include <cstdint>

// The thread's function has returned; its status is in the record.
constexpr std::uintptr_t thread_ended = 1;
// ZEPT_KillThread has let the record go; the thread frees it when it ends.
constexpr std::uintptr_t thread_given_up = 2;

#endif
