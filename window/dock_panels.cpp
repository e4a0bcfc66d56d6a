#include "dock_panels.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>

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
  if (Last) Window.tabifyDockWidget(Last, dock);
  Last = dock;
  dock->hide();
  QAction* toggle = dock->toggleViewAction();
  toggle->setShortcut(shortcut);
  // Shown from the menu, a panel comes to the front of the tabs it shares.
  QObject::connect(toggle, &QAction::triggered, dock, [dock](bool shown) {
    if (shown) dock->raise();
  });
  Menu.addAction(toggle);
  return dock;
}
