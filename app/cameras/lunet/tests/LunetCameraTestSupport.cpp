/*
 * Prepares each Lunet camera test case against a camera simulator process. SetUp writes the
 * simulator's config, starts the simulator, points the USB and COM environment variables at it,
 * registers libLunet.so and initialises a CLunetWr. TearDown frees the camera, the wrapper and the
 * simulator in that order. The other helpers read the simulator's registers or the camera's error
 * log, or hash bytes.
 */
#include "LunetCameraTestSupport.h"

#include "app/cameras/lunet/LunetSdkWrapper.h"
#include "env/CamStorageDir.h"
#include "platform/testsupport/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QCryptographicHash>

namespace tarsel::lunet::test {

std::string LunetCameraTest::cameraConfig() const {
  // The JSON that SetUp writes to camera.json and hands to the simulator through --config.
  return R"({"picture_count": 1, "picture_size": 9000, "texts": {"22": "SIMCAM", "27": "VC320"}})";
}

void LunetCameraTest::SetUp() {
  // No options or model files of an earlier case or run.
  tarsel::test::forgetEarlierSettingsAndData();
  if (!vantic::test::SimProcess::pythonAvailable())
    GTEST_SKIP() << "the camera simulator cannot run here";
  tarsel::test::writeFile(m_dir.file("camera.json"), cameraConfig());
  m_sim = std::make_unique<vantic::test::SimProcess>(std::vector<std::string>{
      "--usb", m_dir.file("usb.sock"), "--time-scale", "0", "--config", m_dir.file("camera.json")});
  ASSERT_TRUE(m_sim->ready());
  m_usb.emplace("TARSEL_VANTIC_USB", "sim:" + m_sim->endpoint());
  for (const char* name :
       {"TARSEL_VANTIC_COM1", "TARSEL_VANTIC_COM2", "TARSEL_VANTIC_COM3", "TARSEL_VANTIC_COM4"})
    ::setenv(name, m_dir.file("no-tty").c_str(), 1);
  std::filesystem::create_directories(m_dir.file("com"));
  m_classes.emplace("TARSEL_COM_PATH", m_dir.file("com"));
  const auto registered = tarsel::test::runProgram(
      {tarsel::test::binDir() + "/tarselregsvr", tarsel::test::binDir() + "/libLunet.so"});
  // Registration has to succeed before the camera object is made further down.
  ASSERT_EQ(registered.exitCode, 0);
  // Removed so that errorLog() shows only what this case writes.
  std::filesystem::remove(errorLogPath());
  GetLunetSdkWrapper(m_settings.get());
  beforeInit();
  m_camera = std::make_unique<CLunetWr>();
  // A failed initialisation prints the error log to explain itself.
  ASSERT_EQ(m_camera->InitCameraObject(nullptr, window()), 0) << errorLog();
  m_sim->takeLog();
}

void LunetCameraTest::TearDown() {
  // The camera goes before the wrapper is released, and both go before the simulator they talk to.
  m_camera.reset();
  ReleaseLunetSdkWrapper();
  m_sim.reset();
}

std::string LunetCameraTest::errorLogPath() const {
  return std::string(CCamDataDir().GetPath()) + "/ErrorLog.txt";
}

std::string LunetCameraTest::errorLog() const {
  return std::filesystem::exists(errorLogPath()) ? tarsel::test::readFile(errorLogPath()) : std::string();
}

int LunetCameraTest::actionsDone(int action) {
  int count = 0;
  // The answer must outlive the loop over its members.
  const vantic::test::Json answer = m_sim->registers();
  for (const vantic::test::Json& done : answer["actions_done"].items)
    count += done[0].integer() == action;
  return count;
}

int LunetCameraTest::openConnections(int expected) {
  // The simulator notices a closed connection a moment later.
  int open = -1;
  // Polls up to 400 times, 5 ms apart (about 2 s), and returns the last count seen even when it
  // never matched.
  for (int round = 0; round < 400; ++round) {
    open = static_cast<int>(m_sim->registers()["link"]["open_connections"].integer());
    if (open == expected)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return open;
}

int LunetCameraTest::usbConnections() {
  return static_cast<int>(m_sim->registers()["link"]["connections"].integer());
}

std::string sha256Hex(const void* bytes, std::size_t size) {
  const QByteArray data(static_cast<const char*>(bytes), static_cast<qsizetype>(size));
  // Lowercase hex digest of 64 characters.
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace tarsel::lunet::test
