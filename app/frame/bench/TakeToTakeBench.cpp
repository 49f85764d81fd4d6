// Measures what the copies on disk of pictures that no card keeps cost a
// camera window: the time from one take to the next with the Canon camera
// of the SDK stand-in, every picture saved by the file saver after its take
// (a user who takes picture after picture), once with the copies written as
// the pictures arrive and once without, side by side in every round (which
// one runs first alternates), and the ratio with / without per round.
//
//   take-to-take-bench [--rounds R] [--takes T] [--size WxH] [--arrivals N] [--arrival-bytes B]
//                      [--slow-flush S]
//
// Each run starts a main frame over the Canon family alone (the stand-in
// libCDSDK.so beside this program, pictures of WxH, default 3072x2048),
// waits for its window, takes one picture to warm up, then T pictures
// (default 20), each as soon as the window is ready for the next, and takes
// the time per take. The saves of a run end before the next run starts.
// Settings, data (the rescue folder with it) and the saved pictures live in
// a temporary folder below TMPDIR, removed at the end. Not a test: it prints
// the spread (min, median, max) of the time per take with and without, and
// of the ratio.
//
// Before the rounds, with --arrivals N (default 200; 0: none) it measures
// the time from a picture's arrival to its copy under a told name, N
// pictures of --arrival-bytes B (default 6 MB), beside a bare write of the
// same bytes (ArrivalCopyBench.h). With --slow-flush S (default 3; 0:
// none) it measures S rounds of the time from arrival to bytes under a told
// name with every fsync 150 ms longer and without (SlowFlushBench.h), the
// pictures of B bytes; for them it starts itself again with the slow-flush
// library preloaded.
#include "ArrivalCopyBench.h"
#include "BenchHome.h"
#include "SlowFlushBench.h"

#include "app/frame/ChildFrame.h"
#include "app/frame/CommandIds.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SdkFamily.h"
#include "app/host/TarselEvents.h"
#include "app/saving/SaveDllList.h"
#include "app/settings/TarselSettings.h"
#include "app/testsupport/EventPump.h"
#include "hostapi/ISaverSettings.h"
#include "hostapi/ITarselConfigSettings.h"
#include "platform/testsupport/BenchCount.h"
#include "platform/testsupport/BenchSpread.h"
#include "vesklib/bench/BenchSetup.h"

#include <QApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);

struct Options {
  int rounds = 5;
  int takes = 20;
  std::string size = "3072x2048";
  int arrivals = 200;
  int arrivalBytes = 6000000;
  int slowFlushRounds = 3;
};

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--rounds" && tarsel::test::ParsePositive(argv[i + 1], options.rounds))
      continue;
    if (name == "--takes" && tarsel::test::ParsePositive(argv[i + 1], options.takes))
      continue;
    // 0 leaves a part out.
    int* part = name == "--arrivals"     ? &options.arrivals
                : name == "--rounds"     ? &options.rounds
                : name == "--slow-flush" ? &options.slowFlushRounds
                                         : nullptr;
    if (part && std::string(argv[i + 1]) == "0") {
      *part = 0;
      continue;
    }
    if (name == "--slow-flush" && tarsel::test::ParsePositive(argv[i + 1], options.slowFlushRounds))
      continue;
    if (name == "--arrivals" && tarsel::test::ParsePositive(argv[i + 1], options.arrivals))
      continue;
    if (name == "--arrival-bytes" && tarsel::test::ParsePositive(argv[i + 1], options.arrivalBytes))
      continue;
    if (name == "--size" && std::strchr(argv[i + 1], 'x')) {
      options.size = argv[i + 1];
      continue;
    }
    return false;
  }
  return argc % 2 == 1;
}

void setUp(ITarselSettings* settings, const std::string& saved) {
  ITarselConfigSettings* user = nullptr;
  if (settings->GetUserSettings(&user, false) == 0) {
    user->SetLastMethodOfSaving("File");
    user->SetNumDigitsInCounter(5);
    user->SetAutoSaveAfterTakingSingle(true);
    user->SetUseDeviceNotifications(false);
    user->Release();
  }
  ISaverSettings* key = nullptr;
  if (settings->GetSaverSettings("FILE", &key, false) == 0) {
    key->SetString("RootDir", saved.c_str());
    key->Release();
  }
}

