/*
 * Runs a time-lapse series from a dialog. Start reads and saves the controls, opens a schedule
 * file when the custom tab is chosen, and sets the Running state; from then on a QTimer and posted
 * tick events call OnTick until the next time is reached. OnTick asks the frame to take a picture
 * with all cameras and stops the timer. The frame's result events come back through event() to
 * OnResult, which counts the picture, advances the counter and the next time, and then ends the
 * series, posts a tick or restarts the timer. Stop or Pause pressed during a take is held in
 * m_pending until OnResult applies it, and errors from takes, saves and schedule lines collect in
 * m_errors for the Display list.
 */
#include "app/frame/AutoTakePicturesDlg.h"

#include "app/frame/DisplayErrorsDlg.h"
#include "app/frame/MainFrame.h"
#include "app/frame/MainFrameHelpers.h"
#include "app/frame/SpinEdit.h"
#include "app/host/TarselEvents.h"
#include "app/saving/SaveDllDisplayInfo.h"
#include "app/saving/SaveDllList.h"
#include "app/saving/SaveDllWrapper.h"
#include "app/settings/SettingsAccess.h"
#include "app/ui/DialogControls.h"
#include "app/ui/MessageQuestion.h"
#include "env/HtmlHelp.h"
#include "env/TarselFileTime.h"
#include "plainui/PlainFileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>

#include <cerrno>
#include <system_error>

using namespace tarsel::frame::detail;
using tarsel::host::SaveResultEvent;
using tarsel::ui::NamedControl;
using State = CAutoTakePicturesDlg::State;

namespace {

constexpr const char* kHelpTopic = "06b_time_lapse_photography.htm";
// Clock times count ten million units per second (100 ns each). Intervals in seconds are
// multiplied by this value, and the countdown divides by it.
constexpr std::int64_t kUnitsPerSecond = 10'000'000;
// Error code posted with a not-started result when the frame cannot start a take and does not
// refuse new pictures.
constexpr HRESULT kNoCameras = static_cast<HRESULT>(0x81020012u);
// A schedule line that could not be read: ERROR_INVALID_DATA as a code.
constexpr HRESULT kBadScheduleLine = 13;
// Size of the text buffers used below. SettingText offers one byte less, so a terminating zero
// always fits.
constexpr DWORD kTextSize = 261;

// The posted tick: a timer tick that runs at once.
const QEvent::Type kTickEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Formats a clock time through TarselFileTime. Any nonzero result from GetString gives an empty
// text rather than a partial one.
QString TimeText(std::int64_t time) {
  char text[kTextSize] = {};
  unsigned long length = sizeof text;
  if (TarselFileTime(time).GetString(text, length, true) != 0)
    return {};
  return QString::fromUtf8(text);
}

// Reads a string setting through the given member getter, such as GetCustIntervalsFileName. A
// nonzero result gives an empty text.
QString SettingText(LONG (ITarselConfigSettings::*get)(char*, DWORD*), ITarselConfigSettings& user) {
  char text[kTextSize] = {};
  DWORD size = kTextSize - 1;
  if ((user.*get)(text, &size) != 0)
    return {};
  return QString::fromUtf8(text);
}

} // namespace

// When the options give no clock, the system clock is used, and the timer period comes from the
// options (100 ms by default). Settings are read before ShowSaver and SetState. Registration with
// the frame is the last step, after every control exists.
CAutoTakePicturesDlg::CAutoTakePicturesDlg(QWidget* parent, CMainFrame& frame,
                                           tarsel::frame::TimeLapseOptions options)
    : QDialog(parent), m_frame(frame), m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : &tarsel::core::SystemTimeLapseClock()) {
  setWindowTitle(tr("Time Lapse Photography"));
  m_timer.setInterval(static_cast<int>(m_options.tick.count()));
  tarsel::ui::ConnectGuarded(&m_timer, &QTimer::timeout, this, [this] { OnTick(); });
  BuildControls();
  ReadSettings();
  ShowSaver();
  SetState(State::Stopped);
  m_frame.RegisterTimeLapseDialog(this);
}

