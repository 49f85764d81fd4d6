// Fuzz target of the exported functions that copy what the camera holds into
// a caller's buffer: the texts (identity, model, folder and picture names)
// and the picture, thumbnail and audio downloads, called through the C
// exports against a simulated camera whose holdings the input describes (see
// Holdings): each object's announced size and its actual length, the size of
// the caller's buffer near the announced size, the audio record, the block
// size, and at most one unit the camera answers with a fault (silence, NAK,
// CAN or the end of the session) instead. The exports run on a library of the
// target's own over the scripted port, with the waits shortened to nothing.
//
// Checked: every call gives success or one of the library's codes; each
// caller's buffer is exactly the size the call is given (a heap block of its
// own under AddressSanitizer, before a guard otherwise), so a byte written
// past it is caught; a call that succeeded holds exactly what the camera
// holds (a compressed sound as the decoder expands it, a thumbnail without
// the bytes some cameras put before its JPEG) and nothing past it; a text
// read that failed leaves its buffer as it was; and with no fault, each call
// gives what the holdings call for: the codes for an empty object and for one
// larger than the buffer, a failure for an object shorter or longer than
// announced or a sound that cannot be expanded into the buffer, else success.
#include "vantic/AudioDecoder.h"
#include "vantic/CameraLibrary.h"
#include "vantic/PacketCodec.h"
#include "vantic/Vantic.h"
#include "vantic/tests/MiniCamera.h"
#include "vantic/tests/ReplyPort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

using namespace tarsel::vantic;
using namespace tarsel::vantic::test;

namespace {

constexpr std::uint8_t kFiller = 0xA5;
// A byte written past the caller's buffer lands in a guard that must stay as
// it was; one written further lands past the heap block, where
// AddressSanitizer finds it.
constexpr std::size_t kGuard = 16;

constexpr int kPictureSize = 12;
constexpr int kThumbnailSize = 13;
constexpr int kPictureData = 14;
constexpr int kThumbnailData = 15;
constexpr int kAudioRecord = 43;
constexpr int kAudioData = 44;
constexpr std::size_t kAudioRecordBytes = 32;
constexpr std::size_t kLargestObject = 0x0FFF;

// A caller's buffer of `size` bytes, filled with kFiller.
class GuardedBuffer {
public:
  explicit GuardedBuffer(std::size_t size)
      : m_size(size), m_bytes(std::make_unique<std::uint8_t[]>(size + kGuard)) {
    std::fill_n(m_bytes.get(), size + kGuard, kFiller);
  }

  std::uint8_t* data() { return m_bytes.get(); }
  int capacity() const { return static_cast<int>(m_size); }
  std::span<const std::uint8_t> bytes() const { return {m_bytes.get(), m_size}; }
  bool guardKept() const {
    return std::all_of(m_bytes.get() + m_size, m_bytes.get() + m_size + kGuard,
                       [](std::uint8_t b) { return b == kFiller; });
  }
  // Holds `expected` at its start and, from `end` on, only filler.
  bool holds(std::span<const std::uint8_t> expected, std::size_t end) const {
    const auto all = bytes();
    return expected.size() <= end && end <= all.size() &&
           std::equal(expected.begin(), expected.end(), all.begin()) &&
           std::all_of(all.begin() + static_cast<std::ptrdiff_t>(end), all.end(),
                       [](std::uint8_t b) { return b == kFiller; });
  }

private:
  std::size_t m_size;
  std::unique_ptr<std::uint8_t[]> m_bytes;
};

// The input read front to back; bytes past its end read as 0.
class InputReader {
public:
  explicit InputReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  std::uint8_t byte() { return m_at < m_bytes.size() ? m_bytes[m_at++] : 0; }
  int signedByte() { return static_cast<std::int8_t>(byte()); }
  std::size_t size() {
    const std::size_t low = byte();
    return (low | static_cast<std::size_t>(byte()) << 8) & kLargestObject;
  }
  // `count` bytes of the rest of the input, repeated as needed.
  Bytes content(std::size_t count) {
    Bytes out(count);
    const std::span<const std::uint8_t> rest = m_bytes.subspan(std::min(m_at, m_bytes.size()));
    for (std::size_t i = 0; i < count; ++i)
      out[i] = rest.empty() ? static_cast<std::uint8_t>(i * 7 + 1) : rest[(m_next + i) % rest.size()];
    m_next += count;
    return out;
  }

private:
  std::span<const std::uint8_t> m_bytes;
  std::size_t m_at = 0;
  std::size_t m_next = 0;
};

// `size` moved by `delta`, at least `least`.
std::size_t near(std::size_t size, int delta, long least) {
  return static_cast<std::size_t>(std::max<long>(least, static_cast<long>(size) + delta));
}

// A downloaded object: the size the camera announces, the buffer the
// caller gives (near it) and what the camera sends (near it as well).
struct Download {
  std::size_t announced = 0;
  std::size_t room = 1;
  Bytes held;

