/*
 * Simulates a camera that answers SCSI pass-through requests: INQUIRY, TEST UNIT READY, and a
 * vendor step protocol of open (0xC0), send frame (0xC1), ask reply length (0xC4), read reply
 * (0xC2) and close (0xC3). Host frames drive a transaction state m_tx (status, action first and
 * second status, register read, data read) whose reply record is built lazily, cached, and then
 * advanced by readReply or by the host's status frames. Protocol slips are logged through
 * violation, and the request is rejected only in some cases. Fault-injection stages can alter
 * status bytes, records, lengths and data along the way. Camera-side methods take m_mutex, and
 * most settle any finished capture first.
 */
#include "sim/vesk/VeskSimCamera.h"

#include "sim/vesk/VeskSimFrames.h"
#include "sim/vesk/VeskSimPictures.h"
#include "vesklib/CameraDeviceType.h"

#include <algorithm>
#include <ctime>

namespace tarsel::vesksim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Only 0xC0–0xC4 reach the step protocol in run, and each has its own checks on CDB length and
// data direction.
constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kTestUnitReady = 0x00;
constexpr std::uint8_t kOpen = 0xC0;
constexpr std::uint8_t kSendFrame = 0xC1;
constexpr std::uint8_t kReadReply = 0xC2;
constexpr std::uint8_t kCloseStep = 0xC3;
constexpr std::uint8_t kReplyLength = 0xC4;

// Sense key and additional sense codes handed to checkCondition when a request is rejected.
constexpr std::uint8_t kIllegalRequest = 0x05;
constexpr std::uint8_t kInvalidOpcode = 0x20;
constexpr std::uint8_t kInvalidField = 0x24;

// Action number whose successful start records a fire stamp in buildReply.
constexpr std::uint8_t kCaptureAction = 2;

// The host sends data objects in blocks of 32767 bytes; a first block of that
// size means more blocks follow.
constexpr std::size_t kWriteBlockSize = 32767;
// Cap on the bytes a multi-block data write may assemble; a block that would pass 1,048,576 ends
// the write with NAK.
constexpr std::size_t kMaxWrittenObject = 1u << 20;

// Reads the big-endian 32-bit transfer length from CDB bytes 6 to 9; bytes 00 00 00 10 give 16.
std::uint32_t cdbLength(const RequestHeader& h) {
  return (std::uint32_t{h.cdb[6]} << 24) | (std::uint32_t{h.cdb[7]} << 16) | (std::uint32_t{h.cdb[8]} << 8) |
         h.cdb[9];
}

// Uses the host's monotonic clock, not the simulated one, so action arrival stamps are real
// nanoseconds.
std::uint64_t monotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(t.tv_nsec);
}

// An acknowledgement and an OK-zero status both count as success when deciding whether a transfer
// or action goes on.
bool isSuccess(std::uint8_t status) {
  return status == frames::kAck || status == frames::kOkZero;
}

// Used only to build violation messages.
const char* opcodeName(std::uint8_t op) {
  switch (op) {
  case kOpen:
    return "0xC0";
  case kSendFrame:
    return "0xC1";
  case kReadReply:
    return "0xC2";
  case kCloseStep:
    return "0xC3";
  case kReplyLength:
    return "0xC4";
  default:
    return "?";
  }
}

} // namespace

// The card is preloaded at the simulated present, and the camera stays not ready for warmUpMs;
// warmUpMs of 1500 gives m_notReadyUntil = now + 1,500,000 us.
VeskSimCamera::VeskSimCamera(std::shared_ptr<VeskSimClock> clock, CameraModel model, std::uint32_t seedBase,
                             std::int64_t cameraClock, const CardSetup& card)
    : VeskSimDevice(DeviceKind::Camera, std::move(clock)), m_state(std::move(model), seedBase, cameraClock) {
  const std::uint64_t now = m_clock->nowUs();
  m_state.preload(card, now);
  m_notReadyUntil = now + std::uint64_t{m_state.model().warmUpMs} * 1000u;
}

std::string VeskSimCamera::modelName() const {
  return m_state.model().name;
}

void VeskSimCamera::onPlugged(std::uint64_t nowUs) {
  // Plugged in again: the link starts afresh and the camera warms up.
  m_step = Step::Closed;
  setTx(Tx::Idle);
  m_write.reset();
  // With m_busyUntil at 0, a pending capture settles on the next settleCapture call.
  m_busyUntil = 0;
  m_notReadyUntil = nowUs + std::uint64_t{m_state.model().warmUpMs} * 1000u;
}

