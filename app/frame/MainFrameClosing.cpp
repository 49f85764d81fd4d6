// CMainFrame: close requests from outside the windows, the rescue of
// unsaved pictures when nobody can be asked, and the notice about them at
// the next start.
#include "app/frame/MainFrame.h"

#include "app/host/ConnectedCameraHost.h"
#include "app/saving/RescueFolder.h"
#include "app/ui/MessageQuestion.h"
#include "app/ui/UiGuard.h"
#include "env/ErrorReport.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

void CMainFrame::RequestClose(bool mayAsk) {
  if (m_destroyed)
    return;
  const bool first = !std::exchange(m_closeRequested, true);
  if (!mayAsk || !first) {
    CloseWithoutAsking();
    // Nobody answers: the pictures go to disk before anything else, then
    // every camera's worker winds down at once, with the short wait of such
    // a close, while the boxes and the frame close.
    tarsel::ui::Quietly([&] { RescueUnsavedPictures(); });
    emit unsavedPicturesRescued();
    for (CChildFrame* window : CameraWindows())
      tarsel::ui::Quietly([&] { window->RequestHostStop(true); });
  }
  // Whoever asked may not wait for the answer (a kill follows a termination
  // request): the pictures the question is about are on disk before it is
  // asked. "Yes" that saves them, or "No", removes the copies again.
  if (mayAsk && first)
    for (CChildFrame* window : CameraWindows())
      tarsel::ui::Quietly([&] { window->KeepUnsavedOnDisk(true); });
  // Every open box and dialog ends, rejected (a running time-lapse series
  // too); the frame closes once their loops are left. A dialog's own Cancel
  // handling does not run: a paused series must not resume on the way out,
  // and values a property page sent to the camera stay as they are.
  for (int i = 0; i < 16; ++i) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog)
      break;
    dialog->done(QDialog::Rejected);
  }
  QTimer::singleShot(50, this, [this] { close(); });
}

void CMainFrame::RescueUnsavedPictures() {
  // Held pictures carry their marks too: every one is in the lists; those
  // copied already are not written again.
  for (CChildFrame* window : CameraWindows())
    window->KeepUnsavedOnDisk(false);
}

void CMainFrame::DiscardRescueCopies() {
  for (CChildFrame* window : CameraWindows())
    window->DiscardRescueCopies();
}

void CMainFrame::TellRescuedPictures() {
  tarsel::saving::RescueFolder folder;
  const std::vector<std::string> places = folder.TakeNotice();
  if (places.empty())
    return;
  QStringList quoted;
  for (const std::string& place : places)
    quoted << QString::fromStdString(place);
  const QString text = tr("Pictures that were not saved when Tarsel ended last time are waiting in the "
                          "folder \"%1\". The error log lists each one.")
                           .arg(quoted.join(QStringLiteral("\" and in the folder \"")));
  // The log keeps the notice for whoever looks later (support, a user who missed the box).
  WriteErrorInfo(text.toStdString().c_str());
  QTimer::singleShot(0, this, [this, text] {
    tarsel::ui::Guard(this, [&] {
      tarsel::ui::AskUser(this, text, tarsel::ui::Buttons::Ok, tarsel::ui::Icon::Information);
    });
  });
}
