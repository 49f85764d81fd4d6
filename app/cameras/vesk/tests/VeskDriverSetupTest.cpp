// The camera-link driver set-up: the driver test, the refresh through the
// installation library, the page's apply for each branch, "Advanced", and a
// new model followed from the page to the camera-link library accepting
// the simulated camera. The program folder holds the real installation
// library and configuration program (or stand-ins); pkexec and udevadm are
// scripts that write down how they were called.
#include "VeskFamilyTestSupport.h"
#include "VeskTestSupport.h"

#include "app/cameras/vesk/UnknownCamera.h"
#include "app/cameras/vesk/VeskCameraListFile.h"
#include "app/cameras/vesk/VeskDriverSetup.h"
#include "app/cameras/vesk/VeskSdkPageSelCameras.h"
#include "app/cameras/vesk/VeskVistaCamRefreshNoteDlg.h"
#include "app/testsupport/EventPump.h"
#include "app/testsupport/ModalDialogDriver.h"
#include "app/testsupport/VeskSimulator.h"
#include "app/ui/MessageQuestion.h"
#include "env/BrantelTakeError.h"
#include "hostapi/ICamSdkSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <deque>

#include <sys/stat.h>

using tarsel::test::readFile;
using tarsel::test::ScopedEnv;
using tarsel::test::TempDir;
using tarsel::test::writeFile;
using tarsel::vesk::test::TestVeskSdk;

namespace {

// Name of the rule file inside the rules folder; the driver test requires it, and a successful
// refresh rewrites it with the chosen models (see the "XC-701" and ATTRS{model} checks).
const char* const kRuleFile = "70-tarsel-vesk.rules";

// Prepends a shebang and marks the file executable (0755) so it can be run by its path, as pkexec,
// udevadm and the configuration program are.
void writeScript(const std::string& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// Answers the modal dialogs that open, in order, each with its action;
// one more is a failure, and is rejected.
class ModalAnswers {
public:
  // A 1 ms timer polls for the active modal widget. The "answered" property keeps a dialog that is
  // still open on the next tick from being handled twice. Actions are used front first, one per
  // dialog.
  explicit ModalAnswers(std::deque<std::function<void(QWidget&)>> actions) : m_actions(std::move(actions)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || dialog->property("answered").toBool())
        return;
      dialog->setProperty("answered", true);
      if (m_actions.empty()) {
        // Rejecting ends the dialog's own event loop; only a QDialog can be rejected this way.
        ADD_FAILURE() << "an unexpected dialog: " << dialog->windowTitle().toStdString();
        if (auto* unexpected = qobject_cast<QDialog*>(dialog))
          unexpected->reject();
        return;
      }
      // The action is taken off the queue before it runs, so a dialog it opens on a nested event
      // loop gets the next action rather than this one again.
      auto action = std::move(m_actions.front());
      m_actions.pop_front();
      action(*dialog);
    });
    // Polling starts at construction, so the object must exist before the call that opens the
    // first dialog.
    m_timer.start(1);
  }
  // Lets a test check that every expected dialog actually appeared.
  std::size_t left() const { return m_actions.size(); }

private:
  std::deque<std::function<void(QWidget&)>> m_actions;
  QTimer m_timer;
};

// Finds a dialog child by the object name "control<id>"; for example, id 2107 looks up
// "control2107". Returns null when there is none.
template <class W> W* control(QWidget& dialog, int id) {
  return dialog.findChild<W*>(QStringLiteral("control%1").arg(id));
}

class DriverSetup : public ::testing::Test {
protected:
  // Each test starts with no stored settings and no cached driver result. The pkexec script
  // appends its arguments to "<script>.log" and then execs them, so the configuration program
  // really runs. The udevadm script only records its arguments.
  DriverSetup() {
    tarsel::test::forgetEarlierSettingsAndData();
    ResetDriverRegisteredState();
    std::filesystem::create_directories(m_dir.file("program"));
    std::filesystem::create_directories(m_dir.file("rules"));
    std::filesystem::create_directories(m_dir.file("sys/class/scsi_generic"));
    writeScript(m_dir.file("pkexec"), "echo \"$@\" >> \"$0.log\"\nexec \"$@\"\n");
    writeScript(m_dir.file("udevadm"), "echo \"$@\" >> \"$0.log\"\n");
    // Instead of showing a box, the hook records every message text in order and returns m_answer.
    tarsel::ui::SetAskUserHook([this](const QString& text, tarsel::ui::Buttons, tarsel::ui::Icon) {
      m_boxes.push_back(text.toStdString());
      return m_answer;
    });
  }
  ~DriverSetup() override {
    tarsel::ui::SetAskUserHook({});
    // Clears the cached driver result again so the next test starts untested.
    ResetDriverRegisteredState();
  }

