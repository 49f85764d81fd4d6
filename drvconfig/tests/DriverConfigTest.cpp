// The driver configuration program: the quiet refresh and the dialog's
// buttons over the real installation library, the boxes answered by a hook
// that writes down their texts.
#include "FakeSysfs.h"
#include "UdevRuleMatcher.h"
#include "app/testsupport/EventPump.h"
#include "app/ui/MessageQuestion.h"
#include "drvconfig/BrantelVeskConfigDlg.h"
#include "drvconfig/ConfigExitCodes.h"
#include "drvconfig/InvokingUser.h"
#include "drvconfig/QuietRefresh.h"
#include "drvconfig/VeskInstCalls.h"
#include "platform/reg/Registry.h"
#include "platform/testsupport/TestSupport.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using tarsel::test::ScopedEnv;
using tarsel::test::TempDir;

namespace {

// The exact texts of a refresh and of the reconnect advice, as both reports and boxes give them.
const char* const kRefreshed = "Cameras refreshed successfully.";
const char* const kReconnect = "To complete installation of BrantelVesk.sys, disconnect the cameras that are "
                               "connected now and connect them again.";

// A rules folder (with or without the rule file), a fake sysfs, no udevadm,
// and every box's text written down.
class DriverConfig : public ::testing::Test {
protected:
  // The hook answers every box with IDOK and keeps its text, so a test can check which boxes
  // appeared and that a quiet command showed none.
  DriverConfig() {
    std::filesystem::create_directories(m_dir.file("rules"));
    std::filesystem::create_directories(m_dir.file("sys/class/scsi_generic"));
    tarsel::ui::SetAskUserHook([this](const QString& text, tarsel::ui::Buttons, tarsel::ui::Icon) {
      m_boxes.push_back(text.toStdString());
      return tarsel::ui::IDOK;
    });
  }
  // The hook is cleared so that a later test's box does not write into this fixture's destroyed
  // vector.
  ~DriverConfig() override { tarsel::ui::SetAskUserHook({}); }
  // No list or other settings of an earlier case or run.
  void SetUp() override { tarsel::test::forgetEarlierSettingsAndData(); }
  void installRuleFile() { tarsel::test::writeFile(m_dir.file("rules/70-tarsel-vesk.rules"), "# old\n"); }
  std::string ruleText() const { return tarsel::test::readFile(m_dir.file("rules/70-tarsel-vesk.rules")); }
  // The program as pkexec runs it: no display, no platform plug-in, root's
  // home, the invoking user's uid; the test's folders passed on, and a
  // deadline so a wait that never ends fails the test.
  tarsel::test::ProcessResult asPkexec(const char* argument, const std::string& registryFolder,
                                       uid_t user = getuid(),
                                       const std::string& udevadm = "no-udevadm") const {
    // env -i drops the whole environment except the variables listed, and timeout kills the run
    // after 60 seconds; TARSEL_MACHINE_REGISTRY must be set in the test's environment, since its
    // value is passed on.
    return tarsel::test::runProgram(
        {"timeout", "-s", "KILL", "60", "env", "-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root",
         "PKEXEC_UID=" + std::to_string(user), "TARSEL_REGISTRY_DIR=" + registryFolder,
         std::string("TARSEL_MACHINE_REGISTRY=") + std::getenv("TARSEL_MACHINE_REGISTRY"),
         "TARSEL_UDEV_RULES_DIR=" + m_dir.file("rules"), "TARSEL_SYSFS_ROOT=" + m_dir.file("sys"),
         "TARSEL_UDEVADM=" + m_dir.file(udevadm), tarsel::test::binDir() + "/BrantelVeskConfig", argument});
  }
  static std::string libraryFolder() { return tarsel::test::binDir() + "/"; }
  // Writes Type_S into the current user's hive under the supported-camera key; the size counts the
  // terminating zero.
  static void setTypeList(const std::string& list) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brantel\\Vesk\\SupportedCamera", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    RegSetValueExA(key, "Type_S", 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                   static_cast<DWORD>(list.size() + 1));
    RegCloseKey(key);
  }

