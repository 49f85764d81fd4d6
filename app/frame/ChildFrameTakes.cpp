/*
 * Starts this camera window's takes (single, bracketing series and one camera's share of an
 * all-cameras take) and handles the results the camera host posts back as events on the
 * user-interface thread. A take sets the window busy, disables the capture properties and queues
 * work on m_host. The host then posts a CameraStatusEvent, which event() routes to OnCameraStatus
 * and from there to the picture, synchronized-picture or failure handling. Those steps add the
 * picture to the series, mark it unsaved, may queue a save through the site, and then take the
 * next bracketing step or end the series. Waiting dialogs register a window or a wait event, which
 * NotifyWaitingWindow signals when a job ends or fails.
 */
#include "app/frame/ChildFrame.h"

#include "app/core/IBracketing.h"
#include "app/core/ICameraHiLevel.h"
#include "app/frame/BatteryStatus.h"
#include "app/frame/ChildFrameInternals.h"
#include "app/frame/ChildFrameSite.h"
#include "app/frame/ChildView.h"
#include "app/frame/CommandIds.h"
#include "app/frame/OpenCameraSettingsEvent.h"
#include "app/host/ConnectedCameraHost.h"
#include "app/host/SynchronizedTake.h"
#include "app/host/TarselEvents.h"
#include "app/host/WaitEvent.h"
#include "app/pictures/CamExtraCommand.h"
#include "app/saving/SaveOutcomeEvent.h"
#include "app/ui/CameraConnectGuard.h"
#include "app/ui/ClipboardGuard.h"
#include "app/ui/MessageQuestion.h"
#include "env/BrantelTakeError.h"
#include "env/ErrorReport.h"
#include "env/FormatStdString.h"
#include "hostapi/IPictureFromCamera.h"
#include "hostapi/ISaveInfo.h"
#include "hostapi/ITarselConfigSettings.h"
#include "hostapi/ITarselSettings.h"
#include "platform/Win32Error.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace tarsel::frame::detail;
namespace cmd = tarsel::frame::cmd;
using tarsel::host::CameraStatusEvent;
using tarsel::host::CConnectedCameraHost;
using tarsel::saving::SaveOutcomeEvent;

namespace {

// A picture left in the camera keeps the camera's file name.
constexpr std::uint32_t kLeftInCameraOption =
    ICameraHiLevel::kLeaveInCamera | ICameraHiLevel::kNameAfterCameraFile;

// True only for a non-null command whose option has the kLeaveInCamera bit; the host is then told
// not to save the picture after the take.
bool LeavesInCamera(const ICamExtraCommand* command) {
  return command && (command->GetOption() & ICameraHiLevel::kLeaveInCamera) != 0;
}

} // namespace

// Taking pictures -------------------------------------------------------------

bool CChildFrame::AutoSaveFollowsTake() const {
  const CRefPtr<ITarselConfigSettings> user = UserSettings(true);
  // False when the settings are null, no site or saver exists, or the focus strip is shown.
  return user && user->GetAutoSaveAfterTakingSingle() && m_site && m_site->HasSavers() &&
         !m_view->IsFocusStripShown();
}

// Refuses when the host holds as many unsaved pictures, or as many bytes, as the options allow;
// either limit alone is enough. Without a host nothing is refused.
bool CChildFrame::RefusesNewPictures() {
  if (!m_host)
    return false;
  const std::size_t count = m_host->GetHeldCount();
  const std::uint64_t bytes = m_host->GetHeldBytes();
  // Below both limits the told flag resets, so the user is told again the next time a limit is
  // reached.
  if (count < m_options.heldPictureLimit && bytes < m_options.heldByteLimit) {
    m_heldLimitTold = false;
    return false;
  }
  // A running bracketing series ends, since its next step could not be taken.
  EndBracketing();
  // std::exchange sets the flag and yields its old value, so the message appears once each time
  // the limit is reached, and never while the window is being destroyed. Megabytes round up:
  // 1572864 bytes gives (1572864 + 1048575) >> 20 = 2.
  if (!std::exchange(m_heldLimitTold, true) && !m_destroying)
    tarsel::ui::AskUser(
        this,
        tr("Camera \"%1\" holds %2 pictures (%3 MB) that could not be saved and exist only in "
           "its window. No more pictures are taken with it until they are saved or deleted.")
            .arg(m_cameraName)
            .arg(static_cast<qulonglong>(count))
            .arg(static_cast<qulonglong>((bytes + (1u << 20) - 1) >> 20)),
        tarsel::ui::Buttons::Ok, tarsel::ui::Icon::Error);
  return true;
}

