#pragma once

#include <QKeySequence>
#include <QString>

class QDockWidget;
class QMainWindow;
class QMenu;
class QWidget;

/// Panels docked around a main window's central widget. Each is hidden until
/// asked for, and has an entry in a menu (the View menu) that shows or hides
/// it; panels open as tabs of one place on the right, and each can be moved to
/// another side or floated.
class TDockPanels {
 public:
  TDockPanels(QMainWindow& window, QMenu& menu) : Window(window), Menu(menu) {}

  /// Adds `content` as a hidden panel on the right (a tab beside the panels
  /// added before), under `title`, with a checkable menu entry (and
  /// `shortcut`) that shows it in front of the tabs or hides it. The panel's
  /// object name is `name`.
  QDockWidget* Add(const QString& name, const QString& title, QWidget* content,
                   const QKeySequence& shortcut = {});

 private:
  QMainWindow& Window;
  QMenu& Menu;
  QDockWidget* Last = nullptr;
};