void VeskSimCamera::setStep(Step step) {
  m_step = step;
}

// Every transaction change drops the cached reply and the read flag, so the next poll builds a
// fresh record. Kind, number and the data object survive unless the new state is Idle.
void VeskSimCamera::setTx(Tx tx) {
  m_tx = tx;
  m_reply.clear();
  m_replyBuilt = false;
  m_replyRead = false;
  if (tx == Tx::Idle) {
    m_txKind.reset();
    m_object.reset();
  }
}

// A capture completes only once simulated time reaches m_busyUntil. If it fails while the host
// still polls for the action's second status, that status becomes NAK.
void VeskSimCamera::settleCapture() {
  if (!m_state.capturePending() || m_clock->nowUs() < m_busyUntil)
    return;
  // A picture that no longer fits makes the capture fail as a full card does.
  if (!m_state.finishCapture() && m_tx == Tx::ActionRunning)
    m_secondStatus = frames::kNak;
}

// Not ready during warm-up or while an action keeps the camera busy.
bool VeskSimCamera::notReady(std::uint64_t nowUs) const {
  return nowUs < m_notReadyUntil || nowUs < m_busyUntil;
}

// Tags a fault event with the frame kind and number. For a 0xC1 frame of at least 70 bytes, byte
// 64 starts the frame. An ESC frame whose 16-bit word at offset 66 is at least 2 is a command,
// with kind and number at bytes 68 and 69. A middle or last data block during a write counts as a
// data write of that object. Anything else falls back to the current transaction.
FaultEvent VeskSimCamera::eventOf(const Request& request) const {
  FaultEvent e = VeskSimDevice::eventOf(request);
  // Leaves the base event untouched when no transaction kind is set.
  const auto current = [&] {
    if (m_txKind) {
      e.kind = m_txKind;
      e.number = m_txNumber;
    }
  };
  const Bytes& d = request.data;
  if (e.opcode == kSendFrame && d.size() >= 70) {
    if (d[64] == frames::kEsc && loadLe16(d.data() + 66) >= 2) {
      e.kind = d[68];
      e.number = d[69];
    } else if ((d[64] == frames::kBlockMiddle || d[64] == frames::kBlockLast) && m_write) {
      e.kind = frames::kDataWrite;
      e.number = m_write->object;
    } else {
      current();
    }
    return e;
  }
  current();
  return e;
}

// ---- SCSI commands ----

Response VeskSimCamera::run(const Request& request, Lock& lock) {
  // Checks run in order: request kind, opcode range, a 12-byte CDB, data direction, then agreement
  // of the per-opcode lengths. Among the length checks, only a 0xC1 mismatch rejects the request;
  // the other mismatches are logged and still served.
  const RequestHeader& h = request.header;
  if (h.kind != RequestKind::ScsiPassThrough)
    return win32Error(1); // ERROR_INVALID_FUNCTION: a camera node has no driver controls
  const std::uint8_t op = h.cdb[0];
  if (op == kInquiry)
    return inquiry(request);
  if (op == kTestUnitReady)
    return good();
  if (op < kOpen || op > kReplyLength)
    return checkCondition(kIllegalRequest, kInvalidOpcode, 0);

  if (h.cdbLength != 12) {
    violation(std::string(opcodeName(op)) + " with a CDB of " + std::to_string(h.cdbLength) + " bytes");
    return checkCondition(kIllegalRequest, kInvalidField, 0);
  }
  // 0xC0 and 0xC1 carry data to the camera; 0xC2 to 0xC4 read data back.
  const bool sends = op == kOpen || op == kSendFrame;
  const Direction want = sends ? Direction::DataOut : Direction::DataIn;
  if (h.direction != want) {
    violation(std::string(opcodeName(op)) + " with the wrong data direction");
    return checkCondition(kIllegalRequest, kInvalidField, 0);
  }
  const std::uint32_t length = cdbLength(h);
  switch (op) {
  case kOpen:
    if (length != 16 || h.dataLength != 16)
      violation("0xC0 carrying " + std::to_string(h.dataLength) + " bytes, CDB says " +
                std::to_string(length));
    return open(request, lock);
  case kSendFrame:
    if (length != h.dataLength) {
      violation("0xC1 CDB length " + std::to_string(length) + " but " + std::to_string(h.dataLength) +
                " bytes sent");
      return checkCondition(kIllegalRequest, kInvalidField, 0);
    }
    return sendFrame(request);
  case kReadReply:
    return readReply(request);
  case kCloseStep:
    if (length != 14 || h.dataLength != 14)
      violation("0xC3 asking " + std::to_string(h.dataLength) + " bytes, CDB says " + std::to_string(length));
    return closeStep();
  case kReplyLength:
    if (length != 16 || h.dataLength != 16)
      violation("0xC4 asking " + std::to_string(h.dataLength) + " bytes, CDB says " + std::to_string(length));
    return replyLength();
  default:
    return checkCondition(kIllegalRequest, kInvalidOpcode, 0);
  }
}

