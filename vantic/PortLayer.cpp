/*
 * Puts one camera handle over either a USB transport or a serial port, with at most one open at a
 * time as recorded in m_handle. Each call routes first by whether the handle is the open USB one,
 * then by whether it is the open serial port. On USB, baud, flow and sleep calls succeed without
 * acting. Reads turn units into milliseconds, and USB reads may send a pre-read request first if
 * the device record asks for it.
 */
#include "vantic/PortLayer.h"

#include "platform/Win32Error.h"
#include "vantic/Tick.h"
#include "vantic/UsbModes.h"

#include <algorithm>

namespace tarsel::vantic {

namespace {

constexpr int kQuietByteTimeoutMs = 10;

// Units are tens of milliseconds, so 3 units give 30 ms; zero or negative units give 2 ms.
int timeoutOfUnits(int units) {
  return units > 0 ? units * 10 : 2;
}

} // namespace

PortLayer::~PortLayer() {
  if (m_usb)
    m_usb->close();
  m_serial.close();
}

PortLayer& PortLayer::instance() {
  static PortLayer layer;
  return layer;
}

int PortLayer::usbOpen(int handleValue, CamUsbDeviceRecord* record) {
  // Refused while any handle, USB or serial, is open. The value -1 is never taken as a handle.
  if (m_handle != -1 || handleValue == -1)
    return -1;
  std::unique_ptr<UsbTransport> usb = UsbTransport::create();
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  if (!usb || !usb->open(vendor, product))
    return -1;
  if (record) {
    const UsbMode mode = usbModeFor(vendor, product);
    record->vendorId = vendor;
    record->productId = product;
    record->preReadRequest = mode.preReadRequest ? 1 : 0;
    record->largeBlocks = mode.largeBlocks ? 1 : 0;
  }
  m_usb = std::move(usb);
  // The caller's record is kept by pointer and read on every USB read, so it must outlive the open
  // handle; close clears the pointer.
  m_record = record;
  m_handle = handleValue;
  return handleValue;
}

int PortLayer::open(int port, int baud, int dataBits) {
  // Only COM1..COM9 have a name; anything else is refused, never made into one.
  if (port < 1 || port > 9 || port == CAM_PORT_USB || m_handle != -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!m_serial.open(SerialPort::devicePath(port), baud, dataBits))
    return -1;
  m_handle = port;
  return port;
}

int PortLayer::close(int handle) {
  if (handle == -1 || handle != m_handle)
    return -1;
  m_handle = -1;
  // A USB close always reports 1, because the transport's close result is not checked.
  if (m_usb) {
    m_usb->close();
    m_usb.reset();
    m_record = nullptr;
    return 1;
  }
  return m_serial.close() ? 1 : -1;
}

int PortLayer::usbRead(std::uint8_t* buffer, int count, int timeoutMs) {
  if (m_record && m_record->preReadRequest == 1) {
    ++m_preReads;
    // -2 marks a USB transport failure, apart from -1 for bad arguments or a handle that is not
    // open.
    if (!m_usb->preRead())
      return -2;
  }
  const int n = m_usb->read(buffer, static_cast<std::size_t>(count), timeoutMs);
  return n < 0 ? -2 : n;
}

int PortLayer::readTimed(int handle, std::uint8_t* buffer, int count, int units) {
  if (count < 0 || (!buffer && count > 0))
    return -1;
  if (m_usb && handle == m_handle)
    return usbRead(buffer, count, timeoutOfUnits(units));
  // A USB handle that is not open reads as a transport failure (-2); any other wrong handle gives
  // -1.
  if (!isSerialOpen(handle))
    return handle == CAM_PORT_USB ? -2 : -1;
  return m_serial.read(buffer, static_cast<std::size_t>(count), timeoutOfUnits(units));
}

int PortLayer::readToQuiet(int handle, int units) {
  if (m_usb && handle == m_handle) {
    // USB drains with a single read into scratch and returns that read's count, or -2, rather than
    // looping until quiet.
    std::uint8_t scratch[kLargeScratch];
    return usbRead(scratch, sizeof(scratch), timeoutOfUnits(units));
  }
  if (!isSerialOpen(handle) || units <= 0)
    return -1;
  // Bounded: a line that never falls quiet must not hold the caller forever.
  const std::int64_t limit = Tick::nowMs() + kQuietLimitMs;
  int discarded = 0;
  std::uint8_t byte = 0;
  // Each byte waits at most 10 ms, so the loop ends at the first 10 ms gap or at the 5 s limit,
  // whichever comes first.
  while (Tick::nowMs() < limit && m_serial.read(&byte, 1, kQuietByteTimeoutMs) == 1)
    ++discarded;
  return discarded;
}

int PortLayer::write(int handle, const std::uint8_t* bytes, int count) {
  if (count < 0 || (!bytes && count > 0))
    return -1;
  if (m_usb && handle == m_handle)
    return m_usb->write(bytes, static_cast<std::size_t>(count)) ? 1 : -2;
  if (!isSerialOpen(handle))
    return handle == CAM_PORT_USB ? -2 : -1;
  return m_serial.write(bytes, static_cast<std::size_t>(count)) ? 1 : -1;
}

int PortLayer::setBaud(int handle, int baud) {
  if (handle == CAM_PORT_USB || (m_usb && handle == m_handle))
    return 1;
  if (!isSerialOpen(handle))
    return -1;
  return m_serial.setBaud(baud) ? 1 : -1;
}

int PortLayer::setFlow(int handle, int kind) {
  if (handle == CAM_PORT_USB || (m_usb && handle == m_handle))
    return 1;
  if (!isSerialOpen(handle))
    return -1;
  return m_serial.setFlow(kind) ? 1 : -1;
}

int PortLayer::sleepMs(int handle, int milliseconds) {
  if (handle == CAM_PORT_USB || (m_usb && handle == m_handle))
    return 1;
  Tick::sleepMs(milliseconds);
  return 1;
}

void PortLayer::shortPause(int handle) {
  if (handle == CAM_PORT_USB || (m_usb && handle == m_handle))
    return;
  Tick::sleepUs(1100);
}

} // namespace tarsel::vantic