  // The code the announced size calls for before any byte moves.
  std::optional<int> refusal() const {
    if (announced == 0)
      return CAM_ZERO_SIZE;
    if (announced > room)
      return CAM_INVALID_PARAMETER;
    return std::nullopt;
  }
};

struct AudioHoldings {
  std::uint32_t decoded = 0;
  std::uint32_t stored = 0;
  std::uint32_t format = 0;
  std::size_t room = 1;
  Bytes held;
  // The record comes in one block, as a structure must.
  bool recordReadable = true;

  bool compressed() const { return format == 0; }
  // What the caller's buffer holds after a good download: the stored bytes,
  // or the sound the decoder expands them to; nothing when they cannot be
  // expanded there.
  std::optional<Bytes> expanded() const {
    if (held.size() > room)
      return std::nullopt;
    if (!compressed())
      return held;
    const std::size_t pairs =
        decoded >= AudioDecoder::kHeaderSize ? (decoded - AudioDecoder::kHeaderSize) / 2 : 0;
    if (decoded < AudioDecoder::kHeaderSize || decoded > room || AudioDecoder::kHeaderSize + pairs > stored)
      return std::nullopt;
    Bytes sound(room, kFiller);
    std::copy(held.begin(), held.end(), sound.begin());
    require(AudioDecoder::decodeInPlace(sound.data(), sound.size(), decoded, held.size()));
    sound.resize(std::max<std::size_t>(decoded, held.size()));
    return sound;
  }
};

// What the camera holds, as the input describes it (one byte each unless
// said): the port and speed; the block size in 8-byte steps (0: the
// largest the link takes); the unit answered with a fault (0: none) and the fault; the
// lengths of the four texts; for the picture and the thumbnail, the
// announced size (two bytes), the caller's buffer and the length sent, each
// as a signed offset from it; for the sound, the expanded and stored sizes
// (two bytes each), the format, the caller's buffer as an offset from the
// stored size (from the expanded size when the next byte is odd) and the
// length sent as an offset from the stored size. The rest of the input,
// repeated, is the objects' bytes.
struct Holdings {
  int portKind = 0;
  int speed = 1;
  std::size_t blockSize = kSmallBlock;
  std::size_t faultAt = 0;
  Bytes faultAnswer;
  Bytes texts[4];
  Download picture;
  Download thumbnail;
  AudioHoldings audio;

  explicit Holdings(InputReader& in) {
    const std::uint8_t port = in.byte();
    portKind = port & 3;
    speed = 1 + (port >> 2) % 6;
    const std::size_t largest = portKind >= 2 ? kLargeBlock : kSmallBlock;
    const std::uint8_t block = in.byte();
    blockSize = block == 0 ? largest : block * std::size_t{8};
    audio.recordReadable = blockSize >= kAudioRecordBytes;
    faultAt = in.byte();
    static const Bytes kFaults[] = {{}, {kNak}, {kCan}, {kSessionEnd}};
    faultAnswer = kFaults[in.byte() % 4];
    std::size_t textLengths[4];
    for (std::size_t& length : textLengths)
      length = in.byte();
    const auto download = [&in] {
      Download d;
      d.announced = in.size();
      d.room = near(d.announced, in.signedByte(), 1);
      d.held.resize(near(d.announced, in.signedByte(), 0));
      return d;
    };
    picture = download();
    thumbnail = download();
    audio.decoded = static_cast<std::uint32_t>(in.size());
    audio.stored = static_cast<std::uint32_t>(in.size());
    audio.format = in.byte();
    const int roomDelta = in.signedByte();
    audio.room = near((in.byte() & 1) != 0 ? audio.decoded : audio.stored, roomDelta, 1);
    audio.held.resize(near(audio.stored, in.signedByte(), 0));
    for (std::size_t i = 0; i < 4; ++i)
      texts[i] = in.content(textLengths[i]);
    picture.held = in.content(picture.held.size());
    thumbnail.held = in.content(thumbnail.held.size());
    audio.held = in.content(audio.held.size());
  }