// The ticket is moved into the host only on the path that queues; an early return drops it here.
void CChildFrame::QueueSynchronizedTake(tarsel::host::CSyncTakeTicket ticket,
                                        const ICamExtraCommand* command) {
  ICameraHiLevel* camera = GetCamera();
  // Without a camera, or while its pictures are being copied, the ticket
  // ends here and reports this camera as failed.
  if (!camera || m_downloading)
    return;
  Guarded([&] {
    m_view->ShowFocusStrip(false);
    m_statusToFrame = false;
    ShowStatus(IDS_CONNECTING);
    camera->EnableCaptureProperties(false);
    const auto& take = ticket.take();
    const CRefPtr<ITarselConfigSettings> user = UserSettings(true);
    // Saving is asked for when the take's save flag or the auto-save-after-taking setting is on,
    // and only when the site has savers.
    const bool saved = ((take && take->saveFlag()) || (user && user->GetAutoSaveAfterTaking())) && m_site &&
                       m_site->HasSavers();
    // Its picture's copy starts as it arrives, under the take's number.
    if (take)
      ExpectArrival(static_cast<std::uint32_t>(take->pictureCounter()));
    // A command that leaves the picture in the camera turns the host's save flag off.
    m_host->QueueSynchronizedTake(std::move(ticket), command, saved && !LeavesInCamera(command));
    SetPane(StatusPane::Loading, QString());
  });
}

bool CChildFrame::QueueTakePicture(const ICamExtraCommand* command) {
  ICameraHiLevel* camera = GetCamera();
  // The held-picture check runs last, so its message and the end of a series happen only when a
  // take would otherwise start. m_busy stays set until the picture or failure result clears it.
  if (m_busy || m_downloading || !camera || RefusesNewPictures())
    return false;
  m_busy = true;
  m_statusToFrame = true;
  ShowStatus(IDS_CONNECTING);
  camera->EnableCaptureProperties(false);
  // Unlike a synchronized take, no take number is given here.
  ExpectArrival();
  m_host->QueueTakePicture(command, AutoSaveFollowsTake() && !LeavesInCamera(command));
  return true;
}

// Runs for the user's command, for each next bracketing step, and for a repeat-shot status.
void CChildFrame::OnTakePicture() {
  ICameraHiLevel* camera = GetCamera();
  if (!camera)
    return;
  m_view->ShowFocusStrip(false);
  CCamExtraCommand command;
  DWORD bracketingPictures = 0;
  if (const CRefPtr<ITarselConfigSettings> user = UserSettings(true)) {
    // A picture left in the camera is also named after the camera's file.
    command.SetOption(user->GetLeavePictureInCamera() ? kLeftInCameraOption : 0u);
    bracketingPictures = user->GetBracketingNumPics();
  }
  // A series starts only when none runs and the setting asks for more than one picture; a camera
  // without bracketing takes a single picture.
  if (!m_bracketing && bracketingPictures > 1) {
    if (IBracketing* series = camera->GetBracketing()) {
      m_bracketing = series;
      ShowBracketingStep();
    }
  }
  QueueTakePicture(&command);
}

void CChildFrame::ShowBracketingStep() {
  // Steps count from zero and are shown from one: step 0 of 3 reads as picture 1 of 3.
  SetPane(StatusPane::PictureIndex,
          ResFormat(IDS_PICTURE_OF, static_cast<long>(m_bracketing->GetCurrentStep() + 1),
                    static_cast<long>(m_bracketing->GetStepCount())));
}

void CChildFrame::EndBracketing() {
  // The member is cleared before EndSeries, so a second call does nothing.
  IBracketing* series = std::exchange(m_bracketing, nullptr);
  if (!series)
    return;
  SetPane(StatusPane::PictureIndex, QString());
  series->EndSeries();
}

// Waiting dialogs -----------------------------------------------------------------

void CChildFrame::SetWaitingWindow(QObject* window) {
  m_waitingWindow = window;
}

void CChildFrame::ClearWaitingWindow(QObject* window) {
  // Only the registered window clears itself, so a late close cannot drop a newer registration.
  if (m_waitingWindow == window)
    m_waitingWindow = nullptr;
}

void CChildFrame::SetWaitingEvent(std::shared_ptr<CWaitEvent> event) {
  m_waitingEvent = std::move(event);
}

