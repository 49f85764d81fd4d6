/*
 * Measures, with fsync either slowed or left at its own pace, the time from each picture handed to
 * a rescue window until a file of its full size appears in the rescue folder. The slowing comes
 * from a preloaded library found through DelaySetter; MeasureSlowFlush sets its delay before each
 * Run and clears it after. Run hands over bursts and then series of pictures while a WholeFiles
 * thread records, per file name, the first moment the file had all its bytes. Those moments are
 * paired in order with the arrival times. Between groups, settle waits for every expected file and
 * for no copy in flight, then deletes the files.
 */
#include "SlowFlushBench.h"

#include "ArrivalCopyBench.h"

#include "app/saving/CopiesInFlight.h"
#include "app/saving/RescueCopies.h"
#include "app/saving/RescueFolder.h"
#include "hostapi/RefPtr.h"
#include "platform/UniqueFd.h"
#include "platform/testsupport/BenchSpread.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tarsel::frame::bench {
namespace {

using Clock = std::chrono::steady_clock;
using SetDelay = void (*)(int);

// Each run hands over 15 × 6 = 90 pictures in bursts and 10 × 3 = 30 in series, 120 in all. With a
// 200 ms gap, the six takes of a burst start at 0, 200, … 1000 ms after its begin. kPatience
// bounds every wait.
constexpr int kSlowFlushMs = 150;
constexpr int kBursts = 15;
constexpr int kBurstTakes = 6;
constexpr auto kBurstGap = std::chrono::milliseconds(200);
constexpr int kSeries = 10;
constexpr int kSeriesPictures = 3;
constexpr auto kPatience = std::chrono::minutes(1);

// RTLD_DEFAULT searches every loaded object, so the setter is found only when the slow-fsync
// library was preloaded; otherwise the result is null.
SetDelay DelaySetter() {
  return reinterpret_cast<SetDelay>(::dlsym(RTLD_DEFAULT, "tarsel_bench_set_fsync_delay"));
}

// The moment each file of a folder first had all its bytes, from inotify,
// on a thread of its own.
class WholeFiles {
public:
  // The watch is added before the thread starts, and the thread starts last in the body, so it
  // sees every member already built. IN_CLOSE_WRITE gives another look at a file whose last modify
  // event was read before it reached full size.
  WholeFiles(std::string folder, off_t size)
      : m_folder(std::move(folder)), m_size(size), m_watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    ::inotify_add_watch(m_watch.get(), m_folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
    m_thread = std::thread([this] { Watch(); });
  }
  // The watcher notices m_stop after its current poll of at most 20 ms, so the join does not wait
  // on a blocked read.
  ~WholeFiles() {
    m_stop = true;
    m_thread.join();
  }
  WholeFiles(const WholeFiles&) = delete;
  WholeFiles& operator=(const WholeFiles&) = delete;

  std::size_t Count() {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_whole.size();
  }
  // In the order of their names, which is the order of their arrival.
  std::vector<Clock::time_point> Times() {
    const std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Clock::time_point> times;
    for (const auto& [name, time] : m_whole)
      times.push_back(time);
    return times;
  }

private:
  void Watch() {
    alignas(inotify_event) char buffer[8192];
    while (!m_stop) {
      pollfd ready{m_watch.get(), POLLIN, 0};
      if (::poll(&ready, 1, 20) != 1)
        continue;
      const ssize_t length = ::read(m_watch.get(), buffer, sizeof buffer);
      // One time stands for the whole batch read at once, taken before any stat.
      const Clock::time_point now = Clock::now();
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        struct stat info {};
        if (event->len == 0 || ::stat((m_folder + "/" + event->name).c_str(), &info) != 0 ||
            info.st_size != m_size)
          continue;
        const std::lock_guard<std::mutex> guard(m_lock);
        // emplace keeps an existing entry, so a later event on a file that is already whole leaves
        // its first time. Entries stay after settle deletes the files, so the count keeps growing
        // with the arrivals.
        m_whole.emplace(event->name, now);
      }
    }
  }

