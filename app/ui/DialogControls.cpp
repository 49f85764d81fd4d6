#include "app/ui/DialogControls.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace tarsel::ui {

namespace {

// The width a title bar needs for the window's whole title beside the
// frame's buttons, at most the screen's width.
int TitleBarWidth(const QWidget& window) {
  // Window managers draw titles in a font like the application's, often bold.
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  const QFontMetrics metrics(titleFont);
  // The icon and the close, minimise and maximise buttons beside the title.
  const int buttons = 4 * 2 * metrics.height();
  const int width = metrics.horizontalAdvance(window.windowTitle()) + buttons;
  const QScreen* screen = window.screen();
  return screen ? std::min(width, screen->availableGeometry().width()) : width;
}

// A strut in the window's vertical box layout as wide as the title bar
// needs: the layout's minimum and natural widths hold the title, and follow
// it when it changes.
class TitleStrut : public QObject {
public:
  TitleStrut(QWidget* window, QVBoxLayout* layout)
      : QObject(layout), m_window(window), m_layout(layout),
        m_strut(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed)) {
    // The layout owns the strut; it takes no spacing, being empty.
    m_layout->addItem(m_strut);
    m_window->installEventFilter(this);
    Follow();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_window && event->type() == QEvent::WindowTitleChange)
      Follow();
    return false;
  }

private:
  void Follow() {
    const QMargins margins = m_layout->contentsMargins();
    const int width = std::max(0, TitleBarWidth(*m_window) - margins.left() - margins.right());
    m_strut->changeSize(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->invalidate();
  }

  QWidget* m_window;
  QVBoxLayout* m_layout;
  QSpacerItem* m_strut;
};

} // namespace

QString ControlName(int id) {
  return QStringLiteral("control%1").arg(id);
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  QLabel* label = PlainLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy) {
  QLabel* label = PlainLabel(text, buddy->parentWidget());
  label->setBuddy(buddy);
  return label;
}

QFormLayout* NaturalWidthForm() {
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  return form;
}

void UseDialogFrame(QDialog* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  if (QLayout* layout = dialog->layout())
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FitWindowTitle(QWidget* window) {
  if (auto* layout = qobject_cast<QVBoxLayout*>(window->layout()))
    new TitleStrut(window, layout);
}

} // namespace tarsel::ui
