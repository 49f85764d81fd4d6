/*
 * Keeps a camera model's INI file. ModelFilePath picks the file for a type, preferring the current
 * name and falling back to names that older code wrote. ReplaceModelFile copies the file into a
 * fresh scratch folder beside it, lets the caller write the copy, then syncs it and renames it
 * over the file. MoveOldRanges rewrites a file through ReplaceModelFile only when an older
 * [parameters] pair is present. ScratchFolder's destructor unlinks what it made and removes the
 * folder, whether the replace returns or throws.
 */
#include "app/cameras/common/ModelFile.h"

#include "app/core/RangeItem.h"
#include "platform/FileIo.h"
#include "platform/PrivateProfile.h"
#include "platform/SafeFileName.h"
#include "platform/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::cameras {
namespace {

constexpr const char* kOldSection = "parameters";
constexpr const char* kExtension = ".camd";

// The type with every "/" made "_", and the control characters too when
// `controls` is set.
std::string typeAsFileName(std::string_view type, bool controls) {
  // For example, "A/B" with a tab in it becomes "A_B_.camd" when `controls` is set, and keeps the
  // tab when it is not.
  std::string name(type);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || (controls && (byte < 0x20 || byte == 0x7F)))
      c = '_';
  }
  return name + kExtension;
}

bool isFile(const std::string& path) {
  struct stat st {};
  // A failed stat or a directory counts as no file.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct OldRange {
  const char* minKey;
  const char* maxKey;
  const char* name;
};

// Each entry holds the old min key, the old max key and the range item's name.
constexpr OldRange kOldRanges[] = {{"MinFocus", "MaxFocus", "Focus"}, {"MinZoom", "MaxZoom", "OpticalZoom"}};

// The pair's values; false when neither key holds one other than -1.
bool readOldRange(const std::string& file, const OldRange& range, std::int32_t& min, std::int32_t& max) {
  // An absent key reads as -1, so a pair that holds only -1 values counts as absent.
  min = static_cast<std::int32_t>(GetPrivateProfileIntA(kOldSection, range.minKey, -1, file.c_str()));
  max = static_cast<std::int32_t>(GetPrivateProfileIntA(kOldSection, range.maxKey, -1, file.c_str()));
  return min != -1 || max != -1;
}

void moveOldRange(const std::string& file, const OldRange& range) {
  std::int32_t min = -1;
  std::int32_t max = -1;
  if (!readOldRange(file, range, min, max))
    return;
  CRangeItem(nullptr, range.name, min, max).SaveToIni(file.c_str());
  // The keys go only once their values are safe in the new section.
  for (const char* key : {range.minKey, range.maxKey})
    if (!WritePrivateProfileStringA(kOldSection, key, nullptr, file.c_str()))
      CRangeItem::ThrowSaveError();
}

[[noreturn]] void throwSaveError(int error) {
  // errno is turned into a Win32 code before the shared save error is thrown.
  SetLastError(Win32FromErrno(error));
  CRangeItem::ThrowSaveError();
}

// A folder of its own beside the model file, removed with what it holds.
class ScratchFolder {
public:
  explicit ScratchFolder(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    // The folder sits beside the file, so the final rename stays on one filesystem. A file with no
    // slash uses ".", and mkdtemp replaces the six X characters.
    std::string pattern =
        (slash == std::string::npos ? std::string(".") : file.substr(0, slash)) + "/.camd-XXXXXX";
    // mkdtemp needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
      throwSaveError(errno);
    m_folder = name.data();
    // For example, "data/Cam.camd" gives "data/.camd-ab12cd/Cam.camd".
    m_file = m_folder + "/" + (slash == std::string::npos ? file : file.substr(slash + 1));
  }
  // After a successful rename the copy is already gone and its unlink simply fails. rmdir succeeds
  // only once the folder is empty.
  ~ScratchFolder() {
    ::unlink(m_file.c_str());
    ::unlink((m_file + ".lock").c_str());
    ::rmdir(m_folder.c_str());
  }
  // Copying is deleted so that only one object removes the folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& File() const { return m_file; }

private:
  std::string m_folder;
  std::string m_file;
};

} // namespace

std::string ModelFilePath(const std::string& folder, std::string_view cameraType) {
  if (cameraType.empty())
    return {};
  // When no file of any of the names exists, the current name is returned, so a new file is
  // created under it.
  const std::string path = folder + typeAsFileName(cameraType, true);
  if (isFile(path))
    return path;
  for (const std::string& older :
       {typeAsFileName(cameraType, false), platform::safeFileName(cameraType) + kExtension}) {
    if (isFile(folder + older))
      return folder + older;
  }
  return path;
}

void ReplaceModelFile(const std::string& file, const std::function<void(const std::string& scratch)>& write) {
  const ScratchFolder scratch(file);
  const platform::FileContents old =
      platform::readWholeFile(file, {platform::kMaxProfileFileBytes, true, false});
  // An existing file is copied byte for byte, and O_EXCL refuses a file already present. A missing
  // file leaves no copy for `write` to start from. Any other read failure throws with the read's
  // own error.
  if (old.ok()) {
    const platform::UniqueFd copy = platform::openFile(scratch.File(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!copy.valid() || !platform::writeAll(copy.get(), old.bytes))
      throwSaveError(errno);
  } else if (old.status != platform::ReadStatus::Missing) {
    SetLastError(platform::win32ReadError(old));
    CRangeItem::ThrowSaveError();
  }
  // If `write` throws, the destructor discards the copy and the original stays untouched.
  write(scratch.File());
  // The copy is reopened and fsynced so the rename never publishes unflushed bytes. A copy that
  // `write` never created fails the open and throws.
  const platform::UniqueFd written = platform::openFile(scratch.File(), O_RDONLY);
  if (!written.valid() || ::fsync(written.get()) != 0 || ::rename(scratch.File().c_str(), file.c_str()) != 0)
    throwSaveError(errno);
}

void MoveOldRanges(const std::string& file) {
  std::int32_t min = -1;
  std::int32_t max = -1;
  // any_of stops at the first pair present. `min` and `max` serve only as scratch here.
  const bool any = std::any_of(std::begin(kOldRanges), std::end(kOldRanges),
                               [&](const OldRange& range) { return readOldRange(file, range, min, max); });
  // A file in the newer form is left alone; an older one is rewritten whole,
  // so no writer's lock file stays beside it.
  if (!any)
    return;
  // Each pair is read again and moved inside the scratch copy, not the live file.
  ReplaceModelFile(file, [](const std::string& scratch) {
    for (const OldRange& range : kOldRanges)
      moveOldRange(scratch, range);
  });
}

} // namespace tarsel::cameras