  TempDir m_dir;
  // The ScopedEnv members are declared after m_dir, so they are built after it and can use its
  // paths.
  ScopedEnv m_rules{"TARSEL_UDEV_RULES_DIR", m_dir.file("rules")};
  ScopedEnv m_sysfs{"TARSEL_SYSFS_ROOT", m_dir.file("sys")};
  ScopedEnv m_udevadm{"TARSEL_UDEVADM", m_dir.file("no-udevadm")};
  std::vector<std::string> m_boxes;
};

} // namespace

// With no library in the folder, both commands end with kExitNoLibrary; rfind at position 0 checks
// that the report begins with the given text.
TEST_F(DriverConfig, QuietRefreshShowsNoBoxAndReportsThroughItsExitCode) {
  std::string report;
  tarsel::drvconfig::CVeskInstCalls missing(m_dir.path() + "/");
  EXPECT_EQ(tarsel::drvconfig::RunQuietRefresh(missing, report), tarsel::drvconfig::kExitNoLibrary);
  EXPECT_NE(report.find("(0x8007007E)"), std::string::npos) << report;
  EXPECT_EQ(tarsel::drvconfig::RunQuietUnregister(missing, report), tarsel::drvconfig::kExitNoLibrary);
  EXPECT_EQ(report.rfind("Cannot unregister BrantelVesk.sys.", 0), 0u) << report;
  {
    // Not installed, and the rules folder cannot take the file: registering fails.
    ScopedEnv nowhere("TARSEL_UDEV_RULES_DIR", m_dir.file("none"));
    tarsel::drvconfig::CVeskInstCalls calls(libraryFolder());
    EXPECT_EQ(tarsel::drvconfig::RunQuietRefresh(calls, report), tarsel::drvconfig::kExitFailed);
    EXPECT_EQ(report.rfind("Cannot update cameras for BrantelVesk.sys.", 0), 0u) << report;
  }
  tarsel::drvconfig::CVeskInstCalls calls(libraryFolder());
  // The first refresh registers anew and asks for a reconnect; the second is a plain update, so it
  // ends with kExitDone.
  EXPECT_EQ(tarsel::drvconfig::RunQuietRefresh(calls, report), tarsel::drvconfig::kExitReconnect);
  EXPECT_EQ(report, std::string(kRefreshed) + "\n\n" + kReconnect) << "registered anew, udev not asked";
  EXPECT_EQ(tarsel::drvconfig::RunQuietRefresh(calls, report), tarsel::drvconfig::kExitDone);
  EXPECT_EQ(report, kRefreshed) << "a plain update";
  // No box appeared across all the runs.
  EXPECT_TRUE(m_boxes.empty());
}

// Runs the real program with the refresh and then the unregister; the hive written by setTypeList
// is the one passed as TARSEL_REGISTRY_DIR.
TEST_F(DriverConfig, TheProgramRunAsPkexecRunsItNeedsNoDisplayAndEndsWithItsCode) {
  installRuleFile();
  setTypeList("XC-701");
  const std::string registry = std::getenv("TARSEL_REGISTRY_DIR");
  const auto refreshed = asPkexec("/R", registry);
  EXPECT_EQ(refreshed.exitCode, tarsel::drvconfig::kExitDone);
  EXPECT_EQ(refreshed.out, std::string(kRefreshed) + "\n");
  EXPECT_NE(ruleText().find("ATTRS{model}==\"XC-701\""), std::string::npos);
  const auto unregistered = asPkexec("/U", registry);
  EXPECT_EQ(unregistered.exitCode, tarsel::drvconfig::kExitDone);
  EXPECT_EQ(unregistered.out, "BrantelVesk.sys unregistered on the system successfully.\n");
  // Unregistering removes the rule file installed above.
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("rules/70-tarsel-vesk.rules")));
}

