/*
 * Hands copies whose bytes are written to a worker thread that fsyncs each file, then each folder
 * once per turn, then takes each copy off CopiesInFlight. The mutex, condition variable, queued
 * and flushing lists and stop flags live in a Core held by shared_ptr, so a thread left running
 * past FinishBy keeps them alive. Add starts the thread with the first copy. It flushes inline
 * instead when no thread could be made, after FinishBy, or once the thread has ended. Forget drops
 * a copy's pending flush, and FinishBy stops the thread and joins it by a deadline.
 */
#include "app/saving/RescueFlusher.h"

#include "app/saving/CopiesInFlight.h"
#include "app/saving/RescueFolder.h"
#include "app/saving/RescueMark.h"
#include "env/ErrorReport.h"
#include "platform/FileIo.h"
#include "platform/WorkerEnd.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

namespace tarsel::saving {
namespace {

// Used only by the destructor: 10000 ms gives FinishBy ten seconds from now.
constexpr std::chrono::milliseconds kDefaultDeadline{10000};

struct Listed {
  UnflushedCopy copy;
  // Removed since it was handed over.
  bool forgotten = false;
};

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// The file's flush; the reason it failed, or empty.
std::string FlushFile(const UnflushedCopy& copy) {
  if (::fsync(copy.file.get()) == 0)
    return {};
  // errno is saved before strerror and the string building that follows can change it.
  const int error = errno;
  return "\"" + copy.path + "\" could not be flushed to disk (" + std::strerror(error) +
         "); it stays, but a power cut may cut it short.";
}

// Both names last once their folders are flushed: where one journal holds
// both, the second flush finds nothing left to write.
void FlushFolders(const std::string& folder, bool marked) {
  platform::flushFolder(folder);
  if (marked)
    platform::flushFolder(folder + "/" + RescueMark::kFolder);
}

bool SameFile(const UnflushedCopy& copy, const RescuedFile& file) {
  // Device and inode are compared too, so another file later written at the same path does not
  // match.
  return copy.path == file.path && copy.device == file.device && copy.inode == file.inode;
}

} // namespace

struct RescueFlusher::Core {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Listed> queued;
  // The copies of the thread's turn, flushed while the lock is let go.
  std::vector<Listed> flushing;
  bool stopping = false;
  // Set by Run as it leaves its loop; from then on Add flushes each copy on its caller's thread.
  bool ended = false;
  platform::WorkerEnd end;
};

RescueFlusher::RescueFlusher() : m_core(std::make_shared<Core>()) {}

RescueFlusher::~RescueFlusher() {
  FinishBy(std::chrono::steady_clock::now() + kDefaultDeadline);
}

void RescueFlusher::FlushNow(UnflushedCopy& copy) {
  if (const std::string failure = FlushFile(copy); !failure.empty())
    WriteErrorInfo(ErrorLogText(failure).c_str());
  // The folder is flushed only after the file's fsync, whatever its outcome.
  FlushFolders(FolderOf(copy.path), copy.marked);
  CopiesInFlight::Done(copy.ticket);
  copy.file.reset();
}

void RescueFlusher::Run(const std::shared_ptr<Core>& core) {
  std::unique_lock<std::mutex> guard(core->lock);
  for (;;) {
    // While stopping, the wait still returns for a non-empty queue, so every copy queued before
    // FinishBy is flushed before the thread ends.
    core->changed.wait(guard, [&] { return !core->queued.empty() || core->stopping; });
    if (core->queued.empty())
      break;
    // The queue is swapped out so that Add can keep appending while the lock is let go for each
    // fsync.
    core->flushing = std::exchange(core->queued, {});
    std::vector<std::string> failures;
    for (const Listed& listed : core->flushing) {
      if (listed.forgotten)
        continue;
      guard.unlock();
      std::string failure = FlushFile(listed.copy);
      guard.lock();
      if (!failure.empty())
        failures.push_back(std::move(failure));
    }
    // One flush a folder for every copy of the turn.
    std::vector<std::pair<std::string, bool>> folders;
    // Folders are deduplicated and their marked flags OR-ed: with a.jpg unmarked and b.jpg marked
    // in one folder, one entry is kept with marked true.
    for (const Listed& listed : core->flushing) {
      if (listed.forgotten)
        continue;
      std::string folder = FolderOf(listed.copy.path);
      const auto known = std::find_if(folders.begin(), folders.end(),
                                      [&](const auto& entry) { return entry.first == folder; });
      if (known == folders.end())
        folders.emplace_back(std::move(folder), listed.copy.marked);
      else
        known->second = known->second || listed.copy.marked;
    }
    // Logging and folder flushes run without the lock, so Add and Forget are not held up.
    guard.unlock();
    for (const std::string& failure : failures)
      WriteErrorInfo(ErrorLogText(failure).c_str());
    for (const auto& [folder, marked] : folders)
      FlushFolders(folder, marked);
    guard.lock();
    // A copy forgotten during this turn is skipped here, because Forget already ended its ticket.
    for (const Listed& listed : core->flushing)
      if (!listed.forgotten)
        CopiesInFlight::Done(listed.copy.ticket);
    core->flushing.clear();
    core->changed.notify_all();
  }
  core->ended = true;
  core->changed.notify_all();
  guard.unlock();
  core->end.Finished();
}

void RescueFlusher::Add(UnflushedCopy copy) {
  std::unique_lock<std::mutex> guard(m_core->lock);
  // The start is tried only once: a failed start sets m_inline, and a finished flusher never
  // starts one.
  if (!m_started && !m_inline && !m_finished) {
    try {
      m_thread = std::thread([core = m_core] { Run(core); });
      m_started = true;
    } catch (const std::system_error& error) {
      WriteErrorInfo((std::string("The flusher of rescued pictures could not start (") + error.what() +
                      "); each is flushed as it is written.")
                         .c_str());
      m_inline = true;
    }
  }
  // Once finished, a writer left running flushes its copies itself.
  if (m_inline || m_finished || m_core->ended) {
    guard.unlock();
    FlushNow(copy);
    return;
  }
  m_core->queued.push_back({std::move(copy), false});
  guard.unlock();
  m_core->changed.notify_all();
}

void RescueFlusher::Forget(const RescuedFile& file) {
  std::vector<Listed> dropped;
  {
    const std::lock_guard<std::mutex> guard(m_core->lock);
    // Entries in flushing are flagged rather than removed, because the thread walks that list
    // between its lock releases.
    for (Listed& listed : m_core->flushing)
      if (!listed.forgotten && SameFile(listed.copy, file)) {
        listed.forgotten = true;
        CopiesInFlight::Done(listed.copy.ticket);
      }
    const auto moved =
        std::stable_partition(m_core->queued.begin(), m_core->queued.end(),
                              [&](const Listed& listed) { return !SameFile(listed.copy, file); });
    std::move(moved, m_core->queued.end(), std::back_inserter(dropped));
    m_core->queued.erase(moved, m_core->queued.end());
  }
  // Closed outside the lock.
  for (const Listed& listed : dropped)
    CopiesInFlight::Done(listed.copy.ticket);
}

std::vector<std::string> RescueFlusher::FinishBy(std::chrono::steady_clock::time_point deadline) {
  {
    const std::lock_guard<std::mutex> guard(m_core->lock);
    // A second call, such as the destructor's after an explicit FinishBy, returns nothing.
    if (std::exchange(m_finished, true))
      return {};
    m_core->stopping = true;
  }
  m_core->changed.notify_all();
  // No thread starts once finished: m_thread is this thread's alone now.
  if (!m_thread.joinable() || m_core->end.JoinBy(m_thread, deadline))
    return {};
  std::vector<std::string> left;
  const std::lock_guard<std::mutex> guard(m_core->lock);
  // A copy in flushing may be mid-fsync; both lists are reported as left.
  for (const std::vector<Listed>* list : {&m_core->flushing, &m_core->queued})
    for (const Listed& listed : *list)
      if (!listed.forgotten)
        left.push_back(listed.copy.path);
  return left;
}

} // namespace tarsel::saving