  // The program folder with the configuration program (a stand-in that does
  // nothing), the installation library (`library`, or none) and the
  // camera-link library (an empty stand-in).
  void populate(const std::string& library, bool configProgram = true, bool cameraLink = true) {
    // The whole folder is cleared first, so a file left by an earlier populate cannot satisfy a
    // later check.
    std::filesystem::remove_all(m_dir.file("program"));
    std::filesystem::create_directories(m_dir.file("program"));
    if (configProgram)
      writeScript(m_dir.file("program/BrantelVeskConfig"), "exit 0\n");
    if (!library.empty())
      std::filesystem::create_symlink(library, m_dir.file("program/libBrantelVeskInst.so"));
    if (cameraLink)
      writeFile(m_dir.file("program/libVeskDLL.so"), "");
  }
  // Only the file's presence matters to the driver test; an update replaces the "# old" content.
  void installRule() { writeFile(m_dir.file("rules/") + kRuleFile, "# old\n"); }
  static std::string realLibrary() { return tarsel::test::binDir() + "/libBrantelVeskInst.so"; }

  tarsel::vesk::DriverSetupContext context() {
    tarsel::vesk::DriverSetupContext context;
    context.programFolder = m_dir.file("program/");
    context.pkexec = m_dir.file("pkexec");
    // The lambda reads m_administrator at call time, so a test can change it after the context
    // exists. It captures this, so the context must not outlive the fixture.
    context.isAdministrator = [this] { return m_administrator; };
    return context;
  }
  std::string pkexecCalls() const {
    // The log only exists once the pkexec script has run, so an empty string means it never ran.
    return std::filesystem::exists(m_dir.file("pkexec.log")) ? readFile(m_dir.file("pkexec.log")) : "";
  }
  // Returns the SDK's "don't ask for refresh" flag, false when it is absent. When `set` is given,
  // the flag is written before it is read back. The settings object is released after use.
  bool dontAsk(TestVeskSdk& sdk, std::optional<bool> set = std::nullopt) {
    ICamSdkSettings* settings = nullptr;
    EXPECT_EQ(sdk.GetSettings()->GetSdkSettings(sdk.GetSdkName(), &settings, false), 0);
    if (set)
      settings->SetBool(tarsel::vesk::kDontAskForRefreshValue, *set);
    const bool value = settings->GetBool(tarsel::vesk::kDontAskForRefreshValue, false);
    settings->Release();
    return value;
  }
  static void select(CVeskSdkPageSelCameras& page, const QString& model) {
    auto* list = page.findChild<QListWidget*>(QStringLiteral("control1000"));
    const auto items = list->findItems(model, Qt::MatchExactly);
    // ASSERT inside a void helper returns only from select, not from the test.
    ASSERT_EQ(items.size(), 1) << model.toStdString();
    items.front()->setSelected(true);
  }

  TempDir m_dir;
  // These members are declared after m_dir, so they are built once its paths exist. They point the
  // rules folder, the sysfs root and udevadm at the temporary folder for the test's lifetime.
  ScopedEnv m_rules{"TARSEL_UDEV_RULES_DIR", m_dir.file("rules")};
  ScopedEnv m_sysfs{"TARSEL_SYSFS_ROOT", m_dir.file("sys")};
  ScopedEnv m_udevadm{"TARSEL_UDEVADM", m_dir.file("udevadm")};
  std::vector<std::string> m_boxes;
  bool m_administrator = true;
  // OK by default; one test sets IDCANCEL to refuse the models box.
  int m_answer = tarsel::ui::IDOK;
};

} // namespace

