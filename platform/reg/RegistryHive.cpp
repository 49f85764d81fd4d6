/*
 * Keeps one process-wide hive object per kind and serves reads and writes of its text file.
 * snapshot stats the path and hands out the cached tree while the file's identity is unchanged;
 * otherwise load reads and parses the file and publish makes the result the new cache. modify
 * holds the in-process mutex and then the lock file, reloads the file, lets the change alter that
 * fresh tree, and only when something changed serializes it, replaces the file through writeFile
 * and publishes the written state. Parse problems pass through reportIssues, which writes each
 * distinct line once to stderr and to the hook set by setRegistryReportHook.
 */
#include "platform/reg/RegistryHive.h"

#include "platform/FileIo.h"
#include "platform/FileLock.h"
#include "platform/GuardedHook.h"
#include "platform/TemporaryFileName.h"
#include "platform/UserFolders.h"
#include "platform/Win32Error.h"
#include "platform/reg/RegistryNames.h"
#include "platform/reg/RegistryTextFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tarsel::reg {

namespace {

// At most this many lines are listed in one report; any further new lines are only counted in a
// closing summary line.
constexpr std::size_t kMaxReportedIssues = 20;
// Lines beyond this many are reported again at each load rather than
// remembered without bound.
constexpr std::size_t kMaxRememberedIssues = 4096;

platform::GuardedHook<RegistryReportHook>& reportHook() {
  static platform::GuardedHook<RegistryReportHook> hook;
  return hook;
}

// Slot 0 holds the current user's hive and slot 1 the machine's, as get and resetForTests index
// them.
struct HiveSlots {
  std::mutex mutex;
  std::shared_ptr<RegistryHive> hives[2];
};

// Never destroyed: handles and other threads may still use a hive while the
// process exits.
HiveSlots& hiveSlots() {
  static HiveSlots* slots = new HiveSlots;
  return *slots;
}

// An unset variable and one set to an empty value both give "", and callers treat both as unset.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A bare file name has an empty parent, so "." is used: for "user.reg" the checks and mkdir act on
// the working folder.
std::string parentFolder(const std::string& path) {
  std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? std::string(".") : parent;
}

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// AT_EACCESS checks with the effective ids; creating and renaming entries needs both write and
// search permission on the folder.
bool writableFolder(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

LONG readError(int err) {
  if (err == EACCES || err == EPERM)
    return ERROR_ACCESS_DENIED;
  if (err == ENOMEM)
    return ERROR_NOT_ENOUGH_MEMORY;
  return ERROR_CANTREAD;
}

// EROFS also counts as denied, since a read-only file system refuses every write.
LONG writeError(int err) {
  if (err == EACCES || err == EPERM || err == EROFS)
    return ERROR_ACCESS_DENIED;
  if (err == ENOMEM)
    return ERROR_NOT_ENOUGH_MEMORY;
  return ERROR_CANTWRITE;
}

} // namespace

// These fields together form the cache key: a rename brings a new inode, and a rewrite in place
// changes the size or the nanosecond mtime.
RegistryHive::Identity RegistryHive::Identity::of(const struct stat& st) {
  Identity identity;
  identity.exists = true;
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  identity.inode = static_cast<std::uint64_t>(st.st_ino);
  identity.size = static_cast<std::int64_t>(st.st_size);
  identity.mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  identity.mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return identity;
}

RegistryHive::RegistryHive(Kind kind, std::string filePath) : m_kind(kind), m_path(std::move(filePath)) {}

RegistryHive::~RegistryHive() = default;

// The slot is filled under its mutex, so threads asking at once share one object; its path is
// fixed at creation, so later environment changes take effect only after resetForTests.
std::shared_ptr<RegistryHive> RegistryHive::get(Kind kind) {
  HiveSlots& slots = hiveSlots();
  std::lock_guard guard(slots.mutex);
  std::shared_ptr<RegistryHive>& slot = slots.hives[kind == Kind::CurrentUser ? 0 : 1];
  if (!slot)
    slot = std::make_shared<RegistryHive>(kind, pathFromEnvironment(kind));
  return slot;
}

void RegistryHive::resetForTests() {
  HiveSlots& slots = hiveSlots();
  std::lock_guard guard(slots.mutex);
  slots.hives[0].reset();
  slots.hives[1].reset();
}

// With TARSEL_REGISTRY_DIR=/tmp/r the user hive is /tmp/r/user.reg; without it the folder is the
// XDG config folder plus "/drevant".
std::string RegistryHive::pathFromEnvironment(Kind kind) {
  if (kind == Kind::LocalMachine) {
    const std::string path = environment("TARSEL_MACHINE_REGISTRY");
    return path.empty() ? std::string("/etc/drevant/machine.reg") : path;
  }
  std::string folder = environment("TARSEL_REGISTRY_DIR");
  if (folder.empty())
    folder = platform::xdgBaseFolder("XDG_CONFIG_HOME", ".config") + "/drevant";
  return folder + "/user.reg";
}

bool RegistryHive::canWrite() const {
  const std::string folder = parentFolder(m_path);
  if (exists(m_path))
    return ::faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) == 0 && writableFolder(folder);
  // The file (and perhaps its folders) would be created: the nearest folder
  // that exists must be writable.
  std::string existing = folder;
  // The climb is bounded at 256 levels and stops at the file system root, whose parent equals
  // itself.
  for (int depth = 0; depth < 256 && !exists(existing); ++depth) {
    const std::string up = parentFolder(existing);
    if (up == existing)
      break;
    existing = up;
  }
  return writableFolder(existing);
}