Response VeskSimCamera::inquiry(const Request& request) {
  const RequestHeader& h = request.header;
  if (h.cdbLength != 6 || h.direction != Direction::DataIn) {
    violation("INQUIRY without a 6-byte CDB reading data");
    return checkCondition(kIllegalRequest, kInvalidField, 0);
  }
  const CameraModel& m = m_state.model();
  Bytes data = inquiryData(tarsel::vesk::kCameraDeviceType, tarsel::vesk::kCameraRemovable, m.vendor,
                           m.product, m.revision);
  // The allocation length comes from CDB bytes 3 and 4, big-endian; an allocation of 36 returns
  // only the first 36 inquiry bytes.
  const std::size_t allocation = (std::size_t{h.cdb[3]} << 8) | h.cdb[4];
  if (data.size() > allocation)
    data.resize(allocation);
  return good(std::move(data));
}

Response VeskSimCamera::open(const Request& request, Lock& lock) {
  // While an action runs the camera takes no new step: the open waits for the
  // action's end, at most for the request's time-out.
  const std::uint64_t now = m_clock->nowUs();
  // The wait is skipped while an action still awaits its first status, since that action has not
  // yet run.
  if (m_tx != Tx::ActionFirst && now < m_busyUntil) {
    const std::uint64_t limit = std::uint64_t{request.header.timeoutMs} * 1000u;
    // If the action outlasts the time-out, the open waits the whole time-out and then answers with
    // silence. For example, with 5000 ms allowed and 8 s of busy time left, it waits 5 s. A false
    // return from waitUntil gives a Close response.
    if (m_busyUntil - now > limit) {
      if (!waitUntil(now + limit, lock))
        return Response{Response::Kind::Close, {}, 0};
      return Response{Response::Kind::Silence, {}, 0};
    }
    if (!waitUntil(m_busyUntil, lock))
      return Response{Response::Kind::Close, {}, 0};
  }
  // Settling after the wait lets a finished capture land on the card before the step begins.
  settleCapture();
  const Bytes& d = request.data;
  // Only a 16-byte block is checked: a 32-bit 12, a 16-bit 1, the header word, then eight zero
  // bytes. A mismatch is logged, and the open still succeeds.
  if (d.size() == 16) {
    const bool ok = loadLe32(d.data()) == 12 && loadLe16(d.data() + 4) == 1 &&
                    loadLe16(d.data() + 6) == frames::kHeaderWord &&
                    std::all_of(d.begin() + 8, d.end(), [](std::uint8_t b) { return b == 0; });
    if (!ok)
      violation("0xC0 block is not {12, 1, 0x9FFF, 0...}");
  }
  // Opened is the step that sendFrame and replyLength expect.
  setStep(Step::Opened);
  return good();
}

Response VeskSimCamera::sendFrame(const Request& request) {
  // Logged only; the frame is still processed.
  if (m_step != Step::Opened)
    violation("frame sent outside an open step");
  const frames::HostFrame frame = frames::parseHostFrame(request.data);
  for (const std::string& note : frame.notes)
    violation(note);
  // Status frames are counted by header word and acknowledge the current reply; they leave the
  // step at StatusSent rather than FrameSent.
  switch (frame.type) {
  case frames::HostFrame::Type::Status:
    if (frame.headerWord == frames::kStatusHeaderWord)
      ++m_stats.statusFrames09FF;
    else
      ++m_stats.statusFrames9FFF;
    statusByte(frame.status);
    setStep(Step::StatusSent);
    return good();
  case frames::HostFrame::Type::Invalid:
    // An unparsable frame also abandons any data write and leaves NAK as the polled answer.
    violation("bad frame: " + frame.problem);
    m_write.reset();
    setTx(Tx::Status);
    m_status = frames::kNak;
    break;
  case frames::HostFrame::Type::Command:
    commandFrame(frame.kind, frame.number, frame.params, frame.checksumOk);
    break;
  case frames::HostFrame::Type::DataBlock:
    dataBlock(frame.blockType, frame.sequence, frame.data, frame.checksumOk);
    break;
  }
  setStep(Step::FrameSent);
  return good();
}

