// The camera window: one MDI child per connected camera. It owns the
// camera's host (worker thread and series of pictures), turns the user's
// commands into camera jobs and camera calls, receives the worker's results
// as posted CameraStatusEvents, keeps the camera's status line (its own
// status bar, or the main frame's panes while its own bar is hidden) and is
// the camera's _ITarselCallback.
//
// Threads: user-interface thread only. Results of the worker arrive only as
// posted events; the window appends a new picture to the series when it
// handles the event that carries it.
//
// Automatic saves: a take that an automatic save follows leaves its picture
// on the camera's card (unless the user leaves it there anyway); the window
// follows each queued save (SaveOutcomeEvent) and queues the erase of that
// card picture only once its saver reported it saved. A picture no card
// keeps is held in the series, unsaved, until it is saved; past the held
// limits the window takes no more pictures and says so once.
//
// Unsaved pictures: each picture is marked unsaved from its transfer until a
// saver reports it saved (the host keeps the marks); the window's status
// line counts them. Save All and the close question save every one that no
// queued save follows. A picture that no card keeps is copied into the
// rescue folder the moment it arrives, by a writer thread, whatever becomes
// of its save; the others when the frame asks for it (a close request from
// outside, an end that cannot ask). Each copy carries the number the file
// saver gives the picture (its save's, its take's, or the window's next one
// for pictures that wait for the user's save). The copy goes when the
// picture is saved or the user discards it (see ChildFrameRescue.cpp).
//
// Failure: command and event handlers never let an exception out; they
// report it through the one user-interface guard (tarsel::ui::Guard, this
// window as parent) and the window stays usable. AttachCamera and
// ReconnectCamera report their failures the same way and do not throw.
// While the window is being destroyed nothing is shown to the user.
//
// Window handle: where a camera or ReportError wants the window's HWND it
// gets the QWidget* of this window (WindowHandle).
#pragma once

#include "app/core/CardPicture.h"
#include "app/core/ITarselCallback.h"
#include "app/frame/CommandTable.h"
#include "app/frame/CommandTarget.h"
#include "app/frame/StatusPane.h"
#include "app/host/CameraWindow.h"
#include "app/host/SyncTakeTicket.h"
#include "hostapi/RefPtr.h"
#include "hostapi/Win32Types.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSaveInfoFile;
class ISaveInfo;
class ICameraHiLevel;
class ICamExtraCommand;
class IBracketing;
class IChildFrameSite;
class QStatusBar;
class QLabel;
class ITarselConfigSettings;
class ITarselSettings;
class IPictureFromCamera;

namespace tarsel::host {
class CConnectedCameraHost;
class CameraStatusEvent;
} // namespace tarsel::host
namespace tarsel::saving {
class RescueCopies;
class SaveOutcomeEvent;
} // namespace tarsel::saving

class CChildView;
class CWaitEvent;

// Time-outs of a camera window (tests shorten them).
struct ChildFrameOptions {
  std::chrono::milliseconds hostStopDeadline{30000};
  // What a close that cannot ask waits for the camera's worker: the whole
  // end after such a request has a second.
  std::chrono::milliseconds hostStopWithoutAsking{400};
  std::chrono::milliseconds hostStartWait{2000};
  // First battery check after a session starts, then the interval.
  std::chrono::milliseconds firstBatteryCheck{1000};
  std::chrono::milliseconds batteryInterval{60000};
  // Attaching that took longer shows the connect-time warning (families that want it).
  std::chrono::milliseconds connectTimeWarning{20000};
  // Pictures that exist only in the window (their save failed or runs, and
  // no card keeps them) at which it takes no more: by count and by bytes.
  std::size_t heldPictureLimit = 50;
  std::uint64_t heldByteLimit = std::uint64_t{512} << 20;
  // Pictures no card keeps are copied to disk as they arrive (a benchmark
  // measures the window without).
  bool writeAheadCopies = true;
};

