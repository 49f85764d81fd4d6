/*
 * Carries out the camera window's commands: it shows, zooms, steps through, deletes, rotates and
 * copies the host's pictures, saves them through the site's savers, and opens the camera's
 * dialogs, LCD monitor and preview. Each command is registered once in m_commands with a lambda
 * that decides whether it is enabled and a lambda that runs it. OnUpdateCommand and OnCommand both
 * look commands up in that table, so RegisterCommands must run first. m_zoom mirrors the host's
 * zoom divisor and m_openingZoomPending lets the first decode choose a fitting zoom. Several
 * handlers hold a QPointer across modal questions because the window may be destroyed while they
 * run.
 */
#include "app/frame/ChildFrame.h"

#include "app/core/CaptureProfileStorage.h"
#include "app/core/IBracketing.h"
#include "app/core/ICameraHiLevel.h"
#include "app/frame/BatteryStatus.h"
#include "app/frame/ChildFrameInternals.h"
#include "app/frame/ChildFrameSite.h"
#include "app/frame/ChildView.h"
#include "app/frame/CommandIds.h"
#include "app/frame/OpenCameraSettingsEvent.h"
#include "app/frame/StatusPanes.h"
#include "app/host/ConnectedCameraHost.h"
#include "app/host/TarselEvents.h"
#include "app/host/WaitEvent.h"
#include "app/pictures/CamExtraCommand.h"
#include "app/ui/CameraConnectGuard.h"
#include "app/ui/CaptureProfileDialogs.h"
#include "app/ui/ClipboardGuard.h"
#include "app/ui/MessageQuestion.h"
#include "env/BrantelTakeError.h"
#include "env/ErrorReport.h"
#include "env/FormatStdString.h"
#include "hostapi/IPictureFromCamera.h"
#include "hostapi/ITarselConfigSettings.h"
#include "hostapi/ITarselSettings.h"
#include "platform/Win32Error.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>

#include <vector>

using namespace tarsel::frame::detail;
namespace cmd = tarsel::frame::cmd;
using tarsel::host::CameraStatusEvent;
using tarsel::host::CConnectedCameraHost;

namespace {

// A tool window the user opens (the camera's capture properties, a window of
// the camera window's own) takes the keyboard at once.
void activateToolWindowsOf(QWidget* owner) {
  // findChildren searches recursively, so a tool window nested below another child is raised too;
  // hidden and non-tool windows are skipped.
  for (QWidget* child : owner->findChildren<QWidget*>()) {
    if (child->isWindow() && child->windowType() == Qt::Tool && child->isVisible()) {
      child->raise();
      child->activateWindow();
    }
  }
}

} // namespace

// Showing pictures ----------------------------------------------------------------

IPictureFromCamera* CChildFrame::CurrentPicture() const {
  // Without a host there is no picture; otherwise index -1 is asked for, the index this window
  // uses for its current picture throughout.
  return m_host ? m_host->GetPicture(-1) : nullptr;
}

void CChildFrame::DecodeAndShow(IPictureFromCamera* picture, bool keepScroll) {
  ShowStatus(IDS_DECOMPRESSING);
  // The host's divisor wins over the window's own m_zoom, so a picture is decoded at the scale the
  // host currently uses.
  const std::int32_t divisor = m_host ? m_host->GetZoomDivisor() : static_cast<std::int32_t>(m_zoom);
  picture->Decode(1, static_cast<DWORD>(divisor));
  // keepScroll true passes false to ShowPicture, so the scroll position is reset only when the
  // caller does not ask to keep it.
  m_view->ShowPicture(picture, !keepScroll);
  // Not while a page holds another divisor for its own work.
  if (m_openingZoomPending && m_host && divisor == static_cast<std::int32_t>(m_zoom) &&
      !m_view->IsFocusStripShown())
    ChooseOpeningZoom(picture);
}

void CChildFrame::ChooseOpeningZoom(IPictureFromCamera* picture) {
  // The flag is cleared before the comparison, so the opening zoom is chosen once even when the
  // fitting divisor already matches.
  m_openingZoomPending = false;
  // Example: FittingDivisor returns 2 while m_zoom is 1, so the picture is decoded again at 2, and
  // the host and m_zoom both become 2 before it is shown with the scroll reset.
  const std::uint32_t divisor = m_view->FittingDivisor();
  if (divisor == m_zoom)
    return;
  picture->Decode(1, divisor);
  m_host->SetZoomDivisor(static_cast<std::int32_t>(divisor));
  m_zoom = divisor;
  m_view->ShowPicture(picture, true);
}

