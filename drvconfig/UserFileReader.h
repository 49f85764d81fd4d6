// Reads one file of a user's with that user's rights, for the program run as
// root: in a child process that has taken the user's identity (its uid, gid
// and groups; with none given, the program's own), the file opened without
// following a symbolic link and without blocking (a FIFO cannot hold the read
// up), and taken only when it is a regular file of at most `maxBytes` bytes.
// The whole read is bounded in time: past `limit` the child is killed.
//
// Any thread: the child runs only system calls between its fork and its end.
#pragma once

#include "drvconfig/InvokingUser.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace tarsel::drvconfig {

struct UserFileRead {
  enum class Status {
    Read,
    Missing,      // the path names nothing
    Link,         // the path names a symbolic link
    NotRegular,   // a folder, FIFO, device ...
    TooLarge,     // more than maxBytes
    Failed,       // open, fstat or read failed: see `error`
    ReaderFailed, // the child could not start, take the user's identity, or end normally
    TimedOut,     // the read did not end within the limit
  };
  Status status = Status::Failed;
  int error = 0; // errno, with Failed
  std::string bytes;
};

UserFileRead ReadUserFile(const std::string& path, const std::optional<InvokingUser>& user,
                          std::size_t maxBytes, std::chrono::milliseconds limit);

} // namespace tarsel::drvconfig
