// Preloaded into the program by the end-to-end tests: each SIGUSR1 sent to
// the program presses the shutter button of the SDK stand-in's first Canon
// camera, as a user at the camera would, so its window takes a picture (a
// whole series when bracketing is set), which no remote command does.
//
// Threads: SIGUSR1 is blocked in every thread of the program (they inherit
// the mask set here, before its main), so none of its calls is interrupted;
// a thread of this library takes each one with sigwait and fires the
// stand-in's event. A press the stand-in cannot deliver (the camera not in
// remote mode yet) is dropped with a line on standard error: the test
// presses once the program's start-up has run.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

using FireEvent = std::int64_t (*)(int, std::uint32_t, const void*, std::uint32_t);
using DlOpen = void* (*)(const char*, int);

// The camera-class event of the camera's shutter button.
constexpr std::uint32_t kShutterButton = 0x1E;

// The stand-in's event control once the program loaded it. The look-up goes
// to the C library's dlopen: the SDK tap's preload sends any other dlopen of
// the stand-in's name to the tap, which has no such control.
FireEvent findFireEvent() {
  void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  const auto systemDlopen = libc ? reinterpret_cast<DlOpen>(::dlsym(libc, "dlopen")) : nullptr;
  void* standIn = systemDlopen ? systemDlopen("libCDSDK.so", RTLD_NOW | RTLD_NOLOAD) : nullptr;
  return standIn ? reinterpret_cast<FireEvent>(::dlsym(standIn, "cdsim_fire_event")) : nullptr;
}

void pressOnSignal(sigset_t usr1) {
  FireEvent fire = nullptr;
  for (int number = 0; sigwait(&usr1, &number) == 0;) {
    if (!fire)
      fire = findFireEvent();
    if (!fire || fire(0, kShutterButton, nullptr, 0) < 0)
      std::fprintf(stderr, "shutter button: no camera took the press\n");
  }
}

__attribute__((constructor)) void startButton() {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  if (pthread_sigmask(SIG_BLOCK, &usr1, nullptr) == 0)
    std::thread(&pressOnSignal, usr1).detach();
}

} // namespace