// The reply becomes a status record of this byte, given again on every read until the next command
// frame.
void VeskSimCamera::refuse(std::uint8_t status) {
  setTx(Tx::Status);
  m_status = status;
}

void VeskSimCamera::commandFrame(std::uint8_t kind, std::uint8_t number, const Bytes& params,
                                 bool checksumOk) {
  // A register or data reply was read but not yet acknowledged by a status frame.
  if ((m_tx == Tx::Register || m_tx == Tx::DataRead) && m_replyRead)
    violation("reply not acknowledged before the next command");
  // Any command frame ends a data write still being assembled.
  m_write.reset();
  ++m_stats.frameKinds[kind];
  // Kind and number are set here, and again after each state change in the lambdas, so fault
  // events and replies name this command.
  m_txKind = kind;
  m_txNumber = number;
  const auto withKind = [&](Tx tx) {
    setTx(tx);
    m_txKind = kind;
    m_txNumber = number;
  };
  const auto answer = [&](std::uint8_t status) {
    refuse(status);
    m_txKind = kind;
    m_txNumber = number;
  };
  // A bad checksum is answered with NAK before any fault or readiness check.
  if (!checksumOk) {
    violation("command frame with a bad checksum");
    answer(frames::kNak);
    return;
  }
  const std::uint64_t now = m_clock->nowUs();
  const FaultEvent event{std::nullopt, kind, number};
  switch (kind) {
  case frames::kRegisterWrite: {
    if (params.size() != 4) {
      violation("register write without a 4-byte value");
      answer(frames::kNak);
      return;
    }
    // Order for writes: an injected status byte first, then DC1 if not ready, and only then the
    // real register write.
    if (auto f = m_faults.take(FaultStage::StatusByte, event)) {
      answer(static_cast<std::uint8_t>(f->value));
      return;
    }
    if (notReady(now)) {
      answer(frames::kDc1);
      return;
    }
    const std::uint8_t status = m_state.writeRegister(number, loadLe32(params.data()), now);
    if (status == frames::kAck)
      ++m_stats.registerWrites[number];
    answer(status);
    return;
  }
  case frames::kRegisterRead: {
    // A register read must carry no parameters; an unreadable register or any parameter gives NAK.
    const auto value = params.empty() ? m_state.readRegister(number, now) : std::nullopt;
    if (!value) {
      answer(frames::kNak);
      return;
    }
    ++m_stats.registerReads[number];
    // The reply record is built later from m_registerValue when the host asks for its length or
    // reads it.
    withKind(Tx::Register);
    m_registerValue = *value;
    return;
  }
  case frames::kAction:
    if (params.size() != 1) {
      answer(frames::kNak);
      return;
    }
    // The action does not run here. buildReply runs it when the first status reply is built, so
    // readiness is judged at that poll, while the arrival stamp is taken now.
    withKind(Tx::ActionFirst);
    m_actionParam = params[0];
    m_actionArrivalNs = monotonicNs();
    return;
  case frames::kDataWrite: {
    if (!m_state.isWritableObject(number)) {
      answer(frames::kNak);
      return;
    }
    if (auto f = m_faults.take(FaultStage::StatusByte, event)) {
      answer(static_cast<std::uint8_t>(f->value));
      return;
    }
    if (notReady(now)) {
      answer(frames::kDc1);
      return;
    }
    // A data write whose parameters fill exactly one 32767-byte block starts an assembly at
    // sequence 0; the rest arrive as data blocks. A 40000-byte object comes as 32767 bytes here
    // and 7233 in a last block. Shorter writes are stored at once.
    if (params.size() == kWriteBlockSize) {
      m_write = WriteAssembly{number, params, 0};
      answer(frames::kAck);
      return;
    }
    const std::uint8_t status = m_state.writeObject(number, params);
    if (status == frames::kAck)
      ++m_stats.objectWrites[number];
    answer(status);
    return;
  }
  case frames::kDataRead: {
    // A data read must carry no parameters; an unreadable object gives NAK.
    const auto object = params.empty() ? m_state.readObject(number, now) : std::nullopt;
    if (!object) {
      answer(frames::kNak);
      return;
    }
    // startDataRead reads the kind and number set above for its fault event and keeps them across
    // its state change.
    startDataRead(*object);
    m_txKind = kind;
    m_txNumber = number;
    // Object 14 is the current card picture; while register 4 (its number) is 0, the preview frame.
    m_readsPicture = number == 14 && m_state.readRegister(4, now).value_or(0) != 0;
    return;
  }
  default:
    answer(frames::kNak);
    return;
  }
}

