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
#include <QDesktopServices>
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <QUrl>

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
      tarsel::ui::Quietly([&] { window->KeepUnsavedOnDisk(true, false); });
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
  // copied already (and still the file written) are not written again.
  CChildFrame::KeptOnDisk all;
  for (CChildFrame* window : CameraWindows()) {
    const CChildFrame::KeptOnDisk kept = window->KeepUnsavedOnDisk(false);
    all.kept += kept.kept;
    all.failed += kept.failed;
  }
  // Only what is on disk now counts as rescued. A close that cannot ask
  // rescues at the request and again as the frame closes: the same count is
  // no news the second time.
  if (all.kept + all.failed == 0)
    return;
  std::string line = std::to_string(all.kept) + " of " + std::to_string(all.kept + all.failed) +
                     " unsaved pictures are on disk in the rescue folder; the error log names each.";
  if (line != m_rescueCountLogged)
    WriteErrorInfo(line.c_str());
  m_rescueCountLogged = std::move(line);
}

void CMainFrame::DiscardRescueCopies() {
  for (CChildFrame* window : CameraWindows())
    window->DiscardRescueCopies();
}

namespace {

// What the start tells of the pictures that wait: how many, where (each
// whole path), how many may be incomplete.
QString WaitingText(const std::vector<tarsel::saving::WaitingPictures>& places) {
  int count = 0;
  int incomplete = 0;
  QStringList where;
  for (const tarsel::saving::WaitingPictures& place : places) {
    count += place.count;
    incomplete += place.incomplete;
    where
        << QObject::tr("%1 in the folder \"%2\"").arg(place.count).arg(QString::fromStdString(place.folder));
  }
  QString text = count == 1
                     ? QObject::tr("1 picture that was not saved when Tarsel ended last time is waiting")
                     : QObject::tr("%1 pictures that were not saved when Tarsel ended last time are "
                                   "waiting")
                           .arg(count);
  if (places.size() == 1)
    text += QObject::tr(" in the folder \"%1\".").arg(QString::fromStdString(places.front().folder));
  else
    text += QStringLiteral(": ") + where.join(QObject::tr(" and ")) + QStringLiteral(".");
  if (incomplete > 0)
    text += QObject::tr(" %1 of them may be incomplete.").arg(incomplete);
  return text + QObject::tr(" The error log lists each one.");
}

} // namespace

void CMainFrame::TellRescuedPictures() {
  std::vector<tarsel::saving::WaitingPictures> places = tarsel::saving::RescueFolder().FindNotice();
  if (places.empty())
    return;
  const QString text = WaitingText(places);
  // The log keeps the notice for whoever looks later (support, a user who missed the box).
  WriteErrorInfo(ErrorLogText(text.toStdString()).c_str());
  m_rescueNotice = text;
  m_waitingPictures = std::move(places);
}

void CMainFrame::ShowRescueNotice() {
  // A start that is ending (a close request came during its questions)
  // leaves the notice to the next start.
  if (m_rescueNotice.isEmpty() || m_closeRequested)
    return;
  const QString text =
      std::exchange(m_rescueNotice, QString()) +
      (m_waitingPictures.size() == 1 ? tr("\n\nOpen the folder now?") : tr("\n\nOpen the folders now?"));
  const int answer =
      tarsel::ui::AskUser(this, text, tarsel::ui::Buttons::YesNo, tarsel::ui::Icon::Information);
  // A box that a close request closed may not have been read.
  if (m_closeRequested)
    return;
  std::vector<tarsel::saving::WaitingPictures> places = std::exchange(m_waitingPictures, {});
  for (tarsel::saving::WaitingPictures& place : places)
    place.Told();
  if (answer != tarsel::ui::IDYES)
    return;
  for (const tarsel::saving::WaitingPictures& place : places) {
    const QString folder = QString::fromStdString(place.folder);
    if (m_options.openFolder)
      m_options.openFolder(folder);
    else
      QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  }
}