CAutoTakePicturesDlg::~CAutoTakePicturesDlg() {
  // Results go to the frame again.
  m_frame.UnregisterTimeLapseDialog(this);
  // A wait cursor that AskState pushed and SetState has not yet popped is restored here, so the
  // application's cursor stack stays balanced.
  if (m_waitCursor)
    QApplication::restoreOverrideCursor();
}

// The spin edit ranges bound what ReadControls accepts: 0 to 32767 pictures with 0 meaning no
// limit, intervals of 1 to 32767 seconds, and counters starting at 1. ShowTab later hides
// whichever page is not selected.
void CAutoTakePicturesDlg::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  m_tabs = NamedControl(new QTabBar(this), IDC_TABS);
  m_tabs->addTab(ResText(IDS_EQUAL_INTERVALS));
  m_tabs->addTab(ResText(IDS_CUSTOM_INTERVALS));
  layout->addWidget(m_tabs);

  m_equalPage = new QWidget(this);
  auto* equal = new QGridLayout(m_equalPage);
  m_numPicturesEdit = NamedControl(new tarsel::frame::SpinEdit(0, 32767, m_equalPage), IDC_NUM_PICTURES);
  m_intervalEdit = NamedControl(new tarsel::frame::SpinEdit(1, 32767, m_equalPage), IDC_INTERVAL);
  equal->addWidget(NamedControl(new QLabel(tr("Number of pictures:"), m_equalPage), 1068), 0, 0);
  equal->addWidget(m_numPicturesEdit, 0, 1);
  equal->addWidget(NamedControl(new QLabel(tr(" 0 = infinite"), m_equalPage), 2015), 0, 2);
  equal->addWidget(NamedControl(new QLabel(tr("Interval:"), m_equalPage), 1070), 1, 0);
  equal->addWidget(m_intervalEdit, 1, 1);
  equal->addWidget(NamedControl(new QLabel(tr(" sec."), m_equalPage), 2016), 1, 2);
  layout->addWidget(m_equalPage);

  m_customPage = new QWidget(this);
  auto* custom = new QHBoxLayout(m_customPage);
  m_scheduleEdit = NamedControl(new QLineEdit(m_customPage), IDC_SCHEDULE_FILE);
  m_browse = NamedControl(new QPushButton(tr("..."), m_customPage), IDC_BROWSE);
  custom->addWidget(NamedControl(new QLabel(tr("File with times:"), m_customPage), 2014));
  custom->addWidget(m_scheduleEdit, 1);
  custom->addWidget(m_browse);
  layout->addWidget(m_customPage);

  auto* form = new QFormLayout;
  m_counterEdit = NamedControl(new tarsel::frame::SpinEdit(1, 32767, this), IDC_COUNTER);
  form->addRow(tr("Initial counter:"), m_counterEdit);
  layout->addLayout(form);
  m_saveCounterBox = NamedControl(new QCheckBox(tr("Save Counter"), this), IDC_SAVE_COUNTER);
  m_doNotIncrementBox = NamedControl(
      new QCheckBox(tr("&Do not increment counter in the picture file name"), this), IDC_DO_NOT_INCREMENT);
  layout->addWidget(m_saveCounterBox);
  layout->addWidget(m_doNotIncrementBox);

  auto* saving = new QFormLayout;
  m_folder = NamedControl(tarsel::ui::PlainLabel(QString(), this), IDC_FOLDER);
  m_method = NamedControl(tarsel::ui::PlainLabel(QString(), this), IDC_METHOD);
  m_configure = NamedControl(new QPushButton(tr("C&onfigure"), this), IDC_CONFIGURE);
  saving->addRow(tr("Folder:"), m_folder);
  auto* method = new QHBoxLayout;
  method->addWidget(m_method, 1);
  method->addWidget(m_configure);
  saving->addRow(tr("Method:"), method);
  layout->addLayout(saving);

  m_nextPicture = NamedControl(new QLabel(this), IDC_NEXT_PICTURE);
  m_countdown = NamedControl(new QLabel(this), IDC_COUNTDOWN);
  m_status = NamedControl(new QLabel(this), IDC_STATUS);
  m_errorCount = NamedControl(new QLabel(this), IDC_ERROR_COUNT);
  m_display = NamedControl(new QPushButton(tr("Displa&y"), this), IDC_DISPLAY);
  // Display stays hidden until AddError records the first error of a series.
  m_display->hide();
  for (QLabel* line : {m_nextPicture, m_countdown, m_status})
    layout->addWidget(line);
  auto* errors = new QHBoxLayout;
  errors->addWidget(m_errorCount, 1);
  errors->addWidget(m_display);
  layout->addLayout(errors);

  auto* buttons = new QHBoxLayout;
  m_save = NamedControl(new QPushButton(tr("S&ave"), this), IDC_SAVE);
  m_start = NamedControl(new QPushButton(tr("&Start"), this), IDC_START);
  m_cancel = NamedControl(new QPushButton(tr("Cancel"), this), IDC_CANCEL);
  auto* help = NamedControl(new QPushButton(tr("&Help"), this), tarsel::ui::IDC_HELP);
  for (QPushButton* button : {m_save, m_start, m_cancel, help})
    buttons->addWidget(button);
  layout->addLayout(buttons);
  // Return in a field presses no button ("..." or "C&onfigure"): none is the default.
  for (QPushButton* button : findChildren<QPushButton*>())
    button->setAutoDefault(false);

  using tarsel::ui::ConnectGuarded;
  ConnectGuarded(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { ShowTab(tab); });
  ConnectGuarded(m_browse, &QPushButton::clicked, this, [this] { Browse(); });
  ConnectGuarded(m_configure, &QPushButton::clicked, this, [this] { Configure(); });
  ConnectGuarded(m_display, &QPushButton::clicked, this, [this] { DisplayErrors(); });
  // Save stores the settings only when every spin edit passes its range check.
  ConnectGuarded(m_save, &QPushButton::clicked, this, [this] {
    if (ReadControls())
      SaveSettings();
  });
  ConnectGuarded(m_start, &QPushButton::clicked, this, [this] { OnStartStop(); });
  ConnectGuarded(m_cancel, &QPushButton::clicked, this, [this] { OnCancelPause(); });
  // The help object is created on first use and then kept for the dialog's lifetime. The Help
  // button and the help shortcut share this lambda.
  const auto showHelp = [this] {
    if (!m_help)
      m_help = std::make_unique<CHtmlHelp>();
    m_help->DisplayHelp(static_cast<HWND>(static_cast<QWidget*>(this)), kHelpTopic);
  };
  ConnectGuarded(help, &QPushButton::clicked, this, showHelp);
  ConnectGuarded(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, showHelp);
}