void VeskSimCamera::dataBlock(std::uint8_t type, std::uint8_t sequence, const Bytes& data, bool checksumOk) {
  ++m_stats.dataBlocksOut;
  // Blocks are accepted only during an assembly started by a full-size data write command.
  if (!m_write) {
    violation("data block without a data write in progress");
    refuse(frames::kNak);
    return;
  }
  const std::uint8_t object = m_write->object;
  const auto answer = [&](std::uint8_t status) {
    refuse(status);
    m_txKind = frames::kDataWrite;
    m_txNumber = object;
  };
  if (auto f = m_faults.take(FaultStage::StatusByte, {std::nullopt, frames::kDataWrite, object})) {
    // Anything but an acknowledgement ends the transfer (CAN: cancelled by the camera).
    if (!isSuccess(static_cast<std::uint8_t>(f->value)))
      m_write.reset();
    answer(static_cast<std::uint8_t>(f->value));
    return;
  }
  // The block must have a good checksum and the expected sequence, and must keep the total under
  // the cap. The first block after the command must carry sequence 0.
  if (!checksumOk || sequence != m_write->nextSequence ||
      m_write->bytes.size() + data.size() > kMaxWrittenObject) {
    violation(!checksumOk ? "data block with a bad checksum" : "data block out of sequence or too long");
    m_write.reset();
    answer(frames::kNak);
    return;
  }
  m_write->bytes.insert(m_write->bytes.end(), data.begin(), data.end());
  // Middle blocks are acknowledged and move the expected sequence on; the last block stores the
  // whole object.
  if (type != frames::kBlockLast) {
    ++m_write->nextSequence;
    answer(frames::kAck);
    return;
  }
  const std::uint8_t status = m_state.writeObject(object, m_write->bytes);
  if (status == frames::kAck)
    ++m_stats.objectWrites[object];
  // The assembly ends after the last block whatever status the write returned.
  m_write.reset();
  answer(status);
}

// The host's status frame acknowledges the reply just read and moves the transaction on.
void VeskSimCamera::statusByte(std::uint8_t status) {
  switch (m_tx) {
  case Tx::Register:
    // A register transaction ends even when this is logged.
    if (!m_replyRead)
      violation("status byte before the register reply was read");
    setTx(Tx::Idle);
    return;
  case Tx::DataRead: {
    // An unread data block keeps the transaction where it is, so the same block is offered again.
    if (!m_replyRead) {
      violation("status byte before the data block was read");
      return;
    }
    if (!isSuccess(status)) {
      setTx(Tx::Idle); // the host gave the transfer up
      return;
    }
    const std::size_t length = currentBlockLength();
    // Example with a 10000-byte object and a 4096-byte block size: blocks of 4096, 4096 and 1808,
    // and the third ends the read.
    if (currentBlockIsLast()) {
      ++m_stats.objectReads[m_txNumber];
      if (m_readsPicture)
        ++m_stats.picturesRead;
      setTx(Tx::Idle);
      return;
    }
    m_offset += length;
    // In endless mode the offset wraps to 0, so the object is served round and round and the read
    // never ends.
    if (m_endless && m_offset >= m_object->size())
      m_offset = 0;
    ++m_sequence;
    m_reply.clear();
    m_replyBuilt = false;
    m_replyRead = false;
    return;
  }
  default:
    violation("status byte with nothing to acknowledge");
    return;
  }
}

void VeskSimCamera::startDataRead(SharedBytes object) {
  m_endless = false;
  // A DataStart fault either makes the read endless or appends f->value bytes of 0xA5 to a private
  // copy, leaving the shared object as it was.
  if (auto f = m_faults.take(FaultStage::DataStart, {std::nullopt, m_txKind, m_txNumber})) {
    if (f->action == FaultAction::EndlessData) {
      m_endless = true;
    } else {
      auto grown = std::make_shared<Bytes>(*object);
      grown->insert(grown->end(), f->value, 0xA5);
      object = std::move(grown);
    }
  }
  const std::optional<std::uint8_t> kind = m_txKind;
  const std::uint8_t number = m_txNumber;
  setTx(Tx::DataRead);
  m_txKind = kind;
  m_txNumber = number;
  m_object = std::move(object);
  // Each data read starts at offset 0 with block sequence 0.
  m_offset = 0;
  m_sequence = 0;
}