TEST_F(DriverSetup, TheDriverTestNeedsEveryFileAndTheRuleAndTestsOncePerProcess) {
  // Resets the per-process cache before every check, so each call really tests the files.
  const auto check = [this] {
    ResetDriverRegisteredState();
    return CheckDriverRegistered(context());
  };
  populate(realLibrary());
  EXPECT_FALSE(check()) << "no rule installed";
  installRule();
  EXPECT_TRUE(check());
  std::filesystem::remove(m_dir.file("rules/") + kRuleFile);
  // Without a reset, the cached true result stands even though the rule was just removed.
  EXPECT_TRUE(CheckDriverRegistered(context())) << "not tested again";
  // The rule goes back so that each check below fails only for the one piece it removes.
  installRule();

  populate(realLibrary(), false);
  EXPECT_FALSE(check()) << "without the configuration program";
  populate("");
  EXPECT_FALSE(check()) << "without the installation library";
  // A library that lacks the expected entry point fails the driver test just as no library does.
  populate(STUB_INST_PATH);
  EXPECT_FALSE(check()) << "a library without the entry";
  populate(realLibrary(), true, false);
  EXPECT_FALSE(check()) << "without the camera-link library";
}

TEST_F(DriverSetup, UpdateShowsAFailureAndReturnsItAndAMissingLibraryThrows) {
  tarsel::vesk::test::setTypeList("XC-701");
  populate(realLibrary());
  // With no rule installed, the update returns 1 and reports it in one box; the code appears as
  // "(0x1)".
  EXPECT_EQ(UpdateCamerasInDriver(nullptr, context()), 1) << "nothing installed to update";
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].rfind("Failed refreshing cameras for BrantelVesk.sys driver.\nError: ", 0), 0u);
  EXPECT_NE(m_boxes[0].find("(0x1)"), std::string::npos) << m_boxes[0];

  installRule();
  // Once the rule exists, the update succeeds without a new box, and the rule quotes the model
  // taken from "Type_S".
  EXPECT_EQ(UpdateCamerasInDriver(nullptr, context()), 0);
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(readFile(m_dir.file("rules/") + kRuleFile).find("\"XC-701\""), std::string::npos);

  for (const auto& [library, code] :
       {std::pair{std::string(STUB_INST_PATH), 127}, std::pair{std::string(), 126}}) {
    populate(library);
    try {
      UpdateCamerasInDriver(nullptr, context());
      ADD_FAILURE() << "no error for " << library;
    } catch (const _brantel_take_error& error) {
      EXPECT_EQ(error.Error(), code);
      EXPECT_EQ(std::string(error.Explanation()).rfind("Brantel BrantelVesk.sys driver configuration", 0),
                0u);
    }
  }
}

TEST_F(DriverSetup, ApplyRefreshesOnceThroughPkexecOnlyWhenAModelIsNew) {
  populate(realLibrary());
  installRule();
  TestVeskSdk sdk;
  // The selection is a list of nul-terminated texts ended by an empty one. The page then shows
  // XC-701 as selected.
  sdk.SaveCameraSelection("XC-701\0\0");
  CVeskSdkPageSelCameras page(&sdk, context());
  auto* list = page.findChild<QListWidget*>(QStringLiteral("control1000"));
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->selectedItems().front()->text(), "XC-701");

  EXPECT_TRUE(page.Apply());
  // No model was added, so Apply runs no refresh.
  EXPECT_EQ(pkexecCalls(), "") << "nothing new";

  select(page, "XC-702");
  select(page, "XC-500");
  // The flag is cleared so the refresh note appears. Ticking box 2107 on the note is what sets the
  // flag to true (checked below).
  dontAsk(sdk, false);
  ModalAnswers answers({[](QWidget& note) {
    ASSERT_NE(qobject_cast<CVeskVistaCamRefreshNoteDlg*>(&note), nullptr);
    control<QCheckBox>(note, 2107)->setChecked(true);
    qobject_cast<QDialog*>(&note)->accept();
  }});
  EXPECT_TRUE(page.Apply());
  EXPECT_EQ(answers.left(), 0u) << "the note was shown";
  // Two new models still produce a single "/R" run of the configuration program through pkexec.
  EXPECT_EQ(pkexecCalls(), m_dir.file("program/BrantelVeskConfig") + " /R\n") << "one refresh for two models";
  EXPECT_TRUE(dontAsk(sdk));
  // Comparing a char pointer with a std::string reads only up to the first nul, so only the first
  // stored model is checked.
  EXPECT_EQ(sdk.IsEnabled(), std::string("XC-500"));
  // The new models follow the existing XC-701 in ascending order: XC-500, then XC-702.
  EXPECT_EQ(tarsel::vesk::test::typeList(), "XC-701,XC-500,XC-702");

  EXPECT_TRUE(page.Apply());
  EXPECT_EQ(pkexecCalls(), m_dir.file("program/BrantelVeskConfig") + " /R\n")
      << "applied twice, refreshed once";
  // Only one box appeared across the three applies: the list of models, joined by ", ", shown
  // before the administrator's prompt.
  ASSERT_EQ(m_boxes.size(), 1u) << "the models to open, before the administrator's prompt";
  EXPECT_NE(m_boxes[0].find("\n\nXC-701, XC-500, XC-702\n\n"), std::string::npos) << m_boxes[0];
  m_boxes.clear();

  // The elevation command cannot be started: the failure is shown, the page goes on.
  CVeskSdkPageSelCameras again(&sdk, [this] {
    auto broken = context();
    broken.pkexec = m_dir.file("no-pkexec");
    return broken;
  }());
  select(again, "XC-510");
  EXPECT_TRUE(again.Apply());
  // The first box lists the models and the second reports the launch failure; Apply still returns
  // true.
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_NE(m_boxes[1].find("Error: The system cannot find the file specified.(0x2)"), std::string::npos)
      << m_boxes[1];
}