RegistryReportHook setRegistryReportHook(RegistryReportHook hook) {
  return reportHook().exchange(std::move(hook));
}

LONG RegistryHive::load(Loaded& out) const {
  out = Loaded();
  // The root is set first, so a missing file returns an empty tree with a default Identity (exists
  // false); snapshot's default identity after an ENOENT stat then matches it and the empty hive is
  // cached.
  out.root = std::make_shared<RegistryKeyNode>();
  platform::ReadOptions options;
  options.maxBytes = kMaxHiveFileSize;
  // The descriptor is kept so the loaded inode stays alive while the cache holds it.
  options.keepOpen = true;
  platform::FileContents file = platform::readWholeFile(m_path, options);
  switch (file.status) {
  case platform::ReadStatus::Ok:
    break;
  case platform::ReadStatus::Missing:
    return ERROR_SUCCESS;
  case platform::ReadStatus::Failed:
    return readError(file.error);
  case platform::ReadStatus::NotRegular:
  case platform::ReadStatus::TooLarge:
    return ERROR_BADKEY;
  case platform::ReadStatus::ShortRead:
    return ERROR_CANTREAD;
  }

  std::vector<RegistryParseIssue> issues;
  *out.root = RegistryTextFormat::parse(file.bytes, &issues);
  reportIssues(issues);

  out.file = std::move(file.file);
  // The identity comes from the read's own file information rather than a second stat of the path,
  // so it describes the bytes that were parsed.
  out.identity = Identity::of(file.info);
  return ERROR_SUCCESS;
}

void RegistryHive::reportIssues(const std::vector<RegistryParseIssue>& issues) const {
  std::string report;
  std::size_t reported = 0;
  std::size_t unlisted = 0;
  {
    // Every write re-reads the file and a kept line stays in it: report each
    // line once, by its text, since its number moves as values come and go.
    const std::lock_guard guard(m_reportedMutex);
    // Lines are collected under the mutex, but stderr and the hook are written after it is
    // released. Example: 25 new lines give 20 listed lines and "5 more lines kept as they stand".
    for (const RegistryParseIssue& issue : issues) {
      if (m_reportedLines.contains(issue.text))
        continue;
      // Once the set is full, new lines are no longer remembered and so are reported again at each
      // load.
      if (m_reportedLines.size() < kMaxRememberedIssues)
        m_reportedLines.insert(issue.text);
      if (reported == kMaxReportedIssues) {
        ++unlisted;
        continue;
      }
      report += "tarselreg: " + m_path + ":" + std::to_string(issue.line) + ": " + issue.reason +
                "; line kept as it stands\n";
      ++reported;
    }
  }
  if (unlisted)
    report += "tarselreg: " + m_path + ": " + std::to_string(unlisted) + " more lines kept as they stand\n";
  if (report.empty())
    return;
  std::fputs(report.c_str(), stderr);
  if (const RegistryReportHook hook = reportHook().get())
    hook(report);
}

void RegistryHive::publish(Loaded&& loaded) {
  // The exclusive lock waits for readers holding the shared lock; the replaced cache's descriptor
  // closes with it.
  std::unique_lock guard(m_cacheMutex);
  m_cache = std::move(loaded);
  m_haveCache = true;
}

