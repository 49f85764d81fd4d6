// CMainFrame: close requests from outside the windows, the rescue of
// unsaved pictures when nobody can be asked, and the notice about them at
// the next start.
#include "app/frame/MainFrame.h"

#include "app/host/ConnectedCameraHost.h"
#include "app/saving/RescueFolder.h"
#include "app/ui/MessageQuestion.h"
#include "app/ui/UiGuard.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <utility>

void CMainFrame::RequestClose(bool mayAsk) {
  if (m_destroyed)
    return;
  if (!mayAsk || std::exchange(m_closeRequested, true))
    CloseWithoutAsking();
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
  tarsel::saving::RescueFolder folder;
  for (CChildFrame* window : CameraWindows()) {
    tarsel::host::CConnectedCameraHost* host = window->GetHost();
    if (!host)
      continue;
    const std::string camera = window->CameraName().toStdString();
    // Held pictures carry their marks too: every one is in the list.
    for (IPictureFromCamera* picture : host->UnsavedPictures())
      folder.Rescue(*picture, camera);
  }
}

void CMainFrame::TellRescuedPictures() {
  tarsel::saving::RescueFolder folder;
  if (!folder.TakeNotice())
    return;
  QTimer::singleShot(0, this, [this, path = QString::fromStdString(folder.Path())] {
    tarsel::ui::Guard(this, [&] {
      tarsel::ui::AskUser(this,
                          tr("Pictures that were not saved when Tarsel ended last time are waiting in the "
                             "folder \"%1\". The error log lists each one.")
                              .arg(path),
                          tarsel::ui::Buttons::Ok, tarsel::ui::Icon::Information);
    });
  });
}
