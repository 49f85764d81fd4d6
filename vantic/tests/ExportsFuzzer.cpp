// Fuzz target of the exported functions that copy what the camera sent into
// a caller's buffer: the texts (identity, model, folder and picture names)
// and the picture, thumbnail and audio downloads, called through the C
// exports against a camera whose successive replies are the input after its
// first two bytes (the first picks the port and speed, the second the
// buffer sizes). The exports run on a library of the target's own over the
// scripted port, with the waits shortened to nothing.
//
// Checked: every call gives success or one of the library's codes; nothing is
// written past a caller's buffer (each lies before a guard that must stay as
// it was); a text read that failed leaves its buffer as it was, one that
// succeeded holds what the camera's last reply carried, padded with NULs.
#include "vantic/CameraLibrary.h"
#include "vantic/PacketCodec.h"
#include "vantic/Vantic.h"
#include "vantic/tests/ReplyPort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

using namespace tarsel::vantic;
using namespace tarsel::vantic::test;

namespace {

constexpr std::uint8_t kFiller = 0xA5;
constexpr std::size_t kGuard = 16;

// A caller's buffer of `size` bytes followed by a guard.
class GuardedBuffer {
public:
  explicit GuardedBuffer(std::size_t size) : m_size(size), m_bytes(size + kGuard, kFiller) {}

  std::uint8_t* data() { return m_bytes.data(); }
  int capacity() const { return static_cast<int>(m_size); }
  const std::uint8_t* begin() const { return m_bytes.data(); }
  const std::uint8_t* end() const { return m_bytes.data() + m_size; }
  bool guardKept() const {
    return std::all_of(end(), m_bytes.data() + m_bytes.size(), [](std::uint8_t b) { return b == kFiller; });
  }
  bool untouched() const {
    return std::all_of(begin(), end(), [](std::uint8_t b) { return b == kFiller; });
  }

private:
  std::size_t m_size;
  std::vector<std::uint8_t> m_bytes;
};

// Makes the exports use `library` while it lives.
class ExportsOn {
public:
  explicit ExportsOn(CameraLibrary& library) { CameraLibrary::replaceInstance(&library); }
  ~ExportsOn() { CameraLibrary::replaceInstance(nullptr); }
  ExportsOn(const ExportsOn&) = delete;
  ExportsOn& operator=(const ExportsOn&) = delete;
};

class TextReads {
public:
  TextReads(ReplyPort& port, CameraLibrary& library) : m_port(port), m_library(library) {}

  void read(std::size_t size, const std::function<int(char*)>& call) {
    GuardedBuffer buffer(size);
    const int rc = call(reinterpret_cast<char*>(buffer.data()));
    require(knownResult(rc) && buffer.guardKept());
    if (rc != CAM_OK) {
      require(buffer.untouched());
      return;
    }
    // The reply the library took with its last write, an ACK.
    const SessionState& state = m_library.state();
    const bool large = state.largeBlocks();
    require(m_port.units.back() == Bytes{kAck});
    const auto reply = exactDataPacket(m_port.readBeforeWrite(), 0, large ? kLargeBlock : kSmallBlock,
                                       !large && state.verifyReplies());
    require(reply && reply->last);
    const std::size_t got = std::min(reply->payload.size(), size);
    require(std::equal(buffer.begin(), buffer.begin() + got, reply->payload.begin()));
    require(std::all_of(buffer.begin() + got, buffer.end(), [](std::uint8_t b) { return b == 0; }));
  }

private:
  ReplyPort& m_port;
  CameraLibrary& m_library;
};

void download(std::size_t size, const std::function<int(void*, int)>& call) {
  GuardedBuffer buffer(size);
  require(knownResult(call(buffer.data(), buffer.capacity())) && buffer.guardKept());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const int portKind = data[0] & 3;
  const int speed = 1 + (data[0] >> 2) % 6;
  // Picture buffers from 1 byte to a few blocks; audio ones smaller.
  const std::size_t pictureRoom = 1 + (data[1] & 0x0F) * 300u;
  const std::size_t audioRoom = 1 + (data[1] >> 4) * 100u;
  ReplyPort port(splitReplies({data + 2, size - 2}));
  port.chooseCamera(portKind);
  CameraLibrary library(port, instantTimings());
  const ExportsOn exportsOn(library);
  TextReads texts(port, library);

  const int wanted = port.usb() ? CAM_PORT_USB : 1;
  require(Cam_set_port(wanted) == wanted && Cam_set_speed(speed) == CAM_OK);
  const std::function<void()> steps[] = {
      [&] { require(knownResult(Cam_session_enabled(1))); },
      [&] { texts.read(32, [](char* b) { return Cam_get_id(b); }); },
      [&] { texts.read(64, [](char* b) { return Cam_get_cam_type(b); }); },
      [&] { texts.read(9, [](char* b) { return Cam_get_folder_name(b, 1); }); },
      [&] { texts.read(13, [](char* b) { return Cam_get_picture_file_name(b, 2); }); },
      [&] { download(pictureRoom, [](void* b, int room) { return Cam_get_picture_buffer(b, 1, room); }); },
      [&] { download(pictureRoom, [](void* b, int room) { return Cam_get_thumbnail_buffer(b, 1, room); }); },
      [&] { download(audioRoom, [](void* b, int room) { return Cam_get_audio_buffer(b, 1, room); }); },
      [&] {
        GuardedBuffer sound(audioRoom);
        download(pictureRoom, [&](void* b, int room) {
          return Cam_get_picture_audio_buffer(b, sound.data(), 1, room, sound.capacity());
        });
        require(sound.guardKept());
      },
  };
  int silentSteps = 0;
  for (const auto& step : steps) {
    // Once the camera fell silent, one call shows how the library fails
    // against it; the others would only repeat that.
    if (port.drained() && silentSteps++ > 0)
      continue;
    step();
  }
  require(knownResult(Cam_session_enabled(0)));
  return 0;
}
