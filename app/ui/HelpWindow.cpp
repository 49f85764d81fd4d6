/*
 * One help window serves the whole application, kept in a guarded static pointer that is deleted
 * at application shutdown. Display checks a page before making the window, shows it, ties the
 * window to any active modal dialog and places it beside the asking window the first time only.
 * Link clicks are handled here rather than by the browser, so missing pages are reported in a
 * message box and web links go to the desktop's browser. When the owning dialog hides, the window
 * is detached and kept on its own.
 */
#include "app/ui/HelpWindow.h"

#include "app/ui/MessageQuestion.h"
#include "app/ui/UiGuard.h"
#include "app/ui/WorkAreaPlacement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tarsel::ui {
namespace {

// QPointer turns null once the window is deleted, after which Display makes a new one.
QPointer<HelpWindow>& instance() {
  static QPointer<HelpWindow> window;
  return window;
}

// Deleting through a null pointer does nothing, so this is harmless when no window is alive.
void deleteInstance() {
  delete instance().data();
}

QUrl contentsPage() {
  return QUrl::fromLocalFile(QString::fromStdString(CHtmlHelp::HelpFolder()) + QStringLiteral("/index.html"));
}

// The reason a page cannot be shown; empty when it can.
QString pageProblem(const QUrl& page) {
  // Checked in order: not a local file, missing, then not a readable regular file.
  if (!page.isLocalFile())
    return QStringLiteral("it is not a file of the help folder");
  const QFileInfo file(page.toLocalFile());
  if (!file.exists())
    return QStringLiteral("the file does not exist");
  if (!file.isFile() || !file.isReadable())
    return QStringLiteral("the file cannot be read");
  return {};
}

QString pageName(const QUrl& page) {
  return page.isLocalFile() ? QDir::toNativeSeparators(page.toLocalFile())
                            : page.toDisplayString(QUrl::RemoveFragment);
}

void reportPage(QWidget* parent, const QUrl& page, const QString& problem) {
  AskUser(parent, QStringLiteral("Cannot show the help page %1: %2.").arg(pageName(page), problem),
          Buttons::Ok, Icon::Error);
}

QToolButton* makeButton(QWidget* parent, const QString& text) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

} // namespace

HelpWindow::HelpWindow(QUrl contents) : QWidget(nullptr, Qt::Window), m_contents(std::move(contents)) {
  auto* contentsButton = makeButton(this, QStringLiteral("&Contents"));
  m_back = makeButton(this, QStringLiteral("&Back"));
  m_forward = makeButton(this, QStringLiteral("&Forward"));
  m_back->setEnabled(false);
  m_forward->setEnabled(false);
  m_browser = new QTextBrowser(this);
  // Links are followed here, so that a link to a missing page is reported.
  m_browser->setOpenLinks(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contentsButton);
  buttons->addWidget(m_back);
  buttons->addWidget(m_forward);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(m_browser);

  ConnectGuarded(contentsButton, &QToolButton::clicked, this, [this] { showPage(m_contents, this); });
  ConnectGuarded(m_back, &QToolButton::clicked, this, [this] { m_browser->backward(); });
  ConnectGuarded(m_forward, &QToolButton::clicked, this, [this] { m_browser->forward(); });
  // Back and Forward follow the browser's history, enabled only while there is a step that way.
  connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
  connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
  ConnectGuarded(m_browser, &QTextBrowser::anchorClicked, this,
                 [this](const QUrl& link) { followLink(link); });
  ConnectGuarded(m_browser, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });
  updateTitle();
  resize(760, 600);
}

HelpWindow::~HelpWindow() {
  if (m_owner)
    m_owner->removeEventFilter(this);
}

