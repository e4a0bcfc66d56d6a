#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"

class QMessageBox;
class QTimer;
class QWidget;

namespace platform::qt {

class TFormWindow;
class TWidgetPeer;

/// Shows a plain form and its control tree as a Qt window, mirrors every change
/// of the controls on their widgets, and delivers the user's input, the timers
/// and the window's own events (create, resize, close) to the plain objects.
/// A handler that throws shows its message in the window instead of ending the
/// program. Must be destroyed before the form.
class TQtForm {
 public:
  explicit TQtForm(TForm& form);
  ~TQtForm();
  TQtForm(const TQtForm&) = delete;
  TQtForm& operator=(const TQtForm&) = delete;

  /// Runs a timer of the form with a precise Qt timer: while the plain timer is
  /// enabled, it fires every Interval milliseconds or as fast as its handler allows.
  void AddTimer(TTimer& timer);
  /// Runs the form's OnCreate, then shows the window in the form's window state.
  void Show();
  /// Runs plain code on behalf of a Qt event; whatever it throws is shown as a
  /// message of the form.
  void Call(const std::function<void()>& handler) noexcept;

  /// The top-level window.
  QWidget* Window() const;
  /// The widget that shows `control`, or nullptr when none does.
  QWidget* WidgetOf(const TControl& control) const;
  /// The box that shows the form's messages (nullptr until the first one).
  QMessageBox* MessageBox() const { return Box; }
  /// The Qt timer that runs `timer`, or nullptr.
  QTimer* TimerOf(const TTimer& timer) const;

 private:
  friend class TFormWindow;
  struct TTimerLink {
    TTimer* Plain;
    QTimer* Runner;
  };

  void SyncForm();
  /// Copies the window's outer and inner size into the form; OnResize follows
  /// a change of the outer size once the form has been created.
  void SyncBounds();
  /// Copies the window's state (maximized, ...) into the form.
  void SyncState();
  /// The window closes: the timers stop and OnDestroy runs, once.
  void Close();
  void ShowBox(const std::string& text);
  void SetTabOrder();
  static void RunTimer(const TTimer& timer, QTimer& runner, bool allowed);

  TForm& Form;
  std::unique_ptr<TFormWindow> Win;
  std::unique_ptr<TWidgetPeer> Root;
  std::vector<TTimerLink> Timers;
  QMessageBox* Box = nullptr;
  bool Created = false;
  bool Closed = false;
};

}  // namespace platform::qt
