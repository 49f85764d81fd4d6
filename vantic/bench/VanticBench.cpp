// Download throughput of the camera library over a serial line, measured
// against the camera simulator with its real line pacing, next to the line's
// limit (baud / 10 bytes per second). Not a test: it prints its numbers.
// The whole call's rate includes the protocol's fixed waits before each
// command; the block transfer's rate is timed from the first progress report
// to the last, over the share of the picture reported between them.
//
// The simulator is a python program: on a busy machine it answers late, and
// the line stands idle for reasons of its own. Its byte log (--log; stamps
// on the same monotonic clock) tells how long: from its reading of the
// library's last bytes to its first byte of the answer, and, inside an
// answer, every stretch where it fell so far behind its pacing that it gave
// the lost time up (5 ms or more). The block transfer is also given against
// the line rate with that idle time taken out.
//
//   vantic_bench [--size BYTES] [--speed INDEX] [--simulator PATH] [--python PATH]
#include "vantic/Vantic.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Simulator {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  std::string slave;
};

bool startSimulator(Simulator& sim, const std::string& python, const std::string& script,
                    const std::string& config, const std::string& log) {
  int toChild[2];
  int fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
    return false;
  sim.pid = ::fork();
  if (sim.pid == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    ::execlp(python.c_str(), python.c_str(), script.c_str(), "--serial", "--config", config.c_str(), "--log",
             log.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  sim.in = toChild[1];
  sim.out = fromChild[0];
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{sim.out, POLLIN, 0};
    if (::poll(&pfd, 1, 200) <= 0)
      continue;
    char chunk[256];
    const ssize_t n = ::read(sim.out, chunk, sizeof(chunk));
    if (n <= 0)
      break;
    line.append(chunk, static_cast<std::size_t>(n));
  }
  const std::string prefix = "SERIAL ";
  if (line.rfind(prefix, 0) != 0)
    return false;
  sim.slave = line.substr(prefix.size(), line.find('\n') - prefix.size());
  return true;
}

void stopSimulator(Simulator& sim) {
  if (sim.in >= 0)
    ::close(sim.in);
  if (sim.pid > 0) {
    for (int i = 0; i < 200 && ::waitpid(sim.pid, nullptr, WNOHANG) == 0; ++i)
      ::usleep(10000);
    ::kill(sim.pid, SIGKILL);
    ::waitpid(sim.pid, nullptr, 0);
  }
  if (sim.out >= 0)
    ::close(sim.out);
}

constexpr const char* kUsage =
    "usage: vantic_bench [--size BYTES] [--speed 1..6] [--simulator PATH] [--python PATH]\n";

// Times of the first and the last progress report, with their percentages.
struct ProgressSpan {
  std::chrono::steady_clock::time_point first;
  std::chrono::steady_clock::time_point last;
  int firstPercent = -1;
  int lastPercent = -1;
};

int onProgress(intptr_t userValue, int, short percent) {
  auto& span = *reinterpret_cast<ProgressSpan*>(userValue);
  const auto now = std::chrono::steady_clock::now();
  if (span.firstPercent < 0) {
    span.first = now;
    span.firstPercent = percent;
  }
  span.last = now;
  span.lastPercent = percent;
  return 1;
}

std::int64_t microseconds(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// The time, in seconds, within [from, to] (microseconds) in which the
// simulator's log shows the line idle for the simulator's sake (see above).
double simulatorIdleSeconds(const std::string& logPath, std::int64_t from, std::int64_t to, int baud) {
  constexpr std::int64_t kGivenUp = 5000; // the simulator's pacing gives up lateness past 5 ms
  const double byteUs = 10.0 * 1e6 / baud;
  std::ifstream log(logPath);
  std::int64_t idle = 0;
  std::int64_t lastRx = -1;
  double lineFree = 0;
  bool inAnswer = false;
  const auto count = [&](std::int64_t start, std::int64_t end) {
    idle += std::max<std::int64_t>(0, std::min(end, to) - std::max(start, from));
  };
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    std::int64_t t = 0;
    std::string direction;
    std::string hex;
    if (!(fields >> t >> direction >> hex) || (direction != "rx" && direction != "tx"))
      continue;
    if (direction == "rx") {
      lastRx = t;
      inAnswer = false;
      continue;
    }
    if (!inAnswer && lastRx >= 0) {
      count(lastRx, t);
      lineFree = static_cast<double>(t);
    } else if (inAnswer && static_cast<double>(t) > lineFree + kGivenUp) {
      count(static_cast<std::int64_t>(lineFree), t);
      lineFree = static_cast<double>(t);
    }
    inAnswer = true;
    lineFree = std::max(lineFree, static_cast<double>(t)) + static_cast<double>(hex.size() / 2) * byteUs;
  }
  return static_cast<double>(idle) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
  long size = 100000;
  int speed = 5;
  std::string script = VANTIC_SIM_SCRIPT;
  std::string python = "python3";
  bool known = true;
  for (int i = 1; i < argc && known; i += 2) {
    const std::string option = argv[i];
    known = i + 1 < argc;
    if (!known)
      break;
    if (option == "--size")
      size = std::strtol(argv[i + 1], nullptr, 10);
    else if (option == "--speed")
      speed = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
    else if (option == "--simulator")
      script = argv[i + 1];
    else if (option == "--python")
      python = argv[i + 1];
    else
      known = false;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  static const int kBauds[] = {19200, 9600, 19200, 38400, 57600, 115200, 230400};
  if (!known || size <= 0 || speed < 1 || speed > 6) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  char config[] = "/tmp/vantic-bench-XXXXXX";
  const int fd = ::mkstemp(config);
  if (fd < 0)
    return 1;
  const std::string text = "{\"pictures\": [{\"size\": " + std::to_string(size) + "}]}";
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);

  char logPath[] = "/tmp/vantic-bench-log-XXXXXX";
  const int logFd = ::mkstemp(logPath);
  if (logFd < 0)
    return 1;
  ::close(logFd);
  Simulator sim;
  if (!startSimulator(sim, python, script, config, logPath)) {
    std::fprintf(stderr, "vantic_bench: the camera simulator did not start (%s)\n", script.c_str());
    stopSimulator(sim);
    ::unlink(config);
    ::unlink(logPath);
    return 1;
  }
  ::setenv("TARSEL_VANTIC_COM1", sim.slave.c_str(), 1);
  int rc = 1;
  if (Cam_set_port(1) == 1 && Cam_set_speed(speed) == 0 && Cam_session_enabled(1) == 0) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
    ProgressSpan span;
    Cam_setup_callback(onProgress, reinterpret_cast<intptr_t>(&span));
    const auto start = std::chrono::steady_clock::now();
    const int result = Cam_get_picture_buffer(buffer.data(), 1, static_cast<int>(size));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Cam_session_enabled(0);
    Cam_reset_dll();
    // The simulator's log is whole once it has ended.
    stopSimulator(sim);
    if (result == 0) {
      const double rate = static_cast<double>(size) / seconds;
      const double limit = kBauds[speed] / 10.0;
      std::printf(
          "download of %ld bytes at %d baud: %.2f s, %.0f bytes/s; line limit %.0f bytes/s (%.1f %%)\n", size,
          kBauds[speed], seconds, rate, limit, 100.0 * rate / limit);
      const double blockSeconds = std::chrono::duration<double>(span.last - span.first).count();
      if (span.lastPercent > span.firstPercent && blockSeconds > 0) {
        const double blockBytes = static_cast<double>(size) * (span.lastPercent - span.firstPercent) / 100.0;
        const double blockRate = blockBytes / blockSeconds;
        std::printf("block transfer (%d %% to %d %% of the picture): %.0f bytes/s (%.1f %% of line rate); "
                    "whole call %.1f %%\n",
                    span.firstPercent, span.lastPercent, blockRate, 100.0 * blockRate / limit,
                    100.0 * rate / limit);
        const double idle =
            simulatorIdleSeconds(logPath, microseconds(span.first), microseconds(span.last), kBauds[speed]);
        if (idle < blockSeconds) {
          const double withoutIdle = blockBytes / (blockSeconds - idle);
          std::printf("block transfer without the simulator's idle time (%.3f s of %.3f s): %.0f bytes/s "
                      "(%.1f %% of line rate)\n",
                      idle, blockSeconds, withoutIdle, 100.0 * withoutIdle / limit);
        }
      } else {
        std::printf("block transfer: too few progress reports to time it\n");
      }
      rc = 0;
    } else {
      std::fprintf(stderr, "vantic_bench: download failed with %d\n", result);
    }
  } else {
    std::fprintf(stderr, "vantic_bench: no session (%d)\n", Cam_error());
    Cam_reset_dll();
    stopSimulator(sim);
  }
  ::unlink(config);
  ::unlink(logPath);
  return rc;
}
