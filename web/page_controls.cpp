/*
 * Lets the script work the form: it lists the controls as JSON, passes on what the user did to one
 * of them, and hands over the texts the form has queued. Each action looks its control up by name
 * through Find, and does nothing if the name is missing or belongs to another kind of control.
 */
#include "page_controls.h"

#include <algorithm>

#include "page_json.h"

using namespace platform;

void TPageControls::Resize(int width, int height) {
  TMovePlate& plate = World.Plate;
  // As the desktop window's client: never smaller than the design's, so that
  // the centred panel never starts left of the area's edge; the area scrolls.
  width = std::max(width, World.DesignWidth);
  height = std::max(height, World.DesignHeight);
  plate.SetBounds(0, 0, width, height);
  plate.ClientWidth = width;
  plate.ClientHeight = height;
  if (plate.OnResize) plate.OnResize();
}

std::string TPageControls::Controls() {
  std::string out = "[";
  Seen.clear();
  DescribeControls(World.Plate, -1, Seen, out);
  return out + ']';
}

void TPageControls::Click(const std::string& name) {
  if (auto* button = dynamic_cast<TButton*>(Find(name))) button->Click();
}

void TPageControls::SetText(const std::string& name, const std::string& text) {
  if (auto* edit = dynamic_cast<TEdit*>(Find(name))) edit->SetText(text);
}

void TPageControls::SetPosition(const std::string& name, int position) {
  if (auto* bar = dynamic_cast<TScrollBar*>(Find(name))) bar->SetPosition(position);
}

void TPageControls::Step(const std::string& name, int direction) {
  if (auto* updown = dynamic_cast<TUpDown*>(Find(name))) updown->Step(direction);
}

std::string TPageControls::TakeMessages() { return TakeJsonList(World.Messages); }

std::string TPageControls::TakeNotes() { return TakeJsonList(World.Notes); }

TControl* TPageControls::Find(const std::string& name) {
  // Listing anew refills Seen, whose bare pointers could otherwise outlive controls replaced since
  // the last call. If two controls share a name, the first in depth-first order is found.
  Controls();
  for (const TControl* control : Seen)
    if (control->Name == name) return const_cast<TControl*>(control);
  return nullptr;
}