  std::string m_folder;
  off_t m_size;
  platform::UniqueFd m_watch;
  std::mutex m_lock;
  std::map<std::string, Clock::time_point> m_whole;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Polls the condition every 2 ms and gives up after kPatience, a minute.
template <class Condition> bool WaitFor(Condition condition) {
  const auto limit = Clock::now() + kPatience;
  while (!condition()) {
    if (Clock::now() >= limit)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// One run: the milliseconds from each arrival to its bytes under its name;
// empty when a copy did not appear.
std::vector<double> Run(const std::string& folder, IPictureFromCamera& picture, std::size_t bytes) {
  const std::string rescue = folder + "/Rescued pictures";
  // Clears whatever an earlier run left below folder, so the watcher counts only this run's files.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(rescue);
  std::vector<Clock::time_point> arrivals;
  std::vector<double> latencies;
  {
    // Declared before the window, the watcher is destroyed after it, so it keeps watching until
    // the window is gone.
    WholeFiles whole(rescue, static_cast<off_t>(bytes));
    saving::RescueCopies window(saving::RescueFolder(rescue, folder + "/second"));
    const auto arrive = window.ArrivalHandler();
    window.ExpectArrival("Bench", 1, 5);
    // Because the watcher's entries accumulate, after the second burst settle waits for 12
    // entries, matching the 12 arrivals so far. It then waits for no copy in flight, and only then
    // deletes the files.
    const auto settle = [&] {
      // The flushes end and the copies go before the next burst, outside the times.
      if (!WaitFor([&] { return whole.Count() == arrivals.size(); }) ||
          !WaitFor([] { return saving::CopiesInFlight::Now().empty(); }))
        return false;
      for (const auto& entry : std::filesystem::directory_iterator(rescue))
        if (entry.is_regular_file())
          std::filesystem::remove(entry.path());
      return true;
    };
    bool ok = true;
    for (int burst = 0; burst < kBursts && ok; ++burst) {
      const Clock::time_point begin = Clock::now();
      for (int take = 0; take < kBurstTakes; ++take) {
        // sleep_until measures from the burst's begin, so the time arrive itself takes does not
        // push the later takes back.
        std::this_thread::sleep_until(begin + take * kBurstGap);
        arrivals.push_back(Clock::now());
        arrive(picture);
      }
      ok = settle();
    }
    // The series hand over their three pictures back to back, with no gap.
    for (int series = 0; series < kSeries && ok; ++series) {
      for (int step = 0; step < kSeriesPictures; ++step) {
        arrivals.push_back(Clock::now());
        arrive(picture);
      }
      ok = settle();
    }
    if (!ok)
      return {};
    const std::vector<Clock::time_point> times = whole.Times();
    // Pairs by index, relying on name order matching arrival order, and stops at the shorter of
    // the two lists.
    for (std::size_t index = 0; index < times.size() && index < arrivals.size(); ++index)
      latencies.push_back(std::chrono::duration<double, std::milli>(times[index] - arrivals[index]).count());
  }
  std::filesystem::remove_all(folder);
  return latencies;
}

} // namespace

bool SlowFlushLoaded() {
  return DelaySetter() != nullptr;
}

bool MeasureSlowFlush(const std::string& folder, int rounds, std::size_t bytes) {
  const SetDelay setDelay = DelaySetter();
  if (!setDelay) {
    std::fprintf(stderr, "take-to-take-bench: the slow-flush library is not loaded\n");
    return false;
  }
  const CRefPtr<IPictureFromCamera> picture = PictureOf(PictureBytes(bytes));
  std::printf("arrival to bytes under a told name, fsync %d ms longer or not: %d bursts of %d pictures "
              "%lld ms apart and %d series of %d, %zu bytes each, per run\n",
              kSlowFlushMs, kBursts, kBurstTakes, static_cast<long long>(kBurstGap.count()), kSeries,
              kSeriesPictures, bytes);
  std::vector<double> medians[2];
  std::vector<double> maxima[2];
  for (int round = 0; round < rounds; ++round) {
    for (int run = 0; run < 2; ++run) {
      // Which pace goes first alternates: the first round runs normal then slow, the second slow
      // then normal.
      const int slow = (run + round) % 2;
      setDelay(slow ? kSlowFlushMs : 0);
      const std::vector<double> latencies = Run(folder, *picture, bytes);
      // The delay is cleared after each run, so nothing outside Run is slowed.
      setDelay(0);
      if (latencies.empty()) {
        std::fprintf(stderr, "take-to-take-bench: a copy did not appear\n");
        return false;
      }
      const tarsel::test::BenchSpread spread = tarsel::test::SpreadOf(latencies);
      // Index 0 collects the normal runs and index 1 the slow runs, for the four spreads printed
      // at the end.
      medians[slow].push_back(spread.median);
      maxima[slow].push_back(spread.max);
      std::printf("  round %d, %s fsync: %zu pictures, median %.2f ms, max %.2f ms\n", round + 1,
                  slow ? "slow" : "normal", latencies.size(), spread.median, spread.max);
      std::fflush(stdout);
    }
  }
  tarsel::test::PrintSpread("median ms at normal fsync", medians[0]);
  tarsel::test::PrintSpread("median ms at slow fsync", medians[1]);
  tarsel::test::PrintSpread("max ms at normal fsync", maxima[0]);
  tarsel::test::PrintSpread("max ms at slow fsync", maxima[1]);
  return true;
}

} // namespace tarsel::frame::bench
