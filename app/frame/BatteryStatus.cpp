/*
 * Turns a camera's battery value into status-pane text and warning text, and shows the warning box
 * that can silence those warnings. A negative value means no reading. A value with bit 0x10000 set
 * is a level code; otherwise its low 16 bits are a percentage. A process-wide atomic flag keeps
 * warnings silenced for the rest of the run: IsSuppressed sets it from the stored setting, and
 * accept sets it from either check box. A test hook can replace the modal loop.
 */
#include "app/frame/BatteryStatus.h"

#include "app/core/StringIds.h"
#include "app/settings/SettingsAccess.h"
#include "app/ui/ResText.h"
#include "app/ui/UiGuard.h"
#include "env/FormatStdString.h"
#include "hostapi/ITarselConfigSettings.h"
#include "hostapi/ITarselSettings.h"
#include "hostapi/RefPtr.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <atomic>
#include <string>
#include <utility>

namespace tarsel::frame {
namespace {

using namespace tarsel::core::ids;
using tarsel::ui::ResFormat;
using tarsel::ui::ResText;

// Values with this bit set are the level codes below, not percentages.
constexpr std::int32_t kLevelBit = 0x10000;
constexpr std::int32_t kLevelOk = 0x10001;
constexpr std::int32_t kLevelWeak = 0x10002;
constexpr std::int32_t kLevelLow = 0x10003;
constexpr std::int32_t kLevelVeryLow = 0x10004;

bool IsLevel(std::int32_t value) {
  return (value & kLevelBit) != 0;
}

std::uint32_t PercentOf(std::int32_t value) {
  return static_cast<std::uint32_t>(value) & 0xFFFFu;
}

} // namespace

// Examples: 0x10003 gives the low text and 75 gives a 75 percent text. 0x10007 has the level bit
// but is not a known code, so it gives the unknown text.
QString BatteryPaneText(std::int32_t value) {
  if (value < 0)
    return {};
  if (!IsLevel(value)) {
    return ResFormat(IDS_BATTERY_PERCENT, static_cast<long>(PercentOf(value)));
  }
  switch (value) {
  case kLevelOk:
    return ResText(IDS_BATTERY_OK);
  case kLevelWeak:
    return ResText(IDS_BATTERY_WEAK);
  case kLevelLow:
    return ResText(IDS_BATTERY_LOW);
  case kLevelVeryLow:
    return ResText(IDS_BATTERY_VERY_LOW);
  default:
    return ResText(IDS_BATTERY_UNKNOWN);
  }
}

// Warns for the low and very-low codes and for percentages below 50. Only the low 17 bits are
// compared, so higher bits do not hide a low code. Examples: 49 warns, while 50 and 0x10002 do
// not.
bool BatteryWarningWanted(std::int32_t value) {
  if (value < 0)
    return false;
  const std::int32_t low17 = value & 0x1FFFF;
  if (low17 == kLevelLow || low17 == kLevelVeryLow)
    return true;
  return !IsLevel(value) && PercentOf(value) < 50;
}

QString BatteryWarningText(std::int32_t value) {
  // A level code is no percentage: "only 65539% remains" would be nonsense.
  if (value >= 0 && IsLevel(value))
    return ResText((value & 0x1FFFF) == kLevelVeryLow ? IDS_BATTERY_LEVEL_VERY_LOW_WARNING
                                                      : IDS_BATTERY_LEVEL_LOW_WARNING);
  // A negative value is shown as 0 percent.
  return ResFormat(IDS_BATTERY_PERCENT_WARNING, static_cast<unsigned long>(value < 0 ? 0 : PercentOf(value)));
}

} // namespace tarsel::frame

namespace {

std::atomic<bool> g_suppressedForRun{false};

QString controlName(int id) {
  return QStringLiteral("control%1").arg(id);
}

// Function-local static hook, empty until SetHook installs one.
CBatteryStatusNotification::Hook& TestHook() {
  static CBatteryStatusNotification::Hook hook;
  return hook;
}

} // namespace

CBatteryStatusNotification::CBatteryStatusNotification(std::int32_t value, const QString& cameraName,
                                                       ITarselSettings* settings, QWidget* parent)
    : QDialog(parent), m_message(tarsel::frame::BatteryWarningText(value)), m_cameraName(cameraName),
      m_settings(settings) {
  const QString caption = QStringLiteral("Battery Status");
  setWindowTitle(cameraName.isEmpty() ? caption : QStringLiteral("%1 - %2").arg(caption, cameraName));
  auto* layout = new QVBoxLayout(this);
  m_text = new QLabel(m_message, this);
  m_text->setObjectName(controlName(IDC_MESSAGE));
  m_text->setWordWrap(true);
  layout->addWidget(m_text);
  m_thisRun =
      new QCheckBox(QStringLiteral("Do not bother me during this run of Tarsel (I use AC power)"), this);
  m_thisRun->setObjectName(controlName(IDC_THIS_RUN));
  layout->addWidget(m_thisRun);
  m_never = new QCheckBox(QStringLiteral("Never bother me again, ever!"), this);
  m_never->setObjectName(controlName(IDC_NEVER));
  layout->addWidget(m_never);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

CBatteryStatusNotification::~CBatteryStatusNotification() = default;

// A stored don't-show setting sets the run flag. Once set, the flag stays set for the rest of the
// process even if the setting changes later.
bool CBatteryStatusNotification::IsSuppressed(ITarselSettings* settings) {
  const CRefPtr<ITarselConfigSettings> user = tarsel::settings::OpenUserSettings(settings, true);
  if (user && user->GetDontShowBatteryStatus())
    g_suppressedForRun.exchange(true);
  return g_suppressedForRun.load();
}

bool CBatteryStatusNotification::IsSuppressedForRun() {
  return g_suppressedForRun.load();
}

void CBatteryStatusNotification::ClearRunFlagForTests() {
  g_suppressedForRun.store(false);
}

int CBatteryStatusNotification::ShowModal() {
  // With a hook installed, the box is never shown. The hook may set the check boxes, and then
  // accept applies them as a click on OK would.
  if (const Hook hook = TestHook()) {
    hook(*this);
    accept();
    return result();
  }
  return exec();
}

// Returns the previous hook so a caller can restore it.
CBatteryStatusNotification::Hook CBatteryStatusNotification::SetHook(Hook hook) {
  return std::exchange(TestHook(), std::move(hook));
}

QString CBatteryStatusNotification::MessageText() const {
  return m_text->text();
}

void CBatteryStatusNotification::SetThisRunChecked(bool checked) {
  m_thisRun->setChecked(checked);
}

// Either box silences warnings for the rest of the run, but only Never also writes the setting.
void CBatteryStatusNotification::accept() {
  if (m_thisRun->isChecked() || m_never->isChecked())
    g_suppressedForRun.exchange(true);
  if (m_never->isChecked()) {
    // A setting that cannot be written is reported; the box still closes and
    // the warnings stay off for this run.
    tarsel::ui::Guard(this, [this] {
      const CRefPtr<ITarselConfigSettings> user = tarsel::settings::OpenUserSettings(m_settings, false);
      if (user)
        user->SetDontShowBatteryStatus(true);
    });
  }
  QDialog::accept();
}