TEST_F(DriverSetup, WithoutTheConfigurationOnlyANonAdministratorIsTold) {
  // No rule is installed here, so the driver test fails on every pass.
  populate(realLibrary());
  TestVeskSdk sdk;
  for (const bool administrator : {true, false}) {
    // Each pass resets the cache so the driver test runs again for that pass's administrator
    // state.
    ResetDriverRegisteredState();
    m_administrator = administrator;
    CVeskSdkPageSelCameras page(&sdk, context());
    // Clearing first leaves only the model picked below selected, so the last pass stores just
    // XC-550.
    page.findChild<QListWidget*>(QStringLiteral("control1000"))->clearSelection();
    select(page, administrator ? "XC-600" : "XC-550");
    EXPECT_TRUE(page.Apply());
  }
  // Exactly one box, from the non-administrator pass; the administrator pass shows nothing and
  // starts no pkexec either.
  EXPECT_EQ(m_boxes,
            std::vector<std::string>{"Brantel BrantelVesk.sys driver configuration is not installed.\n\n"
                                     "You MUST run Tarsel from an administrator account to be able to "
                                     "use Brantel \"Vesk\" SDK cameras."});
  EXPECT_EQ(pkexecCalls(), "");
  EXPECT_EQ(std::string(sdk.IsEnabled()), "XC-550") << "the selection is stored either way";
}

