// The installation library's exports against a temporary rules folder, a
// fake sysfs and a stand-in udevadm that writes down how it was called.
#include "platform/reg/Registry.h"
#include "platform/testsupport/TestSupport.h"
#include "veskinst/BrantelVeskInst.h"
#include "veskinst/UdevRuleFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tarsel::test::readFile;
using tarsel::test::ScopedEnv;
using tarsel::test::TempDir;
using tarsel::test::writeFile;

namespace {

constexpr int kAccessDenied = static_cast<int>(0x80070005u);
constexpr int kInvalidData = static_cast<int>(0x8007000Du);

// Stores the comma-separated model list as the Type_S string value, counting the terminating NUL
// in its size. The first test fills both roots, and its expected lines show the user list first,
// spaces and the empty entry after a trailing comma dropped, and KT-300 written once.
void setTypeList(HKEY root, const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, "Software\\Brantel\\Vesk\\SupportedCamera", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            0);
  EXPECT_EQ(RegSetValueExA(key, "Type_S", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)),
            0);
  RegCloseKey(key);
}

// The whole line expected for one accepted model; tests compare complete lines, so a change to the
// mode, group or tag the library writes must be made here too.
std::string ruleLine(const std::string& name) {
  return "SUBSYSTEMS==\"scsi\", ATTRS{model}==\"" + name +
         "\", MODE=\"0660\", GROUP=\"plugdev\", TAG+=\"uaccess\"\n";
}

// The rule file's lines that open a model.
std::string rules(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start + 1);
    if (line.find("ATTRS{model}") != std::string::npos)
      out += line;
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

// Each case gets its own temporary folder with an empty rules folder, a sys tree holding the
// scsi_generic class folder, and a udevadm script that appends its arguments as one line to a log
// beside it.
class InstallLibrary : public ::testing::Test {
protected:
  InstallLibrary() {
    std::filesystem::create_directories(m_dir.file("rules"));
    std::filesystem::create_directories(m_dir.file("sys/class/scsi_generic"));
    writeFile(m_dir.file("udevadm"), "#!/bin/sh\necho \"$@\" >> \"$0.log\"\n");
    chmod(m_dir.file("udevadm").c_str(), 0755);
  }
  // No lists of an earlier case or run.
  void SetUp() override { tarsel::test::forgetEarlierSettingsAndData(); }
  std::string ruleFile() const { return m_dir.file("rules/70-tarsel-vesk.rules"); }
  std::string udevCalls() const { return readFile(m_dir.file("udevadm.log")); }

  // Declared before the ScopedEnv members, whose initialisers use its paths, so it is built first.
  TempDir m_dir;
  // The library finds the rules folder, the sysfs root and udevadm through these variables.
  ScopedEnv m_rules{"TARSEL_UDEV_RULES_DIR", m_dir.file("rules")};
  ScopedEnv m_sysfs{"TARSEL_SYSFS_ROOT", m_dir.file("sys")};
  ScopedEnv m_udevadm{"TARSEL_UDEVADM", m_dir.file("udevadm")};
};

} // namespace

