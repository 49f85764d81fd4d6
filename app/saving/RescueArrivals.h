// The copies that start where a picture arrives: the thread that receives a
// picture no card keeps from the camera (the camera host's worker) hands it
// to Arrive, which queues its bytes on the window's copy writer at once,
// named as the window expects its next picture to be numbered (Expect); the
// window takes the copy over when the picture reaches it (Take).
//
// Threads: Arrive on any thread, the others on the window's user-interface
// thread. Shared with the handler the worker calls, so a worker that outlives
// the window finds the arrivals closed (Close) and queues nothing.
#pragma once

#include "hostapi/IPictureFromCamera.h"
#include "hostapi/RefPtr.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarsel::saving {

class RescueWriter;

class RescueArrivals {
public:
  // The pictures that arrive from now on are written by `writer`.
  void Open(RescueWriter* writer);
  // Nothing is queued from now on.
  void Close();
  // The name the next picture that arrives gets (RescueFolder::NameFor).
  void Expect(std::string cameraName, std::uint32_t number, std::int32_t digits);
  // Queues the copy of a picture that arrived; nothing once closed or
  // before the first Expect. Never throws.
  void Arrive(IPictureFromCamera& picture);
  // The id of the copy queued for `picture` as it arrived, taken off the list.
  std::optional<std::uint64_t> Take(const IPictureFromCamera* picture);
  // The copies queued as pictures arrived are no longer taken over.
  void ForgetAll();
  // An id no other copy of the window has.
  std::uint64_t NextId() { return ++m_lastId; }

private:
  std::mutex m_lock;
  RescueWriter* m_writer = nullptr;
  std::string m_cameraName;
  std::uint32_t m_number = 0;
  std::int32_t m_digits = 4;
  bool m_expected = false;
  // Each listed picture is held, so no later picture can come at its address
  // and take over its copy.
  std::vector<std::pair<CRefPtr<IPictureFromCamera>, std::uint64_t>> m_arrived;
  std::atomic<std::uint64_t> m_lastId{0};
};

} // namespace tarsel::saving