// When the user settings cannot be opened, the member defaults fill the controls: 0 pictures, 10
// seconds and counter 0. Any stored tab number other than 1 selects the equal-intervals tab.
void CAutoTakePicturesDlg::ReadSettings() {
  if (const auto user = tarsel::settings::OpenUserSettings(m_frame.GetSettings(), true)) {
    m_numPictures = static_cast<std::int32_t>(user->GetNumPicsToTake());
    m_interval = static_cast<std::int32_t>(user->GetTimeInterval());
    m_counter = static_cast<std::int32_t>(user->GetInitialCounter());
    m_saveCounter = user->GetSaveCounter() != 0;
    m_doNotIncrement = user->GetDoNotIncrementCounter();
    m_scheduleFile = SettingText(&ITarselConfigSettings::GetCustIntervalsFileName, *user);
    m_tab = user->GetTabNum() == 1 ? 1 : 0;
  }
  // Before a series, the counter shown is the stored initial counter.
  m_currentCounter = m_counter;
  m_numPicturesEdit->SetStored(m_numPictures);
  m_intervalEdit->SetStored(m_interval);
  m_counterEdit->SetStored(m_counter);
  m_saveCounterBox->setChecked(m_saveCounter);
  m_doNotIncrementBox->setChecked(m_doNotIncrement);
  m_scheduleEdit->setText(m_scheduleFile);
  m_tabs->setCurrentIndex(m_tab);
  ShowTab(m_tab);
}

