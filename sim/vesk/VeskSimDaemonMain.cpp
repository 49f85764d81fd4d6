// vesk-simd: serves the camera-link simulator on a folder of Unix sockets
// until SIGTERM or SIGINT; "vesk-simd ctl ..." sends one control command.
#include "sim/vesk/VeskSimCamera.h"
#include "sim/vesk/VeskSimConfig.h"
#include "sim/vesk/VeskSimEngine.h"
#include "sim/vesk/VeskSimRealClock.h"
#include "sim/vesk/VeskSimServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tarsel::vesksim;

namespace {

// Set only after the server has started and cleared once run() returns, so the signal handler
// either sees no server or a live one; being atomic, the handler reads the whole pointer.
std::atomic<VeskSimServer*> g_server{nullptr};
// Records a stop request even when no server is known yet; main checks it right after publishing
// the server, so a signal that arrives during start-up is not lost.
std::atomic<bool> g_stopSignalled{false};

// The flag is stored before the pointer is read, so a signal that lands while main publishes the
// server is caught either here or by main's later check of the flag.
void onSignal(int) {
  g_stopSignalled.store(true);
  if (VeskSimServer* server = g_server.load())
    server->requestStop();
}

// The camera clock shows wall time where the daemon runs, without a zone.
std::int64_t localWallSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // tm_gmtoff is the zone's offset in seconds east of UTC, so at 10:00 UTC in a UTC+2 zone the
  // result reads as 12:00 when treated as UTC.
  return static_cast<std::int64_t>(now) + parts.tm_gmtoff;
}

// Joins the command words with single spaces, sends them as one newline-ended line and prints the
// single-line answer. Returns 0 for an answer beginning "ok", 1 for any other answer and 2 when
// the socket cannot be reached.
int sendControlCommand(const DaemonSetup& setup) {
  std::string line;
  for (const std::string& w : setup.controlCommand)
    line += (line.empty() ? "" : " ") + w;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating NUL in sun_path, hence >= rather than >.
  if (setup.controlPath.empty() || setup.controlPath.size() >= sizeof address.sun_path) {
    std::cerr << "vesk-simd: no usable control socket path (--control or --dir)\n";
    return 2;
  }
  // size() + 1 copies the terminating NUL as well.
  std::memcpy(address.sun_path, setup.controlPath.c_str(), setup.controlPath.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // connect runs only when socket succeeded, so errno comes from whichever call failed.
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::cerr << "vesk-simd: " << setup.controlPath << ": " << std::strerror(errno) << "\n";
    if (fd >= 0)
      ::close(fd);
    return 2;
  }
  line += "\n";
  std::string answer;
  // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, since this path
  // never ignores SIGPIPE. On a short send nothing is read: an empty line is printed and the exit
  // code is 1.
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
    // The answer is one line; an object's hex runs to megabytes.
    char chunk[65536];
    ssize_t got = 0;
    // Ends at end of stream, on an error, or after the chunk holding the first newline; bytes
    // after that newline are dropped.
    while ((got = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
      const std::string_view part(chunk, static_cast<std::size_t>(got));
      const std::size_t newline = part.find('\n');
      answer.append(part.substr(0, newline));
      if (newline != std::string_view::npos)
        break;
    }
  }
  ::close(fd);
  std::cout << answer << "\n";
  // A prefix test: "ok 3" gives 0, while "error" or an empty answer gives 1.
  return answer.rfind("ok", 0) == 0 ? 0 : 1;
}

// Only the low byte is printed, so 0x1AB gives "AB".
std::string hexByte(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", v & 0xFFu);
  return text;
}

