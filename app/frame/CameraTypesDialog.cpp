/*
 * Builds a modal dialog that shows one tab for each widget the given pages supply, skipping null
 * pages and pages that supply no widget. OK calls each tab's Apply() in tab order and accepts only
 * when every one returns true. The first failure brings that tab to the front and keeps the dialog
 * open. Destruction gives the widgets back unparented, so they are not deleted along with the
 * dialog.
 */
#include "app/frame/CameraTypesDialog.h"

#include "app/core/ISdkPropertyPage.h"
#include "app/core/StringIds.h"
#include "app/ui/ResText.h"

#include <QDialogButtonBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarsel::frame {

CameraTypesDialog::CameraTypesDialog(const std::vector<ISdkPropertyPage*>& pages, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tarsel::ui::ResText(tarsel::core::ids::IDS_SELECT_CAMERA_MODELS));
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  // The dialog is as wide as every family's tab, none cut or scrolled.
  m_tabs->tabBar()->setUsesScrollButtons(false);
  m_tabs->tabBar()->setElideMode(Qt::ElideNone);
  layout->addWidget(m_tabs);
  for (ISdkPropertyPage* page : pages) {
    QWidget* widget = page ? page->GetPropertyPage() : nullptr;
    if (!widget)
      continue;
    m_tabs->addTab(widget, widget->windowTitle());
    m_widgets.push_back(widget);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { ApplyPagesAndAccept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

CameraTypesDialog::~CameraTypesDialog() {
  // A QPointer turns null when its page widget was deleted elsewhere, so those entries are
  // skipped.
  for (const QPointer<QWidget>& widget : m_widgets) {
    if (!widget)
      continue;
    const int index = m_tabs->indexOf(widget);
    if (index >= 0)
      m_tabs->removeTab(index);
    widget->hide();
    // With no parent, Qt's deletion of the dialog's children leaves the widget alive.
    widget->setParent(nullptr);
  }
}

void CameraTypesDialog::ApplyPagesAndAccept() {
  for (const QPointer<QWidget>& widget : m_widgets) {
    // Widgets without an Apply() slot or invokable method have nothing to apply and count as
    // applied.
    if (!widget || widget->metaObject()->indexOfMethod("Apply()") < 0)
      continue;
    bool applied = false;
    // The call runs synchronously. If the call itself fails, applied stays false and the page
    // counts as failed.
    QMetaObject::invokeMethod(widget, "Apply", Qt::DirectConnection, Q_RETURN_ARG(bool, applied));
    if (!applied) {
      // The page reported why; the user stays on it.
      m_tabs->setCurrentWidget(widget);
      return;
    }
  }
  accept();
}

int CameraTypesDialog::PageCount() const {
  return m_tabs->count();
}

} // namespace tarsel::frame
