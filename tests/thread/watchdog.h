// Bounds a concurrency test: a deadlock aborts the test with a message instead of hanging.
#ifndef ZEPT_TESTS_WATCHDOG_H
#define ZEPT_TESTS_WATCHDOG_H

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Under qemu and ThreadSanitizer every step takes many times longer, so stress tests run fewer
// rounds there.
#if defined(__powerpc__) || defined(__SANITIZE_THREAD__)
constexpr bool slow_run = true;
#else
constexpr bool slow_run = false;
#endif

class Watchdog {
  public:
    explicit Watchdog(const char *what, std::chrono::seconds limit = std::chrono::seconds(120))
        : guard_([this, what, limit] {
              std::unique_lock lock(mutex_);
              if (!finished_changed_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "watchdog: %s did not finish in time\n", what);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        finished_changed_.notify_one();
        guard_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable finished_changed_;
    bool finished_ = false;
    std::thread guard_;
};

#endif