bool CAutoTakePicturesDlg::ReadControls() {
  // If any spin edit is out of range, every member stays unchanged and false is returned, so Start
  // and Save do nothing.
  if (!m_numPicturesEdit->CheckRange() || !m_intervalEdit->CheckRange() || !m_counterEdit->CheckRange())
    return false;
  m_numPictures = m_numPicturesEdit->value();
  m_interval = m_intervalEdit->value();
  m_counter = m_counterEdit->value();
  m_saveCounter = m_saveCounterBox->isChecked();
  m_doNotIncrement = m_doNotIncrementBox->isChecked();
  m_scheduleFile = m_scheduleEdit->text();
  m_tab = m_tabs->currentIndex() == 1 ? 1 : 0;
  return true;
}

// Writes the members, not the controls, so callers run ReadControls first. When the settings
// cannot be opened, nothing is written and nothing is reported.
void CAutoTakePicturesDlg::SaveSettings() {
  const auto user = tarsel::settings::OpenUserSettings(m_frame.GetSettings(), false);
  if (!user)
    return;
  user->SetSaveCounter(m_saveCounter ? 1 : 0);
  user->SetNumPicsToTake(static_cast<DWORD>(m_numPictures));
  user->SetTimeInterval(static_cast<DWORD>(m_interval));
  user->SetInitialCounter(static_cast<DWORD>(m_counter));
  user->SetDoNotIncrementCounter(m_doNotIncrement);
  user->SetCustIntervalsFileName(m_scheduleFile.toUtf8().constData());
  user->SetTabNum(static_cast<DWORD>(m_tab));
}

void CAutoTakePicturesDlg::ShowTab(int tab) {
  m_equalPage->setVisible(tab == 0);
  m_customPage->setVisible(tab == 1);
}

// Both labels are cleared first, so a missing saver or a failed DisplayInfo leaves them empty
// instead of showing the previous saver.
void CAutoTakePicturesDlg::ShowSaver() {
  m_method->clear();
  m_folder->clear();
  // The saver the series' pictures go to, as the save queue chooses it.
  CSaveDllWrapper* saver = m_frame.ChooseSaver();
  CSaveDllDisplayInfo display;
  if (!saver || saver->DisplayInfo(m_frame.GetSettings(), &display) != 0)
    return;
  m_method->setText(QString::fromUtf8(display.GetName()));
  m_folder->setText(QString::fromUtf8(display.GetLocation()));
}

void CAutoTakePicturesDlg::Browse() {
  const QString current = m_scheduleEdit->text();
  QString chosen;
  // A chooser given in the options replaces the file dialog. An empty answer counts as cancel and
  // keeps the current name.
  if (m_options.chooseScheduleFile) {
    chosen = m_options.chooseScheduleFile(current);
  } else {
    chosen = tarsel::plainui::PlainFileDialog::chooseFile(this, tr("Choose the File with Times"), current,
                                                          tr("Text Files (*.txt *.TXT)"));
  }
  if (chosen.isEmpty())
    return;
  m_scheduleFile = chosen;
  m_scheduleEdit->setText(chosen);
}

// The options dialog may change the saver, so its name and folder are shown again afterwards.
void CAutoTakePicturesDlg::Configure() {
  m_frame.RunOptionsDialog();
  ShowSaver();
}

void CAutoTakePicturesDlg::DisplayErrors() {
  // m_errorList points at this stack dialog only while exec runs. The scope guard sets it back to
  // null on every exit, so ErrorList never returns a destroyed dialog.
  CDisplayErrorsDlg list(m_errors, this);
  m_errorList = &list;
  const auto forget = qScopeGuard([this] { m_errorList = nullptr; });
  list.exec();
}

// ---------------------------------------------------------------------------
// The series