void CChildFrame::ClearWaitingEvent(const std::shared_ptr<CWaitEvent>& event) {
  // As with the window, only the registered event is dropped.
  if (m_waitingEvent == event)
    m_waitingEvent.reset();
}

// Both the wait event and the waiting window are told when set; the result says whether anyone was
// told, which decides whether a failure is reported here.
bool CChildFrame::NotifyWaitingWindow(HRESULT code, std::intptr_t value) {
  bool told = false;
  if (m_waitingEvent) {
    m_waitingEvent->Set();
    told = true;
  }
  if (m_waitingWindow) {
    QCoreApplication::postEvent(m_waitingWindow.data(), new tarsel::host::CameraJobDoneEvent(code, value));
    told = true;
  }
  return told;
}

bool CChildFrame::QueueCameraCall(tarsel::host::CameraCall call) {
  // Unlike the overload below, a disconnected camera also refuses the call.
  if (!m_host || !GetCamera() || m_disconnected)
    return false;
  return m_host->QueueCameraCall(std::move(call));
}

void CChildFrame::RestartSession() {
  Guarded([&] {
    if (ICameraHiLevel* camera = GetCamera(); camera && !m_disconnected && !m_destroying)
      StartSession(camera);
  });
}

void CChildFrame::SetDownloading(bool downloading) {
  m_downloading = downloading;
}

void CChildFrame::ShowLoadingPercent(std::int32_t percent) {
  // A negative percent clears the loading pane.
  SetPane(StatusPane::Loading, percent >= 0 ? ResFormat(IDS_LOADING, static_cast<long>(percent)) : QString());
}

bool CChildFrame::QueueCameraCall(std::function<void()> work, QObject* receiver,
                                  std::function<void(HRESULT)> done) {
  if (!m_host || !GetCamera())
    return false;
  return m_host->QueueCameraCall(std::move(work), receiver, std::move(done));
}

void CChildFrame::PostCommand(UINT id) {
  // The command is posted and runs later through event() and OnCommand.
  QCoreApplication::postEvent(this, new tarsel::frame::CommandEvent(id));
}

void CChildFrame::PostOpenCameraSettings(std::int32_t firstPage) {
  QCoreApplication::postEvent(this, new tarsel::frame::OpenCameraSettingsEvent(firstPage));
}

bool CChildFrame::HasPreviewWindow() {
  return m_site && m_site->HasPreviewWindow();
}

std::int32_t CChildFrame::SetZoomDivisor(std::int32_t divisor) {
  // Without a host the requested divisor comes back unchanged.
  return m_host ? m_host->SetZoomDivisor(divisor) : divisor;
}

void CChildFrame::ShowPictureIndex(long index, long count) {
  // A negative index clears the picture-index pane.
  SetPane(StatusPane::PictureIndex, index < 0 ? QString() : ResFormat(IDS_PICTURE_OF, index, count));
}

// Worker results ------------------------------------------------------------------

bool CChildFrame::event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == WM_TARSEL_CAMERA_STATUS) {
    if (auto* status = dynamic_cast<CameraStatusEvent*>(event))
      OnCameraStatus(*status);
    // These event types count as handled even when the cast fails.
    return true;
  }
  if (type == WM_TARSEL_LEAVE_ALL_CAMERAS_VIEW) {
    Guarded([&] {
      if (m_site)
        m_site->HideCaptureDialogs();
    });
    return true;
  }
  if (type == WM_TARSEL_OPEN_CAMERA_SETTINGS) {
    if (auto* open = dynamic_cast<tarsel::frame::OpenCameraSettingsEvent*>(event))
      Guarded([&] { OpenCameraSettings(open->firstPage()); });
    return true;
  }
  if (type == SaveOutcomeEvent::Type()) {
    // The static_cast relies on SaveOutcomeEvent::Type() being used by that event class alone.
    Guarded([&] { OnSaveOutcome(*static_cast<SaveOutcomeEvent*>(event)); });
    return true;
  }
  if (type == tarsel::frame::CommandEvent::type()) {
    // A posted command runs only when its enable test passes now.
    OnCommand(static_cast<tarsel::frame::CommandEvent*>(event)->id());
    return true;
  }
  if (type == QEvent::LayoutRequest) {
    // The status line's panes settled: the window grows when they need more room.
    const bool handled = QMdiSubWindow::event(event);
    if (!m_destroying)
      FitToStatusLine();
    return handled;
  }
  return QMdiSubWindow::event(event);
}