std::string logLine(const LogEntry& e) {
  char time[32];
  // timeUs is printed as seconds with six decimals: 1500000 gives "1.500000".
  std::snprintf(time, sizeof time, "%.6f", static_cast<double>(e.timeUs) / 1e6);
  std::string line = time;
  line += e.device == kControlDevice ? " control" : " dev" + std::to_string(e.device);
  const RequestHeader& h = e.request->header;
  if (h.kind == RequestKind::DeviceControl) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", h.controlCode);
    line += std::string(" ioctl=") + code;
  } else {
    line += " cdb=";
    // Bounded by the array too, so a cdbLength larger than the array cannot read past it.
    for (std::size_t i = 0; i < h.cdbLength && i < h.cdb.size(); ++i)
      line += hexByte(h.cdb[i]);
  }
  line += " len=" + std::to_string(h.dataLength) + " timeout=" + std::to_string(h.timeoutMs);
  // For a 0xC1 frame of at least 70 bytes, byte 64 is logged; when it is 0x1B, bytes 68 and 69 are
  // added. A 65-byte 0xC1 transfer is logged as a status byte instead.
  if (h.kind == RequestKind::ScsiPassThrough && h.cdb[0] == 0xC1 && e.request->data.size() >= 70) {
    const auto& d = e.request->data;
    line += " frame=" + hexByte(d[64]) +
            (d[64] == 0x1B ? " kind=" + std::to_string(d[68]) + " no=" + std::to_string(d[69]) : "");
  } else if (h.kind == RequestKind::ScsiPassThrough && h.cdb[0] == 0xC1 && e.request->data.size() == 65) {
    line += " status=" + hexByte(e.request->data[64]);
  }
  const Response& r = *e.response;
  switch (r.kind) {
  case Response::Kind::Reply:
    line += " -> error=" + std::to_string(r.reply.header.error) +
            " scsi=" + std::to_string(r.reply.header.scsiStatus) +
            " data=" + std::to_string(r.reply.data.size());
    break;
  case Response::Kind::Silence:
    line += " -> silence";
    break;
  case Response::Kind::Close:
    line += " -> close";
    break;
  case Response::Kind::TruncatedThenClose:
    line += " -> truncated at " + std::to_string(r.truncateAt);
    break;
  }
  return line;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  DaemonSetup setup;
  std::string error;
  // Parse errors exit with 2. Help, the model list and control mode all return before any engine
  // is built.
  if (!VeskSimConfig::parseArguments(args, setup, error)) {
    std::cerr << "vesk-simd: " << error << "\n(vesk-simd --help for the options)\n";
    return 2;
  }
  if (setup.help) {
    std::cout << VeskSimConfig::helpText();
    return 0;
  }
  if (setup.listModels) {
    for (const std::string& name : builtinModelNames())
      std::cout << name << "  \"" << builtinModel(name)->product << "\"\n";
    return 0;
  }
  if (!setup.controlCommand.empty())
    return sendControlCommand(setup);

  auto clock = std::make_shared<VeskSimRealClock>(setup.speed);
  VeskSimEngine engine(clock);
  // The camera clock starts at the local wall time and then runs on the simulator clock at
  // setup.speed.
  engine.setCameraClockStart(localWallSeconds());
  for (const DeviceSetup& d : setup.devices) {
    int index = 0;
    switch (d.kind) {
    case DeviceKind::Camera:
      index = engine.addCamera(d.model, d.card);
      break;
    case DeviceKind::Disk:
      index = engine.addDisk(d.product);
      break;
    // Every kind other than camera or disk becomes a failing node carrying d.error.
    default:
      index = engine.addFailingNode(d.error);
      break;
    }
    // The device still takes its index, so later indices and fault targets do not move; it is just
    // absent at start.
    if (d.unplugged)
      engine.unplug(index);
    // A picture the host erases is kept as a file first, to compare with what the host saved;
    // numbered in erase order, since a card's file names come round again after 9999. It is
    // written under a hidden name and renamed once whole: a kept file that appears is whole.
    if (!setup.keptDir.empty() && d.kind == DeviceKind::Camera) {
      const std::string folder = setup.keptDir + "/";
      // Each camera's lambda has its own copy of kept, so every camera numbers its erasures from
      // 1. For example, the third erase on camera 0 of "SIM_0002.JPG" is written as
      // ".0-000003-SIM_0002.JPG" and renamed to "0-000003-SIM_0002.JPG".
      engine.camera(index)->setEraseHook([folder, index, kept = 0u](const CardPicture& picture) mutable {
        char number[32];
        std::snprintf(number, sizeof number, "%d-%06u-", index, ++kept);
        // A card's name is any text the control channel gave: it stays a name in the folder.
        std::string name = number + picture.fileName;
        // Slashes become underscores, so the file lands directly in the kept folder and never in a
        // subfolder.
        std::replace(name.begin(), name.end(), '/', '_');
        const std::string writing = folder + "." + name;
        std::ofstream out(writing, std::ios::binary);
        if (out && picture.bytes)
          out.write(reinterpret_cast<const char*>(picture.bytes->data()),
                    static_cast<std::streamsize>(picture.bytes->size()));
        out.close();
        // Renaming happens only when every write succeeded. On failure the hidden file stays in
        // place and only the message is printed.
        if (!out || std::rename(writing.c_str(), (folder + name).c_str()) != 0)
          std::cerr << "vesk-simd: cannot keep " << folder << name << '\n';
      });
    }
  }
  // Faults are applied after all devices exist, so any device index from the setup can be
  // targeted. An unknown index ends the daemon with 2.
  for (const FaultSetup& f : setup.faults) {
    if (!engine.injectFault(f.device, f.fault)) {
      std::cerr << "vesk-simd: fault for a device that does not exist: " << f.device << "\n";
      return 2;
    }
  }

  std::ofstream logFile;
  std::mutex logMutex;
  if (!setup.logPath.empty()) {
    logFile.open(setup.logPath, std::ios::app);
    if (!logFile) {
      std::cerr << "vesk-simd: " << setup.logPath << ": cannot be written\n";
      return 2;
    }
    // The callback captures logFile and logMutex by reference, and both live only in main, so it
    // must be removed before they go away.
    engine.setRequestLog([&logFile, &logMutex](const LogEntry& e) {
      // Formatting happens outside the lock, so only the write and the flush are serialised.
      // Flushing after each line keeps the file current while the daemon runs.
      const std::string line = logLine(e);
      std::lock_guard lock(logMutex);
      logFile << line << '\n';
      logFile.flush();
    });
  }

  // sa_flags stays zero, so SA_RESTART is not set.
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // With SIGPIPE ignored, a write to a client that has gone returns an error instead of ending the
  // daemon.
  std::signal(SIGPIPE, SIG_IGN);

  VeskSimServer server(engine, setup.dir, setup.controlPath);
  if (!server.start(error)) {
    std::cerr << "vesk-simd: " << error << "\n";
    return 1;
  }
  g_server = &server;
  if (g_stopSignalled.load()) // a signal that came before the server was known
    server.requestStop();

  std::cout << "vesk-simd: ready, " << engine.deviceCount() << " devices in " << setup.dir << std::endl;
  // Blocks until requestStop is called, by the signal handler or otherwise.
  server.run();
  // Cleared before server is destroyed, so a late signal does not reach a destroyed object.
  g_server = nullptr;
  // engine was declared before logFile and logMutex, so it outlives them; without this, a late
  // request would write through references to destroyed objects.
  engine.setRequestLog(nullptr);
  std::cout << "vesk-simd: stopped" << std::endl;
  return 0;
}
