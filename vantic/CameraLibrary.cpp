/*
 * Wires the link, session and operations over one shared session record and port. instance() hands
 * out a replacement camera when one is set, and otherwise a process-wide one over the port layer,
 * built on first use.
 */
#include "vantic/CameraLibrary.h"

#include "vantic/PortLayer.h"

#include <atomic>

namespace tarsel::vantic {

CameraLibrary::CameraLibrary(ComPort& port, const Timings& timings)
    : m_port(port), m_timings(timings), m_link(m_port, m_state, m_timings),
      m_session(m_port, m_state, m_link, m_timings), m_operations(m_state, m_link, m_session) {}

namespace {

std::atomic<CameraLibrary*> g_replacement{nullptr};

} // namespace

CameraLibrary& CameraLibrary::instance() {
  // Acquire pairs with the release store in replaceInstance, so a library stored there is seen
  // fully built.
  if (CameraLibrary* replacement = g_replacement.load(std::memory_order_acquire))
    return *replacement;
  static CameraLibrary library(PortLayer::instance());
  return library;
}

void CameraLibrary::replaceInstance(CameraLibrary* library) {
  g_replacement.store(library, std::memory_order_release);
}

} // namespace tarsel::vantic