std::size_t VeskSimCamera::currentBlockLength() const {
  // Zero when there is no object or the offset is past its end, otherwise the smaller of the block
  // size and the bytes remaining.
  const std::size_t size = m_object ? m_object->size() : 0;
  const std::size_t remaining = m_offset < size ? size - m_offset : 0;
  return std::min<std::size_t>(m_state.model().blockSize, remaining);
}

bool VeskSimCamera::currentBlockIsLast() const {
  const std::size_t size = m_object ? m_object->size() : 0;
  // Never true in endless mode. An empty object yields one zero-length last block.
  return !m_endless && m_offset + currentBlockLength() >= size;
}

// ---- replies ----

const Bytes& VeskSimCamera::pendingReply() {
  // The record is built once per transaction state, so replyLength and readReply see the same
  // bytes, and faults taken in buildReply are consumed once per reply.
  if (!m_replyBuilt) {
    m_reply = buildReply();
    m_replyBuilt = true;
  }
  return m_reply;
}

void VeskSimCamera::applyRecordFaults(Bytes& record, bool checksummed) {
  const FaultEvent event{std::nullopt, m_txKind, m_txNumber};
  // A Checksummed fault adds 1 to the little-endian word in the record's last two bytes.
  if (checksummed && record.size() >= 2) {
    if (m_faults.take(FaultStage::Checksummed, event)) {
      const std::size_t at = record.size() - 2;
      storeLe16(&record[at], static_cast<std::uint16_t>(loadLe16(&record[at]) + 1));
    }
  }
  if (auto f = m_faults.take(FaultStage::AnyRecord, event)) {
    // BadHeader with value 4 writes 3 into the word at offset 4; any other value writes 0x9FFE
    // into the word at offset 6. ShortRecord cuts the record to f->value bytes when it is longer.
    if (f->action == FaultAction::BadHeader && record.size() >= 8) {
      if (f->value == 4)
        storeLe16(&record[4], 3);
      else
        storeLe16(&record[6], 0x9FFE);
    } else if (f->action == FaultAction::ShortRecord && record.size() > f->value) {
      record.resize(f->value);
    }
  }
}

Bytes VeskSimCamera::buildReply() {
  const std::uint64_t now = m_clock->nowUs();
  const FaultEvent event{std::nullopt, m_txKind, m_txNumber};
  Bytes record;
  switch (m_tx) {
  case Tx::Idle:
    return {};
  case Tx::Status:
    record = frames::statusRecord(m_status);
    applyRecordFaults(record, false);
    return record;
  case Tx::ActionFirst: {
    std::uint8_t status = frames::kAck;
    bool start = true;
    // An injected status replaces the acknowledgement, and the action starts only if that status
    // is a success. Otherwise, not ready gives DC1 without starting.
    if (auto f = m_faults.take(FaultStage::StatusByte, event)) {
      status = static_cast<std::uint8_t>(f->value);
      start = isSuccess(status);
    } else if (notReady(now)) {
      status = frames::kDc1;
      start = false;
    }
    if (start) {
      const auto result = m_state.runAction(m_txNumber, m_actionParam, now);
      // A failing runAction status becomes the first status, and nothing is recorded as started.
      if (result.firstStatus != frames::kAck) {
        status = result.firstStatus;
      } else {
        ++m_stats.actions[m_txNumber];
        if (m_txNumber == kCaptureAction) {
          m_fireStamps.push_back(m_actionArrivalNs);
          // Only the newest kFireHistory capture stamps are kept.
          if (m_fireStamps.size() > kFireHistory)
            m_fireStamps.pop_front();
        }
        // With a 2,000,000 us duration and 500,000 us of notReadyUs, the camera is busy for 2 s
        // and not ready until 2.5 s from now.
        m_busyUntil = now + result.durationUs;
        m_notReadyUntil = m_busyUntil + result.notReadyUs;
        m_secondStatus = result.secondStatus;
      }
    }
    // readReply uses this to decide whether the action moves to its second status.
    m_firstStatus = status;
    record = frames::statusRecord(status);
    applyRecordFaults(record, false);
    return record;
  }
  case Tx::ActionRunning: {
    // This may already be NAK if settleCapture found the picture did not fit; a SecondStatus fault
    // overrides it.
    std::uint8_t status = m_secondStatus;
    if (auto f = m_faults.take(FaultStage::SecondStatus, event))
      status = static_cast<std::uint8_t>(f->value);
    record = frames::statusRecord(status);
    applyRecordFaults(record, false);
    return record;
  }
  case Tx::Register:
    record = frames::registerRecord(m_registerValue);
    applyRecordFaults(record, true);
    return record;
  case Tx::DataRead: {
    const std::size_t length = currentBlockLength();
    const bool last = currentBlockIsLast();
    bool unchecked = m_state.model().uncheckedDataChecksums;
    std::uint32_t overrun = 0;
    // A DataRecord fault either sends the block with unchecked checksums or inflates the length
    // word at offset 66. For example, 4096 plus an overrun of 100 writes 4196, clamped to 0xFFFF.
    if (auto f = m_faults.take(FaultStage::DataRecord, event)) {
      if (f->action == FaultAction::UncheckedChecksum)
        unchecked = true;
      else
        overrun = f->value;
    }
    // The offset is clamped to the object size, so a length of 0 at the end gives an empty
    // payload.
    const std::span<const std::uint8_t> payload(m_object->data() + std::min(m_offset, m_object->size()),
                                                length);
    record =
        frames::dataRecord(last ? frames::kBlockLast : frames::kBlockMiddle, m_sequence, payload, unchecked);
    if (overrun)
      storeLe16(&record[66], static_cast<std::uint16_t>(std::min<std::size_t>(length + overrun, 0xFFFF)));
    // Checksum faults apply only when the record carries a checked checksum.
    applyRecordFaults(record, !unchecked);
    return record;
  }
  }
  return record;
}