TEST_F(DriverSetup, AdvancedOffersUnknownDevicesAndRecordsTheAnswers) {
  // Creates a fake USB device under the sysfs root with the same vendor and product ids and the
  // given product name.
  const auto addDevice = [this](const std::string& name, const std::string& product) {
    const std::string folder = m_dir.file("sys/bus/usb/devices/") + name;
    std::filesystem::create_directories(folder);
    writeFile(folder + "/idVendor", "f0e5\n");
    writeFile(folder + "/idProduct", "0a01\n");
    writeFile(folder + "/product", product + "\n");
  };
  addDevice("1-1", "NEW-1");
  addDevice("1-2", "QQ-5");
  // XC-701 is already a known model, so Advanced does not offer it.
  addDevice("1-3", "XC-701");
  addDevice("1-4", "ZZ-9");
  TestVeskSdk sdk;
  CVeskSdkPageSelCameras page(&sdk, context());
  int changes = 0;
  QObject::connect(&page, &CVeskSdkPageSelCameras::changed, [&changes] { ++changes; });
  std::vector<QString> offered;
  // Builds one dialog action. It records the offered device name (1005), types a description
  // (1006) and sets "never remind" (1007). It checks that button 1 is enabled only while "never
  // remind" is unchecked, then clicks `button`.
  const auto answer = [&offered](const QString& description, int button, bool neverRemind) {
    return [&offered, description, button, neverRemind](QWidget& dialog) {
      offered.push_back(control<QLineEdit>(dialog, 1005)->text());
      control<QLineEdit>(dialog, 1006)->setText(description);
      control<QCheckBox>(dialog, 1007)->setChecked(neverRemind);
      EXPECT_EQ(control<QPushButton>(dialog, 1)->isEnabled(), !neverRemind);
      control<QPushButton>(dialog, button)->click();
    };
  };
  // NEW-1 is accepted as "My New"; QQ-5 is ignored with 1008; ZZ-9 is cancelled with 2 and leaves
  // no record.
  ModalAnswers answers({answer("My New", 1, false), answer("", 1008, true), answer("", 2, true)});
  page.OnAdvanced();
  EXPECT_EQ(offered, (std::vector<QString>{"NEW-1", "QQ-5", "ZZ-9"}));
  auto* list = page.findChild<QListWidget*>(QStringLiteral("control1000"));
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->selectedItems().front()->text(), "My New");
  EXPECT_GE(changes, 1);
  const std::string folder = sdk.dataFolder();
  const auto used = tarsel::vesk::ReadCameraListSection(folder, tarsel::vesk::kUsedCamerasSection);
  const auto ignored = tarsel::vesk::ReadCameraListSection(folder, tarsel::vesk::kIgnoredCamerasSection);
  ASSERT_EQ(used.size(), 1u);
  // An accepted device is stored as device name=description, and its description becomes the
  // selected list entry.
  EXPECT_EQ(used[0].first + "=" + used[0].second, "NEW-1=My New");
  ASSERT_EQ(ignored.size(), 1u) << "cancelled: no record";
  // The ignored device has an empty description, so its device name is stored as the value as
  // well.
  EXPECT_EQ(ignored[0].first + "=" + ignored[0].second, "QQ-5=QQ-5");

  std::filesystem::remove_all(m_dir.file("sys/bus/usb/devices/1-1"));
  std::filesystem::remove_all(m_dir.file("sys/bus/usb/devices/1-4"));
  // What remains are QQ-5, which is ignored, and XC-701, which is known, so nothing is offered and
  // one box says so.
  page.OnAdvanced();
  EXPECT_EQ(m_boxes,
            std::vector<std::string>{"Advanced Camera Selection has not found any camera models not yet "
                                     "known to Tarsel that have been connected to this computer."});
}

TEST_F(DriverSetup, ANewModelTickedOnThePageIsServedAfterTheRefresh) {
  tarsel::test::TempDir simFolder;
  // A simulated camera of model XC-702, which is not chosen yet.
  tarsel::test::VeskSimulator sim(tarsel::test::binDir() + "/vesk-simd", simFolder.path(),
                                  "[camera]\nmodel = XC-702\npictures = 0\n");
  ASSERT_TRUE(sim.ready());
  ScopedEnv deviceDir("VESK_DEVICE_DIR", sim.deviceFolder());
  const auto probe = [] {
    // Runs the probe in a separate process so the camera-link library loads fresh and reads the
    // current "Type_S".
    return tarsel::test::runProgram({VESK_TYPE_PROBE, tarsel::test::binDir() + "/libVeskDLL.so"}).out;
  };
  installRule();
  TestVeskSdk sdk;
  sdk.SaveCameraSelection("XC-701\0\0");
  EXPECT_EQ(probe(), "count 0\n");
  // The flag is set, so no refresh note opens during Apply.
  dontAsk(sdk, true);

  auto setup = context();
  // The real configuration program and libraries from the build folder run through the logging
  // pkexec script.
  setup.programFolder = tarsel::test::binDir() + "/";
  CVeskSdkPageSelCameras page(&sdk, setup);
  select(page, "XC-702");
  EXPECT_TRUE(page.Apply());
  EXPECT_EQ(pkexecCalls(), tarsel::test::binDir() + "/BrantelVeskConfig /R\n");
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_NE(m_boxes[0].find("\n\nXC-701, XC-702\n\n"), std::string::npos) << m_boxes[0];
  // The second box is the text the configuration program itself reported.
  EXPECT_EQ(m_boxes[1], "Cameras refreshed successfully.") << "the configuration program's report";
  const std::string rules = readFile(m_dir.file("rules/") + kRuleFile);
  EXPECT_NE(rules.find("ATTRS{model}==\"XC-702\""), std::string::npos) << rules;
  // After writing the rule, the program reloads udev rules and re-triggers scsi_generic devices
  // through the recording udevadm script.
  EXPECT_EQ(readFile(m_dir.file("udevadm.log")),
            "control --reload-rules\ntrigger --action=change --subsystem-match=scsi_generic\n");
  // After the refresh, the library in a new process accepts the simulated XC-702.
  EXPECT_EQ(probe(), "count 1\nXC-702\n");
}

