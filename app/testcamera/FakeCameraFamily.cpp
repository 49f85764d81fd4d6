/*
 * The test family behind IBaseSDK_Wr. Test setters and interface readers share m_lock, while the
 * counts of cameras made and destroyed live in a tracker that is shared with each camera under its
 * own lock, so they can still be read after a camera outlives the family. EnumerateCameras
 * snapshots the setup and builds one camera per reported slot. It runs the setup on each camera
 * and hands ownership to the list. Several operations pass through the script first, which may
 * count, delay, hold or fail them.
 */
#include "app/testcamera/FakeCameraFamily.h"

#include "app/core/IConnectedCameras.h"
#include "app/testcamera/FakeCamera.h"

#include <algorithm>
#include <cstring>

namespace tarsel::testcamera {

FakeCameraFamily::FakeCameraFamily(std::string sdkName)
    : m_sdkName(std::move(sdkName)), m_tracker(std::make_shared<FamilyTracker>()) {}

FakeCameraFamily::~FakeCameraFamily() = default;

void FakeCameraFamily::setEnabled(bool enabled) {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_enabled = enabled;
}

void FakeCameraFamily::setCameraCount(int count) {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_cameraCount = count;
}

void FakeCameraFamily::setModels(std::vector<std::string> models) {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_models = std::move(models);
}

void FakeCameraFamily::setCameraSetup(std::function<void(FakeCamera&)> setup) {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_cameraSetup = std::move(setup);
}

int FakeCameraFamily::camerasCreated() const {
  const std::lock_guard<std::mutex> guard(m_tracker->lock);
  return m_tracker->created;
}

int FakeCameraFamily::camerasDestroyed() const {
  const std::lock_guard<std::mutex> guard(m_tracker->lock);
  return static_cast<int>(m_tracker->destroyed.size());
}

int FakeCameraFamily::timesDestroyed(int serial) const {
  const std::lock_guard<std::mutex> guard(m_tracker->lock);
  return static_cast<int>(std::count(m_tracker->destroyed.begin(), m_tracker->destroyed.end(), serial));
}

std::vector<std::string> FakeCameraFamily::savedSelection() const {
  const std::lock_guard<std::mutex> guard(m_lock);
  return m_savedSelection;
}

// The camera gets this family and the shared tracker; the caller owns it.
std::unique_ptr<FakeCamera> FakeCameraFamily::makeCamera(int index) {
  return std::make_unique<FakeCamera>(this, m_tracker, index);
}

const char* FakeCameraFamily::GetSdkName() {
  return m_sdkName.c_str();
}

int FakeCameraFamily::GetCameraCount() {
  const std::lock_guard<std::mutex> guard(m_lock);
  // A disabled family reports no cameras whatever count was set, and EnumerateCameras builds from
  // this answer, so it then makes none.
  return m_enabled ? m_cameraCount : 0;
}

const char* FakeCameraFamily::IsEnabled() {
  // Any nonzero scripted code reads as disabled.
  if (m_script.enter(FamilyOp::IsEnabled))
    return nullptr;
  const std::lock_guard<std::mutex> guard(m_lock);
  return m_enabled ? "USED" : nullptr;
}

int FakeCameraFamily::EnumerateCameras(HWND, IConnectedCameras* list) {
  // A scripted failure or a null list makes no camera at all.
  if (m_script.enter(FamilyOp::EnumerateCameras) || !list)
    return 0;
  // The setup is copied under the lock and run outside it, so a setup that calls the family's
  // setters does not block on the non-recursive m_lock.
  std::function<void(FakeCamera&)> setup;
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    setup = m_cameraSetup;
  }
  // GetCameraCount takes m_lock itself, so it runs after the guard above has ended.
  const int count = GetCameraCount();
  int added = 0;
  for (int index = 0; index < count; ++index) {
    std::unique_ptr<FakeCamera> camera = makeCamera(index);
    if (setup)
      setup(*camera);
    // Ownership passes to the list; the returned count is the number of cameras handed over.
    list->Add(camera.release());
    ++added;
  }
  return added;
}

HRESULT FakeCameraFamily::CreateSettingsPage(ISdkPropertyPage** page) {
  // The out pointer is cleared before the script runs, so no caller sees a stale page; the
  // scripted code, 0 by default, is the result.
  if (page)
    *page = nullptr;
  return m_script.enter(FamilyOp::CreateSettingsPage);
}

ITarselSettings* FakeCameraFamily::GetSettings() {
  const std::lock_guard<std::mutex> guard(m_lock);
  return m_settings;
}

const char* FakeCameraFamily::GetCameraModelList() {
  const std::lock_guard<std::mutex> guard(m_lock);
  if (m_models.empty())
    return nullptr;
  // Rebuilt into a member so the returned pointer stays valid until the next call: {"A","B"} gives
  // "A\0B\0", and the string's terminator adds the second NUL that ends the list.
  m_modelList.clear();
  for (const std::string& model : m_models)
    m_modelList.append(model).push_back('\0');
  // The string's own terminator closes the list.
  return m_modelList.c_str();
}

void FakeCameraFamily::SaveCameraSelection(const char* models) {
  if (m_script.enter(FamilyOp::SaveCameraSelection))
    return;
  std::vector<std::string> selection;
  // Each step skips one name and its NUL; a null pointer or an empty name ends the walk, so
  // "A\0B\0\0" gives {"A","B"} and null gives an empty selection.
  for (const char* model = models; model && *model; model += std::strlen(model) + 1)
    selection.emplace_back(model);
  const std::lock_guard<std::mutex> guard(m_lock);
  m_savedSelection = std::move(selection);
}

void FakeCameraFamily::GetDiagnosticText(std::string* out, bool withHeader) {
  // The script only counts and delays here; its code is ignored, so the text is still written.
  m_script.enter(FamilyOp::GetDiagnosticText);
  if (out)
    *out = withHeader ? "SDK: Test\r\n" : "";
}

} // namespace tarsel::testcamera
