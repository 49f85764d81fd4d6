/*
 * Supports fuzz runs. It lists the result codes the library may return, gives timings with every
 * wait set to zero, splits a fuzz input into length-prefixed camera replies, and checks packet
 * framing without using the library's packet code. ReplyPort sends those replies out one per unit
 * the library writes: answer puts the next reply in the scripted port's queue and counts the units
 * that arrive after the replies have run out. readTimed and write wrap the base port so that bytes
 * read between two writes are kept for the properties to check.
 */
#include "ReplyPort.h"

#include "vantic/Vantic.h"

#include <algorithm>

namespace tarsel::vantic::test {

namespace {

std::size_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Low byte first: the bytes 0x34 0x12 give 0x1234. The caller must make sure at + 1 is in range.
  return static_cast<std::size_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::size_t sumOf(std::span<const std::uint8_t> bytes) {
  std::size_t sum = 0;
  for (const std::uint8_t byte : bytes)
    sum += byte;
  // Only the low 16 bits are kept, to match a 16-bit sum field: 300 bytes of 0xFF sum to 76500,
  // which gives 10964.
  return sum & 0xFFFF;
}

} // namespace

bool knownResult(int rc) {
  switch (rc) {
  case CAM_OK:
  case CAM_INVALID_PARAMETER:
  case CAM_OUT_OF_RANGE:
  case CAM_NO_PORT:
  case CAM_WRITE_FILE:
  case CAM_BAD_CLOSE:
  case CAM_BAD_WRITE:
  case CAM_BAD_READ:
  case CAM_BAD_OPEN:
  case CAM_NOT_RESPONDING:
  case CAM_BAD_RESPONSE:
  case CAM_NAK_RESPONSE:
  case CAM_DC1_RESPONSE:
  case CAM_MALFORMED_REPLY:
  case CAM_ZERO_SIZE:
  case CAM_USER_BREAK:
  case CAM_SESSION_CLOSED:
  case CAM_USB_FAILED:
  case CAM_OTHER:
    return true;
  default:
    return false;
  }
}

Timings instantTimings() {
  Timings timings;
  timings.replyMs = 1;
  timings.delayAfterControlMs = 0;
  timings.pendingLookMs = 0;
  timings.openPauseMs = 0;
  timings.settleMs = 0;
  timings.blockSlackUnits = 1;
  timings.loadedDataPauseMs = 0;
  timings.rawProbeMs = 0;
  timings.busyPercent = 0;
  return timings;
}

std::vector<Bytes> splitReplies(std::span<const std::uint8_t> bytes) {
  std::vector<Bytes> replies;
  std::size_t at = 0;
  while (at + 2 <= bytes.size()) {
    // For {05 00 AA BB} the length is min(5, 2) = 2, giving {AA BB}. A single byte left at the end
    // gives no reply, and a length of 0 gives an empty one.
    const std::size_t length = std::min(le16(bytes, at), bytes.size() - at - 2);
    at += 2;
    replies.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return replies;
}

std::optional<DataPacket> exactDataPacket(std::span<const std::uint8_t> bytes, std::uint8_t sequence,
                                          std::size_t maxPayload, bool verify) {
  // The layout is lead, sequence, 16-bit length, payload, 16-bit sum, so there are six framing
  // bytes around the payload.
  if (bytes.size() < 6 || (bytes[0] != 2 && bytes[0] != 3) || bytes[1] != sequence)
    return std::nullopt;
  const std::size_t length = le16(bytes, 2);
  // The length must fit exactly, so a 10-byte input needs a length of 4. Bytes missing or left
  // over reject the packet.
  if (length != bytes.size() - 6 || length > maxPayload)
    return std::nullopt;
  const auto payload = bytes.subspan(4, length);
  if (verify && le16(bytes, 4 + length) != sumOf(payload))
    return std::nullopt;
  // The payload points into the caller's bytes and is valid only while they are. Lead 3 marks the
  // last packet.
  return DataPacket{payload, bytes[0] == 3};
}

bool wellFramed(const Bytes& unit) {
  if (unit.size() == 1)
    return unit[0] == 0x00 || unit[0] == 0x06 || unit[0] == 0x15 || unit[0] == 0x18;
  if (unit.size() < 6 || (unit[0] != 0x1B && unit[0] != 2 && unit[0] != 3))
    return false;
  const std::size_t length = le16(unit, 2);
  if (length != unit.size() - 6)
    return false;
  const std::size_t sum = le16(unit, 4 + length);
  // A sum field of 0xFFFF passes whatever the payload holds.
  return sum == sumOf(std::span<const std::uint8_t>(unit).subspan(4, length)) || sum == 0xFFFF;
}

ReplyPort::ReplyPort(std::vector<Bytes> replies) : m_replies(std::move(replies)) {
  // Each unit the base port passes to `camera` is answered from this object's replies.
  camera = [this](const Bytes& unit) { return answer(unit); };
}

void ReplyPort::chooseCamera(int kind) {
  struct UsbCamera {
    std::uint16_t vendor;
    std::uint16_t product;
  };
  static constexpr UsbCamera kUsbCameras[] = {{0x04B8, 0x0401}, {0x0474, 0x0001}, {0x04B0, 0x0102}};
  // A negative kind stays negative after %, so it counts as serial. For example, 6 gives 2, which
  // selects the second table entry, and -3 stays -3 and means serial.
  kind %= 4;
  usbPresent = kind > 0;
  if (usbPresent) {
    usbVendor = kUsbCameras[kind - 1].vendor;
    usbProduct = kUsbCameras[kind - 1].product;
  }
}

Bytes ReplyPort::answer(const Bytes&) {
  // Queued here rather than returned: one copy less per unit.
  if (m_next < m_replies.size())
    queue(m_replies[m_next++]);
  else if (m_silentUnits++ == 0)
    m_queuedAtSilence = queuedBytes();
  return {};
}

int ReplyPort::readTimed(int handle, std::uint8_t* buffer, int count, int timeoutUnits) {
  const int n = ScriptedPort::readTimed(handle, buffer, count, timeoutUnits);
  if (n > 0)
    m_readSinceWrite.insert(m_readSinceWrite.end(), buffer, buffer + n);
  // The read is dry only if it got nothing and every reply was both given and read.
  m_lastReadDry = n == 0 && drained();
  return n;
}

int ReplyPort::write(int handle, const std::uint8_t* bytes, int count) {
  // The moved-from vector is cleared so that it starts empty for the next stretch of reads.
  m_readBeforeWrite = std::move(m_readSinceWrite);
  m_readSinceWrite.clear();
  return ScriptedPort::write(handle, bytes, count);
}

} // namespace tarsel::vantic::test