void CChildFrame::OnCameraStatus(CameraStatusEvent& event) {
  // Results of a host that is gone: a ticket still in the event reports its
  // camera as failed when the event is destroyed.
  if (!m_host)
    return;
  const std::int32_t code = event.code();
  const std::intptr_t argument = event.argument();
  Guarded([&] {
    switch (code) {
    case StatusPictureTaken:
      // An arriving picture clears m_jobFailureTold, which the failure branches set.
      m_jobFailureTold = false;
      OnPictureTaken(event);
      break;
    case StatusSynchronizedPicture:
      m_jobFailureTold = false;
      OnSynchronizedPicture(event);
      break;
    case StatusLoading:
      ShowLoadingPercent(static_cast<std::int32_t>(argument));
      break;
    case StatusMessage:
      // The argument is a string resource number; only 1 to 0xFFFF is shown, so 0 or a negative
      // value shows nothing.
      if (argument > 0 && argument <= 0xFFFF)
        ShowStatus(static_cast<UINT>(argument));
      break;
    case StatusBattery:
      if (!m_destroying)
        CheckBattery();
      break;
    case StatusJobEnded:
      // A job ending with a picture adds it to the series but, unlike OnPictureTaken, does not
      // mark it unsaved.
      if (event.picture())
        m_host->AddToSeries(event.picture());
      NotifyWaitingWindow(0, 0);
      ShowStatus(IDS_READY);
      break;
    case StatusRepeatShot:
      if (!m_destroying)
        OnTakePicture();
      break;
    case StatusJobFailed: {
      // The argument carries the job's error code.
      const HRESULT error = static_cast<HRESULT>(argument);
      SetPane(StatusPane::Loading, QString());
      ShowStatus(IDS_ERROR);
      m_busy = false;
      if (ICameraHiLevel* camera = GetCamera())
        camera->EnableCaptureProperties(true);
      // A step the camera refused says which setting and value it was.
      const std::string refusal = m_bracketing ? m_bracketing->GetStepRefusal() : std::string();
      // A waiting dialog or event that takes the error keeps it from being reported here, as does
      // destruction.
      if (!NotifyWaitingWindow(error, 0) && !m_destroying)
        ReportError(_brantel_take_error(error, refusal.empty() ? nullptr : refusal.c_str()), WindowHandle());
      m_jobFailureTold = true;
      // Last: a camera that failed may refuse the restore as well, and that
      // must not hide the failure itself.
      EndBracketing();
      break;
    }
    case StatusSynchronizedFailed:
      OnSynchronizedFailure(event, static_cast<HRESULT>(argument));
      break;
    default:
      break;
    }
  });
}

void CChildFrame::OnPictureTaken(CameraStatusEvent& event) {
  IPictureFromCamera* picture = event.picture();
  SetPane(StatusPane::Loading, QString());
  m_busy = false;
  if (ICameraHiLevel* camera = GetCamera())
    camera->EnableCaptureProperties(true);
  // The series changes only here, on the user-interface thread.
  if (picture) {
    m_host->AddToSeries(picture);
    m_host->MarkUnsaved(picture);
  }
  // The number the new picture is saved with, when a save follows it.
  std::optional<std::uint32_t> savedAs;
  // The picture shown and saved is the window's current one, which may differ from the one that
  // arrived; only when they match does the save carry the event's card-picture and left-in-camera
  // facts.
  if (IPictureFromCamera* current = CurrentPicture()) {
    if (!m_destroying)
      DecodeAndShow(current, true);
    NotifyWaitingWindow(0, 0);
    const CRefPtr<ITarselConfigSettings> user = UserSettings(true);
    ISaveInfo* info = SaveInfo();
    if (!m_view->IsFocusStripShown() && user && user->GetAutoSaveAfterTakingSingle() && m_site && info) {
      // Digits and naming mode are refreshed from the settings before the counter is read.
      info->SetNumDigits(static_cast<std::int32_t>(user->GetNumDigitsInCounter()));
      info->SetNamingMode(user->GetLeavePictureInCamera() ? ISaveInfo::kNamingLeftInCamera
                                                          : ISaveInfo::kNamingNumbered);
      // With counter 7 the picture is saved as 7 and the save information moves on to 8; a save
      // that is not queued leaves the counter at 7.
      const std::uint32_t counter = info->GetCounter();
      if (m_site->QueuePictureSave(current, info, m_cameraName.toUtf8().constData(), this)) {
        if (current == picture) {
          FollowSave(current, event.cardPicture(), event.leftInCamera(), counter);
          savedAs = counter;
        } else {
          FollowSave(current, {}, false, counter);
        }
        m_host->MarkSeriesForReplace();
        info->SetCounter(counter + 1);
      }
    }
  }
  // Without a queued save, the arrived picture is kept under NextWaitingNumber instead of a save
  // number.
  if (picture)
    KeepOnDiskFromArrival(picture, event.cardPicture(), event.leftInCamera(),
                          savedAs ? *savedAs : NextWaitingNumber());
  ShowUnsavedCount();
  if (!m_bracketing) {
    ShowStatus(IDS_READY);
    return;
  }
  // NextStep advances the series; when it fails or the window is closing, the series ends, so a
  // series of N pictures runs as N chained take-and-result rounds.
  if (m_destroying || !m_bracketing->NextStep()) {
    EndBracketing();
    ShowStatus(IDS_READY);
    return;
  }
  ShowBracketingStep();
  OnTakePicture();
}

