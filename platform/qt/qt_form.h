#pragma once

#include <QSize>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "qt_controls.h"

class QMainWindow;
class QMessageBox;
class QScrollArea;
class QTimer;
class QWidget;

namespace platform::qt {

class TFormClient;
class TFormWindow;
class TWidgetPeer;

/// Shows a plain form and its control tree as a Qt window, mirrors every change
/// of the controls on their widgets, and delivers the user's input, the timers
/// and the window's own events (create, resize, close) to the plain objects.
/// A handler that throws shows its message in the window instead of ending the
/// program. Must be destroyed before the form.
///
/// The window is a QMainWindow whose central widget is the form's client
/// area, so that menus, a status bar and dock panels can be added around the
/// form without moving it. The form's outer size is its client area plus the
/// window's frame and caption: whatever is added around it is left out.
/// Leaving the maximized state gives the form its design client size again,
/// centred on the screen.
class TQtForm : public THandlerCaller {
 public:
  explicit TQtForm(TForm& form);
  ~TQtForm();
  TQtForm(const TQtForm&) = delete;
  TQtForm& operator=(const TQtForm&) = delete;

  /// Runs a timer of the form with a precise Qt timer: while the plain timer is
  /// enabled, it fires every Interval milliseconds or as fast as its handler
  /// allows. An Interval of 0 fires back to back in slices of at most
  /// kSliceMs, between which the window answers input and paints. Whoever
  /// changes Interval tells the timer's StateChanged.
  void AddTimer(TTimer& timer);
  /// The longest a slice of back-to-back timer events holds the window.
  static constexpr int kSliceMs = 10;
  /// Runs the form's OnCreate, then shows the window in the form's window state.
  void Show();
  /// Runs plain code on behalf of a Qt event; whatever it throws is shown as a
  /// message of the form. False when it threw.
  bool Call(const std::function<void()>& handler) noexcept override;

  /// The top-level window.
  QWidget* Window() const;
  QMainWindow* MainWindow() const;
  /// The widget that holds the form's controls (the window's central widget).
  QWidget* Client() const;
  /// The form's client size as designed.
  QSize DesignClientSize() const { return {DesignWidth, DesignHeight}; }
  /// The widget that shows `control`, or nullptr when none does.
  QWidget* WidgetOf(const TControl& control) const;
  /// The box that shows the form's messages (nullptr until the first one).
  QMessageBox* MessageBox() const { return Box; }
  /// How many messages the form has shown.
  int MessagesShown() const { return Shown; }
  /// The Qt timer that runs `timer`, or nullptr.
  QTimer* TimerOf(const TTimer& timer) const;

  /// Moves the message box as it is shown or its text changes, sized for its
  /// text (by default Qt centres it over the window).
  std::function<void(QMessageBox&)> PlaceMessage;

 private:
  friend class TFormClient;
  friend class TFormWindow;
  struct TTimerLink {
    TTimer* Plain;
    QTimer* Runner;
    TEvent<>::TSubscription Following;  ///< of the timer's StateChanged
  };

  void SyncForm();
  /// Copies the window's outer and inner size into the form; OnResize follows
  /// a change of the outer size once the form has been created.
  void SyncBounds();
  /// Copies the window's state (maximized, ...) into the form.
  void SyncState();
  /// The design client size, centred on the screen with the caption in view.
  void RestoreDesignSize();
  /// Fires `timer` back to back for at most one slice.
  void RunSlice(TTimer& timer);
  /// The window closes: the timers stop and OnDestroy runs, once.
  void Close();
  void ShowBox(const std::string& text);
  void SetTabOrder();
  static void RunTimer(const TTimer& timer, QTimer& runner, bool allowed);

  TForm& Form;
  const int DesignWidth;
  const int DesignHeight;
  std::unique_ptr<TFormWindow> Win;
  QScrollArea* Scroller = nullptr;
  TFormClient* Inner = nullptr;
  std::unique_ptr<TWidgetPeer> Root;
  std::vector<TTimerLink> Timers;
  QMessageBox* Box = nullptr;
  int Shown = 0;
  /// The form's state as last given to the window or taken from it: only a
  /// state the program set since is given to the window, never one the
  /// window is leaving while its resizes come in.
  TWindowState Synced = TWindowState::wsNormal;
  bool Created = false;
  bool Closed = false;
};

}  // namespace platform::qt
