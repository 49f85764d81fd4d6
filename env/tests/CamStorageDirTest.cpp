/*
 * Tests that CCamDataDir and CCamConfigDir build their folders from HOME, the XDG variables and
 * user-dirs.dirs, and create them with their parents. FreshUser points HOME into a temporary
 * folder and unsets both XDG variables, so each result depends only on what the test itself
 * writes. PathOnly calls MakePath from a subclass to check the password-database fallback without
 * making folders in the real home.
 */
#include "env/CamStorageDir.h"

#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarsel::test;
namespace fs = std::filesystem;

namespace {

// Home, configuration and data folders of a fresh user below a temporary folder.
struct FreshUser {
  // Declared first because members are initialized in declaration order, and `home` needs
  // dir.path().
  TempDir dir;
  ScopedEnv home{"HOME", dir.path()};
  // std::nullopt leaves the variable unset, so values from the running environment cannot reach
  // the result.
  ScopedEnv config{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv data{"XDG_DATA_HOME", std::nullopt};
};

// Reaches MakePath without creating anything.
class PathOnly : public CCamStorageDirBase {
public:
  explicit PathOnly(int csidl) { MakePath(csidl); }
};

} // namespace

TEST(CamStorageDir, DataDirDefaultsToDocumentsBelowHomeAndIsCreatedWithItsParents) {
  FreshUser user;
  const CCamDataDir dataDir;
  EXPECT_EQ(std::string(dataDir.GetPath()), user.dir.file("Documents/Tarsel"));
  EXPECT_TRUE(fs::is_directory(dataDir.GetPath()));

  // A second object and a copy must report the same path as the first.
  const CCamDataDir again;
  EXPECT_STREQ(again.GetPath(), dataDir.GetPath());
  const CCamDataDir copy = dataDir;
  EXPECT_STREQ(copy.GetPath(), dataDir.GetPath());
}

TEST(CamStorageDir, DataDirFollowsTheUserDirsFile) {
  FreshUser user;
  const std::string absolute = user.dir.file("elsewhere/docs");
  struct Row {
    std::string line;
    std::string expected;
  };
  // The rows cover these cases: $HOME is expanded, and leading blanks are allowed. An escaped
  // quote stays in the name. A relative value, an unterminated quote and a commented line are
  // ignored, leaving the Documents default. When the key appears twice, the last assignment wins.
  const Row rows[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", user.dir.file("Papers/Tarsel")},
      {"  XDG_DOCUMENTS_DIR=\"" + absolute + "\"", absolute + "/Tarsel"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My\\\"Docs\"", user.dir.file("My\"Docs/Tarsel")},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"", user.dir.file("Documents/Tarsel")},
      {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated", user.dir.file("Documents/Tarsel")},
      {"# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"", user.dir.file("Documents/Tarsel")},
      {"XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Last\"", user.dir.file("Last/Tarsel")},
  };
  fs::create_directories(user.dir.file(".config"));
  for (const auto& row : rows) {
    // The file is rewritten for each row. Other keys surround the row's line so that only
    // XDG_DOCUMENTS_DIR is taken.
    writeFile(user.dir.file(".config/user-dirs.dirs"),
              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + row.line + "\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
    const CCamDataDir dataDir;
    EXPECT_EQ(std::string(dataDir.GetPath()), row.expected) << row.line;
    // The folder is created even when its path comes from the file.
    EXPECT_TRUE(fs::is_directory(row.expected)) << row.line;
  }

  // A FIFO in the file's place is not waited on.
  fs::remove(user.dir.file(".config/user-dirs.dirs"));
  // Opening a FIFO for reading blocks until a writer opens it, so a hang here means the file was
  // opened without checking its type.
  ASSERT_EQ(::mkfifo(user.dir.file(".config/user-dirs.dirs").c_str(), 0600), 0);
  EXPECT_EQ(std::string(CCamDataDir().GetPath()), user.dir.file("Documents/Tarsel"));

  // XDG_CONFIG_HOME moves the file.
  const std::string config = user.dir.file("cfg");
  fs::create_directories(config);
  writeFile(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/FromConfigHome\"\n");
  // The FIFO still sits in .config, so this result can only come from cfg/user-dirs.dirs.
  ScopedEnv configHome("XDG_CONFIG_HOME", config);
  EXPECT_EQ(std::string(CCamDataDir().GetPath()), user.dir.file("FromConfigHome/Tarsel"));
}

TEST(CamStorageDir, ConfigDirLiesBelowTheDataHome) {
  FreshUser user;
  // With XDG_DATA_HOME unset, the folder lies below HOME/.local/share.
  EXPECT_EQ(std::string(CCamConfigDir().GetPath()), user.dir.file(".local/share/Tarsel"));
  EXPECT_TRUE(fs::is_directory(user.dir.file(".local/share/Tarsel")));

  ScopedEnv dataHome("XDG_DATA_HOME", user.dir.file("data"));
  EXPECT_EQ(std::string(CCamConfigDir().GetPath()), user.dir.file("data/Tarsel"));
  EXPECT_TRUE(fs::is_directory(user.dir.file("data/Tarsel")));

  // A relative value does not count.
  ScopedEnv relative("XDG_DATA_HOME", std::string("data"));
  // The relative "data" is ignored, and the HOME default returns.
  EXPECT_EQ(std::string(CCamConfigDir().GetPath()), user.dir.file(".local/share/Tarsel"));
}

TEST(CamStorageDir, WithoutHomeThePasswordDatabaseGivesTheHomeFolder) {
  // This test has no FreshUser, and PathOnly avoids creating anything in the real home folder that
  // getpwuid reports.
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(std::string(PathOnly(CCamStorageDirBase::CSIDL_APPDATA).GetPath()),
            std::string(me->pw_dir) + "/.local/share/Tarsel");
}

TEST(CamStorageDir, LongPathsAreKeptWholeAndAFolderThatCannotBeMadeIsNoError) {
  FreshUser user;
  std::string deep = user.dir.path();
  // Four levels of 100 characters each add over 400 characters, so the size check proves the path
  // is not cut at 260.
  for (int i = 0; i < 4; ++i)
    deep += "/" + std::string(100, static_cast<char>('a' + i));
  ScopedEnv dataHome("XDG_DATA_HOME", deep);
  const CCamConfigDir config;
  EXPECT_EQ(std::string(config.GetPath()), deep + "/Tarsel");
  EXPECT_GT(std::string(config.GetPath()).size(), 260u);
  EXPECT_TRUE(fs::is_directory(deep + "/Tarsel"));

  // The file stands where a parent folder must go, so creation fails. GetPath still returns the
  // composed path, and nothing throws.
  writeFile(user.dir.file("blocked"), "a file where the folder should be");
  ScopedEnv blocked("XDG_DATA_HOME", user.dir.file("blocked"));
  EXPECT_EQ(std::string(CCamConfigDir().GetPath()), user.dir.file("blocked/Tarsel"));
}