TEST_F(DriverSetup, AFailedRefreshIsShownAndLoggedAndACancelStartsNothing) {
  tarsel::vesk::test::LogHome home;
  tarsel::vesk::test::setTypeList("XC-701");
  TestVeskSdk sdk;
  dontAsk(sdk, true);
  auto setup = context();
  setup.programFolder = tarsel::test::binDir() + "/";
  // Refusing the models box must stop the run before pkexec is started, and the refusal is logged.
  m_answer = tarsel::ui::IDCANCEL;
  RunDriverConfigAsAdmin(nullptr, &sdk, setup);
  EXPECT_EQ(pkexecCalls(), "") << "cancelled before the administrator's prompt";
  EXPECT_NE(home.log().find("not started: the user cancelled"), std::string::npos);

  // The real boxes, read and answered by the modal-dialog driver.
  tarsel::ui::SetAskUserHook({});
  // Captures setup by reference, so the helperLimit set later applies to the later runs. Each run
  // replaces the pkexec script with the given body.
  const auto outcome = [&](const std::string& pkexec) {
    writeScript(m_dir.file("pkexec"), pkexec);
    QObject owner;
    std::vector<std::string> texts;
    tarsel::test::driveModalDialog<QMessageBox>(
        &owner,
        [&texts](QMessageBox& box) {
          if (box.property("answered").toBool())
            return false;
          box.setProperty("answered", true);
          texts.push_back(box.text().toStdString());
          box.button(QMessageBox::Ok)->click();
          // Stops once the second box, the outcome, has been answered; the first is the models
          // box.
          return texts.size() == 2;
        },
        std::chrono::seconds(30));
    RunDriverConfigAsAdmin(nullptr, &sdk, setup);
    return texts.size() == 2 ? texts[1] : std::string("no outcome box");
  };
  EXPECT_EQ(outcome("exit 126\n"),
            "The camera refresh was not authorised: the administrator's password was not "
            "given, or the request was dismissed. The cameras were not refreshed.");
  EXPECT_EQ(outcome("exit 127\n"),
            "The camera refresh did not run: the administrator could not be "
            "authenticated, or pkexec could not find BrantelVeskConfig. The cameras were "
            "not refreshed.");
  EXPECT_EQ(outcome("kill -SEGV $$\n"),
            "BrantelVeskConfig ended abnormally (signal 11) before it could report; "
            "the cameras may not have been refreshed.");
  // The real configuration program, whose rule cannot be written.
  ScopedEnv nowhere("TARSEL_UDEV_RULES_DIR", m_dir.file("none"));
  // The real program cannot write its rule into a missing folder, and its error comes back with an
  // HRESULT-style code.
  EXPECT_EQ(outcome("exec \"$@\"\n"),
            "Cannot update cameras for BrantelVesk.sys.\n\nError: The system cannot "
            "find the file specified. (0x80070002)");
  EXPECT_EQ(outcome("echo The models could not be read.; exit 8\n"), "The models could not be read.")
      << "the program's own report of a refusal";
  // A configuration program that never ends: the wait is bounded and says so,
  // and the program is ended.
  setup.helperLimit = std::chrono::milliseconds(300);
  EXPECT_EQ(outcome("exec tail -f /dev/null\n"),
            "BrantelVeskConfig did not end within 1 s; Tarsel no longer waits for it. The cameras may not "
            "have been refreshed; the outcome goes to the error log when the program ends.");
  // The configuration program is ended later, and that end is logged; pumping events lets the log
  // entry arrive.
  EXPECT_TRUE(tarsel::test::pumpUntil(
      [&home] { return home.log().find("ended after the wait ran out") != std::string::npos; },
      std::chrono::seconds(30)));
  const std::string log = home.log();
  // Every failed run also leaves its outcome in the error log.
  for (const char* logged :
       {"exit code 126", "exit code 127", "ended by signal 11", "exit code 6", "exit code 8"})
    EXPECT_NE(log.find(logged), std::string::npos) << logged << " in " << log;
}
