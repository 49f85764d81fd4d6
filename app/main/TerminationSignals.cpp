#include "app/main/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace tarsel::program {
namespace {

// The pipe's writing end while an object is installed, else -1.
std::atomic<int> g_writeFd{-1};

// One request on the pipe: written whole or not at all (far below PIPE_BUF),
// so the reader, reading whole multiples of it, never sees a part.
struct Request {
  std::int64_t arrivedNs;
  std::int32_t number;
  std::int32_t unused;
};

extern "C" void onTerminationSignal(int signalNumber) {
  const int savedErrno = errno;
  const int fd = g_writeFd.load();
  if (fd >= 0) {
    // clock_gettime may be called in a handler; the steady clock is
    // CLOCK_MONOTONIC on this platform.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const Request request{std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec, signalNumber, 0};
    // A full pipe drops the request: enough requests are waiting already.
    [[maybe_unused]] const ssize_t written = write(fd, &request, sizeof request);
  }
  errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  int expected = -1;
  if (!g_writeFd.compare_exchange_strong(expected, fds[1])) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  m_readFd = fds[0];

  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &m_previousTerm);
  sigaction(SIGINT, &action, &m_previousInt);
  sigaction(SIGHUP, &action, &m_previousHup);
  // Started to outlive its terminal (nohup): a hang-up is none of its business.
  if (m_previousHup.sa_handler == SIG_IGN)
    sigaction(SIGHUP, &m_previousHup, nullptr);

  m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

TerminationSignals::~TerminationSignals() {
  if (!m_notifier)
    return;
  sigaction(SIGTERM, &m_previousTerm, nullptr);
  sigaction(SIGINT, &m_previousInt, nullptr);
  sigaction(SIGHUP, &m_previousHup, nullptr);
  delete m_notifier;
  const int writeFd = g_writeFd.exchange(-1);
  close(writeFd);
  close(m_readFd);
}

void TerminationSignals::readPipe() {
  Request requests[16];
  for (;;) {
    const ssize_t n = read(m_readFd, requests, sizeof requests);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(Request)); ++i) {
      const std::chrono::steady_clock::time_point arrived{std::chrono::nanoseconds(requests[i].arrivedNs)};
      emit terminationRequested(requests[i].number, arrived);
    }
  }
}

} // namespace tarsel::program
