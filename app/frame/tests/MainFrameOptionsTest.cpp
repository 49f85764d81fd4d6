// The Options sheet over the program's settings store and the saver
// plug-ins of the build: every own page shows the stored values, keeps
// what the user left alone (out-of-range numbers too), stores what the user
// changed and refuses numbers out of range; the savers' pages follow the
// own ones; the frame's command opens the sheet on the page shown last.
#include "MainFrameTestSupport.h"

#include "app/frame/CommandIds.h"
#include "app/frame/OptionsPage.h"
#include "app/frame/PropertySheetMy.h"
#include "app/frame/SpinEdit.h"
#include "app/saving/SaveDllDisplayInfo.h"
#include "app/saving/SaveDllList.h"
#include "app/saving/SaveDllWrapper.h"
#include "app/settings/SettingsAccess.h"
#include "app/settings/TarselSettings.h"
#include "app/ui/DialogControls.h"
#include "hostapi/ISaverSettings.h"
#include "platform/reg/Registry.h"
#include "platform/testsupport/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <string>

using tarsel::frame::test::FrameTest;
using tarsel::frame::test::setUserOption;

namespace {

// Drives the Options sheet, built over the settings store and the saver plug-ins found in the
// build's binary folder, through its controls and buttons as a user would, then reads back what
// the store holds. Each test calls open() for a fresh sheet, which replaces any earlier one.
// Controls are found by their numeric dialog IDs through ControlName. user() reopens the stored
// user settings to see what OK or Apply wrote. The last test also starts the main frame and runs
// its Options command, so the sheet the frame builds is checked against one the test built.
class OptionsSheet : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The savers come from the build's binary folder, so every test that looks at saver pages
    // asserts GetCount() > 0 before relying on one.
    m_savers = std::make_unique<CSaveDllList>(0, tarsel::test::binDir());
  }
  void TearDown() override {
    // The sheet was built from settings() and m_savers, so it goes first, before the base
    // teardown; the saver list goes last.
    m_sheet.reset();
    FrameTest::TearDown();
    m_savers.reset();
  }

  CPropertySheetMy& open() {
    // Assigning a new sheet destroys the previous one, so open() can be called again within a
    // test. SelectLastPage starts it on the page recorded last, which the frame-command test
    // checks through LastPage().
    m_sheet = std::make_unique<CPropertySheetMy>(settings(), m_savers.get());
    m_sheet->SelectLastPage();
    m_sheet->show();
    return *m_sheet;
  }
  template <class Control> Control* control(int id) const {
    // The search covers the whole sheet, across every tab, not only the current one.
    auto* found = m_sheet->findChild<Control*>(tarsel::ui::ControlName(id));
    // A missing ID fails the test with the ID in the message, and null is still returned.
    EXPECT_NE(found, nullptr) << id;
    return found;
  }
  // Reopened on every call, so each check reads the store after the sheet wrote it; the handle
  // that writes values in the first test is opened with false instead.
  CRefPtr<ITarselConfigSettings> user() const { return tarsel::settings::OpenUserSettings(settings(), true); }
  void press(QDialogButtonBox::StandardButton button) const { m_sheet->Buttons()->button(button)->click(); }

  std::unique_ptr<CSaveDllList> m_savers;
  std::unique_ptr<CPropertySheetMy> m_sheet;
};

// Only presence is checked, not content, so a setting left undecided can be told apart from one
// written with any value; a key that cannot be opened counts as absent.
bool isStored(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, tarsel::settings::kOptionsKey, 0, KEY_READ, &key) != 0)
    return false;
  const bool found = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == 0;
  RegCloseKey(key);
  return found;
}

std::string filePrefix(ITarselConfigSettings& user) {
  char text[64] = {};
  // One byte less than the buffer is offered, so the zeroed last byte always ends the string.
  DWORD size = sizeof text - 1;
  // Any nonzero result gives an empty prefix.
  return user.GetFilePrefix(text, &size) == 0 ? text : "";
}

} // namespace

