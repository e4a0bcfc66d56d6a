#pragma once

#include <QKeySequence>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QDockWidget;
class QMainWindow;
class QMenu;
class QObject;
class QWidget;

/// Panels docked around a main window's central widget. Each is hidden until
/// asked for, and has an entry in a menu (the View menu) that shows or hides
/// it; panels open as tabs of one place on the right, and each can be moved to
/// another side or floated. Un-maximized, a panel docked beside the central
/// widget takes no room from it: the window grows instead, within the screen
/// as far as it can. A floated panel keeps clear of what the central widget
/// shows: floated or shown over it, or when the central widget's content
/// moves under it, it moves beside it on the screen, and docks again where
/// the screen has no room for it there.
class TDockPanels {
 public:
  /// Panels of `window`, listed in `menu`, around a central widget that
  /// keeps at least `central` while the window is not maximized.
  TDockPanels(QMainWindow& window, QMenu& menu, QSize central);
  ~TDockPanels();
  TDockPanels(const TDockPanels&) = delete;
  TDockPanels& operator=(const TDockPanels&) = delete;

  /// Adds `content` as a hidden panel on the right (a tab beside the panels
  /// added before), under `title`, with a checkable menu entry (and
  /// `shortcut`) that shows it in front of the tabs or hides it. The panel's
  /// object name is `name`.
  QDockWidget* Add(const QString& name, const QString& title, QWidget* content,
                   const QKeySequence& shortcut = {});

 private:
  /// True while a panel is docked beside the central widget of a window
  /// that is not maximized.
  bool Beside() const;
  /// Gives the central widget its room while panels are Beside() it, and
  /// none otherwise.
  void KeepCentralRoom();
  /// Grows the window, while panels are Beside() the central widget, to
  /// give them the room they ask for, within the screen and on it.
  void GrowOnScreen();
  /// Once the mouse is released, moves `dock`, if it floats over what the
  /// central widget shows, clear of it (PlaceClearOf), or docks it again.
  void KeepClearSoon(QDockWidget* dock);
  void KeepClear(QDockWidget& dock);
  /// What the central widget shows, on the screen: the controls of the
  /// widget a scroll area shows, as far as they are in view, or the central
  /// widget itself.
  QRect Kept() const;

  QMainWindow& Window;
  QMenu& Menu;
  const QSize Central;
  std::vector<QDockWidget*> Docks;
  /// Follows the window's state; the panels' signals last as long as it.
  std::unique_ptr<QObject> Watch;
};

/// Where a floating panel whose frame is `panel` (at least `minimum` large)
/// goes on `screen` to keep clear of `kept`: where it is if it is clear
/// already and on the screen, or pulled onto the screen if that keeps it
/// clear; else beside `kept` (right of it, below, left, above: the first
/// with room for the whole panel), as near to where it was as it can be; else
/// made smaller, down to `minimum`, on the side with the most room for it.
/// Nothing where no side has room for `minimum`.
std::optional<QRect> PlaceClearOf(const QRect& panel, QSize minimum, const QRect& kept,
                                  const QRect& screen);