LONG RegistryHive::snapshot(std::shared_ptr<const RegistryKeyNode>& root) {
  Identity now;
  struct stat st {};
  bool known = true;
  // Only a successful stat gives a real identity; a failure leaves the default one.
  if (::stat(m_path.c_str(), &st) == 0) {
    now = Identity::of(st);
  } else {
    // Only a file that is surely missing may use a cached empty hive; any
    // other failure is for the load to report.
    known = errno == ENOENT;
  }
  if (known) {
    std::shared_lock guard(m_cacheMutex);
    // Readers share the lock and check concurrently; any mismatch falls through to a fresh load,
    // which publishes its result for later calls.
    if (m_haveCache && m_cache.identity == now) {
      root = m_cache.root;
      return ERROR_SUCCESS;
    }
  }
  Loaded loaded;
  const LONG error = load(loaded);
  if (error != ERROR_SUCCESS)
    return error;
  root = loaded.root;
  publish(std::move(loaded));
  return ERROR_SUCCESS;
}

LONG RegistryHive::ensureFolder() const {
  const std::string folder = parentFolder(m_path);
  std::vector<std::string> missing;
  std::string at = folder;
  // Missing ancestors are listed deepest first. Example: with only /a present and path
  // /a/b/c/user.reg the list is /a/b/c, /a/b, and the reverse loop creates /a/b before /a/b/c.
  for (int depth = 0; depth < 256 && !exists(at); ++depth) {
    missing.push_back(at);
    const std::string up = parentFolder(at);
    if (up == at)
      break;
    at = up;
  }
  // The user's folder is private; the machine's is readable by every user.
  const mode_t mode = m_kind == Kind::CurrentUser ? 0700 : 0755;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), mode) != 0) {
      // Another process may create the folder between the check and mkdir; that is not an error.
      if (errno == EEXIST)
        continue;
      return writeError(errno);
    }
    // The explicit chmod gives machine folders 0755 even where the umask would narrow the mkdir
    // mode.
    if (m_kind == Kind::LocalMachine)
      ::chmod(it->c_str(), mode);
  }
  return ERROR_SUCCESS;
}

LONG RegistryHive::writeFile(const std::string& text, Loaded& out) const {
  const std::string folder = parentFolder(m_path) + "/";
  const std::string base = std::filesystem::path(m_path).filename().string();
  platform::ReplaceOptions options;
  // A name that exists (a leftover) is passed by; the clean-up judges it.
  options.temporaryPath = [&](int attempt) { return folder + platform::temporaryFileName(base, attempt); };
  options.attempts = 8;
  options.createMode = 0600;
  if (m_kind == Kind::LocalMachine)
    options.mode = 0644;
  // An administrator who writes someone's hive must leave it to its owner.
  options.keepOwner = true;
  options.keepOpen = true;
  platform::ReplaceResult result = platform::replaceFile(m_path, text, options);
  if (!result.ok())
    return writeError(result.error);

  out = Loaded();
  struct stat st {};
  // The identity is taken from the kept descriptor of the new file; if fstat fails it stays
  // default, which never equals a stat of an existing file, so the next snapshot reloads.
  if (::fstat(result.file.get(), &st) == 0)
    out.identity = Identity::of(st);
  out.file = std::move(result.file);
  return ERROR_SUCCESS;
}

LONG RegistryHive::modify(const Change& change) {
  // The in-process mutex is taken before the file lock, and canWrite answers ERROR_ACCESS_DENIED
  // before any folder is created.
  std::lock_guard writer(m_writeMutex);
  if (!canWrite())
    return ERROR_ACCESS_DENIED;
  LONG error = ensureFolder();
  if (error != ERROR_SUCCESS)
    return error;
  platform::FileLock lock;
  error = lock.acquire(m_path + ".lock");
  if (error != ERROR_SUCCESS)
    return error;
  // This runs once per hive object, while the lock file is held.
  if (!m_temporariesChecked) {
    // What writers of this machine that were killed left here.
    platform::removeOwnLeftovers(parentFolder(m_path));
    m_temporariesChecked = true;
  }

  // Always start from the file as it is now: another process may have
  // written it since this process last looked.
  Loaded current;
  error = load(current);
  if (error != ERROR_SUCCESS)
    return error;
  std::shared_ptr<RegistryKeyNode> tree = current.root;
  bool changed = false;
  error = change(*tree, changed);
  if (error != ERROR_SUCCESS)
    return error;
  if (!changed) {
    // Even an unchanged tree is published, since current is the file as it stands now.
    publish(std::move(current));
    return ERROR_SUCCESS;
  }

  const std::string text = RegistryTextFormat::write(*tree);
  // A text over this size is refused here, since load rejects such a file with ERROR_BADKEY.
  if (text.size() > kMaxHiveFileSize)
    return ERROR_CANTWRITE;
  Loaded written;
  error = writeFile(text, written);
  if (error != ERROR_SUCCESS)
    return error;
  // The changed tree becomes the cache root directly, so the written file is not parsed again.
  written.root = std::move(tree);
  publish(std::move(written));
  return ERROR_SUCCESS;
}

} // namespace tarsel::reg