TEST_F(OptionsSheet, ShowsTheStoredValuesKeepsWhatIsLeftAloneAndStoresWhatTheUserChanged) {
  {
    // Scoped so this writable handle is out of the way before the sheet reads the store.
    const auto writable = tarsel::settings::OpenUserSettings(settings(), false);
    writable->SetUseDeviceNotifications(false);
    writable->SetLeavePictureInCamera(true);
    writable->SetDoNotDisplayPicture(true);
    writable->SetRotation(2);
    writable->SetNumDigitsInCounter(0);
    writable->SetAutoSaveAfterTaking(true);
    writable->SetCamNameUse(1);
    writable->SetFilePrefix("shot");
    writable->SetBracketingParam(2);
  }
  ASSERT_GT(m_savers->GetCount(), 0);
  CPropertySheetMy& sheet = open();

  // The own pages, then the savers' pages (the file saver's first).
  ASSERT_GT(sheet.Tabs()->count(), 4);
  // Exactly the first four tabs are the sheet's own OptionsPage instances; index 4 onward belong
  // to the savers.
  for (int i = 0; i < sheet.Tabs()->count(); ++i)
    EXPECT_EQ(qobject_cast<tarsel::frame::OptionsPage*>(sheet.Tabs()->widget(i)) != nullptr, i < 4) << i;
  EXPECT_EQ(sheet.Tabs()->tabText(4).toStdString(), "File Options");

  EXPECT_FALSE(control<QCheckBox>(1063)->isChecked());
  EXPECT_TRUE(control<QCheckBox>(1069)->isChecked());
  EXPECT_EQ(control<QCheckBox>(2027)->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(control<QCheckBox>(1065)->isChecked());
  EXPECT_TRUE(control<QAbstractButton>(1050)->isChecked()) << "a rotation of 2 shows as none";
  EXPECT_EQ(control<QComboBox>(1077)->currentText().toStdString(), "File");
  EXPECT_EQ(control<tarsel::frame::SpinEdit>(1048)->value(), 0);
  EXPECT_TRUE(control<QCheckBox>(1067)->isChecked());
  EXPECT_FALSE(control<QCheckBox>(1068)->isChecked());
  EXPECT_TRUE(control<QAbstractButton>(1003)->isChecked());
  EXPECT_EQ(control<QLineEdit>(1076)->text().toStdString(), "shot");
  EXPECT_TRUE(control<QLineEdit>(1076)->isEnabled());
  // The setting's default 0 (a single picture) shows as 1, which the page accepts.
  EXPECT_EQ(control<tarsel::frame::SpinEdit>(1052)->value(), 1);
  EXPECT_TRUE(control<tarsel::frame::SpinEdit>(1052)->Acceptable());
  EXPECT_FALSE(control<QGroupBox>(2062)->isEnabled());
  EXPECT_TRUE(control<QAbstractButton>(2060)->isChecked());

  // Left alone: the undecided choice and the colour stay absent, 0 pictures stay 0.
  press(QDialogButtonBox::Ok);
  // No question may be asked when nothing was changed, not even about the out-of-range 0 digits.
  EXPECT_TRUE(m_questions.empty()) << m_questions.front().toStdString();
  EXPECT_FALSE(isStored("LcdOrPreview"));
  EXPECT_FALSE(isStored("BackgroundColor"));
  EXPECT_EQ(user()->GetBracketingNumPics(), 0u);
  EXPECT_EQ(user()->GetNumDigitsInCounter(), 0u);
  EXPECT_EQ(user()->GetRotation(), 0u);
  EXPECT_EQ(filePrefix(*user()), "shot");

  // Changed through the controls and applied.
  open();
  EXPECT_FALSE(m_sheet->Buttons()->button(QDialogButtonBox::Apply)->isEnabled());
  control<QCheckBox>(1063)->click();
  control<QCheckBox>(1069)->click();
  control<QCheckBox>(2027)->setCheckState(Qt::Checked);
  // The colour dialog opened by button 2106 is modal, and click() only returns once it closes. The
  // timer is therefore queued first, so that it runs inside the dialog's event loop, picks red
  // 0x12, green 0x34, blue 0x56 and accepts.
  QTimer::singleShot(0, [] {
    if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
      dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
      dialog->accept();
    }
  });
  control<QPushButton>(2106)->click();
  control<QCheckBox>(1065)->click();
  control<QAbstractButton>(1052)->click();
  control<tarsel::frame::SpinEdit>(1048)->setValue(3);
  control<QCheckBox>(1068)->click();
  // Switching the name choice to 1002 empties and disables the prefix field, yet the store keeps
  // "shot", as the check below shows.
  control<QAbstractButton>(1002)->click();
  EXPECT_TRUE(control<QLineEdit>(1076)->text().isEmpty());
  EXPECT_FALSE(control<QLineEdit>(1076)->isEnabled());
  // A series of 3 pictures enables group 2062; at the shown value of 1 it was disabled.
  control<tarsel::frame::SpinEdit>(1052)->setValue(3);
  EXPECT_TRUE(control<QGroupBox>(2062)->isEnabled());
  control<QAbstractButton>(2059)->click();
  EXPECT_TRUE(m_sheet->Buttons()->button(QDialogButtonBox::Apply)->isEnabled());
  press(QDialogButtonBox::Apply);
  // Once Apply has stored the changes, Cancel reads "Close".
  EXPECT_EQ(m_sheet->Buttons()->button(QDialogButtonBox::Cancel)->text().toStdString(), "Close");

  const auto stored = user();
  EXPECT_TRUE(stored->GetUseDeviceNotifications());
  EXPECT_FALSE(stored->GetLeavePictureInCamera());
  bool onlyOne = false;
  EXPECT_EQ(stored->GetLcdOrPreview(&onlyOne), 0);
  EXPECT_TRUE(onlyOne);
  EXPECT_EQ(stored->GetBackgroundColor(), 0x563412u) << "a COLORREF is 0x00BBGGRR";
  EXPECT_FALSE(stored->GetDoNotDisplayPicture());
  EXPECT_EQ(stored->GetRotation(), 3u);
  EXPECT_EQ(stored->GetNumDigitsInCounter(), 3u);
  EXPECT_TRUE(stored->GetAutoSaveAfterTakingSingle());
  EXPECT_EQ(stored->GetCamNameUse(), 0u);
  EXPECT_EQ(filePrefix(*stored), "shot") << "the folder mode's prefix is kept";
  EXPECT_EQ(stored->GetBracketingNumPics(), 3u);
  EXPECT_EQ(stored->GetBracketingParam(), 1u);
}