void CChildFrame::ShowSeriesPicture(IPictureFromCamera* picture) {
  // A bitmap already decoded at this window's scale is shown as it is, keeping the scroll
  // position.
  if (picture->HasBitmap() && picture->GetScaleDenominator() == m_zoom) {
    m_view->ShowPicture(picture, false);
    return;
  }
  // Not decoded at this window's zoom yet (or never decoded): decode it now.
  ShowStatus(IDS_DECOMPRESSING);
  // Decoding happens only when the picture has a non-empty encoded snapshot; a picture without one
  // is still shown in its current state.
  if (HoldsEncodedData(picture))
    picture->Decode(1, m_zoom);
  m_view->ShowPicture(picture, true);
  ShowStatus(IDS_READY);
}

void CChildFrame::ZoomTo(std::uint32_t divisor) {
  IPictureFromCamera* picture = CurrentPicture();
  // Returns without a current picture or when that picture is already at the requested scale, so
  // the command costs nothing then.
  if (!picture || picture->GetScaleDenominator() == divisor)
    return;
  // The user's zoom holds from now on.
  m_openingZoomPending = false;
  const WaitCursor wait;
  ShowStatus(IDS_DECOMPRESSING);
  if (HoldsEncodedData(picture))
    picture->Decode(1, divisor);
  // The host and m_zoom are updated together, so ShowSeriesPicture later compares the next
  // pictures against this divisor and decodes them at it.
  m_host->SetZoomDivisor(static_cast<std::int32_t>(divisor));
  m_zoom = divisor;
  m_view->ShowPicture(picture, true);
  ShowStatus(IDS_READY);
}

void CChildFrame::StepPicture(bool forward) {
  const WaitCursor wait;
  // m_host is not checked here; the commands that call StepPicture are enabled only while
  // HoldsPictures() is true, which requires a host. A null result leaves the view unchanged.
  IPictureFromCamera* picture = forward ? m_host->NextPicture() : m_host->PreviousPicture();
  if (picture)
    ShowSeriesPicture(picture);
}

void CChildFrame::DeleteCurrentPicture() {
  // The question runs its own event loop, during which the window may be destroyed; the QPointer
  // then becomes null and nothing more is touched.
  const QPointer<CChildFrame> alive(this);
  const int answer = tarsel::ui::AskUser(this, IDS_DELETE_PICTURE, tarsel::ui::Buttons::OkCancel,
                                         tarsel::ui::Icon::Question);
  if (!alive || answer != tarsel::ui::IDOK || !m_host)
    return;
  const WaitCursor wait;
  m_host->DeletePicture(-1);
  // After the deletion, the host's new current picture is shown; when none is left, the view is
  // cleared instead.
  if (IPictureFromCamera* picture = CurrentPicture()) {
    ShowUnsavedCount();
    ShowSeriesPicture(picture);
    return;
  }
  m_view->ShowPicture(nullptr, true);
  ShowUnsavedCount();
}

void CChildFrame::DeleteSeries() {
  const QPointer<CChildFrame> alive(this);
  const int answer =
      tarsel::ui::AskUser(this, IDS_DELETE_SERIES, tarsel::ui::Buttons::OkCancel, tarsel::ui::Icon::Question);
  if (!alive || answer != tarsel::ui::IDOK || !m_host)
    return;
  // Every picture is dropped without saving, which is why the question comes first.
  m_host->ClearPictures();
  m_view->ShowPicture(nullptr, true);
  ShowUnsavedCount();
}

void CChildFrame::RotateCurrent(std::int32_t code) {
  IPictureFromCamera* picture = CurrentPicture();
  if (!picture)
    return;
  const WaitCursor wait;
  m_statusToFrame = true;
  ShowStatus(IDS_ROTATING);
  // The code comes from the registered commands: 1 for clockwise and 3 for counterclockwise.
  picture->Rotate(code, true);
  m_view->ShowPicture(picture, true);
  ShowStatus(IDS_READY);
}