TEST_F(DriverConfig, TheRuleOfTheRefreshOpensTheCameraAndNoOtherMakersDevice) {
  // The camera is a USB drive of SCSI type 0 with its block device; beside it
  // a SATA disk, another maker's USB stick, another maker's type-3 device
  // and another maker's stick with its block device that reports the
  // camera's model. Every model is listed, and none is refused.
  tarsel::test::FakeSysfs sysfs(m_dir.file("sys"));
  // sg4 reports the camera's model too, so the rule must not match on the model name alone.
  sysfs.usbDrive("1-1", "f0e5", "0a01", "6:0:0:0", "0", "XC-702", "sg1", "sdb");
  const std::string disk = sysfs.scsiDevice("pci0000:00/0000:00:17.0/ata1", "0:0:0:0", "0", "HALVIN SSD 512");
  sysfs.classDevice(disk, "scsi_generic", "sg0");
  sysfs.classDevice(disk, "block", "sda");
  sysfs.usbDrive("1-2", "1b2c", "0d11", "7:0:0:0", "0", "Pellin Stick", "sg2", "sdc");
  sysfs.usbDrive("1-3", "1b2c", "3e01", "8:0:0:0", "3", "ORB-3 SCANNER", "sg3", "");
  sysfs.usbDrive("1-4", "1b2c", "0d12", "9:0:0:0", "0", "XC-702", "sg4", "sdd");
  installRuleFile();
  // Every device's model is listed, so each device that must stay closed has to be kept out by the
  // rule's other tests, not by the list.
  setTypeList("XC-702,HALVIN SSD 512,Pellin Stick,ORB-3 SCANNER");

  const auto refreshed = asPkexec("/R", std::getenv("TARSEL_REGISTRY_DIR"));
  EXPECT_EQ(refreshed.exitCode, tarsel::drvconfig::kExitDone) << refreshed.out;
  EXPECT_EQ(refreshed.out, std::string(kRefreshed) + "\n");
  const tarsel::test::UdevRuleMatcher rules(ruleText());
  // UdevRuleMatcher checks whether the written rule opens each named device under the fake sysfs
  // root.
  EXPECT_TRUE(rules.opens(sysfs.root(), "sg1")) << ruleText();
  for (const char* other : {"sg0", "sg2", "sg3", "sg4"})
    EXPECT_FALSE(rules.opens(sysfs.root(), other)) << other << "\n" << ruleText();
}

