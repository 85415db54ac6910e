/*
 * Wraps std::malloc with a test hook that makes one chosen allocation fail.
 */
#include "core/ZEPT_memory_c.h"

#include <atomic>
#include <cstdlib>

namespace {
// -1 disarmed; otherwise the number of allocations still allowed to succeed.
std::atomic<int> allocations_before_failure{-1};
} // namespace

extern "C" void *ZEPT_malloc(std::size_t size)
{
    int left = allocations_before_failure.load(std::memory_order_relaxed);
    while (left >= 0) {
        // An armed count drops by one per call, and the call that finds 0 fails and leaves -1,
        // which disarms the hook. After ZEPT_FailAllocationAfter(2), two calls succeed and the
        // third fails.
        if (allocations_before_failure.compare_exchange_weak(left, left - 1)) {
            if (left == 0) {
                return nullptr;
            }
            break;
        }
    }
    return std::malloc(size);
}

extern "C" void ZEPT_FailAllocationAfter(int successes)
{
    allocations_before_failure.store(successes < 0 ? -1 : successes);
}