void CChildFrame::CopyToClipboard() {
  IPictureFromCamera* picture = CurrentPicture();
  if (!picture)
    return;
  const QImage image = picture->CreateDibSection();
  // A picture with no bitmap throws before the clipboard is opened, so the clipboard is never left
  // half set.
  if (image.isNull())
    ThrowError(static_cast<HRESULT>(ERROR_INVALID_DATA), "The picture has no bitmap.");
  CClipboardGuard clipboard(this);
  clipboard.SetImage(image);
}

// Saving --------------------------------------------------------------------------

HRESULT CChildFrame::SaveCurrentPicture() {
  HRESULT result = 0;
  Guarded([&] { result = SavePictures(false); });
  return result;
}

bool CChildFrame::HasUnsavedPictures() const {
  // true is the same argument KeepUnsavedOnDisk forwards as waitingOnly.
  return m_host && !m_host->UnsavedPictures(true).empty();
}

QString CChildFrame::UnsavedCountText() const {
  // The status panes are indexed by the StatusPane enum value.
  return m_panes[static_cast<int>(StatusPane::Unsaved)]->text();
}

void CChildFrame::ShowUnsavedCount() {
  const std::size_t count = m_host ? m_host->UnsavedPictures().size() : 0;
  SetPane(StatusPane::Unsaved, tarsel::frame::UnsavedPaneText(count));
}

HRESULT CChildFrame::SaveUnsavedPictures() {
  // Starting at kFailed means a lambda that stops before assigning leaves a failure; without a
  // host the result is 0.
  HRESULT result = kFailed;
  Guarded([&] { result = m_host ? SavePictureList(m_host->UnsavedPictures(true)) : 0; });
  return result;
}

HRESULT CChildFrame::SavePictures(bool wholeSeries) {
  // No host or no pictures counts as success with nothing to do.
  if (!m_host || !m_host->HasPictures())
    return 0;
  std::vector<IPictureFromCamera*> pictures;
  if (wholeSeries) {
    // A whole-series save gathers indices 0 through count-1 in order; otherwise only the current
    // picture is gathered.
    for (std::int32_t index = 0; index < m_host->GetPictureCount(); ++index)
      pictures.push_back(m_host->GetPicture(index));
  } else if (IPictureFromCamera* current = CurrentPicture()) {
    pictures.push_back(current);
  }
  return SavePictureList(std::move(pictures));
}

HRESULT CChildFrame::SavePictureList(std::vector<IPictureFromCamera*> pictures) {
  // An empty list succeeds at once.
  if (pictures.empty())
    return 0;
  // Without a saver nothing can be saved: the pictures stay, unsaved.
  if (!m_site || !m_site->HasSavers())
    return static_cast<HRESULT>(ERROR_CANCELLED);
  // The series may change while a saver's dialog runs: hold the pictures.
  std::vector<CRefPtr<IPictureFromCamera>> held(pictures.begin(), pictures.end());
  // A saver's dialog may destroy the window; alive is checked after each call.
  const QPointer<CChildFrame> alive(this);
  // All in one series save where the saver offers it, else one after
  // another: each picture is marked saved as its own save succeeds.
  const std::size_t step = m_site->OffersSeriesSave() ? pictures.size() : 1;
  // Example: three pictures, no series save, so step is 1. The first save succeeds and its picture
  // is marked saved; if the second returns ERROR_CANCELLED, the loop stops and the third stays
  // unsaved.
  HRESULT result = 0;
  for (std::size_t first = 0; first < pictures.size() && result == 0; first += step) {
    result = m_site->SavePicturesInteractive(this, pictures.data() + first, static_cast<int>(step));
    // Returns without touching members or showing the count, since the window is gone.
    if (!alive)
      return result;
    // On failure, the loop condition ends the loop; with the host gone, the group is simply left
    // unmarked.
    if (result != 0 || !m_host)
      continue;
    for (std::size_t index = first; index < first + step; ++index)
      m_host->MarkSaved(pictures[index]);
    // This runs once for each successful group, after all of that group's pictures are marked
    // saved.
    m_host->MarkSeriesForReplace();
  }
  // A cancellation, including the missing-saver case above, is returned but not reported.
  if (result != 0 && result != static_cast<HRESULT>(ERROR_CANCELLED))
    Report(result);
  ShowUnsavedCount();
  return result;
}

// Camera dialogs, monitor and preview ---------------------------------------------

