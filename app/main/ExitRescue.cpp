/*
 * Keeps at most one rescue, in a process-wide record that is never freed. The constructor stores
 * the rescue with the arming thread's id, and on the first arming registers runExitRescue with
 * atexit. The destructor clears it. runExitRescue, called from exit() or from RunNow, takes the
 * rescue out under the lock, so it runs once at most and only on the arming thread.
 */
#include "app/main/ExitRescue.h"

#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace tarsel::program {
namespace {

struct Armed {
  std::mutex lock;
  std::function<void()> rescue;
  std::thread::id thread;
};

// Never destroyed: exit() may run the handler after other statics went.
Armed& armed() {
  static Armed* const instance = new Armed;
  return *instance;
}

extern "C" void runExitRescue() {
  std::function<void()> rescue;
  {
    Armed& state = armed();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (state.thread != std::this_thread::get_id())
      return;
    rescue = std::exchange(state.rescue, nullptr);
  }
  if (!rescue)
    return;
  try {
    rescue();
  } catch (...) {
    // The process ends anyway; what was written stays written.
  }
}

} // namespace

ExitRescue::ExitRescue(std::function<void()> rescue) {
  // A function-local static, so only the first arming registers the handler. A failed registration
  // is ignored.
  static const bool registered = std::atexit(runExitRescue) == 0;
  static_cast<void>(registered);
  Armed& state = armed();
  const std::lock_guard<std::mutex> guard(state.lock);
  state.rescue = std::move(rescue);
  state.thread = std::this_thread::get_id();
}

void ExitRescue::RunNow() {
  runExitRescue();
}

ExitRescue::~ExitRescue() {
  Armed& state = armed();
  const std::lock_guard<std::mutex> guard(state.lock);
  state.rescue = nullptr;
}

} // namespace tarsel::program
