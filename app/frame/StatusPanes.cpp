#include "app/frame/StatusPanes.h"

#include "app/core/StringIds.h"
#include "app/frame/BatteryStatus.h"
#include "app/ui/ResText.h"

#include <QEvent>
#include <QPainter>
#include <QStringList>
#include <QStyle>

#include <algorithm>
#include <cstdint>

namespace tarsel::frame {
namespace {

using namespace tarsel::core::ids;
using tarsel::ui::ResFormat;

// Set on a pane that shows only while it has a text.
constexpr const char* kOnlyWithText = "tarselPaneOnlyWithText";

// The battery readings whose texts differ: a full percentage, each level, an unknown level.
constexpr std::int32_t kBatterySamples[] = {100, 0x10001, 0x10002, 0x10003, 0x10004, 0x10005};

// The widest texts of the pane and its classic width.
QStringList SamplesOf(StatusPane kind, int* classicWidth) {
  *classicWidth = 80;
  switch (kind) {
  case StatusPane::Cameras:
    return {ResFormat(IDS_CAMERA_COUNT, 99L)};
  case StatusPane::Loading:
    return {ResFormat(IDS_LOADING, 100L)};
  case StatusPane::PictureIndex:
    return {ResFormat(IDS_PICTURE_OF, 999L, 999L), ResFormat(IDS_SAVE_QUEUE, 999L)};
  case StatusPane::CameraStatus:
    *classicWidth = 150;
    return {};
  case StatusPane::Battery: {
    QStringList texts;
    for (const std::int32_t value : kBatterySamples)
      texts << BatteryPaneText(value);
    return texts;
  }
  case StatusPane::Unsaved:
    return {UnsavedPaneText(999)};
  case StatusPane::Message:
    *classicWidth = 0;
    return {tarsel::ui::ResText(IDS_READY)};
  }
  return {};
}

// The width the label needs for the widest of `samples`, at least `least`.
int WidestOf(QLabel* label, const QStringList& samples, int least) {
  // The label measures each text with its own font, frame and indent.
  const QString shown = label->text();
  for (const QString& sample : samples) {
    label->setText(sample);
    least = std::max(least, label->QLabel::sizeHint().width());
  }
  label->setText(shown);
  return least;
}

} // namespace

QString UnsavedPaneText(std::size_t count) {
  return count == 0 ? QString() : QStringLiteral("Unsaved: %1").arg(static_cast<qulonglong>(count));
}

CStatusPane::CStatusPane(StatusPane kind, PaneLine line, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  m_message = kind == StatusPane::Message;
  if (line == PaneLine::CameraWindow && !m_message) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
  }
  m_samples = SamplesOf(kind, &m_classicWidth);
  Measure();
  // In the main bar an empty pane takes no room.
  if (kind == StatusPane::Unsaved || (line == PaneLine::MainBar && !m_message)) {
    setProperty(kOnlyWithText, true);
    hide();
  }
}

void CStatusPane::Measure() {
  m_width = WidestOf(this, m_samples, m_classicWidth);
  updateGeometry();
}

void CStatusPane::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // The style or the line may give the pane another font once it is shown.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    Measure();
}

QSize CStatusPane::sizeHint() const {
  QSize size = QLabel::sizeHint();
  if (!m_message)
    m_width = std::max(m_width, size.width());
  size.setWidth(m_width);
  return size;
}

QSize CStatusPane::minimumSizeHint() const {
  return {m_message ? m_width : 2 * frameWidth(), QLabel::minimumSizeHint().height()};
}

void CStatusPane::paintEvent(QPaintEvent* event) {
  // The room QLabel gives its text: inside the frame, less the indent it
  // keeps from a framed pane's edge.
  const QFontMetrics metrics = fontMetrics();
  const int indent = this->indent() >= 0 ? this->indent()
                     : frameWidth() > 0  ? metrics.horizontalAdvance('x') / 2
                                         : 0;
  const QRect room = contentsRect().adjusted(indent, 0, 0, 0);
  const QString shown = metrics.elidedText(text(), Qt::ElideRight, room.width());
  if (shown == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), shown, foregroundRole());
}

void ShowPaneText(QLabel* pane, const QString& text) {
  pane->setText(text);
  if (pane->property(kOnlyWithText).toBool())
    pane->setVisible(!text.isEmpty());
}

} // namespace tarsel::frame
