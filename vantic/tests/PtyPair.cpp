/*
 * Opens a pseudo-terminal pair for tests that play the camera's end, putting the slave side in raw
 * mode and the master in non-blocking mode. The constructor must succeed before anything else is
 * used. send and receive act only on the master, each doing its own waiting with poll, so a
 * stalled peer ends in an exception or an early return rather than a blocked call. Both
 * descriptors stay open until destruction.
 */
#include "PtyPair.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tarsel::vantic::test {

PtyPair::PtyPair() {
  char name[256] = {};
  if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  // openpty filled `name` with the slave's device path, which the library opens by name.
  m_path = name;
  // Raw mode passes bytes through without echo, line editing or translation, so binary packets
  // arrive unchanged.
  termios raw{};
  ::tcgetattr(m_slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(m_slave, TCSANOW, &raw);
  ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  ::close(m_master);
  ::close(m_slave);
}

void PtyPair::send(const std::vector<std::uint8_t>& bytes) {
  // A safety limit for a terminal whose buffer never drains, not an expectation.
  constexpr int kDrainLimitMs = 20000;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::write(m_master, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    // EAGAIN or EWOULDBLOCK means the terminal is full, which falls through to the poll below; any
    // other error is fatal.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      throw std::runtime_error(std::string("writing to the pseudo-terminal failed: ") + std::strerror(errno));
    // Full: wait until the other end has read some of it.
    pollfd pfd{m_master, POLLOUT, 0};
    // Both a time-out (0) and a poll error (-1) end the send.
    if (::poll(&pfd, 1, kDrainLimitMs) <= 0)
      throw std::runtime_error("the pseudo-terminal took no more bytes");
  }
}

std::vector<std::uint8_t> PtyPair::receive(std::size_t want, int timeoutMs) {
  std::vector<std::uint8_t> out;
  // A timeoutMs of zero or less returns an empty vector at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < want) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0)
      break;
    pollfd pfd{m_master, POLLIN, 0};
    // A poll time-out or error loops back, so the deadline check above ends the loop.
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0)
      continue;
    std::uint8_t buffer[4096];
    // A read can return more than `want`: with want 3 and 10 bytes waiting, all 10 are returned. A
    // -1 from the non-blocking master is ignored and the loop polls again.
    const ssize_t n = ::read(m_master, buffer, sizeof(buffer));
    if (n > 0)
      out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

} // namespace tarsel::vantic::test