Response VeskSimCamera::replyLength() {
  if (m_step != Step::Opened)
    violation("reply length asked outside an open step");
  if (m_tx == Tx::Idle)
    violation("reply length asked with no reply pending");
  // Asking the length builds and caches the reply if needed; a LengthQuery fault can report a
  // different number.
  std::uint32_t length = static_cast<std::uint32_t>(pendingReply().size());
  if (auto f = m_faults.take(FaultStage::LengthQuery, {std::nullopt, m_txKind, m_txNumber}))
    length = f->value;
  // Answer layout: a 32-bit 16, a 16-bit 4, the header word, zeros in bytes 8 to 11, and the reply
  // length at byte 12.
  Bytes data(16, 0);
  storeLe32(&data[0], 16);
  storeLe16(&data[4], 4);
  storeLe16(&data[6], frames::kHeaderWord);
  storeLe32(&data[12], length);
  // LengthRead is the step readReply expects.
  setStep(Step::LengthRead);
  return good(std::move(data));
}

Response VeskSimCamera::readReply(const Request& request) {
  if (m_step != Step::LengthRead)
    violation("reply read without asking its length first");
  const std::uint32_t asked = cdbLength(request.header);
  if (asked != request.header.dataLength)
    violation("0xC2 CDB length " + std::to_string(asked) + " but " +
              std::to_string(request.header.dataLength) + " bytes asked");
  if (m_tx == Tx::Idle)
    violation("reply read with no reply pending");
  const Bytes& reply = pendingReply();
  // Only the smallest of the CDB length, the data length and the reply size is returned.
  const std::size_t take = std::min<std::size_t>({asked, request.header.dataLength, reply.size()});
  Bytes data(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(take));
  // A status stays the answer to further polls until the next command frame.
  switch (m_tx) {
  case Tx::Idle:
  case Tx::Status:
    break;
  // Reading the second status ends the action.
  case Tx::ActionRunning:
    setTx(Tx::Idle);
    break;
  case Tx::ActionFirst:
    // After a successful first status the next poll builds the second status. Any other failure
    // but DC1 stays cached as the answer.
    if (isSuccess(m_firstStatus)) {
      const auto kind = m_txKind;
      const auto number = m_txNumber;
      setTx(Tx::ActionRunning);
      m_txKind = kind;
      m_txNumber = number;
    } else if (m_firstStatus == frames::kDc1) {
      m_replyBuilt = false; // not ready: the next poll asks the camera again
    }
    break;
  case Tx::Register:
  case Tx::DataRead:
    // Marks the reply as read, so the host's status frame can end the register read or advance the
    // data read.
    m_replyRead = true;
    break;
  }
  setStep(Step::ReplyRead);
  return good(std::move(data));
}