void CChildFrame::OpenCameraSettings(std::int32_t firstPage) {
  // A request posted before the camera went finds it disconnected.
  ICameraHiLevel* camera = GetCamera();
  // Returns silently, so a stale request does nothing.
  if (!camera || m_disconnected)
    return;
  const QPointer<CChildFrame> alive(this);
  // Only a failing code throws. The camera is fetched again afterwards, because the dialog may
  // have outlived the window or the camera.
  ThrowIfDialogFailed(camera->ShowCameraSettings(WindowHandle(), this, firstPage));
  if (alive && GetCamera())
    GetCamera()->NotifyCaptureProperties(1);
}

CChildFrame::LcdPreviewChoice CChildFrame::AskLcdOrPreview(UINT stringId) {
  // A stored preference decides without asking when GetLcdOrPreview returns 0. Otherwise Yes
  // stores true, No stores false, and Cancel stores nothing but still gives Both.
  const CRefPtr<ITarselConfigSettings> user = UserSettings(false);
  bool onlyOne = false;
  if (user && user->GetLcdOrPreview(&onlyOne) == 0)
    return onlyOne ? LcdPreviewChoice::OnlyOne : LcdPreviewChoice::Both;
  const int answer =
      tarsel::ui::AskUser(this, stringId, tarsel::ui::Buttons::YesNoCancel, tarsel::ui::Icon::Information);
  if (answer == tarsel::ui::IDYES) {
    if (user)
      user->SetLcdOrPreview(true);
    return LcdPreviewChoice::OnlyOne;
  }
  if (answer == tarsel::ui::IDNO && user)
    user->SetLcdOrPreview(false);
  return LcdPreviewChoice::Both;
}

void CChildFrame::SaveCaptureSettings() {
  ICameraHiLevel* camera = GetCamera();
  if (!camera)
    return;
  CCaptureProfileStorage storage;
  {
    // The wait cursor ends with this block, before the file dialog opens.
    const WaitCursor wait;
    ThrowIfFailed(camera->GetCaptureSettingsText(&storage));
  }
  tarsel::ui::SaveCaptureProfileFile(storage, this, m_site ? m_site->GetSettings() : nullptr);
}

void CChildFrame::LoadCaptureSettings() {
  CCaptureProfileStorage storage;
  const QPointer<CChildFrame> alive(this);
  // A declined or failed file choice leaves the camera untouched.
  if (!tarsel::ui::OpenCaptureProfileFile(storage, this, m_site ? m_site->GetSettings() : nullptr))
    return;
  // The dialog let events run: the window or its camera may be gone.
  ICameraHiLevel* camera = alive ? GetCamera() : nullptr;
  if (!camera)
    return;
  const WaitCursor wait;
  // A profile with nothing to apply (S_FALSE) is no failure.
  if (const HRESULT result = camera->ApplyCaptureSettingsText(&storage); result != S_FALSE)
    ThrowIfFailed(result);
  // Status is reported first, then the capture properties are notified, and a failure there
  // throws.
  camera->ReportStatus(this);
  ThrowIfFailed(camera->NotifyCaptureProperties(0));
}

void CChildFrame::MonitorOn() {
  m_statusToFrame = true;
  // With the preview open, the user may choose one view only, which closes the preview before the
  // LCD is turned on.
  if (m_site && m_site->HasPreviewWindow()) {
    const QPointer<CChildFrame> alive(this);
    const LcdPreviewChoice choice = AskLcdOrPreview(IDS_LCD_AND_PREVIEW);
    if (!alive)
      return;
    // m_site is checked again because the question let events run.
    if (choice == LcdPreviewChoice::OnlyOne && m_site)
      m_site->ClosePreview();
  }
  ICameraHiLevel* camera = GetCamera();
  if (!camera)
    return;
  ThrowIfFailed(camera->LcdOn(0));
  camera->ReportStatus(this);
}

void CChildFrame::MonitorOff() {
  m_statusToFrame = true;
  ICameraHiLevel* camera = GetCamera();
  if (!camera)
    return;
  ThrowIfFailed(camera->LcdOff());
  camera->ReportStatus(this);
}