TEST_F(DriverConfig, TheRefreshReadsTheUsersRegistryAsTheUserAndEndsWithItsOwnCodeWhenItCannot) {
  // As root the refresh reads as the invoking user, here nobody, who may
  // reach the test's folders but not a file only root may read.
  const uid_t user = geteuid() == 0 ? 65534 : getuid();
  if (geteuid() == 0) {
    ASSERT_NE(getpwuid(user), nullptr) << "the user nobody";
  }
  // 0755 lets the invoking user reach the test's folders.
  ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
  const std::string folder = m_dir.file("user");
  const std::string registry = folder + "/user.reg";
  std::filesystem::create_directories(folder);
  const auto typeList = [](const std::string& names) {
    return "TARSELREG 1\n[Software\\Brantel\\Vesk\\SupportedCamera]\n\"Type_S\"=\"" + names + "\"\n";
  };
  installRuleFile();
  tarsel::test::writeFile(registry, typeList("XC-701"));
  ASSERT_EQ(chmod(registry.c_str(), 0644), 0);
  // First a readable file is served, and its rule becomes the one that every refusal below must
  // leave unchanged.
  const auto served = asPkexec("/R", folder, user);
  ASSERT_EQ(served.exitCode, tarsel::drvconfig::kExitDone) << served.out;
  const std::string before = ruleText();
  ASSERT_NE(before.find("ATTRS{model}==\"XC-701\""), std::string::npos);

  // Each refusal ends with its code and leaves the rule as it was.
  const auto refused = [&](const char* what, int code, const std::string& reason) {
    const auto run = asPkexec("/R", folder, user);
    EXPECT_EQ(run.exitCode, code) << what << ": " << run.out;
    EXPECT_NE(run.out.find(reason), std::string::npos) << what << ": " << run.out;
    EXPECT_EQ(run.out.find(kRefreshed), std::string::npos) << what;
    EXPECT_EQ(ruleText(), before) << what;
  };
  std::filesystem::remove(registry);
  // A FIFO at the path is refused as not regular, because the child opens it without blocking.
  ASSERT_EQ(mkfifo(registry.c_str(), 0666), 0);
  refused("a FIFO", tarsel::drvconfig::kExitRegistryUnreadable, "it is not a regular file");
  std::filesystem::remove(registry);
  tarsel::test::writeFile(m_dir.file("elsewhere.reg"), typeList("QQ-900"));
  ASSERT_EQ(chmod(m_dir.file("elsewhere.reg").c_str(), 0644), 0);
  // The link's target is readable and parses, yet it is refused, since the path is opened without
  // following a link.
  std::filesystem::create_symlink(m_dir.file("elsewhere.reg"), registry);
  refused("a symbolic link", tarsel::drvconfig::kExitRegistryUnreadable, "it is a symbolic link");
  std::filesystem::remove(registry);
  tarsel::test::writeFile(registry, typeList("QQ-900"));
  // As root the file belongs to root and 0600 keeps the invoking user out; as a plain user, 0000
  // keeps the owner itself out.
  ASSERT_EQ(chmod(registry.c_str(), geteuid() == 0 ? 0600 : 0000), 0);
  refused("an unreadable file", tarsel::drvconfig::kExitRegistryUnreadable, "Permission denied");
  ASSERT_EQ(chmod(registry.c_str(), 0644), 0);
  tarsel::test::writeFile(registry, typeList("QQ-900") + "\"Broken\"=dword:12\n");
  refused("a line that does not parse", tarsel::drvconfig::kExitRegistryMalformed, "line 4");

  // A udevadm that fails is no success either.
  tarsel::test::writeFile(m_dir.file("failing-udevadm"), "#!/bin/sh\nexit 1\n");
  ASSERT_EQ(chmod(m_dir.file("failing-udevadm").c_str(), 0755), 0);
  tarsel::test::writeFile(registry, typeList("XC-702"));
  // The registry is readable again here, so only the failing udevadm stops the refresh.
  const auto failed = asPkexec("/R", folder, user, "failing-udevadm");
  EXPECT_EQ(failed.exitCode, tarsel::drvconfig::kExitUdevFailed);
  EXPECT_EQ(failed.out,
            "Cannot update cameras for BrantelVesk.sys.\n\nError: The rule was written, but udevadm "
            "failed to apply it to the cameras connected now. (0x80070015)\n");
}

TEST_F(DriverConfig, ModelsTheRuleCannotHoldAreNamedByTheQuietRefreshAndTheDialog) {
  installRuleFile();
  // "A" is shorter than 3 characters and "K*" holds a star, so both are left out while XC-702 is
  // served.
  setTypeList("XC-702,A,K*");
  const std::string leftOut =
      "These camera models were left out: A, K*\n\nA model name must be 3 to 16 "
      "characters long, without quotes, commas, backslashes or the characters * ? [ ] |. The other models "
      "were refreshed.";
  tarsel::drvconfig::CVeskInstCalls calls(libraryFolder());
  std::string report;
  EXPECT_EQ(tarsel::drvconfig::RunQuietRefresh(calls, report), tarsel::drvconfig::kExitModelsLeftOut);
  EXPECT_EQ(report, leftOut);
  // The dialog's refresh shows the same text in a single box.
  tarsel::drvconfig::CBrantelVeskConfigDlg dialog(libraryFolder(), [] { return true; });
  dialog.OnRefresh();
  EXPECT_EQ(m_boxes, std::vector<std::string>{leftOut});
  EXPECT_NE(tarsel::test::readFile(m_dir.file("rules/70-tarsel-vesk.rules")).find("ATTRS{model}==\"XC-702\""),
            std::string::npos)
      << "the other model is served";
}