Response VeskSimCamera::closeStep() {
  // A step counts as complete after a status frame, a command or data frame, or a reply read.
  if (m_step == Step::Closed || m_step == Step::Opened || m_step == Step::LengthRead)
    violation("step closed before it was complete");
  setStep(Step::Closed);
  // Answers with 14 zero bytes.
  return good(Bytes(14, 0));
}

// ---- the camera's side ----

std::optional<std::uint32_t> VeskSimCamera::readRegister(std::uint8_t reg) {
  // Camera-side methods take m_mutex themselves. Most settle a due capture first, so a finished
  // picture is visible before it is read.
  std::lock_guard lock(m_mutex);
  settleCapture();
  return m_state.readRegister(reg, m_clock->nowUs());
}

bool VeskSimCamera::writeRegister(std::uint8_t reg, std::uint32_t value) {
  std::lock_guard lock(m_mutex);
  // True only when the register write is acknowledged.
  return m_state.writeRegister(reg, value, m_clock->nowUs()) == frames::kAck;
}

std::optional<std::vector<std::uint8_t>> VeskSimCamera::readObject(std::uint8_t object) {
  std::lock_guard lock(m_mutex);
  settleCapture();
  const auto bytes = m_state.readObject(object, m_clock->nowUs());
  if (!bytes)
    return std::nullopt;
  // Returns a copy of the shared object bytes.
  return **bytes;
}

std::size_t VeskSimCamera::pictureCount() {
  std::lock_guard lock(m_mutex);
  settleCapture();
  return m_state.card().pictureCount();
}

std::optional<PictureInfo> VeskSimCamera::picture(std::size_t number) {
  std::lock_guard lock(m_mutex);
  settleCapture();
  const CardPicture* p = m_state.card().picture(number);
  if (!p)
    return std::nullopt;
  return PictureInfo{p->fileName, p->bytes, p->format, p->isProtected};
}

bool VeskSimCamera::addPicture(const std::string& fileName, std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(m_mutex);
  CardPicture p;
  p.fileName = fileName;
  p.bytes = std::make_shared<const Bytes>(std::move(bytes));
  PictureParams thumb;
  // The thumbnail seed comes from the card's total picture count plus 7.
  thumb.seed = static_cast<std::uint32_t>(m_state.card().totalPictureCount() + 7);
  p.thumbnail = std::make_shared<const Bytes>(makeThumbnail(thumb));
  return m_state.card().add(std::move(p));
}

bool VeskSimCamera::copyPicture(std::size_t number) {
  std::lock_guard lock(m_mutex);
  settleCapture();
  const CardPicture* p = m_state.card().picture(number);
  if (!p)
    return false;
  // Copying the record shares the bytes pointers with the original picture rather than duplicating
  // the bytes.
  CardPicture copy = *p;
  return m_state.card().add(std::move(copy));
}

bool VeskSimCamera::takePicture() {
  std::lock_guard lock(m_mutex);
  settleCapture();
  return m_state.takePicture(m_clock->nowUs());
}

bool VeskSimCamera::setProtected(std::size_t number, bool isProtected) {
  std::lock_guard lock(m_mutex);
  CardPicture* p = m_state.card().picture(number);
  if (!p)
    return false;
  p->isProtected = isProtected;
  return true;
}

void VeskSimCamera::setCardPresent(bool present) {
  std::lock_guard lock(m_mutex);
  m_state.card().setPresent(present);
}

void VeskSimCamera::setCardFull() {
  std::lock_guard lock(m_mutex);
  // Setting capacity to the bytes already used leaves no room for another picture.
  m_state.card().setCapacity(m_state.card().usedBytes());
}

void VeskSimCamera::setCardCapacity(std::uint64_t bytes) {
  std::lock_guard lock(m_mutex);
  m_state.card().setCapacity(bytes);
}

void VeskSimCamera::setBattery(int level) {
  std::lock_guard lock(m_mutex);
  m_state.setBattery(level);
}

void VeskSimCamera::setEraseHook(std::function<void(const CardPicture&)> hook) {
  std::lock_guard lock(m_mutex);
  m_state.setEraseHook(std::move(hook));
}

std::vector<std::uint64_t> VeskSimCamera::fireStamps() const {
  std::lock_guard lock(m_mutex);
  // Returns the stamps oldest first, as a copy taken under the lock.
  return {m_fireStamps.begin(), m_fireStamps.end()};
}

} // namespace tarsel::vesksim
