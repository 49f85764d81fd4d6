// Preloaded into the program by the end-to-end tests: no fsync of a file or
// folder whose path holds FSYNC_HOLD_MATCH ever returns, so the test's kill
// comes after the writes and before their flushes; the file FSYNC_HOLD_SEEN
// is made first, so the test knows the hold began. Any other fsync goes on.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  const char* match = std::getenv("FSYNC_HOLD_MATCH");
  const char* seen = std::getenv("FSYNC_HOLD_SEEN");
  std::string path(4096, '\0');
  const ssize_t length =
      match && seen ? ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size())
                    : -1;
  if (length > 0 && path.substr(0, static_cast<std::size_t>(length)).find(match) != std::string::npos) {
    const int made = ::open(seen, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (made >= 0)
      ::close(made);
    for (;;)
      ::pause();
  }
  return real(fd);
}
