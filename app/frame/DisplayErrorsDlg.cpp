#include "app/frame/DisplayErrorsDlg.h"

#include "app/ui/DialogControls.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace {

constexpr int kDescription = 4;

} // namespace

CDisplayErrorsDlg::CDisplayErrorsDlg(const std::vector<CTimedTakeError>& errors, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("Errors"));
  auto* layout = new QVBoxLayout(this);
  m_list = tarsel::ui::NamedControl(new QTreeWidget(this), IDC_LIST);
  m_list->setRootIsDecorated(false);
  m_list->setHeaderLabels(
      {tr("Date/Time"), tr("Camera"), tr("Target"), tr("Source"), tr("Description"), tr("Error Code")});
  // Each column fits its texts; the description's takes what the dialog gains in width.
  QHeaderView* header = m_list->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kDescription, QHeaderView::Stretch);
  for (const CTimedTakeError& error : errors) {
    std::string time, source, description, code;
    error.GetTimeText(time);
    GetErrorSourceText(error, source);
    GetExceptionText(error, description);
    // An error that says where it arose (a schedule's line) shows that too.
    if (const char* explanation = error.Explanation(); explanation && *explanation)
      description += description.empty() ? explanation : std::string(" ") + explanation;
    GetErrorCodeText(error, code);
    auto* row = new QTreeWidgetItem(m_list);
    row->setText(0, QString::fromUtf8(time.c_str()));
    row->setText(1, QString::fromUtf8(error.Camera().c_str()));
    row->setText(2, QString::fromUtf8(error.Target().c_str()));
    row->setText(3, QString::fromUtf8(source.c_str()));
    row->setText(4, QString::fromUtf8(description.c_str()));
    row->setText(5, QString::fromUtf8(code.c_str()));
  }
  layout->addWidget(m_list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(std::max(640, WidthForColumns()), 300);
}

int CDisplayErrorsDlg::WidthForColumns() const {
  // Every column whole at the default size: the columns' texts, the list's
  // frame and scroll bar, and the dialog's margins; never wider than the screen.
  // The view's own measure of a column's rows (the tree hides it).
  const QAbstractItemView& rows = *m_list;
  int columns = 0;
  for (int column = 0; column < m_list->columnCount(); ++column)
    columns += std::max(m_list->header()->sectionSizeHint(column), rows.sizeHintForColumn(column));
  const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
  const QMargins margins = layout()->contentsMargins();
  const int wanted = columns + 2 * m_list->frameWidth() + scrollBar + margins.left() + margins.right();
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  return screen ? std::min(wanted, screen->availableGeometry().width()) : wanted;
}

CDisplayErrorsDlg::~CDisplayErrorsDlg() = default;