void CAutoTakePicturesDlg::OnStartStop() {
  // When stopped, the button starts a series. Otherwise it stops one, and AskState delays that
  // until any take under way has ended.
  if (m_state == State::Stopped)
    Start();
  else
    AskState(State::Stopped);
}

// Cancel closes the dialog only when it is stopped. During a series the same button pauses or
// continues.
void CAutoTakePicturesDlg::OnCancelPause() {
  switch (m_state) {
  case State::Stopped:
    QDialog::reject();
    return;
  case State::Running:
    AskState(State::Paused);
    return;
  case State::Paused:
    // Times that passed during the pause are skipped; a schedule that has
    // none left ends the series.
    if (!EqualIntervals()) {
      if (m_next <= Now())
        m_due = ReadNextDue();
      if (!m_due) {
        EndSeries();
        return;
      }
    }
    // For equal intervals, SetState sets the next time to now, and the posted tick then takes a
    // picture at once; the interval counts from there.
    SetState(State::Running);
    ShowNextPicture();
    PostTick();
    return;
  }
}

void CAutoTakePicturesDlg::reject() {
  tarsel::ui::Guard(this, [this] { OnCancelPause(); });
}

// Without a take under way, the state changes at once. During a take, both buttons are disabled
// and a wait cursor is shown until OnResult applies the pending state. A second request before
// then replaces the first, and the cursor is pushed only once.
void CAutoTakePicturesDlg::AskState(State state) {
  if (!m_taking) {
    SetState(state);
    return;
  }
  // The take's result applies it.
  m_pending = state;
  m_start->setEnabled(false);
  m_cancel->setEnabled(false);
  if (!m_waitCursor) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
  }
}

// Undoes AskState by clearing any pending request and wait cursor and enabling Start and Cancel
// again. The inputs can be edited only while stopped.
void CAutoTakePicturesDlg::SetState(State state) {
  m_state = state;
  m_pending.reset();
  if (m_waitCursor) {
    QApplication::restoreOverrideCursor();
    m_waitCursor = false;
  }
  m_start->setEnabled(true);
  m_cancel->setEnabled(true);
  const bool stopped = state == State::Stopped;
  for (QWidget* input : std::initializer_list<QWidget*>{
           m_tabs, m_numPicturesEdit, m_intervalEdit, m_counterEdit, m_scheduleEdit, m_browse,
           m_saveCounterBox, m_doNotIncrementBox, m_configure, m_save})
    input->setEnabled(stopped);
  m_start->setText(stopped ? tr("&Start") : tr("&Stop"));
  switch (state) {
  case State::Stopped:
    m_cancel->setText(ResText(IDS_CANCEL));
    m_status->clear();
    // Nothing is taken or due any more.
    m_countdown->clear();
    m_nextPicture->clear();
    // Stopping also stops the timer and closes any open schedule file.
    m_timer.stop();
    m_schedule.reset();
    return;
  case State::Running:
    m_cancel->setText(tr("&Pause"));
    m_status->clear();
    // Equal intervals count from the moment the series runs, so the first tick finds the picture
    // due.
    if (EqualIntervals())
      m_next = Now();
    break;
  case State::Paused:
    m_cancel->setText(tr("&Continue"));
    m_status->setText(ResText(IDS_PAUSED));
    m_countdown->clear();
    break;
  }
  // Ticks come while a series lasts and no take is under way.
  if (!m_taking)
    m_timer.start();
}

