// A log of the calls that recording fakes see, in order.
#ifndef ZEPT_TESTS_RECORDING_H
#define ZEPT_TESTS_RECORDING_H

#include <mutex>
#include <string>
#include <vector>

class CallLog {
  public:
    void record(std::string call)
    {
        std::lock_guard guard(lock_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> take()
    {
        std::lock_guard guard(lock_);
        std::vector<std::string> calls;
        calls.swap(calls_);
        return calls;
    }

  private:
    std::mutex lock_;
    std::vector<std::string> calls_;
};

#endif
