#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bitmap.h"
#include "color.h"
#include "event.h"

namespace platform {

class TControl;

/// What a front end attaches to a control to mirror it on screen. The plain
/// control calls it whenever its state changes; with no peer attached (tests,
/// the headless runner) nothing is shown and everything else works the same.
class TControlPeer {
 public:
  virtual ~TControlPeer() = default;
  /// Some property of the control changed (caption, text, position, bounds, ...).
  virtual void Changed(TControl& control) = 0;
  /// The control asks to be repainted after the current event returns.
  virtual void Invalidate(TControl& /*control*/) {}
  /// A child control was added to or removed from this control.
  virtual void ChildrenChanged(TControl& /*control*/) {}
  /// The control is being destroyed: forget it, it must not be touched again.
  virtual void Released(TControl& /*control*/) {}
};

/// Font settings of a control; a height of 0 means "as the parent".
struct TFont {
  std::string Name = "Tahoma";
  int Height = 0;
  TColor Color = clBlack;
  bool ParentColor = true;
};

/// Base of every control: a name, bounds relative to the parent, a parent and
/// children, and a peer that mirrors it.
class TControl {
 public:
  explicit TControl(std::string name) : Name(std::move(name)) {}
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl();

  const std::string Name;

  int Left() const { return L; }
  int Top() const { return T; }
  int Width() const { return W; }
  int Height() const { return H; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, T, W, H); }
  void SetTop(int top) { SetBounds(L, top, W, H); }

  bool Enabled() const { return IsEnabled; }
  void SetEnabled(bool enabled);

  TControl* Parent() const { return ParentControl; }
  /// Moves the control under a new parent (nullptr: none). The parent does not
  /// own its children; whoever created a control releases it.
  void SetParent(TControl* parent);
  const std::vector<TControl*>& Children() const { return Kids; }

  /// Position among its siblings when the user tabs; -1 when it takes no focus.
  int TabOrder = -1;
  TFont Font;
  TColor Color = clBtnHighlight;

  /// Asks for a repaint once the current event has returned.
  void Invalidate();

  void SetPeer(TControlPeer* peer) { Peer = peer; }
  TControlPeer* GetPeer() const { return Peer; }

 protected:
  void NotifyChanged() {
    if (Peer) Peer->Changed(*this);
  }

 private:
  int L = 0, T = 0, W = 0, H = 0;
  bool IsEnabled = true;
  TControl* ParentControl = nullptr;
  std::vector<TControl*> Kids;
  TControlPeer* Peer = nullptr;
};

/// A control that shows a caption.
class TCaptioned : public TControl {
 public:
  using TControl::TControl;
  const std::string& Caption() const { return Text; }
  void SetCaption(std::string caption);

 private:
  std::string Text;
};

enum class TAlignment { taLeftJustify, taCenter, taRightJustify };
enum class TBiDiMode { bdLeftToRight, bdRightToLeft };

/// A static text.
class TLabel : public TCaptioned {
 public:
  using TCaptioned::TCaptioned;
  TAlignment Alignment = TAlignment::taLeftJustify;
  TBiDiMode BiDiMode = TBiDiMode::bdLeftToRight;
};

/// A push button.
class TButton : public TCaptioned {
 public:
  using TCaptioned::TCaptioned;
  std::function<void()> OnClick;
  /// Told before OnClick, for whoever else follows the button.
  TEvent<> Pressed;
  /// What a press and release of the mouse or the space bar does.
  void Click() {
    if (!Enabled()) return;
    Pressed();
    if (OnClick) OnClick();
  }
};

/// A framed box with a caption that groups controls.
class TGroupBox : public TCaptioned {
 public:
  using TCaptioned::TCaptioned;
};

enum class TBevel { bvNone, bvRaised, bvLowered };
enum class TBorderStyle { bsNone, bsSingle };

/// A plain container.
class TPanel : public TCaptioned {
 public:
  using TCaptioned::TCaptioned;
  TBevel BevelOuter = TBevel::bvRaised;
  TBorderStyle BorderStyle = TBorderStyle::bsNone;
};

/// A one-line text field; the text is free, whatever a user types.
class TEdit : public TControl {
 public:
  using TControl::TControl;
  const std::string& Text() const { return Content; }
  void SetText(std::string text);
  std::function<void()> OnChange;

 private:
  std::string Content;
};

/// Spin buttons attached to an edit field: moving the position writes it into
/// the field.
class TUpDown : public TControl {
 public:
  using TControl::TControl;
  int Min = 0;
  int Max = 100;
  TEdit* Associate = nullptr;
  int Position() const { return Pos; }
  /// Clamps to Min..Max and shows the number in the associated field.
  void SetPosition(int position);
  /// One click on the up (+1) or down (-1) arrow; starts from the field's
  /// number when it holds one.
  void Step(int direction);

 private:
  int Pos = 0;
};

/// A horizontal scroll bar. Its change event fires only when the position
/// really changes.
class TScrollBar : public TControl {
 public:
  using TControl::TControl;
  int Min = 0;
  int Max = 100;
  int SmallChange = 1;
  int LargeChange = 1;
  int PageSize = 0;
  int Position() const { return Pos; }
  /// Clamps to Min..Max; fires OnChange when the position differs from before.
  void SetPosition(int position);
  /// Sets range and position at once, firing OnChange only for a real change.
  void SetParams(int position, int min, int max);
  /// The form's handler of a change of position.
  std::function<void()> OnChange;
  /// Told after OnChange, for whoever else follows the bar.
  TEvent<> Moved;

 private:
  int Pos = 0;
};

/// A picture control: shows its own bitmap at its place in the parent.
class TImage : public TControl {
 public:
  using TControl::TControl;
  TBitmap Picture;
  TCanvas& Canvas() { return Picture.Canvas(); }
  /// Gives the picture the control's size (contents white).
  void SizePictureToControl() { Picture.SetSize(Width(), Height()); }
};

/// A timer: while enabled, the front end calls Fire() every Interval
/// milliseconds (or as fast as the handler allows). A disabled timer delivers
/// nothing, whoever calls Fire().
class TTimer {
 public:
  int Interval = 1000;
  std::function<void()> OnTimer;
  bool Enabled() const { return IsEnabled; }
  void SetEnabled(bool enabled);
  /// Delivers one timer event if the timer is enabled.
  void Fire() {
    if (IsEnabled && OnTimer) OnTimer();
  }
  /// Told when the timer is started or stopped, and when its Interval
  /// changed (told by whoever changed it).
  TEvent<> StateChanged;

 private:
  bool IsEnabled = true;
};

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

/// A top-level window. Width() and Height() are the outer size, frame and
/// caption included; ClientWidth/ClientHeight the inside.
class TForm : public TCaptioned {
 public:
  using TCaptioned::TCaptioned;
  int ClientWidth = 0;
  int ClientHeight = 0;
  TWindowState WindowState() const { return State; }
  void SetWindowState(TWindowState state);

  /// Shows a message to the user without stopping the program; the front end
  /// decides how. Without a front end it is only remembered.
  void ShowMessage(const std::string& text);
  /// The last message shown (empty if none).
  const std::string& LastMessage() const { return Message; }
  /// How a front end displays messages.
  std::function<void(const std::string&)> OnShowMessage;

  /// Called by the front end before the window is first shown.
  std::function<void()> OnCreate;
  /// Called by the front end after the window's outer size changed.
  std::function<void()> OnResize;
  /// Called by the front end when the window closes for good.
  std::function<void()> OnDestroy;

 private:
  TWindowState State = TWindowState::wsNormal;
  std::string Message;
};

}  // namespace platform