namespace {

// The picture counter and save flag of the take a result belongs to.
std::int32_t TakeCounter(CameraStatusEvent& event) {
  const auto& take = event.ticket().take();
  // A ticket without a take gives counter 0 and no save.
  return take ? take->pictureCounter() : 0;
}

bool TakeSaveFlag(CameraStatusEvent& event) {
  const auto& take = event.ticket().take();
  return take && take->saveFlag();
}

} // namespace

void CChildFrame::OnSynchronizedPicture(CameraStatusEvent& event) {
  SetPane(StatusPane::Loading, QString());
  // m_busy belongs to this window's own take, which a synchronized take
  // neither starts nor ends.
  if (ICameraHiLevel* camera = GetCamera())
    camera->EnableCaptureProperties(true);
  IPictureFromCamera* picture = event.picture();
  // A result without a picture counts as a failure with kFailed, and the ticket completes with
  // that code.
  if (!picture) {
    OnSynchronizedFailure(event, kFailed);
    return;
  }
  m_host->AddToSeries(picture);
  m_host->MarkUnsaved(picture);
  const CRefPtr<ITarselConfigSettings> user = UserSettings(true);
  const DWORD rotation = user ? user->GetRotation() : 0;
  const bool display = !(user && user->GetDoNotDisplayPicture()) && !m_destroying;
  // A display failure must not keep the picture from the save queue.
  Guarded([&] {
    // Only the rotations the options offer: a stray stored number is no rotation.
    if (rotation == 1 || rotation == 3) {
      ShowStatus(IDS_ROTATING);
      picture->Rotate(static_cast<std::int32_t>(rotation), false);
    }
    if (display)
      DecodeAndShow(picture, true);
  });
  // The counter is computed once for the follow and keep steps; the save gets the signed value.
  const auto counter = static_cast<std::uint32_t>(TakeCounter(event));
  if (m_site && m_site->QueueSynchronizedSave(picture, m_cameraName.toUtf8().constData(), 0,
                                              TakeCounter(event), TakeSaveFlag(event), this)) {
    FollowSave(picture, event.cardPicture(), event.leftInCamera(), counter);
    m_host->MarkSeriesForReplace();
  }
  // Saved or not, the picture carries its take's number.
  KeepOnDiskFromArrival(picture, event.cardPicture(), event.leftInCamera(), counter);
  ShowUnsavedCount();
  ShowStatus(IDS_READY);
  // Completing with 0 reports this camera's success, last, after the picture is in the series and
  // its save is queued.
  event.ticket().Complete(0);
}

void CChildFrame::OnSynchronizedFailure(CameraStatusEvent& event, HRESULT code) {
  // Code 0 would read as success, so it becomes kFailed.
  if (code == 0)
    code = kFailed;
  // The frame tells the user about the failed camera of the take.
  m_jobFailureTold = true;
  SetPane(StatusPane::Loading, QString());
  ShowStatus(IDS_ERROR);
  if (ICameraHiLevel* camera = GetCamera())
    camera->EnableCaptureProperties(true);
  if (m_site)
    m_site->QueueSynchronizedSave(nullptr, m_cameraName.toUtf8().constData(), code, TakeCounter(event),
                                  TakeSaveFlag(event), nullptr);
  event.ticket().Complete(code);
}
