/*
 * Times, take by take, how long a rescue window needs from a handed-over picture until a file in
 * its rescue folder holds all the picture's bytes, and beside it a plain open, write and close of
 * the same bytes in a side folder. Both times are kept in milliseconds per take and reduced by
 * Percentile to a median and a 99th percentile. WaitForWhole ends each copy time by reading
 * inotify's modify events on the rescue folder. After each take that folder is removed, made again
 * and watched again, so every take starts empty.
 */
#include "ArrivalCopyBench.h"

#include "app/pictures/PictureFromCamera.h"
#include "app/saving/RescueCopies.h"
#include "app/saving/RescueFolder.h"
#include "hostapi/RefPtr.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

namespace tarsel::frame::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Nearest rank on a sorted copy. With 20 values, share 0.5 gives ceil(10) - 1 = index 9, and share
// 0.99 gives ceil(19.8) - 1 = 19, the largest; the min keeps the index inside the vector.
double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
  return values[std::min(index, values.size() - 1)];
}

// Waits until a file of `folder` that inotify reports written has `size`
// bytes; false after a minute without.
bool WaitForWhole(int watch, const std::string& folder, off_t size) {
  alignas(inotify_event) char buffer[8192];
  const auto limit = Clock::now() + std::chrono::minutes(1);
  while (Clock::now() < limit) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 1000) != 1)
      continue;
    const ssize_t length = ::read(watch, buffer, sizeof buffer);
    // Each record is the fixed header followed by len bytes of name, so the next record starts
    // that far on. A record with no name concerns the folder itself and is passed over.
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      struct stat info {};
      if (event->len > 0 && ::stat((folder + "/" + event->name).c_str(), &info) == 0 && info.st_size == size)
        return true;
    }
  }
  return false;
}

} // namespace

std::vector<char> PictureBytes(std::size_t bytes) {
  std::vector<char> data(bytes);
  for (std::size_t at = 0; at < bytes; ++at)
    data[at] = static_cast<char>(at * 7 + at / 4096);
  return data;
}

CRefPtr<IPictureFromCamera> PictureOf(const std::vector<char>& data) {
  CRefPtr<IPictureFromCamera> picture;
  picture.Assign(new CPictureFromCamera);
  picture->SetImage(data.data(), static_cast<DWORD>(data.size()), nullptr, nullptr);
  return picture;
}

bool MeasureArrivalToCopy(const std::string& folder, int takes, std::size_t bytes) {
  const std::string rescue = folder + "/Rescued pictures";
  const std::string bare = folder + "/bare";
  std::filesystem::create_directories(rescue);
  std::filesystem::create_directories(bare);
  const std::vector<char> data = PictureBytes(bytes);
  const CRefPtr<IPictureFromCamera> picture = PictureOf(data);

  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  // Eight spinning threads keep the processors loaded through all the takes. The volatile sink
  // keeps the loop from being optimised away, and a relaxed load is enough for a flag that only
  // ends the spin.
  for (int thread = 0; thread < 8; ++thread)
    busy.emplace_back([&stop] {
      volatile double sink = 1;
      while (!stop.load(std::memory_order_relaxed))
        sink = sink * 1.0000001 + 0.5;
    });

  bool ok = true;
  std::vector<double> copies;
  std::vector<double> writes;
  {
    saving::RescueCopies window(saving::RescueFolder(rescue, folder + "/second"));
    const auto arrive = window.ArrivalHandler();
    window.ExpectArrival("Bench", 1, 5);
    const platform::UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    ::inotify_add_watch(watch.get(), rescue.c_str(), IN_MODIFY);
    const std::string_view whole(data.data(), data.size());
    for (int take = 0; take < takes && ok; ++take) {
      // The copy time runs from the handover until inotify shows a rescue file of the full size.
      auto begin = Clock::now();
      arrive(*picture);
      ok = WaitForWhole(watch.get(), rescue, static_cast<off_t>(bytes));
      copies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
      // The bare write is timed only after WaitForDisk returns, so the two times of a take do not
      // overlap.
      window.WaitForDisk();
      const std::string path = bare + "/Bench" + std::to_string(take) + ".JPG";
      begin = Clock::now();
      // Each take's file has its own name and is removed at the end of the take, so O_EXCL fails
      // only if that name is already taken, which makes ok false.
      const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      ok = ok && file >= 0 && ::write(file, whole.data(), whole.size()) == static_cast<ssize_t>(bytes);
      // close is called before ok is tested, so the file is closed even when the write failed.
      ok = ::close(file) == 0 && ok;
      writes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
      // Room for the next: the copies and files of this take go, outside the times.
      std::filesystem::remove_all(rescue);
      // The removed folder takes its watch with it, so the new folder must be watched again.
      std::filesystem::create_directories(rescue);
      ::inotify_add_watch(watch.get(), rescue.c_str(), IN_MODIFY);
      std::filesystem::remove(path);
    }
  }
  stop = true;
  for (std::thread& thread : busy)
    thread.join();
  // The takes stop at the first copy that did not appear within WaitForWhole's minute, and no
  // numbers are printed then.
  if (!ok || copies.empty()) {
    std::fprintf(stderr, "take-to-take-bench: a copy did not appear\n");
    return false;
  }
  const double copyMedian = Percentile(copies, 0.5);
  const double copyTail = Percentile(copies, 0.99);
  const double writeMedian = Percentile(writes, 0.5);
  const double writeTail = Percentile(writes, 0.99);
  // Each ratio divides like by like: a copy median of 12 ms over a bare median of 4 ms prints
  // 3.00.
  std::printf("arrival to copy under a told name, %d takes of %zu bytes, 8 busy threads:\n"
              "  copy: median %.2f ms, p99 %.2f ms; bare open+write+close: median %.2f ms, p99 %.2f ms\n"
              "  ratio copy / bare: median %.2f, p99 %.2f\n",
              takes, bytes, copyMedian, copyTail, writeMedian, writeTail, copyMedian / writeMedian,
              copyTail / writeTail);
  return true;
}

} // namespace tarsel::frame::bench