// Clears all per-series state first, so the errors and counts of an earlier series do not carry
// over.
void CAutoTakePicturesDlg::Start() {
  if (!ReadControls())
    return;
  SaveSettings();
  // The counter shown is the series' first, "Save Counter" or not: it is
  // the counter reached when that was kept, or the one the user typed.
  m_currentCounter = m_counter;
  m_next = 0;
  m_due = false;
  m_taking = false;
  m_picturesTaken = 0;
  m_errors.clear();
  m_errorCount->clear();
  m_display->hide();
  m_schedule.reset();
  // A schedule starts the series only with a due time, and says once why
  // it cannot: the timer runs from then on only.
  if (!EqualIntervals()) {
    if (!OpenSchedule())
      return;
    m_due = ReadNextDue();
    if (!m_due) {
      m_nextPicture->clear();
      tarsel::ui::AskUser(this, IDS_NO_TIMES_DUE, tarsel::ui::Buttons::Ok, tarsel::ui::Icon::Error);
      return;
    }
  }
  SetState(State::Running);
  ShowNextPicture();
  // Only equal intervals post a tick here, because their next time is now. A schedule's first time
  // is watched by the timer that SetState started.
  if (EqualIntervals())
    PostTick();
}

// Shows the number of the next picture (pictures taken plus one), the counter it will use, and its
// due time.
void CAutoTakePicturesDlg::ShowNextPicture() {
  m_nextPicture->setText(ResFormat(IDS_NEXT_PICTURE, static_cast<long>(m_picturesTaken + 1),
                                   static_cast<long>(m_currentCounter),
                                   TimeText(m_next).toUtf8().constData()));
}

// The posted event reaches OnTick through event(), so a picture that is already due does not wait
// a full timer period.
void CAutoTakePicturesDlg::PostTick() {
  QCoreApplication::postEvent(this, new QEvent(kTickEvent));
}

// Ticks that arrive while paused, stopped or during a take do nothing. Countdown example: with the
// next picture due 2.5 s ahead (25,000,000 units), 25,000,000 / 10,000,000 + 1 shows 3 seconds.
void CAutoTakePicturesDlg::OnTick() {
  if (m_state != State::Running || m_taking)
    return;
  const std::int64_t now = Now();
  if (now < m_next) {
    m_countdown->setText(
        ResFormat(IDS_SECONDS_BEFORE_PICTURE, static_cast<long>((m_next - now) / kUnitsPerSecond + 1)));
    return;
  }
  m_countdown->setText(ResText(IDS_TAKING_PICTURE));
  m_taking = true;
  // The timer stays stopped for the whole take. OnResult either restarts it or posts a tick.
  m_timer.stop();
  // A true result means the take started; its end arrives later as a result event.
  if (m_frame.TakePictureAllCameras(m_currentCounter, true))
    return;
  // A camera window that holds as many unsaved pictures as it may has told
  // the user: the series ends instead of taking pictures it cannot keep.
  if (m_frame.RefusesNewPictures()) {
    EndSeries();
    return;
  }
  // OnResult treats a take that could not start like a finished one. It records an error and moves
  // the series on, but counts no picture, so failed starts never count toward the number of
  // pictures asked.
  QCoreApplication::postEvent(this, new SaveResultEvent(SaveResultEvent::kNotStarted, kNoCameras));
}

void CAutoTakePicturesDlg::AddError(const CTimedTakeError& error) {
  m_errors.push_back(error);
  m_errorCount->setText(ResFormat(IDS_ERROR_COUNT, static_cast<long>(m_errors.size())));
  m_display->show();
}