TEST_F(InstallLibrary, RegistersUpdatesAndUnregistersTheRuleFile) {
  setTypeList(HKEY_CURRENT_USER, "XC-701, KT-300,");
  setTypeList(HKEY_LOCAL_MACHINE, "KT-300,Vesk D50");
  EXPECT_EQ(IsBrantelVeskRegisterd(), 0);
  EXPECT_EQ(UpdateCameras(), 1) << "nothing to update before registering";
  EXPECT_FALSE(std::filesystem::exists(ruleFile()));

  EXPECT_EQ(RegisterBrantelVesk(1), 1);
  EXPECT_EQ(rules(readFile(ruleFile())), ruleLine("XC-701") + ruleLine("KT-300") + ruleLine("Vesk D50"));
  // Registering reloads udev's rules and then triggers a change event for scsi_generic devices, so
  // attached cameras get the new mode.
  EXPECT_EQ(udevCalls(), "control --reload-rules\ntrigger --action=change --subsystem-match=scsi_generic\n");
  EXPECT_EQ(IsBrantelVeskRegisterd(), 1);
  // The rule file stays, but without the scsi_generic class folder the check reports not
  // registered; the folder is made again for later steps.
  std::filesystem::remove(m_dir.file("sys/class/scsi_generic"));
  EXPECT_EQ(IsBrantelVeskRegisterd(), 0) << "without the SCSI generic driver";
  std::filesystem::create_directories(m_dir.file("sys/class/scsi_generic"));

  // Only the per-user list changes; the update puts XC-702 in place of XC-701 and keeps the
  // machine list's names.
  setTypeList(HKEY_CURRENT_USER, "XC-702");
  EXPECT_EQ(UpdateCameras(), 0);
  EXPECT_EQ(rules(readFile(ruleFile())), ruleLine("XC-702") + ruleLine("KT-300") + ruleLine("Vesk D50"));
  EXPECT_EQ(std::filesystem::status(ruleFile()).permissions(), std::filesystem::perms(0644));

  {
    // Without udevadm the rule is in place, but the cameras must be connected again.
    ScopedEnv noUdevadm("TARSEL_UDEVADM", m_dir.file("missing"));
    EXPECT_EQ(RegisterBrantelVesk(0), 0);
    EXPECT_EQ(UpdateCameras(), 0);
  }
  {
    // A udevadm that fails is a failure of its own, after the rule was written.
    writeFile(m_dir.file("failing-udevadm"), "#!/bin/sh\nexit 1\n");
    chmod(m_dir.file("failing-udevadm").c_str(), 0755);
    ScopedEnv failing("TARSEL_UDEVADM", m_dir.file("failing-udevadm"));
    setTypeList(HKEY_CURRENT_USER, "XC-703");
    EXPECT_EQ(UpdateCameras(), tarsel::veskinst::kUdevFailed);
    EXPECT_EQ(rules(readFile(ruleFile())), ruleLine("XC-703") + ruleLine("KT-300") + ruleLine("Vesk D50"));
    // Register with a failing udevadm gives the same code, while the missing udevadm above gave 0.
    EXPECT_EQ(RegisterBrantelVesk(0), tarsel::veskinst::kUdevFailed);
  }
  EXPECT_EQ(UnregisterBrantelVesk(1), 0);
  EXPECT_FALSE(std::filesystem::exists(ruleFile()));
  EXPECT_EQ(IsBrantelVeskRegisterd(), 0);
  EXPECT_EQ(UnregisterBrantelVesk(1), 0) << "removing what is not there";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.file("rules")), {}), 0)
      << "no temporary file is left";
}

TEST_F(InstallLibrary, RefusesNamesThatWouldBreakARule) {
  // Of these 17 names only the plain XC-701 gives a rule; refusedNames counts the other 15, so its
  // duplicate is dropped without being reported, and the leading-space copy is refused, not
  // trimmed.
  const std::vector<std::string> names = {
      "XC-701",     "AB\"B", "CC,D", "EE\nSUBSYSTEM",     "FF\\",    "GG*", "HH|I", "",   "XC-701",
      "JJ\xC3\xA9", "A",     "KT",   "SEVENTEEN-LETTERS", " XC-701", "LL?", "M[N",  "OO]"};
  EXPECT_EQ(rules(tarsel::veskinst::UdevRuleFile::text(names)), ruleLine("XC-701"));
  EXPECT_EQ(tarsel::veskinst::UdevRuleFile::refusedNames(names).size(), 15u);

  setTypeList(HKEY_CURRENT_USER, "XC-701,Bad\"Name");
  EXPECT_EQ(RegisterBrantelVesk(1), kInvalidData) << "a refused name is a failure";
  EXPECT_EQ(rules(readFile(ruleFile())), ruleLine("XC-701")) << "the others are still served";
}

TEST_F(InstallLibrary, AReadOnlyRulesFolderIsAccessDeniedAndKeepsTheFile) {
  setTypeList(HKEY_CURRENT_USER, "XC-701");
  ASSERT_EQ(RegisterBrantelVesk(1), 1);
  const std::string before = readFile(ruleFile());
  setTypeList(HKEY_CURRENT_USER, "KT-300");
  // The temporary folder is opened to other users so the child, once it runs as another user, can
  // still reach the rules folder.
  ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
  // Read-only rules folder: writing, replacing or deleting the rule file inside it fails.
  ASSERT_EQ(chmod(m_dir.file("rules").c_str(), 0555), 0);
  // Root may write anywhere: the calls run as nobody in a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit code 90 marks a failed switch to the unprivileged user, apart from the step codes 1 to
    // 4.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(90);
    // Each exit code names the first call that did not behave: every write is refused with access
    // denied, and the unchanged file still counts as registered.
    int step = 0;
    if (UpdateCameras() != kAccessDenied)
      step = 1;
    else if (RegisterBrantelVesk(1) != kAccessDenied)
      step = 2;
    else if (UnregisterBrantelVesk(1) != kAccessDenied)
      step = 3;
    else if (IsBrantelVeskRegisterd() != 1)
      step = 4;
    _exit(step);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Write access is restored before the checks, so the temporary folder can be removed afterwards.
  chmod(m_dir.file("rules").c_str(), 0755);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed";
  // The refused calls left the earlier rule file byte for byte as it was.
  EXPECT_EQ(readFile(ruleFile()), before);
}