void CChildFrame::TogglePreview() {
  if (!m_site)
    return;
  // With the preview open, the command closes it; otherwise it opens it, first asking about the
  // LCD when it is on.
  if (m_site->HasPreviewWindow()) {
    m_site->ClosePreview();
    return;
  }
  ICameraHiLevel* camera = GetCamera();
  if (!camera)
    return;
  if (camera->IsLcdOn()) {
    const QPointer<CChildFrame> alive(this);
    const LcdPreviewChoice choice = AskLcdOrPreview(IDS_LCD_AND_PREVIEW);
    // The camera is fetched again after the question; a vanished window or camera stops the
    // command.
    if (!alive || !GetCamera())
      return;
    if (choice == LcdPreviewChoice::OnlyOne) {
      ThrowIfFailed(GetCamera()->LcdOff());
      GetCamera()->ReportStatus(this);
    }
  }
  if (m_site)
    m_site->OpenPreview(this);
}

void CChildFrame::OnMdiActivate(bool active) {
  // Activation events during destruction are ignored entirely, panes included.
  if (m_destroying)
    return;
  // Whatever the camera's state, the main bar follows the active window:
  // the window activated next takes it over (or clears it).
  m_current = active;
  // The panes follow activation even without a camera, so a disconnected window still takes over
  // the main bar.
  if (active)
    Guarded([&] { HandPanesToFrame(); });
  ICameraHiLevel* camera = GetCamera();
  if (!camera || m_disconnected)
    return;
  Guarded([&] {
    // Deactivation only informs the camera; status, the LCD question and the preview source follow
    // activation only.
    camera->OnActivate(active);
    if (!active)
      return;
    camera->ReportStatus(this);
    if (m_site && m_site->HasPreviewWindow() && camera->IsLcdOn()) {
      const QPointer<CChildFrame> alive(this);
      const LcdPreviewChoice choice = AskLcdOrPreview(IDS_SWITCHING_TO_LCD_CAMERA);
      if (!alive)
        return;
      if (choice == LcdPreviewChoice::OnlyOne && GetCamera()) {
        ThrowIfFailed(GetCamera()->LcdOff());
        GetCamera()->ReportStatus(this);
      }
    }
    // The preview then shows this window's camera.
    if (m_site)
      m_site->SetPreviewSource(this);
  });
}

// Commands ------------------------------------------------------------------------

bool CChildFrame::IsConnectedNow() const {
  return GetCamera() && !m_disconnected;
}

bool CChildFrame::IsCurrentDecoded() const {
  IPictureFromCamera* current = CurrentPicture();
  return current && current->HasBitmap();
}

bool CChildFrame::HoldsPictures() const {
  return m_host && m_host->HasPictures();
}

bool CChildFrame::IsStripShown() const {
  return m_view->IsFocusStripShown();
}

