// Preloaded into the program by the end-to-end tests: each SIGUSR1 sent to
// the program presses the shutter button of the SDK stand-in's first Canon
// camera, as a user at the camera would, so its window takes a picture (a
// whole series when bracketing is set), which no remote command does.
//
// Threads: the handler only writes a byte to a pipe; a thread of this library
// reads it and fires the stand-in's event. SIGUSR1 is blocked in the threads
// the program starts (they inherit the mask set here, before its main), so
// its calls are not interrupted; a thread that unblocks it still only writes
// the byte. A press the stand-in cannot deliver (the camera not in remote
// mode yet) is dropped with a line on standard error: the test presses once
// the program's start-up has run.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

using FireEvent = std::int64_t (*)(int, std::uint32_t, const void*, std::uint32_t);
using DlOpen = void* (*)(const char*, int);

// The camera-class event of the camera's shutter button.
constexpr std::uint32_t kShutterButton = 0x1E;

int g_presses[2] = {-1, -1};

void onPress(int) {
  const int saved = errno;
  const char press = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_presses[1], &press, 1);
  errno = saved;
}

// The stand-in's event control once the program loaded it. The look-up goes
// to the C library's dlopen: the SDK tap's preload sends any other dlopen of
// the stand-in's name to the tap, which has no such control.
FireEvent findFireEvent() {
  void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  const auto systemDlopen = libc ? reinterpret_cast<DlOpen>(::dlsym(libc, "dlopen")) : nullptr;
  void* standIn = systemDlopen ? systemDlopen("libCDSDK.so", RTLD_NOW | RTLD_NOLOAD) : nullptr;
  return standIn ? reinterpret_cast<FireEvent>(::dlsym(standIn, "cdsim_fire_event")) : nullptr;
}

void pressOnSignal() {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  FireEvent fire = nullptr;
  for (;;) {
    char press = 0;
    const ssize_t got = ::read(g_presses[0], &press, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got != 1)
      return;
    if (!fire)
      fire = findFireEvent();
    if (!fire || fire(0, kShutterButton, nullptr, 0) < 0)
      std::fprintf(stderr, "shutter button: no camera took the press\n");
  }
}

__attribute__((constructor)) void startButton() {
  if (::pipe2(g_presses, O_CLOEXEC) != 0)
    return;
  struct sigaction action {};
  action.sa_handler = &onPress;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGUSR1, &action, nullptr) != 0)
    return;
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  std::thread(&pressOnSignal).detach();
}

} // namespace
