#include "app/main/TerminationSignals.h"

#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tarsel::program {
namespace {

// The pipe's writing end while an object is installed, else -1.
std::atomic<int> g_writeFd{-1};

// One request on the pipe: written whole or not at all (far below PIPE_BUF),
// so the reader, reading whole multiples of it, never sees a part. Number 0
// ends the reader.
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

TerminationSignals::TerminationSignals(CannotAsk cannotAsk, QObject* parent)
    : QObject(parent), m_cannotAsk(std::move(cannotAsk)) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return;
  // Only the handler's end may never block.
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  int expected = -1;
  if (!g_writeFd.compare_exchange_strong(expected, fds[1])) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  try {
    m_reader = std::thread([this, readFd = fds[0]] { readPipe(readFd); });
  } catch (const std::system_error&) {
    g_writeFd.store(-1);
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
}

TerminationSignals::~TerminationSignals() {
  if (m_readFd < 0)
    return;
  sigaction(SIGTERM, &m_previousTerm, nullptr);
  sigaction(SIGINT, &m_previousInt, nullptr);
  sigaction(SIGHUP, &m_previousHup, nullptr);
  // The reader ends at the stop request, or at the pipe's end should a full
  // pipe refuse it.
  const int writeFd = g_writeFd.exchange(-1);
  const Request stop{0, 0, 0};
  [[maybe_unused]] const ssize_t written = write(writeFd, &stop, sizeof stop);
  close(writeFd);
  m_reader.join();
  close(m_readFd);
}

void TerminationSignals::readPipe(int readFd) {
  int received = 0;
  Request requests[16];
  for (;;) {
    const ssize_t n = read(readFd, requests, sizeof requests);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(Request)); ++i) {
      const int number = requests[i].number;
      if (number == 0)
        return;
      const std::chrono::steady_clock::time_point arrived{std::chrono::nanoseconds(requests[i].arrivedNs)};
      const bool mayAsk = ++received == 1 && number != SIGHUP;
      if (!mayAsk && m_cannotAsk) {
        try {
          m_cannotAsk(arrived);
        } catch (...) {
          // The request is still handed on; its end is simply not bounded from here.
        }
      }
      // Emitted where the object lives; dropped if it is gone by then.
      QMetaObject::invokeMethod(
          this, [this, number, arrived, mayAsk] { emit terminationRequested(number, arrived, mayAsk); },
          Qt::QueuedConnection);
    }
  }
}

} // namespace tarsel::program
