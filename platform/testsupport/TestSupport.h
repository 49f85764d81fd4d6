// Small helpers for the suite's tests: temporary folders, environment
// variables set for one scope, whole-file reads and writes, running a
// helper program to completion, and waiting for a condition.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarsel::test {

// A fresh folder below $TMPDIR (or /tmp), removed with its contents at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

// Sets (or, with no value, unsets) an environment variable until the end of
// the scope, then restores what was there.
class ScopedEnv {
public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string m_name;
  std::optional<std::string> m_old;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The visible files of a folder (no dot files), by name, with their bytes;
// empty when the folder is missing.
std::map<std::string, std::string> visibleFilesIn(const std::string& folder);

struct ProcessResult {
  int exitCode = -1; // -1 when the program could not be run or was killed
  std::string out;   // standard output
};

// Runs a program with arguments (no shell), feeding `input` to its standard
// input, and waits for it to end.
ProcessResult runProgram(const std::vector<std::string>& argv, const std::string& input = {});

// The folder of the built programs and libraries (TARSEL_BIN_DIR), and of the
// running test's sources (TARSEL_TEST_DATA).
std::string binDir();
std::string testDataDir();

// The build's test home: the folder below which CTest gives every test its
// own home.
const std::string& buildTestHome();

// Whether `folder` lies strictly below the build's test home, links resolved.
bool liesBelowTestHome(const std::string& folder);

// Removes `folder` with its contents only when it lies below the build's test
// home, links resolved; any other folder fails the running test, naming it,
// and is left as it is. True when the folder is gone (or never was there).
bool removeBelowTestHome(const std::string& folder);

// Whether the environment variable `variable` names a folder below the
// build's test home; when it is unset or names a folder elsewhere, the running
// test fails, naming it. Asked before a test clears what the folder holds
// (its registry hive) through the program's own calls.
bool namesFolderInTestHome(const char* variable);

// Removes the settings and data of the test's home (the folders
// TARSEL_REGISTRY_DIR and XDG_DATA_HOME, the machine hive's file
// TARSEL_MACHINE_REGISTRY): what an earlier run, or an earlier case of this
// process, left there is not this case's. A fixture's SetUp calls it first,
// so that the program's cases pass in any order when it runs whole. Only what
// lies below the build's test home is removed: when a variable is unset or
// names a place elsewhere (a test program run by hand, outside CTest), the
// running test fails, naming it, and nothing is touched.
void forgetEarlierSettingsAndData();

// Whether `condition` holds within `limit`, checked every millisecond on this
// thread without delivering its events (pumpUntil delivers them).
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

} // namespace tarsel::test
