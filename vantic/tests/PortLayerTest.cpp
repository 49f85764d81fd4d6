/*
 * Tests the port layer's C functions against pseudo-terminals and a simulated USB camera. Each
 * serial test points a COM variable at a pty's slave, opens it with ComOpen, then checks the
 * settings the terminal reports and the bytes that cross it both ways. The layer keeps one port
 * for the whole process (PortLayer::instance()), so the fixture closes any handle still open, and
 * several tests check that a second open is refused while one is held. The USB tests point the
 * layer at a socket served by FakeUsbCamera and check the mode chosen from the device's vendor and
 * product.
 */
#include "vantic/PortLayer.h"
#include "vantic/UsbModes.h"
#include "vantic/Vantic.h"

#include "FakeUsbCamera.h"
#include "PtyPair.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

#include <sys/ioctl.h>
#include <termios.h>

using namespace tarsel::vantic;
using tarsel::test::ScopedEnv;
using tarsel::test::TempDir;
using test::Bytes;
using test::FakeUsbCamera;
using test::PtyPair;

namespace {

// Whole milliseconds on the steady clock since `start`, truncated by duration_cast; used to show
// that a read waited for its time-out.
std::int64_t msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

// Reads the line settings through the slave, the same terminal the layer opened by the slave's
// path.
termios settingsOf(const PtyPair& pty) {
  termios t{};
  ::tcgetattr(pty.slave(), &t);
  return t;
}

// Every test leaves the process's one port closed.
class PortTest : public ::testing::Test {
protected:
  // A test that fails before its own ComClose would otherwise leave the one port open, and the
  // next test's ComOpen would return -1.
  void TearDown() override {
    const int handle = PortLayer::instance().openHandle();
    if (handle != -1)
      ComClose(handle);
  }
};

} // namespace

// The device comes from TARSEL_VANTIC_COM1, not from ComOpen's first argument. On success ComOpen
// returns the port number, which is then the handle.
TEST_F(PortTest, SerialOpenIsRawEightNoneOneAndPassesEveryByte) {
  PtyPair pty;
  ScopedEnv com("TARSEL_VANTIC_COM1", pty.slavePath());
  ASSERT_EQ(ComOpen("ignored", 1, 19200, 8, 0, 0, 4096, 4096), 1);

  const termios t = settingsOf(pty);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | IXOFF | INLCR | ISTRIP));
  EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(t.c_oflag & OPOST);

  // Carriage return, line feed, XON, XOFF, interrupt and suspend characters, which a cooked
  // terminal would translate or act on. They arrive unchanged in both directions only if the line
  // is raw.
  const Bytes special{0x00, 0x0D, 0x0A, 0x11, 0x13, 0x1B, 0xFF, 0x03, 0x1A};
  // ComWrite and ComPutc return 1 on success, not a byte count; ComReadTimed returns the number of
  // bytes read.
  ASSERT_EQ(ComWrite(1, special.data(), static_cast<int>(special.size())), 1);
  EXPECT_EQ(pty.receive(special.size(), 2000), special);

  pty.send(special);
  std::uint8_t buffer[32] = {};
  ASSERT_EQ(ComReadTimed(1, buffer, static_cast<int>(special.size()), 100), static_cast<int>(special.size()));
  EXPECT_EQ(Bytes(buffer, buffer + special.size()), special);

  EXPECT_EQ(ComPutc(1, 0x15), 1);
  EXPECT_EQ(pty.receive(1, 2000), Bytes{0x15});
  EXPECT_EQ(ComClose(1), 1);
}

TEST_F(PortTest, SerialReadsEndAtTheirTotalTimeOut) {
  PtyPair pty;
  ScopedEnv com("TARSEL_VANTIC_COM2", pty.slavePath());
  ASSERT_EQ(ComOpen(nullptr, 2, 19200, 8, 0, 0, 0, 0), 2);
  std::uint8_t buffer[16];

  const auto start = std::chrono::steady_clock::now();
  // On an empty line the read waits out its whole time-out. A value of 10 takes at least 95 ms, so
  // the unit is tenths of a second, with 5 ms allowed for clock rounding.
  EXPECT_EQ(ComReadTimed(2, buffer, 10, 10), 0);
  EXPECT_GE(msSince(start), 95);

  // No time-out: the read returns with what is there, nothing.
  EXPECT_EQ(ComReadTimed(2, buffer, 10, 0), 0);

  pty.send({1, 2, 3});
  // Three waiting bytes are returned although ten were asked for.
  EXPECT_EQ(ComReadTimed(2, buffer, 10, 10), 3);

  pty.send({9, 8, 7, 6, 5});
  // Read to quiet once the five bytes have reached the port.
  ASSERT_TRUE(tarsel::test::waitUntil([&] {
    // FIONREAD on the slave counts the bytes queued for reading. Waiting for all five keeps the
    // quiet read from stopping at a gap in the pty's delivery.
    int queued = 0;
    return ::ioctl(pty.slave(), FIONREAD, &queued) == 0 && queued >= 5;
  }));
  // It returns the five bytes, then 0 once drained. A quiet time of 0 gives -1, and so does handle
  // 3, which is not open.
  EXPECT_EQ(ComReadBufToQuiet(2, buffer, 16, 1), 5);
  EXPECT_EQ(ComReadBufToQuiet(2, buffer, 16, 1), 0);
  EXPECT_EQ(ComReadBufToQuiet(2, buffer, 16, 0), -1);
  EXPECT_EQ(ComReadBufToQuiet(3, buffer, 16, 1), -1);
}