class CChildFrame : public QMdiSubWindow,
                    public _ITarselCallback,
                    public ICommandTarget,
                    public ICameraWindow {
  Q_OBJECT

public:
  using Options = ChildFrameOptions;

  explicit CChildFrame(IChildFrameSite* site, Options options = {}, QWidget* parent = nullptr);
  ~CChildFrame() override;

  // Called by the main frame.
  // Takes the camera over (it is deleted with the window's host).
  void AttachCamera(ICameraHiLevel* camera);
  // True when `fresh` is this window's camera and was taken over (the caller
  // still owns `fresh` and deletes it). A take-over that fails is reported;
  // the window is then disconnected and the answer is false.
  bool ReconnectCamera(ICameraHiLevel* fresh);
  void MarkDisconnected();
  // Asks the camera host's worker to stop, so that the windows the frame
  // closes together wait for their workers under one deadline; the worker
  // switches the camera's monitor off after its job in hand. A close that
  // cannot ask waits less for it (hostStopWithoutAsking).
  void RequestHostStop(bool closingWithoutAsking = false);
  // One camera's part of an all-cameras take; the ticket names its place.
  void QueueSynchronizedTake(tarsel::host::CSyncTakeTicket ticket, const ICamExtraCommand* command);
  void OfferCapabilityDetection();
  void ShowCaptureProperties(bool show);
  bool IsCameraConnected() const { return !m_disconnected; }
  // A picture that waits for the user's save (unsaved, no queued save
  // follows it), or held because it exists nowhere else.
  bool HasUnsavedPictures() const;
  // Text of the status line's count of unsaved pictures (empty: none).
  QString UnsavedCountText() const;
  // True (and the user told, once until it changes) while the window holds
  // as many unsaved pictures as it may: it takes no more then.
  bool RefusesNewPictures();
  bool IsBusy() const { return m_busy; }
  bool IsBracketingRunning() const { return m_bracketing != nullptr; }
  // The program's settings, or null once the frame is gone.
  ITarselSettings* GetSettings() const;
  // The interactive save of the current picture (as "Save As..."): 0, 1223
  // (cancelled) or an error code (already reported to the user).
  HRESULT SaveCurrentPicture();
  // The same for every picture that HasUnsavedPictures counts, in series
  // order: 0 when all of them were saved.
  HRESULT SaveUnsavedPictures();
  // Writes each unsaved picture (every one, or only those HasUnsavedPictures
  // counts) that has no copy that is still the file written into the rescue
  // folder, named after the camera and its number. With `leave` they are
  // left behind there (logged). The counts of the pictures on disk now and
  // of those that could not be written.
  struct KeptOnDisk {
    std::size_t kept = 0;
    std::size_t failed = 0;
  };
  KeptOnDisk KeepUnsavedOnDisk(bool waitingOnly, bool leave = true);
  // The user chose to lose the unsaved pictures: their copies go too.
  void DiscardRescueCopies();
  void ActivateInMdiClient();

  // ICameraWindow (the camera families' dialogs and pages)
  void SetWaitingWindow(QObject* window) override;
  void ClearWaitingWindow(QObject* window) override;
  void SetWaitingEvent(std::shared_ptr<CWaitEvent> event) override;
  void ClearWaitingEvent(const std::shared_ptr<CWaitEvent>& event) override;
  bool QueueTakePicture(const ICamExtraCommand* command) override;
  bool QueueCameraCall(tarsel::host::CameraCall call) override;
  bool NotifyWaitingWindow(HRESULT code, std::intptr_t value) override;
  void RestartSession() override;
  void SetDownloading(bool downloading) override;
  void ShowLoadingPercent(std::int32_t percent) override;
  bool IsDownloading() const { return m_downloading; }
  bool QueueCameraCall(std::function<void()> work, QObject* receiver,
                       std::function<void(HRESULT)> done) override;
  void PostCommand(UINT id) override;
  void PostOpenCameraSettings(std::int32_t firstPage) override;
  _ITarselCallback* StatusCallback() override { return this; }
  bool HasPreviewWindow() override;
  std::int32_t SetZoomDivisor(std::int32_t divisor) override;
  void BeginFocusSeries() override;
  void ShowPictureIndex(long index, long count) override;

  tarsel::host::CConnectedCameraHost* GetHost() const { return m_host.get(); }
  // The host's camera, or null.
  ICameraHiLevel* GetCamera() const;
  const QString& CameraName() const { return m_cameraName; }
  // The save information of the saves the user starts in this window, made
  // anew each time work with a camera starts; null before that.
  ISaveInfo* SaveInfo() const;
  // The text of the window's own status line at this place: 0 the message,
  // then the panes from Loading to Unsaved (5: the count of unsaved
  // pictures, blank for none).
  QString PaneText(int index) const;
  CChildView* View() const { return m_view; }
  bool IsStatusBarShown() const { return m_statusBarShown; }
  // The window as the HWND that cameras and ReportError are given.
  HWND WindowHandle();
  // From now on the window calls nothing of its frame. The main frame's own
  // shut-down does not need it: ~CMainFrame deletes the camera windows while
  // the frame is still whole, so the frame outlives every window.
  void ForgetSite() { m_site = nullptr; }

  // _ITarselCallback
  bool QueryContinue(int reason) override;
  bool SetStatusText(const char* text) override;
  void SuspendPreview(bool suspend) override;

  // ICommandTarget
  bool OnUpdateCommand(UINT id, CCmdUI* state) override;
  bool OnCommand(UINT id) override;

protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

private:
  enum class LcdPreviewChoice { OnlyOne, Both };

  void StartSession(ICameraHiLevel* camera);
  void ShowConnectionState();
  void RepaintView();
  void ShowStatus(UINT stringId);
  void SetPane(tarsel::frame::StatusPane pane, const QString& text);
  bool OwnBarShown() const;
  void UpdateStatusBarPlacement(bool wasMaximized);
  // Widens the window when its status line asks for more room (as far as
  // the MDI area has room); called once the line's layout has settled.
  void FitToStatusLine();
  // For the active window: without its own status line the window shows its
  // texts in the main bar, else the main bar's camera panes are cleared.
  void HandPanesToFrame();
  void ClearFramePanes();
  void OnMdiActivate(bool active);
  bool CheckBattery();
  void StartBatteryTimer(std::chrono::milliseconds delay);
  void OnCameraStatus(tarsel::host::CameraStatusEvent& event);
  void OnPictureTaken(tarsel::host::CameraStatusEvent& event);
  void OnSaveOutcome(const tarsel::saving::SaveOutcomeEvent& outcome);
  // Follows a queued save of `picture`, which the take kept on the card
  // until its save (card) or left there for good: held when neither.
  // `counter` is the number its save names it with.
  void FollowSave(IPictureFromCamera* picture, const CardPicture& card, bool leftInCamera,
                  std::uint32_t counter);
  // The name of the picture's copy in the rescue folder: the camera's name
  // and the number its save has (the window's next number when none).
  std::string RescueNameOf(IPictureFromCamera* picture, std::uint32_t counter) const;
  // The number of a picture that arrives with no save queued: the window's
  // number, and one more for each such picture until a save moves it on.
  std::uint32_t NextWaitingNumber();
  // Tells the copies that start where pictures arrive the name the next one
  // gets: `number`, else the number the window gives it as things stand.
  void ExpectArrival(std::optional<std::uint32_t> number = std::nullopt);
  // A picture arrived with that number: one that no card keeps (neither the
  // take nor the user left it there) is written to disk now.
  void KeepOnDiskFromArrival(IPictureFromCamera* picture, const CardPicture& card, bool leftInCamera,
                             std::uint32_t number);
  // The picture's unsaved mark ended (saved, deleted, cleared): its copy goes.
  void OnUnsavedEnded(IPictureFromCamera* picture);
  // An automatic save follows this window's own takes now.
  bool AutoSaveFollowsTake() const;
  void OnSynchronizedPicture(tarsel::host::CameraStatusEvent& event);
  void OnSynchronizedFailure(tarsel::host::CameraStatusEvent& event, HRESULT code);
  void OnTakePicture();
  void EndBracketing();
  void DecodeAndShow(IPictureFromCamera* picture, bool keepScroll);
  void ShowSeriesPicture(IPictureFromCamera* picture);
  // The first picture a camera's host shows opens at the largest zoom step
  // that shows it and its panel in the view.
  void ChooseOpeningZoom(IPictureFromCamera* picture);
  void ZoomTo(std::uint32_t divisor);
  void StepPicture(bool forward);
  void DeleteCurrentPicture();
  void DeleteSeries();
  void RotateCurrent(std::int32_t code);
  void CopyToClipboard();
  HRESULT SavePictures(bool wholeSeries);
  HRESULT SavePictureList(std::vector<IPictureFromCamera*> pictures);
  // The unsaved marks changed: the status line's count follows.
  void ShowUnsavedCount();
  void OpenCameraSettings(std::int32_t firstPage);
  void MonitorOn();
  void MonitorOff();
  void SaveCaptureSettings();
  void LoadCaptureSettings();
  void TogglePreview();
  LcdPreviewChoice AskLcdOrPreview(UINT stringId);
  void RegisterCommands();
  bool IsConnectedNow() const;
  bool IsCurrentDecoded() const;
  bool HoldsPictures() const;
  bool IsStripShown() const;
  void ShowBracketingStep();
  void Report(HRESULT code);
  void Guarded(const std::function<void()>& action);
  IPictureFromCamera* CurrentPicture() const;
  // The user settings (empty when the settings cannot be opened).
  CRefPtr<ITarselConfigSettings> UserSettings(bool readOnly) const;

  IChildFrameSite* m_site;
  const Options m_options;
  std::unique_ptr<tarsel::host::CConnectedCameraHost> m_host;
  bool m_disconnected = true;
  // The user was told that the camera's last job failed: a camera lost then
  // is told once, so a takeover failing next is logged, not told again.
  bool m_jobFailureTold = false;
  // Queued automatic saves whose outcome has not arrived, with the card
  // picture each erases after it is saved.
  struct FollowedSave {
    CRefPtr<IPictureFromCamera> picture;
    CardPicture card;
    std::uint32_t counter = 0;
  };
  std::vector<FollowedSave> m_followedSaves;
  // The number each unsaved picture got as it arrived; forgotten when its
  // mark ends (the picture is not held here).
  struct PictureNumber {
    IPictureFromCamera* picture = nullptr;
    std::uint32_t number = 0;
  };
  std::vector<PictureNumber> m_pictureNumbers;
  // The window's number the waiting pictures were counted from, and the next.
  std::uint32_t m_waitingFrom = 0;
  std::uint32_t m_nextWaiting = 0;
  bool m_heldLimitTold = false;
  bool m_capabilitiesOffered = false;
  bool m_busy = false;
  bool m_downloading = false;
  bool m_statusToFrame = true;
  std::uint32_t m_zoom = 4;
  bool m_openingZoomPending = true;
  IBracketing* m_bracketing = nullptr;
  CChildView* m_view = nullptr;
  QString m_title;
  QString m_cameraName;
  std::unique_ptr<CSaveInfoFile> m_saveInfo;
  std::unique_ptr<tarsel::saving::RescueCopies> m_rescueCopies;
  QStatusBar* m_statusBar = nullptr;
  bool m_statusBarShown = true;
  // The MDI area's active window: only that one writes into the main bar.
  bool m_current = false;
  QPointer<QObject> m_waitingWindow;
  std::shared_ptr<CWaitEvent> m_waitingEvent;
  QString m_statusText;
  std::int32_t m_battery = -1;
  int m_batteryTimer = 0;
  bool m_destroying = false;
  // The status line's panes by name: the message, loading, picture index,
  // camera status, battery and the count of unsaved pictures.
  QLabel* m_panes[tarsel::frame::kStatusPaneCount] = {};
  // The width the status line asked for at the last fit.
  int m_statusLineWidth = 0;
  tarsel::frame::CommandTable m_commands;
};
