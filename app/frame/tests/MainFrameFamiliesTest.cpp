/*
 * Checks the camera-family plumbing beneath the frame: the ActiveX accessor and release with its
 * wrapper's answers, the product's family list, and the frame's shutdown of families. It also
 * covers the camera-types dialog that gathers family settings pages, and the udev watcher's
 * descriptor use. The accessor and dialog tests run without a frame, while the product test starts
 * one with no families and then lists the product's own through GetSdkList. Ownership of the
 * settings object is followed through reference counts read by countOf.
 */
#include "MainFrameTestSupport.h"

#include "app/cameras/lunet/LunetSdkWrapper.h"
#include "app/core/ConnectedCameras.h"
#include "app/core/ISdkPropertyPage.h"
#include "app/frame/CameraTypesDialog.h"
#include "app/frame/SdkFamily.h"
#include "app/settings/TarselSettings.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>

using tarsel::frame::test::FrameTest;

namespace {

// The object's reference count, measured without changing it.
std::int32_t countOf(CRefCounted* object) {
  // AddRef returns the count after adding, so one less is the count before, and the matching
  // Release restores it; AddRef returning 3 means 2 holders.
  const std::int32_t count = object->AddRef() - 1;
  object->Release();
  return count;
}

// One family as the product exposes it: an accessor taking a settings object, its release, and the
// SDK name and diagnostic text its wrapper must report.
struct Row {
  const char* name;
  std::function<IBaseSDK_Wr*(ITarselSettings*)> get;
  std::function<void()> release;
  const char* sdkName;
  const char* diagnostics;
};

std::vector<Row> rows() {
  return {
      {"ActiveX", GetLunetSdkWrapper, ReleaseLunetSdkWrapper, "BRANTEL_SDK2.0", "SDK: 2.0\r\n"},
  };
}

class MainFrameFamilies : public FrameTest {};

} // namespace

// The accessor takes one reference on the settings it is given and keeps it on a null argument. It
// swaps to a new object by dropping the old reference and takes no extra one when handed the same
// object twice. Release drops the held reference, after which the accessor gives an object without
// settings, and repeated releases are tolerated.
TEST(FamilyStandIns, TheAccessorKeepsOnlyTheLastSettingsAndReleaseGivesAFreshSingleton) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    auto* first = new CTarselSettings();
    auto* second = new CTarselSettings();
    // Each object starts with one reference of the test's own, so a count of 2 means the family
    // holds one.
    first->AddRef();
    second->AddRef();

    IBaseSDK_Wr* sdk = row.get(first);
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(countOf(first), 2);
    EXPECT_EQ(sdk->GetSettings(), first);
    EXPECT_EQ(row.get(nullptr), sdk);
    EXPECT_EQ(countOf(first), 2);
    EXPECT_EQ(row.get(second), sdk);
    EXPECT_EQ(countOf(first), 1);
    EXPECT_EQ(countOf(second), 2);
    EXPECT_EQ(row.get(second), sdk);
    EXPECT_EQ(countOf(second), 2);
    EXPECT_EQ(sdk->GetSettings(), second);

    EXPECT_STREQ(sdk->GetSdkName(), row.sdkName);
    EXPECT_EQ(sdk->IsEnabled(), nullptr);
    CConnectedCameras list;
    EXPECT_EQ(sdk->EnumerateCameras(nullptr, &list), 0);
    EXPECT_EQ(list.GetCount(), 0);
    // The page pointer starts non-null, so the check proves that CreateSettingsPage writes null
    // rather than leaving it untouched.
    ISdkPropertyPage* page = reinterpret_cast<ISdkPropertyPage*>(&list);
    sdk->CreateSettingsPage(&page);
    EXPECT_EQ(page, nullptr);
    // Starting from "old" shows that the text is replaced, not appended to.
    std::string text = "old";
    sdk->GetDiagnosticText(&text, true);
    EXPECT_EQ(text, row.diagnostics);
    sdk->GetDiagnosticText(&text, false);
    EXPECT_EQ(text, "");

    row.release();
    EXPECT_EQ(countOf(second), 1);
    IBaseSDK_Wr* fresh = row.get(nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetSettings(), nullptr);
    row.release();
    row.release();
    first->Release();
    second->Release();
  }
}

// The product lists three families in this order. A frame started with none opens no window and
// raises nothing, yet GetSdkList still reaches the product's families.
TEST_F(MainFrameFamilies, TheProductStartsWithoutCamerasOrDialogAndShutsDownTwice) {
  const auto families = tarsel::frame::ProductFamilies();
  ASSERT_EQ(families.size(), 3u);
  EXPECT_EQ(families[0].name, "camera-link");
  EXPECT_EQ(families[1].name, "ActiveX");
  EXPECT_EQ(families[2].name, "Canon");

  MainFrameOptions options = optionsFor({});
  options.families.clear();
  CMainFrame& frame = start(options);
  EXPECT_TRUE(frame.CameraWindows().empty());
  EXPECT_EQ(frame.PaneText(0), "No Camera");
  EXPECT_TRUE(m_questions.empty());
  EXPECT_TRUE(m_errors.empty());

  // Neither the camera-link library nor the Canon SDK is beside this test
  // program: those families stay off and the other is listed.
  unsetenv("TARSEL_CDSDK");
  IBaseSDK_Wr* list[3] = {};
  int count = 3;
  ASSERT_TRUE(frame.GetSdkList(list, &count));
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0]->GetSdkName(), "BRANTEL_SDK2.0");
  // The family keeps the application's settings object.
  EXPECT_EQ(list[0]->GetSettings(), settings());
  // Two references, the application's and the ActiveX family's; ShutdownSdks drops the family's,
  // and a second shutdown leaves the count at 1.
  EXPECT_EQ(countOf(settings()), 2);

  frame.ShutdownSdks();
  EXPECT_EQ(countOf(settings()), 1);
  frame.ShutdownSdks();
  EXPECT_EQ(countOf(settings()), 1);
}

