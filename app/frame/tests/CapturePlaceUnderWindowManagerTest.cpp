// The capture properties of a camera-link camera (vesk-simd) under a window
// manager: started twenty times with the dialog shown at a stored place,
// inside the screen or partly off its right edge, each start's capability
// question a real box that the window manager shows and
// that is answered No, the dialog comes back at that place on the X server
// every time, and no place the program or the window manager chose is
// stored; a move the user makes is.
#include "VeskDialogTestSupport.h"
#include "WindowManagerDisplay.h"

#include "app/cameras/dialogs/CapturePropertiesDialog.h"
#include "app/settings/SettingsAccess.h"
#include "app/settings/WindowPlacement.h"
#include "app/ui/MessageQuestion.h"
#include "hostapi/ITarselPersistentParams.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace tarsel::frame::test {
namespace {

using tarsel::dialogs::CCapturePropertiesDialog;
using tarsel::settings::OpenPersistentParams;
using tarsel::settings::WindowPlacement;

class CapturePlaceUnderWindowManager : public VeskDialogTest {
protected:
  void storePlace(const WindowPlacement& place) {
    const auto bytes = place.toBytes();
    const auto params = OpenPersistentParams(settings(), false);
    ASSERT_EQ(params->SetLastCaptureDlgPlace(bytes.data(), place.kRecordSize), 0);
    ASSERT_EQ(params->SetCaptureDlgShown(true), 0);
  }
  std::optional<WindowPlacement> storedPlace() {
    BYTE bytes[WindowPlacement::kRecordSize] = {};
    DWORD size = sizeof bytes;
    if (OpenPersistentParams(settings(), true)->GetLastCaptureDlgPlace(bytes, &size) != 0)
      return std::nullopt;
    return WindowPlacement::fromBytes(bytes, size);
  }
  // The shown dialog of the camera's window once it has come to rest.
  CCapturePropertiesDialog* placedDialog() {
    QPointer<CCapturePropertiesDialog> dialog;
    EXPECT_TRUE(pumpUntil(
        [&] {
          if (!dialog && !m_frame->CameraWindows().empty())
            dialog = m_frame->CameraWindows().front()->findChild<CCapturePropertiesDialog*>();
          return dialog && dialog->isVisible() && dialog->IsPlaced();
        },
        kDialogPatience));
    return dialog;
  }
};

TEST_F(CapturePlaceUnderWindowManager, ComesBackAtItsStoredPlaceAtEveryStartAndStoresOnlyTheUsersMove) {
  if (!WindowManagerDisplay::Running())
    GTEST_SKIP() << "Xvfb, openbox or xwininfo is not installed";
  // The start's questions are real boxes, answered No once they show.
  tarsel::ui::SetAskUserHook({});
  int answered = 0;
  QTimer answering;
  QObject::connect(&answering, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box && box->windowHandle() && box->windowHandle()->isExposed()) {
      ++answered;
      box->done(QDialogButtonBox::No);
    }
  });
  answering.start(5);

  WindowPlacement inside;
  inside.x = 900;
  inside.y = 500;
  inside.width = 305;
  inside.height = 382;
  WindowPlacement offTheRight = inside;
  offTheRight.x = QGuiApplication::primaryScreen()->geometry().right() - 150;
  offTheRight.y = 200;
  for (int start = 0; start < 20; ++start) {
    SCOPED_TRACE(start);
    const WindowPlacement& stored = start % 2 == 0 ? inside : offTheRight;
    storePlace(stored);
    const int asked = answered;
    ASSERT_NE(startCameraWindow(), nullptr);
    CCapturePropertiesDialog* dialog = placedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(answered, asked) << "no capability question was answered";
    EXPECT_EQ(WindowManagerDisplay::PlaceOnServer(dialog), QPoint(stored.x, stored.y));
    EXPECT_EQ(dialog->geometry().topLeft(), QPoint(stored.x, stored.y));
    destroyFrame();
    const auto kept = storedPlace();
    ASSERT_TRUE(kept);
    EXPECT_EQ(QPoint(kept->x, kept->y), QPoint(stored.x, stored.y));
  }

  // The user's move is stored, and comes back.
  storePlace(inside);
  ASSERT_NE(startCameraWindow(), nullptr);
  CCapturePropertiesDialog* dialog = placedDialog();
  ASSERT_NE(dialog, nullptr);
  const QPoint moved(200, 150);
  dialog->setGeometry(QRect(moved, dialog->size()));
  EXPECT_TRUE(pumpUntil([&] { return storedPlace() && storedPlace()->x == moved.x(); }, kDialogPatience));
  destroyFrame();
  ASSERT_NE(startCameraWindow(), nullptr);
  dialog = placedDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WindowManagerDisplay::PlaceOnServer(dialog), moved);
  EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

} // namespace
} // namespace tarsel::frame::test