bool HelpWindow::Display(QWidget* parent, const QUrl& page) {
  HelpWindow* window = instance();
  const bool made = !window;
  if (made) {
    // A page that cannot be shown makes no empty window.
    if (const QString problem = pageProblem(page); !problem.isEmpty()) {
      reportPage(parent, page, problem);
      return false;
    }
    window = new HelpWindow(contentsPage());
    instance() = window;
    // The static initialiser runs once per process, so the shutdown routine is registered once
    // even if the window is deleted and made again.
    static const bool cleanUpAdded = [] {
      qAddPostRoutine(deleteInstance);
      return true;
    }();
    (void)cleanUpAdded;
  }
  // A new window had its page checked above; an existing one checks here, and on failure it is
  // neither shown nor moved.
  if (!window->showPage(page, parent))
    return false;
  window->attachToModalDialog();
  // Placement anchors on the asking widget's top-level window, else the active window.
  window->placeOnScreen(parent ? parent->window() : QApplication::activeWindow());
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

HelpDisplayHook HelpWindow::DisplayHook() {
  return [](HWND parent, const std::string& url) {
    Display(static_cast<QWidget*>(parent), QUrl(QString::fromStdString(url)));
  };
}

HelpWindow* HelpWindow::Instance() {
  return instance();
}

bool HelpWindow::showPage(const QUrl& page, QWidget* boxParent) {
  if (const QString problem = pageProblem(page); !problem.isEmpty()) {
    // The message box goes over the asking widget when one is given, else over the help window.
    reportPage(boxParent ? boxParent : this, page, problem);
    return false;
  }
  m_browser->setSource(page);
  return true;
}

void HelpWindow::followLink(const QUrl& link) {
  // Relative links resolve against the current page, e.g. "b.html" on ".../help/a.html" gives
  // ".../help/b.html".
  const QUrl target = m_browser->source().resolved(link);
  // Only a non-file URL with a scheme leaves; anything else is checked as a help page and reported
  // if it fails.
  if (!target.isLocalFile() && !target.scheme().isEmpty()) {
    // Pages of the web open in the desktop's browser.
    QDesktopServices::openUrl(target);
    return;
  }
  showPage(target, this);
}

void HelpWindow::updateTitle() {
  const QString title = m_browser->documentTitle();
  setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : QStringLiteral("Help: %1").arg(title));
}

void HelpWindow::attachToModalDialog() {
  QWidget* modal = QApplication::activeModalWidget();
  // Already owned by the active modal, or the modal is this window: nothing to change.
  if (modal == this || modal == m_owner)
    return;
  if (!modal) {
    standAlone();
    return;
  }
  // The position includes the frame; a new parent makes a new window that
  // would otherwise lose it.
  const QPoint place = pos();
  if (m_owner)
    m_owner->removeEventFilter(this);
  m_owner = modal;
  // A window parented to the modal dialog is not blocked by it, so help stays usable while the
  // dialog is open.
  setParent(modal, Qt::Window);
  // Only a window already placed keeps its spot; a new one is positioned afterwards by
  // placeOnScreen.
  if (m_placed)
    move(place);
  modal->installEventFilter(this);
}

void HelpWindow::standAlone() {
  if (!m_owner)
    return;
  m_owner->removeEventFilter(this);
  m_owner = nullptr;
  // setParent hides the widget, so visibility is recorded first and restored after.
  const bool wasVisible = isVisible();
  const QPoint place = pos();
  setParent(nullptr, Qt::Window);
  if (m_placed)
    move(place);
  if (wasVisible)
    show();
}

void HelpWindow::placeOnScreen(const QWidget* anchor) {
  // Later the place the user left it at.
  if (m_placed) {
    // Beyond keeping its title bar reachable, the window is not moved.
    KeepTitleBarReachable(this);
    return;
  }
  // When the help window itself is the active window there is no anchor, and the size is only
  // fitted to the work area.
  if (anchor == this)
    anchor = nullptr;
  const QMargins frame = WindowFrameOf(this);
  // First the size that fits the screen, then the place beside the window it
  // is asked from.
  QRect contents = ContentsInWorkArea(geometry(), frame);
  const QScreen* screen = anchor ? anchor->screen() : nullptr;
  if (screen) {
    const QRect area = screen->availableGeometry();
    const QSize outer = contents.size().grownBy(frame);
    const QRect beside = anchor->frameGeometry();
    QPoint at = beside.topLeft();
    // Tries the right of the anchor, then its left, else its top-left corner; e.g. anchor frame x
    // 100..499, work area 0..1919, outer width 800: 500+800 ≤ 1920, so x is 500 (right() is
    // inclusive, hence the +1).
    if (beside.right() + 1 + outer.width() <= area.right() + 1)
      at = QPoint(beside.right() + 1, beside.top());
    else if (beside.left() - outer.width() >= area.left())
      at = QPoint(beside.left() - outer.width(), beside.top());
    // Adding the frame turns the outer top-left into the contents' top-left, which is then clamped
    // to the work area again.
    contents.moveTopLeft(at + QPoint(frame.left(), frame.top()));
    contents = ContentsInWorkArea(contents, frame);
  }
  setGeometry(contents);
  m_placed = true;
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  // Escape without modifiers closes the window, but the instance survives, so the next Display
  // reuses it and its history.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  // The dialog that owns the window closes: keep the window, on its own.
  if (watched == m_owner && event->type() == QEvent::Hide)
    Quietly([this] { standAlone(); });
  return QWidget::eventFilter(watched, event);
}

} // namespace tarsel::ui