TEST_F(PortTest, OnlyOnePortIsOpenAndOnlyItsHandleCloses) {
  PtyPair first;
  PtyPair second;
  ScopedEnv com1("TARSEL_VANTIC_COM1", first.slavePath());
  ScopedEnv com2("TARSEL_VANTIC_COM2", second.slavePath());
  ASSERT_EQ(ComOpen(nullptr, 1, 19200, 8, 0, 0, 0, 0), 1);
  // While port 1 is open, opening port 2 or port 1 again gives -1.
  EXPECT_EQ(ComOpen(nullptr, 2, 19200, 8, 0, 0, 0, 0), -1);
  EXPECT_EQ(ComOpen(nullptr, 1, 19200, 8, 0, 0, 0, 0), -1);
  // Closing a handle that is not open, whether serial 2 or USB 160, fails and leaves port 1
  // working, as the ComPutc after it shows.
  EXPECT_EQ(ComClose(2), -1);
  EXPECT_EQ(ComClose(160), -1);
  EXPECT_EQ(ComPutc(1, 0x42), 1);
  EXPECT_EQ(first.receive(1, 2000), Bytes{0x42});

  // Another holder of the same device is refused while the port is open.
  PortLayer other;
  // A separate PortLayer is refused the device while the process's instance holds it.
  EXPECT_EQ(other.open(1, 19200, 8), -1);
  // The refused open left the terminal's exclusive mode to its holder.
  int exclusive = 0;
  // TIOCGEXCL reads the terminal's exclusive flag; a value of 1 shows the refused open did not
  // clear it.
  ASSERT_EQ(::ioctl(PortLayer::instance().serialFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);

  EXPECT_EQ(ComClose(1), 1);
  EXPECT_EQ(ComClose(1), -1);
  // After the close, the other instance can open and close the same device.
  EXPECT_EQ(other.open(1, 19200, 8), 1);
  EXPECT_EQ(other.close(1), 1);
  // Re-opening after a close works (the exclusive mode was dropped).
  EXPECT_EQ(ComOpen(nullptr, 1, 19200, 8, 0, 0, 0, 0), 1);
}

TEST_F(PortTest, FailedOpensLeaveNothingOpen) {
  PtyPair pty;
  ScopedEnv com1("TARSEL_VANTIC_COM1", pty.slavePath());
  ScopedEnv com3("TARSEL_VANTIC_COM3", "/dev/null");
  ScopedEnv com4("TARSEL_VANTIC_COM4", "/nonexistent/tty");
  // 12345 is no supported baud, /dev/null is not a terminal, and the COM4 path does not exist.
  // Ports 0, 10 and 58 have no device named here.
  EXPECT_EQ(ComOpen(nullptr, 1, 12345, 8, 0, 0, 0, 0), -1);
  EXPECT_EQ(ComOpen(nullptr, 3, 19200, 8, 0, 0, 0, 0), -1);
  EXPECT_EQ(ComOpen(nullptr, 4, 19200, 8, 0, 0, 0, 0), -1);
  EXPECT_EQ(ComOpen(nullptr, 0, 19200, 8, 0, 0, 0, 0), -1);
  EXPECT_EQ(ComOpen(nullptr, 10, 19200, 8, 0, 0, 0, 0), -1);
  EXPECT_EQ(ComOpen(nullptr, 58, 19200, 8, 0, 0, 0, 0), -1);
  // None of the failures left a handle behind, so the valid open after them succeeds.
  EXPECT_EQ(PortLayer::instance().openHandle(), -1);
  EXPECT_EQ(ComOpen(nullptr, 1, 19200, 8, 0, 0, 0, 0), 1);
}

TEST_F(PortTest, BaudAndFlowChangesReachTheLine) {
  PtyPair pty;
  ScopedEnv com("TARSEL_VANTIC_COM1", pty.slavePath());
  ASSERT_EQ(ComOpen(nullptr, 1, 19200, 8, 0, 0, 0, 0), 1);

  const std::pair<int, speed_t> speeds[] = {{9600, B9600},     {38400, B38400},   {57600, B57600},
                                            {115200, B115200}, {230400, B230400}, {19200, B19200}};
  // Each baud must set both the output and the input speed. The list ends at 19200, the speed the
  // line was opened with.
  for (const auto& [baud, speed] : speeds) {
    EXPECT_EQ(ComSetBaud(1, baud), 1);
    const termios t = settingsOf(pty);
    EXPECT_EQ(cfgetospeed(&t), speed) << baud;
    EXPECT_EQ(cfgetispeed(&t), speed) << baud;
  }
  EXPECT_EQ(ComSetBaud(1, 12345), -1);

  // Flow mode 0 gives RTS/CTS with no software flow, and 1 gives XON/XOFF without RTS/CTS. Mode 7
  // gives XON/XOFF as 1 does, and 2 gives neither.
  ASSERT_EQ(ComSetFlow(1, 0), 1);
  EXPECT_TRUE(settingsOf(pty).c_cflag & CRTSCTS);
  EXPECT_FALSE(settingsOf(pty).c_iflag & (IXON | IXOFF));
  ASSERT_EQ(ComSetFlow(1, 1), 1);
  EXPECT_FALSE(settingsOf(pty).c_cflag & CRTSCTS);
  EXPECT_EQ(settingsOf(pty).c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  ASSERT_EQ(ComSetFlow(1, 7), 1);
  EXPECT_EQ(settingsOf(pty).c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  ASSERT_EQ(ComSetFlow(1, 2), 1);
  EXPECT_FALSE(settingsOf(pty).c_cflag & CRTSCTS);
  EXPECT_FALSE(settingsOf(pty).c_iflag & (IXON | IXOFF));

  // The USB handle takes no line settings.
  EXPECT_EQ(ComSetBaud(160, 57600), 1);
  EXPECT_EQ(ComSetFlow(160, 0), 1);
  EXPECT_EQ(ComSleepMS(160, 100000), 1);
  EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(settingsOf(pty))), static_cast<speed_t>(B19200));
  EXPECT_EQ(ComGetHandle(0), PortLayer::instance().serialFd());
}

TEST(UsbModes, ModeTableFollowsVendorAndProduct) {
  struct Row {
    std::uint16_t vendor;
    std::uint16_t product;
    bool preRead;
    bool large;
  };
  // The last row, a vendor found in no other row, gets large blocks without a pre-read.
  const Row rows[] = {
      {0x04B8, 0x0401, false, false}, {0x04B8, 0x0402, false, false}, {0x04B8, 0x0403, true, true},
      {0x04B8, 0x0500, false, true},  {0x0474, 0x0001, false, true},  {0x04B0, 0x0102, true, true},
      {0x04B0, 0x0103, true, true},   {0x04B0, 0x0104, false, true},  {kCameraVendorId, 0x0100, true, true},
      {0x1234, 0x0100, false, true},
  };
  for (const Row& row : rows) {
    const UsbMode mode = usbModeFor(row.vendor, row.product);
    EXPECT_EQ(mode.preReadRequest, row.preRead) << std::hex << row.vendor << ":" << row.product;
    EXPECT_EQ(mode.largeBlocks, row.large) << std::hex << row.vendor << ":" << row.product;
  }
}

TEST_F(PortTest, UsbStandInOpensWithTheDescriptorsModeAndBoundsItsReads) {
  TempDir dir;
  const std::string path = dir.file("usb.sock");
  // The "sim:" prefix makes the layer reach the USB device through the socket at `path`.
  ScopedEnv usb("TARSEL_VANTIC_USB", "sim:" + path);
  PtyPair pty;
  ScopedEnv com("TARSEL_VANTIC_COM1", pty.slavePath());

  for (const auto& [product, preRead, large] :
       {std::tuple{0x0402, 0, 0}, std::tuple{0x0403, 1, 1}, std::tuple{0x0500, 0, 1}}) {
    // The fake camera answers each transfer with an echo of it followed by a separate 0x06
    // transfer. It answers 'q' with nothing, which makes the line silent.
    FakeUsbCamera camera(path, 0x04B8, static_cast<std::uint16_t>(product), [](const Bytes& in) {
      if (in == Bytes{'q'})
        return std::vector<Bytes>{};
      return std::vector<Bytes>{in, Bytes{0x06}};
    });
    CamUsbDeviceRecord record{};
    // ComUsbOpen fills the record with the device's IDs and the mode flags chosen for it.
    ASSERT_EQ(ComUsbOpen("ignored", 160, &record), 160);
    EXPECT_EQ(record.vendorId, 0x04B8);
    EXPECT_EQ(record.productId, product);
    EXPECT_EQ(record.preReadRequest, preRead);
    EXPECT_EQ(record.largeBlocks, large);
    // While USB is open, a serial open and a second USB open are both refused.
    EXPECT_EQ(ComOpen(nullptr, 1, 19200, 8, 0, 0, 0, 0), -1);
    EXPECT_EQ(ComUsbOpen(nullptr, 160, &record), -1);

    const int preReadsBefore = PortLayer::instance().preReadCount();
    const Bytes hello{1, 2, 3, 4, 5};
    ASSERT_EQ(ComWrite(160, hello.data(), 5), 1);
    std::uint8_t buffer[8] = {};
    // A transfer longer than asked for is handed out in pieces, never overflowing.
    EXPECT_EQ(ComReadTimed(160, buffer, 2, 100), 2);
    EXPECT_EQ(ComReadTimed(160, buffer + 2, 8, 100), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 5), hello);
    EXPECT_EQ(ComReadTimed(160, buffer, 8, 100), 1);
    EXPECT_EQ(buffer[0], 0x06);

    // Silence: the read ends (with 0) at its time-out instead of blocking.
    ASSERT_EQ(ComPutc(160, 'q'), 1);
    EXPECT_EQ(ComReadTimed(160, buffer, 8, 5), 0);
    // In the pre-read mode this silent read made four pre-read requests; otherwise it made none.
    EXPECT_EQ(PortLayer::instance().preReadCount() - preReadsBefore, preRead ? 4 : 0);

    camera.stop();
    // Once the camera stops, the read gives -2, which differs from the 0 a silent but live link
    // gives.
    EXPECT_EQ(ComReadTimed(160, buffer, 8, 100), -2);
    EXPECT_EQ(ComClose(160), 1);
  }
  CamUsbDeviceRecord record{};
  // With no fake camera serving the socket, ComUsbOpen fails and nothing stays open.
  EXPECT_EQ(ComUsbOpen(nullptr, 160, &record), -1);
  EXPECT_EQ(PortLayer::instance().openHandle(), -1);
}