namespace {

// A family page whose widget belongs to the page, not to the dialog.
class TestPage : public ISdkPropertyPage {
public:
  explicit TestPage(bool withWidget) {
    if (withWidget) {
      m_widget = std::make_unique<QWidget>();
      m_widget->setWindowTitle("Test family");
    }
  }
  QWidget* GetPropertyPage() override { return m_widget.get(); }
  QWidget* widget() const { return m_widget.get(); }

private:
  // The page owns its widget, so the dialog must hand it back before the page destroys it.
  std::unique_ptr<QWidget> m_widget;
};

// A page widget that the dialog applies on OK, as the families' pages.
class ApplyingWidget : public QWidget {
  Q_OBJECT

public:
  // Q_INVOKABLE makes Apply callable through the meta-object, which lets the dialog reach it
  // without knowing this type; answer decides whether OK may close.
  Q_INVOKABLE bool Apply() {
    ++applied;
    return answer;
  }
  bool answer = true;
  int applied = 0;
};

class ApplyingPage : public ISdkPropertyPage {
public:
  QWidget* GetPropertyPage() override { return &widget; }
  ApplyingWidget widget;
};

} // namespace

// OK applies every page that has Apply and skips the plain one. The refusal from second keeps the
// dialog unaccepted with second's tab current, and the retry applies first again, leaving both at
// 2.
TEST(CameraTypesDialog, OkAppliesEveryPageAndARefusingPageKeepsItOpen) {
  TestPage plain(true);
  ApplyingPage first;
  ApplyingPage second;
  second.widget.answer = false;
  tarsel::frame::CameraTypesDialog dialog({&first, &plain, &second});
  auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  ok->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.findChild<QTabWidget*>()->currentWidget(), &second.widget);
  second.widget.answer = true;
  ok->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(first.widget.applied, 2);
  EXPECT_EQ(second.widget.applied, 2);
}

// Pages without a widget and null entries are left out. The dialog parents the remaining widget
// while it lives and unparents it when destroyed, so the page's unique_ptr still owns it; QPointer
// proves it survived.
TEST(CameraTypesDialog, ShowsPagesWithAWidgetAndHandsTheWidgetsBack) {
  TestPage withWidget(true);
  TestPage without(false);
  QPointer<QWidget> widget = withWidget.widget();
  {
    tarsel::frame::CameraTypesDialog dialog({&without, &withWidget, nullptr});
    EXPECT_EQ(dialog.PageCount(), 1);
    EXPECT_EQ(dialog.windowTitle(), "Select Camera Models");
    EXPECT_NE(widget->parent(), nullptr);
  }
  ASSERT_FALSE(widget.isNull());
  EXPECT_EQ(widget->parent(), nullptr);

  // The families' three tabs show whole, without scrolling, at the dialog's own size.
  std::vector<std::unique_ptr<TestPage>> families;
  for (const char* title : {"Brantel \"Vesk\" SDK", "Brantel \"Lunet\" SDK", "Canon CD SDK"}) {
    families.push_back(std::make_unique<TestPage>(true));
    families.back()->widget()->setWindowTitle(title);
  }
  tarsel::frame::CameraTypesDialog three({families[0].get(), families[1].get(), families[2].get()});
  three.show();
  const QTabBar* tabs = three.findChild<QTabWidget*>()->tabBar();
  ASSERT_EQ(tabs->count(), 3);
  // The last tab's right edge inside the bar means no scrolling was needed, and each tab is at
  // least as wide as its text.
  EXPECT_LE(tabs->tabRect(2).right(), tabs->width() - 1);
  for (int i = 0; i < tabs->count(); ++i)
    EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))) << i;
  three.hide();

  tarsel::frame::CameraTypesDialog empty({&without});
  EXPECT_EQ(empty.PageCount(), 0);
}

TEST(UdevDeviceWatcher, IsMadeAndEndedCleanlyOrNotAtAll) {
  // Without udev (a container) there is no watcher; with it, one that ends
  // cleanly. Either way no descriptor stays open.
  const auto descriptors = [] {
    // Counts open descriptors as the entries of /proc/self/fd; the iterator's own descriptor is
    // counted both times, so the comparison is unaffected.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
  };
  const auto before = descriptors();
  std::unique_ptr<tarsel::frame::IDeviceWatcher> watcher = tarsel::frame::MakeUdevDeviceWatcher();
  watcher.reset();
  EXPECT_EQ(descriptors(), before);
}

#include "MainFrameFamiliesTest.moc"