  void fill(MiniCamera& camera) const {
    camera.blockSize = blockSize;
    camera.unchecked = portKind == 3;
    camera.registers[kPictureSize] = static_cast<std::uint32_t>(picture.announced);
    camera.registers[kThumbnailSize] = static_cast<std::uint32_t>(thumbnail.announced);
    camera.objects[kPictureData] = picture.held;
    camera.objects[kThumbnailData] = thumbnail.held;
    Bytes record(kAudioRecordBytes, 0);
    const std::uint32_t words[] = {audio.decoded, audio.stored, audio.format};
    for (std::size_t i = 0; i < 12; ++i)
      record[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    camera.objects[kAudioRecord] = record;
    camera.objects[kAudioData] = audio.held;
    const int textRegisters[] = {22, 27, 84, 79};
    for (std::size_t i = 0; i < 4; ++i)
      camera.objects[textRegisters[i]] = texts[i];
  }
};

// Makes the exports use `library` while it lives.
class ExportsOn {
public:
  explicit ExportsOn(CameraLibrary& library) { CameraLibrary::replaceInstance(&library); }
  ~ExportsOn() { CameraLibrary::replaceInstance(nullptr); }
  ExportsOn(const ExportsOn&) = delete;
  ExportsOn& operator=(const ExportsOn&) = delete;
};

// The thumbnail as the caller gets it: on cameras that put bytes before the
// JPEG, everything from the first FF D8 moved to the start (the tail left as
// it was) unless the bytes start with FF or have D8 second.
Bytes thumbnailAsGiven(const Bytes& held, bool movesJpeg) {
  if (!movesJpeg || held.size() < 2 || held[0] == 0xFF || held[1] == 0xD8)
    return held;
  for (std::size_t i = 0; i + 1 < held.size(); ++i) {
    if (held[i] == 0xFF && held[i + 1] == 0xD8) {
      Bytes moved(held.begin() + static_cast<std::ptrdiff_t>(i), held.end());
      moved.insert(moved.end(), held.end() - static_cast<std::ptrdiff_t>(i), held.end());
      return moved;
    }
  }
  return held;
}

class Oracle {
public:
  explicit Oracle(const bool& faulted) : m_faulted(faulted) {}

  void text(const Bytes& held, std::size_t blockSize, std::size_t size,
            const std::function<int(char*)>& call) {
    GuardedBuffer buffer(size);
    const int rc = call(reinterpret_cast<char*>(buffer.data()));
    require(knownResult(rc) && buffer.guardKept());
    const bool fits = !held.empty() && held.size() <= blockSize;
    require(m_faulted || (rc == CAM_OK) == fits);
    if (rc != CAM_OK) {
      require(buffer.holds({}, 0));
      return;
    }
    Bytes expected(size, 0);
    std::copy_n(held.begin(), std::min(size, held.size()), expected.begin());
    require(fits && buffer.holds(expected, size));
  }

  // A whole object into a buffer of its room: the announced size checked
  // first, then every byte.
  void download(const Download& object, const Bytes& given, const std::function<int(void*, int)>& call) {
    GuardedBuffer buffer(object.room);
    const int rc = call(buffer.data(), buffer.capacity());
    require(knownResult(rc) && buffer.guardKept());
    judge(rc, object, given, buffer);
  }

  void audio(const AudioHoldings& audio) {
    GuardedBuffer buffer(audio.room);
    const int rc = Cam_get_audio_buffer(buffer.data(), 1, buffer.capacity());
    require(knownResult(rc) && buffer.guardKept());
    judgeAudio(rc, audio, buffer);
  }