TEST_F(OptionsSheet, TheFileSaversPageShowsTheFolderItsSavesGoToAndKeepsItUnstoredWhenLeftAlone) {
  // The file saver comes first.
  ASSERT_GT(m_savers->GetCount(), 0);
  CSaveDllWrapper* saver = m_savers->GetAt(0);
  // Asks the saver afresh on each call, so the result reflects whatever the last OK stored.
  const auto location = [&] {
    CSaveDllDisplayInfo display;
    EXPECT_EQ(saver->DisplayInfo(settings(), &display), 0);
    return std::string(display.GetLocation());
  };
  // Tab 4 is the file saver's page; its first line edit is taken as the folder field.
  const auto rootField = [&] { return m_sheet->Tabs()->widget(4)->findChild<QLineEdit*>(); };
  const std::string dataFolder = location();
  ASSERT_FALSE(dataFolder.empty());

  open();
  EXPECT_EQ(rootField()->text().toStdString(), dataFolder);
  press(QDialogButtonBox::Ok);
  ISaverSettings* opened = nullptr;
  ASSERT_EQ(settings()->GetSaverSettings("FILE", &opened, true), 0);
  CRefPtr<ISaverSettings> key;
  key.Attach(opened);
  char stored[300] = {};
  DWORD size = sizeof stored - 1;
  const LONG read = key->GetString("RootDir", stored, &size);
  // Passes if the value cannot be read or reads as empty: pressing OK on an untouched page must
  // not write the shown default.
  EXPECT_TRUE(read != 0 || stored[0] == '\0') << "the default folder stays unstored: " << stored;

  // A folder the user typed is stored and shown from then on.
  tarsel::test::TempDir chosen;
  open();
  rootField()->setText(QString::fromStdString(chosen.path()));
  press(QDialogButtonBox::Ok);
  EXPECT_EQ(location(), chosen.path());
  open();
  EXPECT_EQ(rootField()->text().toStdString(), chosen.path());
}

TEST_F(OptionsSheet, RefusesNumbersOutOfRangeAndStaysOnTheirPage) {
  // Each case types one bad number, either -1 or 32768 digits, or 0 or -4 pictures, while tab 0 is
  // shown. OK must keep the sheet open, move to the field's page (2 or 3) and ask exactly one
  // question. Afterwards the store still holds 4 digits and the 5 pictures set here.
  setUserOption("BraketingNumPics", 5);
  for (const auto& [id, typed, page] :
       {std::tuple{1048, -1, 2}, {1048, 32768, 2}, {1052, 0, 3}, {1052, -4, 3}}) {
    SCOPED_TRACE(id);
    m_questions.clear();
    CPropertySheetMy& sheet = open();
    sheet.Tabs()->setCurrentIndex(0);
    control<tarsel::frame::SpinEdit>(id)->setValue(typed);
    press(QDialogButtonBox::Ok);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.Tabs()->currentIndex(), page);
    EXPECT_EQ(m_questions.size(), 1u);
  }
  EXPECT_EQ(user()->GetNumDigitsInCounter(), 4u);
  EXPECT_EQ(user()->GetBracketingNumPics(), 5u);
}

TEST_F(OptionsSheet, TheFrameCommandOpensTheSheetOnThePageShownLast) {
  CMainFrame& frame = start(optionsFor({}));
  EXPECT_TRUE(frame.CommandState(tarsel::frame::cmd::Options).enabled);
  // Shown last: a saver's page of a sheet with more pages than the next one has.
  open().Tabs()->setCurrentIndex(m_sheet->Tabs()->count() - 1);
  // The test's own sheet is closed before the command, so the modal widget found by the timer can
  // only be the frame's sheet.
  m_sheet.reset();
  ASSERT_GT(CPropertySheetMy::LastPage(), 3);
  int shownPage = -1;
  // Runs inside the frame's modal sheet. It records the tab that sheet opened on, moves to tab 2
  // and cancels, so LastPage should then read 2 even though the sheet was rejected.
  QTimer::singleShot(0, [&] {
    if (auto* shown = qobject_cast<CPropertySheetMy*>(QApplication::activeModalWidget())) {
      shownPage = shown->Tabs()->currentIndex();
      shown->Tabs()->setCurrentIndex(2);
      shown->reject();
    }
  });
  EXPECT_TRUE(frame.RunCommand(tarsel::frame::cmd::Options));
  EXPECT_EQ(shownPage, 0) << "the frame's sheet has no saver pages";
  EXPECT_EQ(CPropertySheetMy::LastPage(), 2);
}
