#pragma once

#include "app/core/ICameraHiLevel.h"

#include <utility>

namespace tarsel::host {

// Undoes what a job did to the camera, whatever the camera throws.
class CameraState {
public:
  explicit CameraState(ICameraHiLevel& camera) : m_camera(camera) {}
  CameraState(const CameraState&) = delete;
  CameraState& operator=(const CameraState&) = delete;
  ~CameraState() {
    Disconnect();
    ResumePreview();
  }

  void PausePreview() {
    m_paused = true;
    m_camera.PausePreview(true);
  }
  void Connect() {
    // Counted even when Connect throws: the families' counted connection
    // may have gone up before the failure, and DisConnect never goes below 0.
    m_connected = true;
    m_camera.Connect();
  }
  void Disconnect() noexcept {
    if (!std::exchange(m_connected, false))
      return;
    try {
      m_camera.DisConnect();
    } catch (...) {
    }
  }
  void ResumePreview() noexcept {
    if (!std::exchange(m_paused, false))
      return;
    try {
      m_camera.PausePreview(false);
    } catch (...) {
    }
  }

private:
  ICameraHiLevel& m_camera;
  bool m_connected = false;
  bool m_paused = false;
};

} // namespace tarsel::host
