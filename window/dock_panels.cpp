#include "dock_panels.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "qt_controls.h"

namespace {

/// Calls back whenever the watched window is maximized, restored and so on,
/// and whenever the watched central widget changes its size (the form then
/// takes its place in it anew).
class TStateWatch : public QObject {
 public:
  TStateWatch(std::function<void()> stateChanged, std::function<void()> resized)
      : StateChanged(std::move(stateChanged)), Resized(std::move(resized)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) StateChanged();
    if (event->type() == QEvent::Resize && !qobject_cast<QMainWindow*>(watched)) Resized();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> StateChanged;
  std::function<void()> Resized;
};

}  // namespace

TDockPanels::TDockPanels(QMainWindow& window, QMenu& menu, QSize central)
    : Window(window),
      Menu(menu),
      Central(central),
      Watch(std::make_unique<TStateWatch>([this] { KeepCentralRoom(); },
                                          [this] {
                                            for (QDockWidget* dock : Docks)
                                              if (dock->isFloating() && !dock->isHidden())
                                                KeepClearSoon(dock);
                                          })) {
  Window.installEventFilter(Watch.get());
  if (QWidget* central = Window.centralWidget()) central->installEventFilter(Watch.get());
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
  QObject::connect(dock, &QDockWidget::visibilityChanged, Watch.get(), [this, dock](bool shown) {
    KeepCentralRoom();
    if (shown && dock->isFloating()) KeepClearSoon(dock);
  });
  QObject::connect(dock, &QDockWidget::topLevelChanged, Watch.get(), [this, dock](bool floating) {
    KeepCentralRoom();
    if (floating) KeepClearSoon(dock);
  });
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

void TDockPanels::KeepClearSoon(QDockWidget* dock) {
  // A panel being dragged goes where it is dropped first.
  const int wait = QGuiApplication::mouseButtons() == Qt::NoButton ? 0 : 50;
  QTimer::singleShot(wait, Watch.get(), [this, panel = QPointer<QDockWidget>(dock)] {
    if (!panel || !panel->isFloating() || panel->isHidden()) return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
      KeepClearSoon(panel);
    else
      KeepClear(*panel);
  });
}

void TDockPanels::KeepClear(QDockWidget& dock) {
  const QScreen* screen = dock.screen();
  const QRect kept = Kept();
  if (!screen || kept.isEmpty()) return;
  const QRect outer = dock.frameGeometry();
  const QSize frame = outer.size() - dock.size();
  const QSize minimum = dock.minimumSizeHint().expandedTo(dock.minimumSize()) + frame;
  std::optional<QRect> place = PlaceClearOf(outer, minimum, kept, screen->availableGeometry());
  // Nor over the status bar, which says what the run does: cut above it,
  // or moved up where the screen has room.
  if (place && Window.statusBar() && Window.statusBar()->isVisible()) {
    const QRect bar = platform::qt::ScreenRect(*Window.statusBar());
    if (place->intersects(bar)) {
      const int over = place->bottom() - bar.top() + 1;
      const QRect up = place->translated(0, -over);
      if (up.top() >= screen->availableGeometry().top() && !up.intersects(kept)) {
        place = up;
      } else if (place->height() - over >= minimum.height()) {
        place->setBottom(bar.top() - 1);
      }
    }
  }
  if (!place) {
    dock.setFloating(false);
    Window.statusBar()->showMessage(
        QStringLiteral("The screen has no room for the %1 panel beside the form: it is docked.")
            .arg(dock.windowTitle()),
        8000);
  } else if (*place != outer) {
    dock.resize(place->size() - frame);
    dock.move(place->topLeft());
  }
}

QRect TDockPanels::Kept() const {
  const QWidget* central = Window.centralWidget();
  if (!central || !central->isVisible()) return {};
  // The form's controls, as far as they are in view: the form may lie within
  // a larger area (a maximized window centres it).
  if (const auto* area = qobject_cast<const QScrollArea*>(central); area && area->widget()) {
    const QWidget& form = *area->widget();
    const QRect controls = form.childrenRect();
    return QRect(form.mapToGlobal(controls.topLeft()), controls.size()) &
           platform::qt::ScreenRect(*area->viewport());
  }
  return platform::qt::ScreenRect(*central);
}

std::optional<QRect> PlaceClearOf(const QRect& panel, QSize minimum, const QRect& kept,
                                  const QRect& screen) {
  // `size` within `area`, as near to where the panel was as it can be.
  const auto within = [&panel](const QRect& area, QSize size) {
    return QRect(QPoint(std::clamp(panel.left(), area.left(), area.right() - size.width() + 1),
                        std::clamp(panel.top(), area.top(), area.bottom() - size.height() + 1)),
                 size);
  };
  if (!panel.intersects(kept)) {
    if (screen.contains(panel)) return panel;
    // Pulled onto the screen where that keeps it clear.
    const QRect onScreen = within(screen, panel.size().boundedTo(screen.size()));
    if (!onScreen.intersects(kept)) return onScreen;
  }
  // The sides of `kept` on the screen, in the order they are tried; empty
  // where `kept` reaches the screen's edge.
  const auto span = [&screen](int left, int top, int right, int bottom) {
    const QPoint from(std::max(left, screen.left()), std::max(top, screen.top()));
    const QPoint to(std::min(right, screen.right()), std::min(bottom, screen.bottom()));
    return to.x() >= from.x() && to.y() >= from.y() ? QRect(from, to) : QRect();
  };
  const std::array<QRect, 4> sides = {
      span(kept.right() + 1, screen.top(), screen.right(), screen.bottom()),
      span(screen.left(), kept.bottom() + 1, screen.right(), screen.bottom()),
      span(screen.left(), screen.top(), kept.left() - 1, screen.bottom()),
      span(screen.left(), screen.top(), screen.right(), kept.top() - 1)};
  for (const QRect& side : sides)
    if (side.width() >= panel.width() && side.height() >= panel.height())
      return within(side, panel.size());
  std::optional<QRect> best;
  for (const QRect& side : sides) {
    const QSize size = panel.size().boundedTo(side.size());
    if (side.isEmpty() || size.width() < minimum.width() || size.height() < minimum.height())
      continue;
    if (!best || size.width() * size.height() > best->width() * best->height())
      best = within(side, size);
  }
  return best;
}
