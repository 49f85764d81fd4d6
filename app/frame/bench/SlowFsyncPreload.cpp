// Preloaded into take-to-take-bench for its slow-flush runs: every fsync
// takes the time the bench sets (tarsel_bench_set_fsync_delay) longer, as on
// a disk that is slow to flush (a USB stick, a network home, a busy disk).
// A library of the bench's own, never beside the program.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> g_delayMs{0};

} // namespace

extern "C" __attribute__((visibility("default"))) void tarsel_bench_set_fsync_delay(int milliseconds) {
  g_delayMs.store(milliseconds);
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  if (const int delay = g_delayMs.load(); delay > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  return real(fd);
}
