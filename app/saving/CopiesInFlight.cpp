/*
 * Keeps one process-wide list of rescue copies that are not yet finished, guarded by one mutex.
 * Begin adds an entry under a new ticket. Written moves that entry to Flushing. Done erases it.
 * Now copies the entries out in the order they began.
 */
#include "app/saving/CopiesInFlight.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace tarsel::saving {
namespace {

struct Listed {
  std::uint64_t ticket = 0;
  CopiesInFlight::Entry entry;
};

struct List {
  std::mutex lock;
  std::vector<Listed> copies;
  // Begin increments this counter before using it, so the first ticket is 1 and 0 never names a
  // copy.
  std::uint64_t last = 0;
};

// Never destroyed: the bound's thread may read it while exit() runs.
List& TheList() {
  static List* const list = new List;
  return *list;
}

} // namespace

std::uint64_t CopiesInFlight::Begin(std::string path) {
  List& list = TheList();
  const std::lock_guard<std::mutex> guard(list.lock);
  list.copies.push_back({++list.last, {std::move(path), Stage::Writing}});
  return list.last;
}

void CopiesInFlight::Written(std::uint64_t ticket) {
  List& list = TheList();
  const std::lock_guard<std::mutex> guard(list.lock);
  // A ticket that is unknown or already done changes nothing.
  for (Listed& listed : list.copies)
    if (listed.ticket == ticket)
      listed.entry.stage = Stage::Flushing;
}

void CopiesInFlight::Done(std::uint64_t ticket) {
  List& list = TheList();
  const std::lock_guard<std::mutex> guard(list.lock);
  // Erasing an unknown ticket does nothing, and a later Written for an erased ticket finds nothing
  // to change.
  std::erase_if(list.copies, [ticket](const Listed& listed) { return listed.ticket == ticket; });
}

std::vector<CopiesInFlight::Entry> CopiesInFlight::Now() {
  List& list = TheList();
  const std::lock_guard<std::mutex> guard(list.lock);
  std::vector<Entry> now;
  // The entries are copied out under the lock, so the caller holds a snapshot while writers keep
  // changing the list.
  now.reserve(list.copies.size());
  for (const Listed& listed : list.copies)
    now.push_back(listed.entry);
  return now;
}

} // namespace tarsel::saving
