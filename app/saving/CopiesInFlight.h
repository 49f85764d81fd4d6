// The process's rescue copies whose bytes or flush are not done yet, so that
// an end that cannot wait for them (the bound after a second request) names
// each one in the error log instead of waiting on a stalled disk.
//
// Threads: any; each call takes one lock for a moment, so the thread of the
// end's bound can read the list while the writers stall in a write or a
// flush. Failure: nothing is thrown but std::bad_alloc from Begin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarsel::saving {

class CopiesInFlight {
public:
  enum class Stage { Writing, Flushing };
  struct Entry {
    std::string path;
    Stage stage = Stage::Writing;
  };

  // A copy's bytes begin to be written at `path`; its ticket for the calls below.
  static std::uint64_t Begin(std::string path);
  // Its bytes are all written; the flushes follow.
  static void Written(std::uint64_t ticket);
  // Flushed, failed or removed: off the list.
  static void Done(std::uint64_t ticket);
  // The copies on the list now, in the order they began.
  static std::vector<Entry> Now();
};

} // namespace tarsel::saving