// Every result except the end of a take becomes an error that names its camera and target.
void CAutoTakePicturesDlg::OnResult(const SaveResultEvent& result) {
  const std::int32_t kind = result.kind();
  if (kind != SaveResultEvent::kTakeEnded) {
    CTimedTakeError error(result.code());
    error.SetPlace(result.camera(), result.target());
    AddError(error);
  }
  // A save error may come at any time, during the next take too: it
  // neither ends that take nor moves the series on.
  if (kind == SaveResultEvent::kFailed)
    return;
  // The end of a take the series did not start (or one it no longer waits for).
  if (!m_taking || m_state == State::Stopped)
    return;
  // Example with counter 5: with Do not increment off, the next picture uses 6, and Save Counter
  // also stores 6 as the initial counter. With Do not increment on, the counter stays at 5 and
  // nothing is stored.
  if (kind == SaveResultEvent::kTakeEnded) {
    ++m_picturesTaken;
    if (!m_doNotIncrement)
      ++m_currentCounter;
    if (m_saveCounter && !m_doNotIncrement) {
      m_counter = m_currentCounter;
      m_counterEdit->SetStored(m_counter);
      if (const auto user = tarsel::settings::OpenUserSettings(m_frame.GetSettings(), false))
        user->SetInitialCounter(static_cast<DWORD>(m_counter));
    }
  }
  m_taking = false;
  // Example: with 3 pictures asked, the series ends after the third counted take. A count of 0
  // never ends the series here.
  if (EqualIntervals() && m_numPictures != 0 && m_picturesTaken >= m_numPictures) {
    EndSeries();
    return;
  }
  bool due = true;
  if (EqualIntervals())
    m_next += static_cast<std::int64_t>(m_interval) * kUnitsPerSecond;
  else
    due = m_due = ReadNextDue();
  if (!due) {
    EndSeries();
    return;
  }
  ShowNextPicture();
  // A Stop or Pause asked for during the take is applied only now, after the next time has been
  // computed and shown.
  if (m_pending) {
    SetState(*m_pending);
    return;
  }
  // If the take lasted past the next due time, the next picture is taken at once and the status
  // reports that the interval is too short.
  if (m_next <= Now()) {
    m_status->setText(ResText(IDS_INTERVAL_TOO_SHORT));
    PostTick();
  } else {
    m_timer.start();
  }
}

// A series without errors closes the dialog with result 1. A series with errors leaves the dialog
// open and stopped, so Display can list them.
void CAutoTakePicturesDlg::EndSeries() {
  m_taking = false;
  if (m_errors.empty()) {
    SetState(State::Stopped);
    done(1);
    return;
  }
  SetState(State::Stopped);
  m_status->setText(ResText(IDS_DONE));
}

// Every failure shows one error message and clears the next-picture line. EFBIG gets its own text
// naming the size limit; any other errno is shown with its generic text and its number.
bool CAutoTakePicturesDlg::OpenSchedule() {
  const auto refuse = [this](const QString& text) {
    m_nextPicture->clear();
    tarsel::ui::AskUser(this, text, tarsel::ui::Buttons::Ok, tarsel::ui::Icon::Error);
    return false;
  };
  if (m_scheduleFile.isEmpty())
    return refuse(tr("No file with times was chosen."));
  int error = 0;
  m_schedule = CTimeLapseSchedule::OpenFile(QFile::encodeName(m_scheduleFile).toStdString(), error);
  if (m_schedule)
    return true;
  if (error == EFBIG) {
    return refuse(tr("The file %1 is larger than %2 bytes and is not read as a file with times.")
                      .arg(m_scheduleFile)
                      .arg(CTimeLapseSchedule::kMaxFileSize));
  }
  return refuse(ResFormat(IDS_CANNOT_OPEN_FILE, m_scheduleFile.toUtf8().constData(),
                          std::generic_category().message(error).c_str(), static_cast<unsigned>(error)));
}

// Each problem line the schedule reports becomes an error but does not stop the reading. When no
// time is due, the schedule is released, so later calls return false without reading.
bool CAutoTakePicturesDlg::ReadNextDue() {
  if (!m_schedule)
    return false;
  std::vector<CTimeLapseSchedule::Problem> problems;
  const bool due = m_schedule->NextDue(m_next, Now(), problems);
  for (const CTimeLapseSchedule::Problem& problem : problems)
    AddError(CTimedTakeError(kBadScheduleLine, problem.text.c_str()));
  if (!due)
    m_schedule.reset();
  return due;
}

// Handles the posted tick and the frame's save-result events here and passes every other event to
// QDialog.
bool CAutoTakePicturesDlg::event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == kTickEvent) {
    tarsel::ui::Guard(this, [this] { OnTick(); });
    return true;
  }
  if (type == WM_TARSEL_SAVE_RESULT) {
    const auto* result = static_cast<SaveResultEvent*>(event);
    tarsel::ui::Guard(this, [&] { OnResult(*result); });
    return true;
  }
  return QDialog::event(event);
}
