// Fuzz target of the socket back end's reply reading: a peer on a real Unix
// socket sends the input's bytes as its replies to up to four pass-through
// commands and closes its end; the back end reads them into buffers of sizes
// the input chooses. Input: a control byte (bits 0-1: commands less one; all
// four high bits set: the first command, with a time-out of 1 ms that has
// passed when its reply is read, meets silence and times out at once, and the
// bytes come after it), four buffer sizes, then the stream.
//
// Checked against a model of the stream written from the wire format: each
// command's result (the reply's error, SCSI status and sense, the bytes it
// kept), a late reply to the command that timed out dropped, a reply that
// names no waiting command, does not decode, ends early or runs past its own
// length making the device gone for good; no byte is written past what a
// command kept, and never past the caller's buffer (each is its exact size).
#include "platform/Win32Error.h"
#include "platform/testsupport/FuzzScratch.h"
#include "vesklib/SocketDeviceBackend.h"
#include "vesklib/VeskWire.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tarsel::vesk;

namespace {

constexpr std::size_t kHead = 5;
constexpr std::uint8_t kFiller = 0xA5;

void require(bool holds) {
  if (!holds)
    std::abort();
}

// The folder of the device's socket: in the scratch folder, or, when that
// leaves a socket's path (107 bytes at most) no room, a folder of its own in
// /tmp, removed when the process ends normally.
struct SocketFolder {
  SocketFolder() {
    path = tarsel::test::FuzzScratchPath("vesk");
    if (path.size() + 16 >= sizeof(sockaddr_un::sun_path)) {
      char shortPath[] = "/tmp/tarsel-vesk-XXXXXX";
      require(::mkdtemp(shortPath) != nullptr);
      path = shortPath;
      own = true;
    }
    ::mkdir(path.c_str(), 0700);
  }
  ~SocketFolder() {
    if (own) {
      ::unlink((path + "/" + wire::cameraDeviceName(0)).c_str());
      ::rmdir(path.c_str());
    }
  }
  std::string path;
  bool own = false;
};

// A listening "BrantelVesk0" in the socket folder, made once.
const std::string& deviceFolder(int& listener) {
  static int fd = -1;
  static const SocketFolder socketFolder;
  static const std::string folder = [] {
    const std::string& path = socketFolder.path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string device = path + "/" + wire::cameraDeviceName(0);
    require(device.size() < sizeof address.sun_path);
    device.copy(address.sun_path, sizeof address.sun_path - 1);
    ::unlink(device.c_str());
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd, 8) == 0);
    return path;
  }();
  listener = fd;
  return folder;
}

struct Outcome {
  DWORD error = 0;
  std::uint8_t scsiStatus = 0;
  std::uint8_t senseLength = 0;
  std::array<std::uint8_t, 32> sense{};
  std::span<const std::uint8_t> data;
};

// The wire format's reading of the stream, command by command.
class StreamModel {
public:
  explicit StreamModel(std::span<const std::uint8_t> stream) : m_stream(stream) {}

  void timedOut(std::uint32_t sequence) { m_owed.push_back(sequence); }

  Outcome answer(std::uint32_t sequence, std::size_t room) {
    for (;;) {
      wire::ReplyHeader reply;
      const std::size_t left = m_stream.size() - m_pos;
      if (m_gone || left < wire::kReplyHeaderSize ||
          wire::decodeReplyHeader(m_stream.subspan(m_pos, wire::kReplyHeaderSize), reply) !=
              wire::DecodeStatus::Ok)
        return gone();
      const std::size_t body = left - wire::kReplyHeaderSize;
      if (reply.sequence != sequence) {
        const auto late = std::find(m_owed.begin(), m_owed.end(), reply.sequence);
        if (late == m_owed.end() || body < reply.dataLength)
          return gone();
        m_owed.erase(late);
        m_pos += wire::kReplyHeaderSize + reply.dataLength;
        continue;
      }
      const std::size_t kept = std::min<std::size_t>(reply.dataLength, room);
      // With nothing owed the first read takes header and buffer at once,
      // so bytes past the reply's end land there: the peer is out of step.
      const std::size_t firstRead = m_owed.empty() ? std::min(body, room) : 0;
      if (firstRead > kept || body < reply.dataLength)
        return gone();
      Outcome outcome{reply.error, reply.scsiStatus, reply.senseLength, reply.sense,
                      m_stream.subspan(m_pos + wire::kReplyHeaderSize, kept)};
      m_pos += wire::kReplyHeaderSize + reply.dataLength;
      return outcome;
    }
  }

private:
  Outcome gone() {
    m_gone = true;
    return Outcome{ERROR_DEV_NOT_EXIST, 0, 0, {}, {}};
  }

  std::span<const std::uint8_t> m_stream;
  std::size_t m_pos = 0;
  std::vector<std::uint32_t> m_owed;
  bool m_gone = false;
};

void sendAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    require(n > 0);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  ::shutdown(fd, SHUT_WR);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHead)
    return 0;
  int listener = -1;
  const std::string& folder = deviceFolder(listener);
  const int commands = 1 + (data[0] & 3);
  const bool silence = (data[0] & 0xF0) == 0xF0;
  const std::span<const std::uint8_t> stream(data + kHead, size - kHead);

  SocketDeviceBackend backend(folder);
  int handle = -1;
  require(backend.open(folder + "/" + wire::cameraDeviceName(0), handle) == 0);
  const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  require(peer >= 0);
  if (!silence)
    sendAll(peer, stream);

  StreamModel model(stream);
  for (int i = 0; i < commands; ++i) {
    const std::uint32_t sequence = static_cast<std::uint32_t>(i) + 1;
    std::vector<std::uint8_t> buffer(data[1 + i], kFiller);
    ScsiCommand command;
    command.cdb[0] = 0xC1;
    command.direction = DataDirection::In;
    command.dataIn = buffer;
    command.timeoutMs = silence && i == 0 ? 1 : 60000;
    const ScsiOutcome got = backend.passThrough(handle, command);
    if (silence && i == 0) {
      require(got.error == ERROR_SEM_TIMEOUT && got.transferred == 0);
      model.timedOut(sequence);
      sendAll(peer, stream);
      continue;
    }
    const Outcome expected = model.answer(sequence, buffer.size());
    require(got.error == expected.error && got.transferred == expected.data.size());
    if (expected.error == ERROR_DEV_NOT_EXIST && expected.data.empty())
      continue;
    require(got.scsiStatus == expected.scsiStatus && got.senseLength == expected.senseLength &&
            got.sense == expected.sense);
    require(std::equal(expected.data.begin(), expected.data.end(), buffer.begin()));
    require(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(got.transferred), buffer.end(),
                        [](std::uint8_t byte) { return byte == kFiller; }));
  }
  backend.close(handle);
  ::close(peer);
  return 0;
}
