/*
 * Applies state changes to the plain controls: a setter stores the new value, then notifies the
 * attached peer, and change handlers run after that. Setters that compare first return early on an
 * equal value, so a peer or handler writing the same value back ends the round trip.
 */
#include "controls.h"

#include <algorithm>

#include "text.h"

namespace platform {

TControl::~TControl() {
  // The peer drops its pointer first, so when SetParent makes the parent's peer compare its
  // children, this control already counts as gone. The kids are unlinked directly, since their own
  // SetParent would change Kids during the loop.
  if (Peer) Peer->Released(*this);
  for (TControl* kid : Kids) kid->ParentControl = nullptr;
  SetParent(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (L == left && T == top && W == width && H == height) return;
  L = left;
  T = top;
  W = width;
  H = height;
  NotifyChanged();
}

void TControl::SetEnabled(bool enabled) {
  if (IsEnabled == enabled) return;
  IsEnabled = enabled;
  NotifyChanged();
}

void TControl::SetParent(TControl* parent) {
  if (ParentControl == parent) return;
  if (ParentControl) {
    auto& siblings = ParentControl->Kids;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    if (ParentControl->Peer) ParentControl->Peer->ChildrenChanged(*ParentControl);
  }
  ParentControl = parent;
  if (parent) {
    parent->Kids.push_back(this);
    if (parent->Peer) parent->Peer->ChildrenChanged(*parent);
  }
}

void TControl::Invalidate() {
  if (Peer) Peer->Invalidate(*this);
}

void TCaptioned::SetCaption(std::string caption) {
  if (Text == caption) return;
  Text = std::move(caption);
  NotifyChanged();
}

void TEdit::SetText(std::string text) {
  if (Content == text) return;
  Content = std::move(text);
  NotifyChanged();
  if (OnChange) OnChange();
}

void TUpDown::SetPosition(int position) {
  Pos = std::clamp(position, Min, Max);
  if (Associate) Associate->SetText(IntToStr(Pos));
  NotifyChanged();
}

void TUpDown::Step(int direction) {
  int from = Pos;
  // A number typed into the field wins over Pos: with Pos 5, range 0..100 and "250" typed, from
  // becomes 100 and a down step gives 99.
  if (Associate) {
    if (auto typed = TryStrToInt(Associate->Text())) from = std::clamp(*typed, Min, Max);
  }
  SetPosition(from + direction);
}

void TScrollBar::SetPosition(int position) { SetParams(position, Min, Max); }

void TScrollBar::SetParams(int position, int min, int max) {
  Min = min;
  // An inverted range collapses onto min, since std::clamp needs Min <= Max: 5..3 becomes 5..5.
  Max = std::max(min, max);
  const int clamped = std::clamp(position, Min, Max);
  const bool changed = clamped != Pos;
  Pos = clamped;
  NotifyChanged();
  if (!changed) return;
  if (OnChange) OnChange();
  Moved();
}

void TTimer::SetEnabled(bool enabled) {
  if (IsEnabled == enabled) return;
  IsEnabled = enabled;
  StateChanged();
}

void TForm::SetWindowState(TWindowState state) {
  if (State == state) return;
  State = state;
  NotifyChanged();
}

void TForm::ShowMessage(const std::string& text) {
  Message = text;
  if (OnShowMessage) OnShowMessage(text);
}

}  // namespace platform