  void pictureWithAudio(const Download& picture, const AudioHoldings& audio) {
    GuardedBuffer pictureBuffer(picture.room);
    GuardedBuffer sound(audio.room);
    const int rc = Cam_get_picture_audio_buffer(pictureBuffer.data(), sound.data(), 1,
                                                pictureBuffer.capacity(), sound.capacity());
    require(knownResult(rc) && pictureBuffer.guardKept() && sound.guardKept());
    if (rc == CAM_OK || !m_faulted) {
      // The picture's size is checked, then the sound's, before a byte moves.
      std::optional<int> refused = picture.refusal();
      if (!refused && audio.recordReadable && audio.stored > audio.room)
        refused = CAM_INVALID_PARAMETER;
      if (refused) {
        require(rc == *refused && pictureBuffer.holds({}, 0) && sound.holds({}, 0));
        return;
      }
      if (!audio.recordReadable) {
        require(rc != CAM_OK && sound.holds({}, 0));
        return;
      }
    }
    const bool pictureWhole = picture.held.size() == picture.announced;
    if (rc == CAM_OK)
      require(pictureWhole && pictureBuffer.holds(picture.held, picture.announced));
    if (!pictureWhole || audio.stored == 0) {
      // Without a sound the picture alone decides.
      require(m_faulted || (rc == CAM_OK) == pictureWhole);
      require(rc != CAM_OK || sound.holds({}, 0));
      return;
    }
    judgeAudio(rc, audio, sound);
  }

private:
  void judge(int rc, const Download& object, const Bytes& given, const GuardedBuffer& buffer) const {
    if (rc == CAM_OK || !m_faulted) {
      if (const std::optional<int> refused = object.refusal()) {
        require(rc == *refused && buffer.holds({}, 0));
        return;
      }
    }
    const bool whole = object.held.size() == object.announced;
    require(m_faulted || (rc == CAM_OK) == whole);
    if (rc == CAM_OK)
      require(whole && buffer.holds(given, object.announced));
  }

  // A sound's stored size is checked like a download's; what arrived whole
  // is expanded when compressed.
  void judgeAudio(int rc, const AudioHoldings& audio, const GuardedBuffer& buffer) const {
    if (!audio.recordReadable) {
      require(rc != CAM_OK);
      return;
    }
    if (rc == CAM_OK || !m_faulted) {
      if (const std::optional<int> refused = Download{audio.stored, audio.room, {}}.refusal()) {
        require(rc == *refused);
        return;
      }
    }
    const bool whole = audio.held.size() == audio.stored;
    const std::optional<Bytes> sound = whole ? audio.expanded() : std::nullopt;
    if (!m_faulted) {
      require((rc == CAM_OK) == sound.has_value());
      // Whole but not expandable into the buffer: the camera's record is wrong.
      require(rc == CAM_OK || !whole || rc == CAM_BAD_RESPONSE);
    }
    if (rc == CAM_OK)
      require(sound && buffer.holds(*sound, sound->size()));
  }

  const bool& m_faulted;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader in({data, size});
  const Holdings holdings(in);
  ReplyPort port({});
  port.chooseCamera(holdings.portKind);
  MiniCamera camera;
  holdings.fill(camera);
  std::size_t units = 0;
  bool faulted = false;
  camera.fault = [&](const Bytes&) -> std::optional<Bytes> {
    if (++units != holdings.faultAt)
      return std::nullopt;
    faulted = true;
    return holdings.faultAnswer;
  };
  port.camera = [&camera](const Bytes& unit) { return camera(unit); };
  CameraLibrary library(port, instantTimings());
  const ExportsOn exportsOn(library);
  Oracle oracle(faulted);

  const int wanted = port.usb() ? CAM_PORT_USB : 1;
  require(Cam_set_port(wanted) == wanted && Cam_set_speed(holdings.speed) == CAM_OK);
  const int opened = Cam_session_enabled(1);
  require(opened == CAM_OK || (faulted && knownResult(opened)));
  const std::size_t block = holdings.blockSize;
  oracle.text(holdings.texts[0], block, 32, [](char* b) { return Cam_get_id(b); });
  oracle.text(holdings.texts[1], block, 64, [](char* b) { return Cam_get_cam_type(b); });
  oracle.text(holdings.texts[2], block, 9, [](char* b) { return Cam_get_folder_name(b, 1); });
  oracle.text(holdings.texts[3], block, 13, [](char* b) { return Cam_get_picture_file_name(b, 2); });
  oracle.download(holdings.picture, holdings.picture.held,
                  [](void* b, int room) { return Cam_get_picture_buffer(b, 1, room); });
  const bool movesJpeg = port.usbVendor == 0x04B8 && port.usb();
  oracle.download(holdings.thumbnail, thumbnailAsGiven(holdings.thumbnail.held, movesJpeg),
                  [](void* b, int room) { return Cam_get_thumbnail_buffer(b, 1, room); });
  oracle.audio(holdings.audio);
  oracle.pictureWithAudio(holdings.picture, holdings.audio);
  require(knownResult(Cam_session_enabled(0)));
  return 0;
}