TEST_F(PortTest, RawAccessOpensAtNineteenTwoHundredAndReportsTheCamerasNak) {
  PtyPair pty;
  ScopedEnv com("TARSEL_VANTIC_COM2", pty.slavePath());
  // Cam_push_comm_open with 0 opens at 19200, and the empty read below shows these bytes were
  // discarded.
  pty.send({1, 2, 3}); // pending input is read away on opening
  ASSERT_EQ(Cam_push_comm_open(2, 0), 0);
  EXPECT_EQ(Cam_get_state(), CAM_STATE_OPEN);
  EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(settingsOf(pty))), static_cast<speed_t>(B19200));
  EXPECT_EQ(Cam_get_com_handle(), PortLayer::instance().serialFd());
  EXPECT_GE(Cam_get_com_handle(), 0);
  std::uint8_t buffer[4];
  EXPECT_EQ(ComReadTimed(2, buffer, 4, 1), 0);

  // With 2 it reads the camera's answer: 0 when nothing comes or an ACK comes, CAM_NAK_RESPONSE on
  // a NAK.
  EXPECT_EQ(Cam_push_comm_open(2, 2), 0); // nothing came
  pty.send({0x15});
  EXPECT_EQ(Cam_push_comm_open(2, 2), CAM_NAK_RESPONSE);
  pty.send({0x06});
  EXPECT_EQ(Cam_push_comm_open(2, 2), 0);
  EXPECT_EQ(Cam_push_comm_open(2, 9), 0);

  // With 1 it closes the port, so no handle remains.
  EXPECT_EQ(Cam_push_comm_open(2, 1), 0);
  EXPECT_EQ(PortLayer::instance().openHandle(), -1);
  EXPECT_EQ(Cam_get_com_handle(), -1);

  // Ports without a COM name are refused, never opened.
  EXPECT_EQ(Cam_push_comm_open(10, 0), CAM_NO_PORT);
  EXPECT_EQ(Cam_push_comm_open(0, 0), CAM_NO_PORT);
  EXPECT_EQ(Cam_get_state(), CAM_STATE_CLOSED);
  // These exports return 0, and Cam_reset_dll ends the test.
  EXPECT_EQ(Cam_setup_monitor(1), 0);
  EXPECT_EQ(Cam_set_debug(1), 0);
  EXPECT_EQ(Cam_get_raw_file(1, 2), 0);
  Cam_reset_dll();
}
