/*
 * The class holds the naming state that a saver plug-in reads and writes while several pictures
 * are saved: camera id, prefix, counter, digit count, target folder and flags. The constructor
 * reads the user's options once, when the settings give them, for the digit count, the camera-name
 * use and a stored prefix. GetFileName then builds each name from that state. Text that becomes
 * part of a name passes through safeFileNamePart or safeFileName.
 */
#include "app/saving/SaveInfoMultiPics.h"

#include "hostapi/ITarselConfigSettings.h"
#include "hostapi/ITarselSettings.h"
#include "platform/EnvironmentStrings.h"
#include "platform/SafeFileName.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tarsel::saving {

std::int32_t BoundedDigits(std::int64_t digits) {
  // A count of -3 gives 0, and anything above kMaxCounterDigits gives that maximum.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(digits, 0, kMaxCounterDigits));
}

} // namespace tarsel::saving

namespace {

using tarsel::platform::safeFileName;
using tarsel::platform::safeFileNamePart;
using tarsel::saving::BoundedDigits;

// The size of the option buffers the plug-ins' contract assumes.
constexpr DWORD kOptionBufferSize = 260;

// Copies `text` into the caller's buffer, cut to fit and terminated.
char* CopyToBuffer(const std::string& text, char* buffer, std::int32_t size) {
  // A null buffer or a non-positive size writes nothing, and the buffer is returned as given.
  if (!buffer || size <= 0)
    return buffer;
  // One byte is kept for the terminator, so size 4 and the text "cam0007" copy "cam".
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return buffer;
}

} // namespace

CSaveInfoMultiPics::CSaveInfoMultiPics(const char* cameraId, std::uint32_t counter,
                                       IPictureFromCamera* picture, CSaveDllWrapper* saver,
                                       ITarselSettings* settings)
    : m_cameraId(cameraId ? cameraId : ""), m_filePrefix(safeFileNamePart(m_cameraId)), m_counter(counter),
      m_picture(picture), m_saver(saver) {
  CRefPtr<ITarselConfigSettings> options;
  if (settings) {
    ITarselConfigSettings* opened = nullptr;
    if (settings->GetUserSettings(&opened, true) == 0)
      options.Attach(opened);
  }
  // Without the user's options, the members keep their defaults.
  if (!options)
    return;
  m_numDigits = BoundedDigits(static_cast<std::int32_t>(options->GetNumDigitsInCounter()));
  m_camNameUse = options->GetCamNameUse();
  if (m_camNameUse == 1) {
    char prefix[kOptionBufferSize] = {};
    DWORD size = sizeof prefix;
    // strnlen keeps the read within the buffer even if the text fills it with no terminator.
    if (options->GetFilePrefix(prefix, &size) == 0)
      m_filePrefix = safeFileNamePart(std::string_view(prefix, strnlen(prefix, sizeof prefix)));
  }
}

CSaveInfoMultiPics::~CSaveInfoMultiPics() = default;

const char* CSaveInfoMultiPics::GetCameraId() {
  return m_cameraId.c_str();
}

const char* CSaveInfoMultiPics::GetFilePrefix() {
  return m_filePrefix.c_str();
}

void CSaveInfoMultiPics::SetFilePrefix(const char* prefix) {
  m_filePrefix = safeFileNamePart(prefix ? prefix : "");
}

const char* CSaveInfoMultiPics::GetAuxText() {
  // This returns null, not empty text, and SetAuxText keeps nothing.
  return nullptr;
}

void CSaveInfoMultiPics::SetAuxText(const char*) {}

const char* CSaveInfoMultiPics::GetTargetFolder() {
  return m_targetFolder.c_str();
}

void CSaveInfoMultiPics::SetTargetFolder(const char* folder) {
  std::string_view text = folder ? folder : "";
  // One quote is stripped at each end, then environment references are expanded.
  if (!text.empty() && text.front() == '"')
    text.remove_prefix(1);
  if (!text.empty() && text.back() == '"')
    text.remove_suffix(1);
  m_targetFolder = ExpandEnvironmentStrings(text);
}

std::uint32_t CSaveInfoMultiPics::GetCounter() {
  return m_counter;
}

void CSaveInfoMultiPics::SetCounter(std::uint32_t counter) {
  // The all-ones value asks for the next number rather than a new one, so 41 becomes 42.
  if (counter == 0xFFFFFFFFu)
    ++m_counter;
  else
    m_counter = counter;
}

char* CSaveInfoMultiPics::GetSubFolder(char* buffer, std::int32_t size) {
  // The camera id names a subfolder only when the camera-name use is 1.
  return CopyToBuffer(m_camNameUse == 1 ? safeFileName(m_cameraId) : std::string(), buffer, size);
}

char* CSaveInfoMultiPics::GetFileName(char* buffer, std::int32_t size) {
  return CopyToBuffer(MakeCounterFileName(), buffer, size);
}

std::string CSaveInfoMultiPics::MakeCounterFileName() {
  std::string name = m_camNameUse == 1 ? m_filePrefix : safeFileNamePart(m_cameraId);
  const std::int32_t digits = BoundedDigits(m_numDigits);
  if (digits > 0) {
    char number[16];
    // The digit count is a minimum width. 4 digits and counter 7 give "0007", but 2 digits and
    // counter 123 give "123". With 0 digits, the counter is left out of the name.
    std::snprintf(number, sizeof number, "%0*u", static_cast<int>(digits), static_cast<unsigned>(m_counter));
    name += number;
  }
  if (m_picture) {
    const char* extension = m_picture->GetExtension();
    name += safeFileNamePart(extension ? extension : "");
  }
  return safeFileName(name);
}

void CSaveInfoMultiPics::SetNumDigits(std::int32_t digits) {
  m_numDigits = BoundedDigits(digits);
}

std::int32_t CSaveInfoMultiPics::GetNumDigits() {
  return m_numDigits;
}

void CSaveInfoMultiPics::SetNamingMode(std::int32_t mode) {
  m_namingMode = mode;
}

std::int32_t CSaveInfoMultiPics::GetNamingMode() {
  return m_namingMode;
}

// Reading clears the flag, so one SetOverwriteOnce allows one overwrite.
bool CSaveInfoMultiPics::TakeOverwriteOnce() {
  return std::exchange(m_overwriteOnce, false);
}

void CSaveInfoMultiPics::SetOverwriteOnce() {
  m_overwriteOnce = true;
}

bool CSaveInfoMultiPics::GetUiAllowed() {
  return m_uiAllowed;
}

void CSaveInfoMultiPics::SetUiAllowed(bool allowed) {
  m_uiAllowed = allowed;
}
