/*
 * Draws the status bar itself so that its message ends in "..." within the room left of the first
 * visible pane, rather than being clipped. MessageRect works out that room from where the direct
 * child widgets sit, ShownMessage shortens the current message to its width, and paintEvent draws
 * the panel and pane frames the way the base class does before drawing that shortened text.
 */
#include "app/frame/MainStatusBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace tarsel::frame {
namespace {

// QStatusBar's margins around its message.
constexpr int kMessageLeft = 6;
constexpr int kMessageRight = 12;
constexpr int kBeforePane = 2;

} // namespace

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent) {}

QRect CMainStatusBar::MessageRect() const {
  int right = width() - kMessageRight;
  // Each visible direct child pulls the right edge in: a pane leaves a kBeforePane gap and the
  // size grip leaves none. Example: with width 400 and a pane at x 300, right = min(388, 298) =
  // 298 and the rectangle is 292 wide.
  for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisible())
      right = std::min(right, child->x() - (qobject_cast<const QSizeGrip*>(child) ? 0 : kBeforePane));
  // If the panes crowd into the left margin, the width is clamped to 0 rather than going negative.
  return {kMessageLeft, 0, std::max(0, right - kMessageLeft), height()};
}

QString CMainStatusBar::ShownMessage() const {
  return fontMetrics().elidedText(currentMessage(), Qt::ElideRight, MessageRect().width());
}

void CMainStatusBar::paintEvent(QPaintEvent* event) {
  // As QStatusBar paints itself: the panel, each shown pane's frame, the message.
  QPainter painter(this);
  QStyleOption panel;
  panel.initFrom(this);
  style()->drawPrimitive(QStyle::PE_PanelStatusBar, &panel, &painter, this);
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isVisible() || qobject_cast<QSizeGrip*>(child))
      continue;
    // Each pane frame extends 2 pixels beyond the pane on both sides and 1 pixel above and below,
    // and frames outside the repainted area are skipped.
    const QRect frame = child->geometry().adjusted(-2, -1, 2, 1);
    if (!event->rect().intersects(frame))
      continue;
    QStyleOption item(0);
    item.rect = frame;
    item.palette = palette();
    item.state = QStyle::State_None;
    style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &item, &painter, child);
  }
  // With no message, only the panel and frames are drawn.
  if (currentMessage().isEmpty())
    return;
  painter.setPen(palette().windowText().color());
  painter.drawText(MessageRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, ShownMessage());
}

} // namespace tarsel::frame
