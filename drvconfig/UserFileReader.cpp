/*
 * Reads a file in a forked child that takes the invoking user's identity, and passes the bytes
 * back over a pipe while the parent waits within one deadline. The child tells its verdict only
 * through its exit code: a small code per refusal, or kErrnoBase plus the errno of a failed call,
 * which statusOf turns back into a Status. The parent collects bytes until the pipe closes or time
 * runs out, then reaps the child, killing it past the deadline. The bytes are kept only when the
 * child ended with kChildRead.
 */
#include "drvconfig/UserFileReader.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarsel::drvconfig {

namespace {

// The child's exit codes; an errno is told as kErrnoBase + errno.
constexpr int kChildRead = 0;
constexpr int kChildMissing = 1;
constexpr int kChildLink = 2;
constexpr int kChildNotRegular = 3;
constexpr int kChildTooLarge = 4;
constexpr int kChildNoIdentity = 5;
// Codes 101 to 254 carry errno 1 to 154, which keeps every code below 256; a larger errno is told
// as plain kErrnoBase.
constexpr int kErrnoBase = 100;
constexpr int kMaxErrno = 155;

[[noreturn]] void childExit(int code) {
  ::_exit(code);
}

[[noreturn]] void childFailed(int err) {
  childExit(err > 0 && err < kMaxErrno ? kErrnoBase + err : kErrnoBase);
}

// The child: async-signal-safe calls only, so a fork of a threaded caller is sound.
[[noreturn]] void readInChild(const char* path, const InvokingUser* user, std::size_t maxBytes, int out) {
  // Groups go first and the uid last, since setuid drops the right to change the others; a later
  // setuid(0) that succeeds means root could be regained, so the child refuses.
  if (user && (::setgroups(user->groups.size(), user->groups.data()) != 0 || ::setgid(user->gid) != 0 ||
               ::setuid(user->uid) != 0 || (user->uid != 0 && ::setuid(0) == 0)))
    childExit(kChildNoIdentity);
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT)
      childExit(kChildMissing);
    if (errno == ELOOP)
      childExit(kChildLink);
    childFailed(errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    childFailed(errno);
  if (!S_ISREG(info.st_mode))
    childExit(kChildNotRegular);
  // The size is checked before reading and again as bytes arrive, so a file that grows past
  // maxBytes after fstat is still refused.
  if (static_cast<std::size_t>(info.st_size) > maxBytes)
    childExit(kChildTooLarge);
  char buffer[16384];
  std::size_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0)
      childExit(kChildRead);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      childFailed(errno);
    }
    total += static_cast<std::size_t>(got);
    if (total > maxBytes)
      childExit(kChildTooLarge);
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = ::write(out, buffer + written, static_cast<std::size_t>(got - written));
      if (put < 0 && errno != EINTR)
        childFailed(errno);
      written += put > 0 ? put : 0;
    }
  }
}

UserFileRead::Status statusOf(int code, int& error) {
  using Status = UserFileRead::Status;
  switch (code) {
  case kChildRead:
    return Status::Read;
  case kChildMissing:
    return Status::Missing;
  case kChildLink:
    return Status::Link;
  case kChildNotRegular:
    return Status::NotRegular;
  case kChildTooLarge:
    return Status::TooLarge;
  case kChildNoIdentity:
    return Status::ReaderFailed;
  default:
    // Codes above kErrnoBase give back their errno, e.g. 113 gives 13; kErrnoBase itself and any
    // other code give EIO.
    error = code > kErrnoBase ? code - kErrnoBase : EIO;
    return Status::Failed;
  }
}

} // namespace

UserFileRead ReadUserFile(const std::string& path, const std::optional<InvokingUser>& user,
                          std::size_t maxBytes, std::chrono::milliseconds limit) {
  UserFileRead result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    result.status = UserFileRead::Status::ReaderFailed;
    return result;
  }
  platform::UniqueFd in(ends[0]);
  platform::UniqueFd out(ends[1]);
  const pid_t child = ::fork();
  if (child < 0) {
    result.status = UserFileRead::Status::ReaderFailed;
    return result;
  }
  // The child never comes back here: readInChild ends in _exit.
  if (child == 0)
    readInChild(path.c_str(), user ? &*user : nullptr, maxBytes, out.get());
  // The parent's copy of the write end must close, or the reads below would never see the end of
  // the pipe.
  out.reset();

  // The bytes, until the child closes its end or the time runs out.
  bool timedOut = false;
  char buffer[16384];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{in.get(), POLLIN, 0};
    // The extra millisecond covers the truncation of left, so poll does not wake just short of the
    // deadline; a result of 0, or an error other than EINTR, counts as timed out.
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count()) + 1) : 0;
    if (polled < 0 && errno == EINTR)
      continue;
    if (polled <= 0) {
      timedOut = true;
      break;
    }
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    // Bytes beyond maxBytes are dropped; the child then ends with kChildTooLarge and all bytes are
    // cleared.
    if (result.bytes.size() + static_cast<std::size_t>(got) <= maxBytes)
      result.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  // The child ends once its end is closed; it is waited for within the same limit.
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child)
      break;
    if (done < 0 && errno != EINTR) {
      result.status = UserFileRead::Status::ReaderFailed;
      return result;
    }
    if (timedOut || std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      // SIGKILL is followed by a blocking wait, so the child is reaped rather than left a zombie.
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      result.bytes.clear();
      result.status = UserFileRead::Status::TimedOut;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!WIFEXITED(status)) {
    result.bytes.clear();
    result.status = UserFileRead::Status::ReaderFailed;
    return result;
  }
  result.status = statusOf(WEXITSTATUS(status), result.error);
  if (result.status != UserFileRead::Status::Read)
    result.bytes.clear();
  return result;
}

} // namespace tarsel::drvconfig