TEST_F(DriverConfig, DialogButtonsReportTheLibrarysAnswers) {
  // The administrator check always answers yes, so every button does its work.
  tarsel::drvconfig::CBrantelVeskConfigDlg dialog(libraryFolder(), [] { return true; });
  // Without a desktop icon theme the program's own icon shows.
  EXPECT_FALSE(dialog.windowIcon().pixmap(32).isNull());
  // Registering shows two boxes, its success and the reconnect advice; the refresh that follows is
  // a plain update.
  dialog.OnRegister();
  dialog.OnRefresh();
  dialog.OnUnregister();
  EXPECT_EQ(m_boxes, (std::vector<std::string>{"BrantelVesk.sys registered on the system successfully.",
                                               kReconnect, kRefreshed,
                                               "BrantelVesk.sys unregistered on the system successfully."}));
  m_boxes.clear();
  {
    // With a rules folder that does not exist, both register and refresh fail.
    ScopedEnv nowhere("TARSEL_UDEV_RULES_DIR", m_dir.file("none"));
    dialog.OnRegister();
    dialog.OnRefresh();
  }
  // A folder with no library makes unregister fail with a different error text.
  tarsel::drvconfig::CBrantelVeskConfigDlg withoutLibrary(m_dir.path() + "/", [] { return true; });
  withoutLibrary.OnUnregister();
  EXPECT_EQ(
      m_boxes,
      (std::vector<std::string>{
          "Cannot register BrantelVesk.sys.\n\nError: The system cannot find the file specified. "
          "(0x80070002)",
          "Cannot update cameras for BrantelVesk.sys.\n\nError: The system cannot find the file specified. "
          "(0x80070002)",
          "Cannot unregister BrantelVesk.sys.\n\nError: The specified module could not be found. "
          "(0x8007007E)"}));
}

TEST_F(DriverConfig, ANonAdministratorIsToldOnceAndTheDialogCloses) {
  // The administrator check answers no, so showing the dialog brings the notice and closes it.
  tarsel::drvconfig::CBrantelVeskConfigDlg dialog(libraryFolder(), [] { return false; });
  dialog.show();
  ASSERT_TRUE(tarsel::test::pumpUntil([&] { return !dialog.isVisible(); }, std::chrono::seconds(5)));
  // After closing, a repaint and 20 ms of events give a second notice the chance to appear; the
  // list must still hold one.
  dialog.repaint();
  tarsel::test::pumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(dialog.result(), 2);
  EXPECT_EQ(m_boxes, std::vector<std::string>{"You must run this program from an administrative account."});
}

TEST(InvokingUser, IsTheUserOfPkexecOnlyWhenElevated) {
  ScopedEnv uid("PKEXEC_UID", std::to_string(getuid()));
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  const auto found = tarsel::drvconfig::FindInvokingUser();
  if (geteuid() == 0) {
    // As root the user of PKEXEC_UID is found, with the passwd entry's home and primary group, and
    // that group is also in the group list.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->home, user->pw_dir);
    EXPECT_EQ(found->gid, user->pw_gid);
    EXPECT_NE(std::find(found->groups.begin(), found->groups.end(), user->pw_gid), found->groups.end());
  } else {
    EXPECT_FALSE(found);
  }
  // from_chars reads the 0 of "0x" and stops at x, short of the end, so the text is not a uid; as
  // a plain user the euid test alone gives none.
  ScopedEnv badUid("PKEXEC_UID", "0x");
  EXPECT_FALSE(tarsel::drvconfig::FindInvokingUser());
}
