#include "dock_panels.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

/// Calls back whenever the watched window is maximized, restored and so on.
class TStateWatch : public QObject {
 public:
  explicit TStateWatch(std::function<void()> changed) : Changed(std::move(changed)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) Changed();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> Changed;
};

}  // namespace

TDockPanels::TDockPanels(QMainWindow& window, QMenu& menu, QSize central)
    : Window(window),
      Menu(menu),
      Central(central),
      Watch(std::make_unique<TStateWatch>([this] { KeepCentralRoom(); })) {
  Window.installEventFilter(Watch.get());
}

TDockPanels::~TDockPanels() {
  Watch.reset();  // before the room it gave: nothing calls back any more
  if (QWidget* central = Window.centralWidget()) central->setMinimumSize(0, 0);
}

QDockWidget* TDockPanels::Add(const QString& name, const QString& title, QWidget* content,
                              const QKeySequence& shortcut) {
  auto* dock = new QDockWidget(title, &Window);
  dock->setObjectName(name);
  // Panels speak in the desktop's font; the form keeps its own.
  dock->setFont(QApplication::font());
  dock->setWidget(content);
  dock->setAllowedAreas(Qt::AllDockWidgetAreas);
  Window.addDockWidget(Qt::RightDockWidgetArea, dock);
  // Panels share their place as tabs, each with the full height, until one is
  // dragged elsewhere.
  if (!Docks.empty()) Window.tabifyDockWidget(Docks.back(), dock);
  Docks.push_back(dock);
  dock->hide();
  QAction* toggle = dock->toggleViewAction();
  toggle->setShortcut(shortcut);
  // Shown from the menu, a panel comes to the front of the tabs it shares.
  QObject::connect(toggle, &QAction::triggered, dock, [dock](bool shown) {
    if (shown) dock->raise();
  });
  QObject::connect(dock, &QDockWidget::visibilityChanged, Watch.get(),
                   [this] { KeepCentralRoom(); });
  QObject::connect(dock, &QDockWidget::topLevelChanged, Watch.get(), [this] { KeepCentralRoom(); });
  Menu.addAction(toggle);
  return dock;
}

bool TDockPanels::Beside() const {
  const bool filled = Window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  return !filled && std::any_of(Docks.begin(), Docks.end(), [](const QDockWidget* dock) {
    return !dock->isHidden() && !dock->isFloating();
  });
}

void TDockPanels::KeepCentralRoom() {
  QWidget* central = Window.centralWidget();
  if (!central) return;
  const bool beside = Beside();
  central->setMinimumSize(beside ? Central : QSize(0, 0));
  // Once the panels are laid out, the window grows to give them their room too.
  if (beside) QTimer::singleShot(0, Watch.get(), [this] { GrowOnScreen(); });
}

void TDockPanels::GrowOnScreen() {
  const QScreen* screen = Window.screen();
  if (!Beside() || !screen) return;
  const QRect area = screen->availableGeometry();
  const QRect outer = Window.frameGeometry();
  const QRect inner = Window.geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
  const QSize size = Window.sizeHint()
                         .boundedTo(area.size().shrunkBy(frame))
                         .expandedTo(Window.size())
                         .expandedTo(Window.minimumSize());
  // The whole window on the screen where it fits: moved left or up as little
  // as need be.
  QRect grown(outer.topLeft(), size.grownBy(frame));
  if (grown.right() > area.right()) grown.moveRight(area.right());
  if (grown.bottom() > area.bottom()) grown.moveBottom(area.bottom());
  if (grown.left() < area.left()) grown.moveLeft(area.left());
  if (grown.top() < area.top()) grown.moveTop(area.top());
  if (grown.size() != outer.size() || grown.topLeft() != outer.topLeft())
    Window.setGeometry(QRect(grown.topLeft() + QPoint(frame.left(), frame.top()), size));
}
