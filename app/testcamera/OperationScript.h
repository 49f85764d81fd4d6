// The scripted behaviour of a fake's operations: how often each was called,
// an error code that its next N calls answer with, and a delay each call
// waits before it does anything, or a hold it waits behind until the test
// releases it. Any thread may call any member.
#pragma once

#include "hostapi/Win32Types.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace tarsel::testcamera {

template <class Op> class OperationScript {
public:
  // The next `count` calls of op answer `code` (a later call adds to the
  // count of the same code, replaces another code).
  void failNext(Op op, HRESULT code, int count = 1) {
    const std::lock_guard<std::mutex> guard(m_lock);
    Entry& entry = m_entries[op];
    entry.failures = entry.failureCode == code ? entry.failures + count : count;
    entry.failureCode = code;
  }

  // Every later call of op waits `delay` first.
  void setDelay(Op op, std::chrono::milliseconds delay) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_entries[op].delay = delay;
  }

  // Every later call of op waits until release(op) (a camera stuck for as
  // long as the test wants, however the threads are scheduled).
  void hold(Op op) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_entries[op].held = true;
  }
  // Wakes the held calls under the lock: a released call may end with the
  // camera deleted, the script with it, as soon as the lock is free.
  void release(Op op) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_entries[op].held = false;
    m_released.notify_all();
  }
  int calls(Op op) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_entries.find(op);
    return it == m_entries.end() ? 0 : it->second.calls;
  }

  // Counts one call of op, waits while it is held, waits its delay and
  // answers the scripted code, 0 when none is left.
  HRESULT enter(Op op) {
    std::chrono::milliseconds delay{0};
    HRESULT code = 0;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      ++m_entries[op].calls;
      m_released.wait(lock, [&] { return !m_entries[op].held; });
      Entry& entry = m_entries[op];
      delay = entry.delay;
      if (entry.failures > 0) {
        --entry.failures;
        code = entry.failureCode;
      }
    }
    if (delay.count() > 0)
      std::this_thread::sleep_for(delay);
    return code;
  }

private:
  struct Entry {
    int calls = 0;
    int failures = 0;
    HRESULT failureCode = 0;
    std::chrono::milliseconds delay{0};
    bool held = false;
  };

  mutable std::mutex m_lock;
  std::condition_variable m_released;
  std::map<Op, Entry> m_entries;
};

} // namespace tarsel::testcamera