// One run, its pictures saved into `saved` (a folder of its own, so no save
// looks for a free number past an earlier run's): the seconds per take, or
// a negative number when the run failed.
double secondsPerTake(ITarselSettings* settings, CSaveDllList& savers, const tarsel::frame::SdkFamily& canon,
                      const std::string& saved, int takes, bool copies) {
  setUp(settings, saved);
  MainFrameOptions options;
  options.arguments = {"take-to-take-bench"};
  options.families = {canon};
  options.remoteControl = false;
  options.savers = &savers;
  options.child.writeAheadCopies = copies;
  double seconds = -1;
  {
    auto frame = std::make_unique<CMainFrame>(settings, options);
    frame->show();
    CChildFrame* window = nullptr;
    const bool started = tarsel::test::pumpUntil(
        [&] {
          window = frame->CameraWindows().empty() ? nullptr : frame->CameraWindows().front();
          return window && window->IsCameraConnected() && !window->PaneText(3).isEmpty();
        },
        kPatience);
    const auto take = [&] {
      window->ActivateInMdiClient();
      return frame->RunCommand(tarsel::frame::cmd::TakePicture) &&
             tarsel::test::pumpUntil([&] { return !window->IsBusy(); }, kPatience);
    };
    if (started && take()) {
      const auto begin = Clock::now();
      int taken = 0;
      while (taken < takes && take())
        ++taken;
      if (taken == takes)
        seconds = std::chrono::duration<double>(Clock::now() - begin).count() / takes;
    }
    tarsel::test::pumpUntil([&] { return frame->SaveQueueLength() == 0; }, kPatience);
    frame->CloseWithoutAsking();
    frame->close();
  }
  tarsel::frame::ReleaseFamilies({canon});
  // The size of the pictures, once.
  static bool sizeTold = false;
  std::uintmax_t bytes = 0;
  std::size_t files = 0;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(saved, ignored))
    if (entry.is_regular_file()) {
      bytes += entry.file_size();
      ++files;
    }
  if (files > 0 && !std::exchange(sizeTold, true))
    std::printf("  %zu pictures saved, %ju KiB each\n", files, bytes / files / 1024);
  fs::remove_all(saved, ignored);
  return seconds;
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: take-to-take-bench [--rounds R] [--takes T] [--size WxH] [--arrivals N] "
                         "[--arrival-bytes B] [--slow-flush S]\n");
    return 2;
  }
  if (options.slowFlushRounds > 0 && !tarsel::frame::bench::SlowFlushLoaded()) {
    // The slow fsync must be in the process from its start.
    const char* preloaded = std::getenv("LD_PRELOAD");
    setenv("LD_PRELOAD",
           (std::string(TARSEL_SLOW_FSYNC_PRELOAD) +
            (preloaded && *preloaded ? std::string(" ") + preloaded : ""))
               .c_str(),
           1);
    ::execv("/proc/self/exe", argv);
    std::perror("take-to-take-bench: starting again with the slow-flush library");
    return 1;
  }
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string folder = tarsel::frame::bench::MakeBenchHome("take-to-take-bench");
  if (folder.empty())
    return 1;
  std::ofstream(folder + "/canon.ini")
      << "[camera]\nremaining = 1000000\nresolutions = 0:" << options.size << "\n";
  setenv("CDSIM_CONFIG", (folder + "/canon.ini").c_str(), 1);
  setenv("TARSEL_CDSDK", (tarsel::vesk::bench::programFolder() + "/libCDSDK.so").c_str(), 1);

  QApplication application(argc, argv);
  tarsel::host::ReserveTarselEventTypes();
  tarsel::frame::bench::PrintQuestionsAndBoxes();
  auto* settings = new CTarselSettings();
  settings->AddRef();
  tarsel::frame::SdkFamily canon;
  for (const tarsel::frame::SdkFamily& family : tarsel::frame::ProductFamilies())
    if (family.name == "Canon")
      canon = family;
  int status = 0;
  {
    CSaveDllList savers(0, tarsel::vesk::bench::programFolder());
    std::printf("take-to-take-bench: %d rounds of %d takes, Canon stand-in pictures of %s, data in %s\n",
                options.rounds, options.takes, options.size.c_str(), folder.c_str());
    if (options.arrivals > 0 &&
        !tarsel::frame::bench::MeasureArrivalToCopy(folder + "/arrivals", options.arrivals,
                                                    static_cast<std::size_t>(options.arrivalBytes)))
      status = 1;
    if (status == 0 && options.slowFlushRounds > 0 &&
        !tarsel::frame::bench::MeasureSlowFlush(folder + "/slow-flush", options.slowFlushRounds,
                                                static_cast<std::size_t>(options.arrivalBytes)))
      status = 1;
    std::vector<double> with, without, ratios;
    for (int round = 0; round < options.rounds && status == 0; ++round) {
      double times[2] = {-1, -1};
      for (int run = 0; run < 2; ++run) {
        const bool copies = (run + round) % 2 == 0;
        times[copies ? 0 : 1] =
            secondsPerTake(settings, savers, canon, folder + "/saved", options.takes, copies);
      }
      if (times[0] <= 0 || times[1] <= 0) {
        std::fprintf(stderr, "take-to-take-bench: a run did not end its takes\n");
        status = 1;
        break;
      }
      with.push_back(times[0] * 1000);
      without.push_back(times[1] * 1000);
      ratios.push_back(times[0] / times[1]);
      std::printf("  round %d: %.1f ms with, %.1f ms without, ratio %.3f\n", round + 1, with.back(),
                  without.back(), ratios.back());
      std::fflush(stdout);
    }
    if (!with.empty()) {
      tarsel::test::PrintSpread("ms per take with the copies", with);
      tarsel::test::PrintSpread("ms per take without", without);
      const tarsel::test::BenchSpread ratio = tarsel::test::SpreadOf(ratios);
      std::printf("ratio with / without: min %.3f, median %.3f, max %.3f\n", ratio.min, ratio.median,
                  ratio.max);
    }
  }
  settings->Release();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
