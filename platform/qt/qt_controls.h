#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

#include "controls.h"

class QTimer;
class QWidget;

namespace platform::qt {

/// Runs the form's handlers for its widgets: a handler's failure is shown as
/// the form shows it, never thrown into Qt. The form is one; its controls
/// know it only as this.
class THandlerCaller {
 public:
  /// Runs `handler`; false when it failed (the failure has been shown).
  virtual bool Call(const std::function<void()>& handler) noexcept = 0;

 protected:
  ~THandlerCaller() = default;
};

/// Mirrors one plain control on its widget and keeps the peers of its children,
/// creating widgets for children that arrive and dropping those of children that
/// leave or die. The widgets belong to Qt's parent chain, not to the peer.
class TWidgetPeer : public TControlPeer {
 public:
  /// `widget` shows the control; `client` holds its children's widgets (the
  /// same widget unless a border insets the children).
  TWidgetPeer(THandlerCaller& owner, TControl& control, QWidget* widget, QWidget* client);
  ~TWidgetPeer() override;
  TWidgetPeer(const TWidgetPeer&) = delete;
  TWidgetPeer& operator=(const TWidgetPeer&) = delete;

  /// The control, or nullptr once it has been destroyed.
  TControl* Control() const { return Subject; }
  QWidget* Widget() const { return View; }
  QWidget* Client() const { return Inner; }

  /// Copies the control's state onto the widget; one per kind of control.
  std::function<void()> Sync;
  /// Lets go of the control in the widget when the control is destroyed.
  std::function<void()> Forget;

  /// Realizes children that have no widget yet and removes those that left.
  void SyncChildren();

  void Changed(TControl& control) override;
  void Invalidate(TControl& control) override;
  void ChildrenChanged(TControl& control) override;
  void Released(TControl& control) override;

 private:
  THandlerCaller& Owner;
  TControl* Subject;
  QWidget* View;
  QWidget* Inner;
  std::vector<std::unique_ptr<TWidgetPeer>> Kids;
  /// Gathers repaint requests into one per screen frame (owned by View).
  QTimer* Repaint = nullptr;
};

/// Creates the widget, under `parent`, and the peer of a control that is not a
/// form, with the widgets of all its children.
std::unique_ptr<TWidgetPeer> RealizeControl(THandlerCaller& owner, TControl& control,
                                            QWidget* parent);

/// A colour as Qt shows it; system colours come from the desktop's palette.
QColor ToQColor(TColor color);
/// The control's font: its name, and the pixel height of the nearest control up
/// the parent chain that sets one.
QFont FontOf(const TControl& control);
/// A picture's pixels as a QImage that reads them where they are (copy it to
/// keep it past the next change of the picture).
QImage ImageOf(const TSurface& pixels);
/// Paints a container's background in `color`.
void SetBackground(QWidget& widget, TColor color);
/// Where a widget is on the screen.
QRect ScreenRect(const QWidget& widget);

}  // namespace platform::qt
