// The capture properties of a camera-link camera (vesk-simd) under a window
// manager, started twenty times at a stored place (inside the screen, partly
// off its right edge), each start's capability question a real box answered
// No once it shows: the dialog comes back at that place every time and no
// place the program or the window manager chose is stored; the user's is.
#include "VeskDialogTestSupport.h"

#include "app/cameras/dialogs/CapturePropertiesDialog.h"
#include "app/settings/SettingsAccess.h"
#include "app/ui/MessageQuestion.h"
#include "hostapi/ITarselPersistentParams.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace tarsel::frame::test {
namespace {

using tarsel::dialogs::CCapturePropertiesDialog;
using tarsel::settings::OpenPersistentParams;
using tarsel::settings::WindowPlacement;

TEST_F(VeskDialogTest, CapturePropertiesComeBackAtTheirStoredPlaceAtEveryStartAndStoreOnlyTheUsersMove) {
  // The display and its window manager run (WindowManagerTestMain.cpp).
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "Xvfb, openbox or xprop is not installed";
  tarsel::ui::SetAskUserHook({});
  int answered = 0;
  QTimer answering;
  QObject::connect(&answering, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
      return;
    ++answered;
    box->done(QDialogButtonBox::No);
  });
  answering.start(5);
  const auto stored = [&] {
    BYTE bytes[WindowPlacement::kRecordSize] = {};
    DWORD size = sizeof bytes;
    OpenPersistentParams(settings(), true)->GetLastCaptureDlgPlace(bytes, &size);
    const auto placement = WindowPlacement::fromBytes(bytes, size);
    return placement ? QPoint(placement->x, placement->y) : QPoint(-1, -1);
  };
  // Started, the dialog once it shows and rests.
  const auto placedDialog = [&]() -> CCapturePropertiesDialog* {
    CChildFrame* window = startCameraWindow();
    auto* dialog = window ? window->findChild<CCapturePropertiesDialog*>() : nullptr;
    const bool placed = dialog && pumpUntil([&] { return dialog->IsPlaced(); }, kDialogPatience);
    return placed ? dialog : nullptr;
  };

  const QPoint offTheRight(QGuiApplication::primaryScreen()->geometry().right() - 150, 200);
  for (int start = 0; start < 20; ++start) {
    SCOPED_TRACE(start);
    const QPoint place = start % 2 == 0 ? QPoint(900, 500) : offTheRight;
    const WindowPlacement placement{place.x(), place.y(), 305, 382, false};
    const auto params = OpenPersistentParams(settings(), false);
    ASSERT_EQ(params->SetLastCaptureDlgPlace(placement.toBytes().data(), placement.kRecordSize), 0);
    ASSERT_EQ(params->SetCaptureDlgShown(true), 0);
    const int asked = answered;
    CCapturePropertiesDialog* dialog = placedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(answered, asked) << "no capability question was answered";
    EXPECT_EQ(dialog->geometry().topLeft(), place);
    destroyFrame();
    EXPECT_EQ(stored(), place);
  }

  // The user's move is stored, and comes back.
  CCapturePropertiesDialog* dialog = placedDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->setGeometry(QRect(QPoint(200, 150), dialog->size()));
  EXPECT_TRUE(pumpUntil([&] { return stored() == QPoint(200, 150); }, kDialogPatience));
  destroyFrame();
  dialog = placedDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->geometry().topLeft(), QPoint(200, 150));
  EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

} // namespace
} // namespace tarsel::frame::test
