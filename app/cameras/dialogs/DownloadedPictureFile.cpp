/*
 * Turns a picture taken from a camera into a file. Its name is made safe first, and its EXIF date
 * is read as local time and converted to UTC. The bytes replace the target through a temporary
 * file in the same folder, and the still-open descriptor is then stamped with the taken time and
 * closed. A failure in writing, stamping or closing is thrown as an error that carries the path.
 */
#include "app/cameras/dialogs/DownloadedPictureFile.h"

#include "app/pictures/PictureExif.h"
#include "env/BrantelTakeError.h"
#include "env/FileSystem.h"
#include "env/TarselFileTime.h"
#include "platform/FileIo.h"
#include "platform/SafeFileName.h"
#include "platform/TemporaryFileName.h"
#include "platform/Win32Error.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarsel::dialogs {

namespace {

// 100-ns units between 1601 and 1970.
constexpr std::int64_t kUnixEpoch = 116444736000000000LL;

// Shifts 100-ns units from 1601 to 1970 and splits them into seconds and nanoseconds. For times
// before 1970 the remainder is negative, so one second is borrowed: units -5 give seconds 0 and
// rest -5, which become seconds -1 and rest 9999995, so tv_nsec is 999999500.
timespec UnixTimeOf(const FILETIME& time) {
  const std::int64_t units = static_cast<std::int64_t>(TarselFileTime(time, 0)) - kUnixEpoch;
  std::int64_t seconds = units / 10000000;
  std::int64_t rest = units % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  timespec out{};
  out.tv_sec = static_cast<time_t>(seconds);
  out.tv_nsec = static_cast<long>(rest * 100);
  return out;
}

// The errno value goes through Win32FromErrno so that ThrowError gets an HRESULT, and the path
// becomes the error's explanation.
[[noreturn]] void ThrowFileError(int error, const std::string& path) {
  ThrowError(static_cast<HRESULT>(Win32FromErrno(error)), path.c_str());
}

} // namespace

std::string SafePictureFileName(const std::string& cameraName) {
  std::string name = tarsel::platform::safeFileName(cameraName);
  // An empty result becomes "_", so callers always get a name they can use.
  return name.empty() ? std::string("_") : name;
}

std::optional<FILETIME> PictureTakenTime(IPictureFromCamera& picture) {
  const std::unique_ptr<CTiffBuffer> tiff = ExifBlockOf(picture);
  // A picture without an EXIF block has no taken time.
  if (!tiff)
    return std::nullopt;
  std::string text;
  try {
    tiff->Parse();
    text = tiff->GetDateTimeOriginal();
  } catch (const _brantel_take_error&) {
    return std::nullopt;
  }
  unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // All six numbers must be read; a shorter or differently separated text gives no time.
  if (std::sscanf(text.c_str(), "%hu:%hu:%hu %hu:%hu:%hu", &year, &month, &day, &hour, &minute, &second) != 6)
    return std::nullopt;
  // Cameras whose clock was never set write zeros.
  if (year <= 1990 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 59)
    return std::nullopt;
  SYSTEMTIME fields{};
  fields.wYear = year;
  fields.wMonth = month;
  fields.wDay = day;
  fields.wHour = hour;
  fields.wMinute = minute;
  fields.wSecond = second;
  // The fields are taken as local time; GetUniversalTime turns them into the UTC value that is
  // returned.
  const TarselFileTime local(fields);
  if (!local.IsValid())
    return std::nullopt;
  FILETIME universal{};
  local.GetUniversalTime(universal);
  return universal;
}

void WritePictureFile(const std::string& path, const BYTE* data, std::size_t size,
                      const std::optional<FILETIME>& time) {
  // The folder is everything before the last '/', or "." for a bare name, so the temporary file
  // sits beside the target.
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Temporary files left in this folder by a killed writer are removed before a new one is made.
  RemoveStaleTemporaryFiles(folder);
  tarsel::platform::ReplaceOptions options;
  // Each attempt number gives a different temporary name in the target's folder; options.attempts
  // allows 16 of them.
  options.temporaryPath = [&](int attempt) {
    return folder + "/" + tarsel::platform::temporaryFileName(name, attempt);
  };
  options.attempts = 16;
  options.createMode = 0644;
  // The descriptor comes back so that the times are set on this file.
  options.keepOpen = true;
  // A null data pointer is written as an empty file, whatever size says.
  const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  tarsel::platform::ReplaceResult result = tarsel::platform::replaceFile(path, bytes, options);
  if (!result.ok())
    ThrowFileError(result.error, path);
  // Both the access and the modification time become the taken time; without a time, the file
  // keeps the time it was written.
  if (time) {
    const timespec taken = UnixTimeOf(*time);
    const timespec times[2] = {taken, taken};
    if (::futimens(result.file.get(), times) != 0)
      ThrowFileError(errno, path);
  }
  // Closing can still report a write error, and that error fails the call like any other.
  if (const int error = result.file.close(); error != 0)
    ThrowFileError(error, path);
}

} // namespace tarsel::dialogs
