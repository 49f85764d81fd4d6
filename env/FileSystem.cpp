/*
 * Tests files and folders with stat, creates a folder chain one level at a time, and writes files
 * whole through tarsel::platform::replaceFile. CreateWholeFile and ReplaceWholeFile fill the same
 * ReplaceOptions: temporary names beside the target and eight attempts. CreateWholeFile also
 * refuses to overwrite and may try further names from nextPath. Both turn the returned errno into
 * a Win32 number and throw it through ThrowError. MultiCreateDir reports failure through
 * SetLastError instead. RemoveStaleTemporaryFiles keeps a process-wide set of swept folders behind
 * a mutex, so removeOwnLeftovers sees each folder at most once.
 */
#include "env/FileSystem.h"

#include "env/BrantelTakeError.h"
#include "platform/EnvironmentStrings.h"
#include "platform/FileIo.h"
#include "platform/TemporaryFileName.h"
#include "platform/Win32Error.h"

#include <cerrno>
#include <mutex>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

bool IsFileExist(const char* path) {
  if (!path || !*path)
    return false;
  struct stat st {};
  // stat follows symbolic links, so a link to a file counts as a file and a link to a folder does
  // not.
  if (stat(path, &st) == 0)
    return !S_ISDIR(st.st_mode);
  // A dangling symbolic link is still an entry of that name, and not a folder.
  return lstat(path, &st) == 0;
}

bool IsDirExist(const char* path) {
  if (!path || !*path)
    return false;
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool MultiCreateDir(const char* path) {
  // Returns true without touching the last error.
  if (!path || !*path)
    return true;
  const std::string text(path);
  if (IsDirExist(text.c_str()))
    return true;

  // An absolute path keeps its root, while a relative one starts empty so that its first level is
  // made below the current folder.
  std::string accumulated = text.front() == '/' ? "/" : "";
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('/', pos);
    if (end == std::string::npos)
      end = text.size();
    // Repeated or trailing slashes give empty segments, which are skipped. For example, "/a//b/"
    // builds "/a" and then "/a/b".
    if (end == pos) {
      ++pos;
      continue;
    }
    // Keeps a second slash from following the root "/".
    if (!accumulated.empty() && accumulated.back() != '/')
      accumulated += '/';
    accumulated.append(text, pos, end - pos);
    pos = end;

    if (IsDirExist(accumulated.c_str()))
      continue;
    // The mode 0777 is still narrowed by the process umask.
    if (mkdir(accumulated.c_str(), 0777) == 0)
      continue;
    // errno is saved before IsDirExist, whose stat call may overwrite it.
    const int error = errno;
    // Another process may have created the level in the meantime.
    if (error == EEXIST && IsDirExist(accumulated.c_str()))
      continue;
    // A file standing at one level also gives EEXIST, but IsDirExist is false, so the chain stops
    // here and later levels are not tried.
    SetLastError(Win32FromErrno(error));
    return false;
  }
  return true;
}

std::string& AddTrailingBackslash(std::string& path) {
  if (!path.empty() && path.back() != '/')
    path += '/';
  return path;
}

std::string ExpandQuotedPath(const std::string& text) {
  std::string_view inner(text);
  // Only quotes that enclose the whole text are removed. A lone `"` (size 1) or `"a` stays as it
  // is.
  if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"')
    inner = inner.substr(1, inner.size() - 2);
  return ExpandEnvironmentStrings(inner);
}

namespace {

std::string temporaryPath(const std::string& path, int attempt) {
  const std::size_t slash = path.rfind('/');
  // The folder part keeps its slash. A path without one yields a bare name, relative to the
  // current folder. For example, "/x/y.txt" gives "/x/" plus temporaryFileName("y.txt", attempt).
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + tarsel::platform::temporaryFileName(std::string_view(path).substr(folder.size()), attempt);
}

} // namespace

std::string CreateWholeFile(const std::string& path, std::string_view bytes,
                            const std::function<std::string(unsigned)>& nextPath, unsigned names) {
  tarsel::platform::ReplaceOptions options;
  // The lambda holds `path` by reference, which is valid only because options is used and dropped
  // within this call.
  options.temporaryPath = [&path](int attempt) { return temporaryPath(path, attempt); };
  options.attempts = 8;
  options.noReplace = true;
  options.nextTarget = nextPath;
  options.targets = names;
  const tarsel::platform::ReplaceResult result = tarsel::platform::replaceFile(path, bytes, options);
  // result.error is an errno value, converted to a Win32 number and then cast for ThrowError.
  if (!result.ok())
    ThrowError(static_cast<HRESULT>(Win32FromErrno(result.error)), path.c_str());
  return result.target;
}

void ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  tarsel::platform::ReplaceOptions options;
  options.temporaryPath = [&path](int attempt) { return temporaryPath(path, attempt); };
  options.attempts = 8;
  const tarsel::platform::ReplaceResult result = tarsel::platform::replaceFile(path, bytes, options);
  if (!result.ok())
    ThrowError(static_cast<HRESULT>(Win32FromErrno(result.error)), path.c_str());
}

void RemoveStaleTemporaryFiles(const std::string& folder) {
  // An empty folder means the current one. The slash is added so that "a" and "a/" share one entry
  // in `seen`, although "./a" and "a" still differ.
  std::string base = folder.empty() ? std::string("./") : folder;
  if (base.back() != '/')
    base += '/';
  {
    static std::mutex lock;
    static std::set<std::string> seen;
    const std::lock_guard<std::mutex> guard(lock);
    // The folder is recorded before it is swept, so a failed sweep is never retried. The lock is
    // released first, so a second caller for the same folder returns even while the first sweep
    // still runs.
    if (!seen.insert(base).second)
      return;
  }
  tarsel::platform::removeOwnLeftovers(base);
}
