#include "app/ui/DialogControls.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace tarsel::ui {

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
  // Window managers draw titles in a font like the application's, often bold.
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  const QFontMetrics metrics(titleFont);
  // The icon and the close, minimise and maximise buttons beside the title.
  const int buttons = 4 * 2 * metrics.height();
  int width = metrics.horizontalAdvance(window->windowTitle()) + buttons;
  if (const QScreen* screen = window->screen())
    width = std::min(width, screen->availableGeometry().width());
  const QSize natural = window->sizeHint();
  window->resize(std::max(width, natural.width()), natural.height());
}

} // namespace tarsel::ui
