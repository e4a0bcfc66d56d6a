#pragma once

#include <string>
#include <vector>

#include "page_world.h"

/// The form's controls as the page's script draws them, and what the user
/// does to them: buttons, fields, spin buttons and scroll bars, the room the
/// page gives the form, and the messages the form shows.
class TPageControls {
 public:
  explicit TPageControls(TPageWorld* world) : World(*world) {}

  /// The page gives the form the room of its window, as the desktop gives
  /// it the screen: Panel1 is centred in it, in at least the design's room.
  void Resize(int width, int height);
  /// Every control, parents before their children, as a JSON list.
  std::string Controls();
  /// A button pressed.
  void Click(const std::string& name);
  /// A field's text as typed.
  void SetText(const std::string& name, const std::string& text);
  /// A scroll bar moved.
  void SetPosition(const std::string& name, int position);
  /// A spin button's arrow: +1 up, -1 down.
  void Step(const std::string& name, int direction);
  /// The messages the form showed since the last call, oldest first, as a
  /// JSON list; and the notes for the status line.
  std::string TakeMessages();
  std::string TakeNotes();

 private:
  // The control of that name now (a setup makes the picture anew).
  platform::TControl* Find(const std::string& name);

  TPageWorld& World;
  std::vector<const platform::TControl*> Seen;
};