void CChildFrame::RegisterCommands() {
  const auto always = [] { return true; };
  const auto connected = [this] { return IsConnectedNow(); };
  // A zoom command is disabled at its own divisor. Example: with the host at divisor 2, Zoom50 is
  // off while Zoom100 and Zoom25 stay on.
  const auto zoom = [this](UINT id, std::uint32_t divisor) {
    m_commands.Add(
        id,
        [this, divisor] {
          return IsCurrentDecoded() && !IsStripShown() &&
                 m_host->GetZoomDivisor() != static_cast<std::int32_t>(divisor);
        },
        [this, divisor] {
          m_statusToFrame = true;
          ZoomTo(divisor);
        });
  };
  using ShowDialog = HRESULT (ICameraHiLevel::*)(HWND, _ITarselCallback*);
  // showDialog is a member pointer into ICameraHiLevel; the camera is fetched when the command
  // runs, not when it is registered.
  const auto dialog = [this](UINT id, bool closesPreview, ShowDialog showDialog) {
    m_commands.Add(
        id, [this] { return IsConnectedNow(); },
        [this, closesPreview, showDialog] {
          if (closesPreview && m_site)
            m_site->ClosePreview();
          if (ICameraHiLevel* camera = GetCamera())
            ThrowIfDialogFailed((camera->*showDialog)(WindowHandle(), this));
        });
  };

  // Taking a picture is refused while busy or downloading.
  m_commands.Add(
      cmd::TakePicture, [this] { return !m_busy && !m_downloading && IsConnectedNow(); },
      [this] { OnTakePicture(); });
  m_commands.Add(cmd::CancelBracketing, always, [this] { EndBracketing(); });
  zoom(cmd::Zoom100, 1);
  zoom(cmd::Zoom50, 2);
  zoom(cmd::Zoom25, 4);
  m_commands.Add(
      cmd::PreviousPicture, [this] { return HoldsPictures() && !m_host->IsAtFirst() && !IsStripShown(); },
      [this] { StepPicture(false); });
  m_commands.Add(
      cmd::NextPicture, [this] { return HoldsPictures() && !m_host->IsAtLast() && !IsStripShown(); },
      [this] { StepPicture(true); });
  const auto seriesShown = [this] { return HoldsPictures() && !IsStripShown(); };
  m_commands.Add(cmd::DeletePicture, seriesShown, [this] { DeleteCurrentPicture(); });
  m_commands.Add(cmd::CancelSeries, seriesShown, [this] { DeleteSeries(); });
  const auto rotatable = [this] { return IsCurrentDecoded() && !IsStripShown(); };
  m_commands.Add(cmd::RotateClockwise, rotatable, [this] { RotateCurrent(1); });
  m_commands.Add(cmd::RotateCounterclockwise, rotatable, [this] { RotateCurrent(3); });
  m_commands.Add(
      cmd::EditCopy, [this] { return IsCurrentDecoded(); }, [this] { CopyToClipboard(); });
  // Saving needs both pictures and at least one saver.
  const auto savable = [this] { return HoldsPictures() && m_site && m_site->HasSavers(); };
  m_commands.Add(cmd::FileSaveAs, savable, [this] { SavePictures(false); });
  // SaveSeries stays enabled while busy but does nothing then.
  m_commands.Add(cmd::SaveSeries, savable, [this] {
    if (!m_busy)
      SavePictures(true);
  });
  // The fourth lambda, where one is given, returns the toggle's state: here, whether the preview
  // is open.
  m_commands.Add(
      cmd::ShowPreview, connected, [this] { TogglePreview(); },
      [this] { return m_site && m_site->HasPreviewWindow(); });
  m_commands.Add(
      cmd::CaptureProperties, connected,
      [this] {
        if (!m_site)
          return;
        // The command toggles: when the capture dialog is shown it hides it, otherwise it shows
        // the dialog and gives it the keyboard.
        if (m_site->IsCaptureDialogShown()) {
          m_site->HideCaptureDialogs();
          return;
        }
        m_site->ShowCaptureDialogFor(this);
        activateToolWindowsOf(this);
      },
      [this] { return m_site && m_site->IsCaptureDialogShown(); });
  m_commands.Add(cmd::LcdOn, connected, [this] { MonitorOn(); });
  m_commands.Add(cmd::LcdOff, connected, [this] { MonitorOff(); });
  dialog(cmd::CameraInfo, false, &ICameraHiLevel::ShowCameraInfo);
  dialog(cmd::DetectCapabilities, true, &ICameraHiLevel::ShowCapabilityTest);
  dialog(cmd::DownloadAllPictures, true, &ICameraHiLevel::ShowDownloadAllPictures);
  m_commands.Add(cmd::AdvancedSettings, connected, [this] { OpenCameraSettings(0); });
  m_commands.Add(cmd::SaveCaptureSettings, connected, [this] { SaveCaptureSettings(); });
  m_commands.Add(cmd::LoadCaptureSettings, connected, [this] { LoadCaptureSettings(); });
  m_commands.Add(
      cmd::SaveAllFocusingImages, [this] { return IsStripShown(); },
      [this] { m_view->SaveAllFocusingImages(); });
  m_commands.Add(cmd::FileClose, always, [this] { close(); });
  m_commands.Add(
      cmd::ViewStatusBar, always,
      [this] {
        // The flag is flipped first, so the placement update sees the new state.
        m_statusBarShown = !m_statusBarShown;
        UpdateStatusBarPlacement(false);
      },
      [this] { return m_statusBarShown; });
}

bool CChildFrame::OnUpdateCommand(UINT id, CCmdUI* state) {
  // False means the id is not in this window's table.
  return m_commands.Update(id, state);
}

bool CChildFrame::OnCommand(UINT id) {
  CCmdUI state;
  // An unknown id returns false so the caller can route it elsewhere; a known but disabled id
  // returns true without running, which consumes the command.
  if (!m_commands.Update(id, &state))
    return false;
  if (state.enabled)
    Guarded(m_commands.Find(id)->run);
  return true;
}
