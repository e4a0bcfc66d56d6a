// The form in the browser: the same TMovePlate as the desktop, its controls
// described to the page's script, which draws them at their design places
// and hands back what the user does. Built with emscripten into one module
// that the page inlines.

#include <emscripten/bind.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "facsSteer.h"
#include "run_settings.h"
#include "text.h"

namespace {

using namespace platform;

// What kind of control the script draws.
const char* KindOf(const TControl& control) {
  if (dynamic_cast<const TForm*>(&control)) return "form";
  if (dynamic_cast<const TButton*>(&control)) return "button";
  if (dynamic_cast<const TGroupBox*>(&control)) return "group";
  if (dynamic_cast<const TPanel*>(&control)) return "panel";
  if (dynamic_cast<const TLabel*>(&control)) return "label";
  if (dynamic_cast<const TEdit*>(&control)) return "edit";
  if (dynamic_cast<const TUpDown*>(&control)) return "updown";
  if (dynamic_cast<const TScrollBar*>(&control)) return "scrollbar";
  if (dynamic_cast<const TImage*>(&control)) return "image";
  return "control";
}

// A colour as CSS, system colours as the desktop's palette has them.
std::string Css(TColor color) {
  if (IsSystemColor(color))
    return SystemColorOf(color) == TSystemColor::MenuText ? "#000000" : "#ffffff";
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(color), GetGValue(color),
                GetBValue(color));
  return text;
}

// Text as a JSON string.
std::string Json(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + '"';
}

// Fields of a JSON object, one after another.
class TFields {
 public:
  explicit TFields(std::string& out) : Out(out) { Out += '{'; }
  ~TFields() { Out += '}'; }
  TFields& Add(const char* key, const std::string& json) {
    if (Out.back() != '{') Out += ',';
    Out.append("\"").append(key).append("\":").append(json);
    return *this;
  }
  TFields& Add(const char* key, int value) { return Add(key, std::to_string(value)); }
  TFields& Add(const char* key, bool value) { return Add(key, std::string(value ? "true" : "false")); }
  TFields& Text(const char* key, std::string_view text) { return Add(key, Json(text)); }

 private:
  std::string& Out;
};

// One control and its children, depth first.
void Describe(const TControl& control, int parent, std::vector<const TControl*>& seen,
              std::string& out) {
  const int index = static_cast<int>(seen.size());
  seen.push_back(&control);
  if (out.size() > 1) out += ',';
  {
    TFields fields(out);
    fields.Text("name", control.Name)
        .Text("kind", KindOf(control))
        .Add("parent", parent)
        .Add("left", control.Left())
        .Add("top", control.Top())
        .Add("width", control.Width())
        .Add("height", control.Height())
        .Add("enabled", control.Enabled())
        .Add("tab", control.TabOrder)
        .Add("font", control.Font.Height)
        .Text("fontColor", Css(control.Font.Color))
        .Text("color", Css(control.Color));
    if (const auto* captioned = dynamic_cast<const TCaptioned*>(&control))
      fields.Text("caption", captioned->Caption());
    // A label's text that does not fit widens it away from the edge it keeps.
    if (const auto* label = dynamic_cast<const TLabel*>(&control)) {
      const bool rightToLeft = label->BiDiMode == TBiDiMode::bdRightToLeft;
      const bool right = (label->Alignment == TAlignment::taRightJustify) != rightToLeft;
      fields.Text("align", label->Alignment == TAlignment::taCenter ? "center"
                           : right                                  ? "right"
                                                                    : "left");
    }
    if (const auto* panel = dynamic_cast<const TPanel*>(&control))
      fields.Add("border", panel->BorderStyle == TBorderStyle::bsSingle)
          .Add("bevel", panel->BevelOuter != TBevel::bvNone);
    if (const auto* edit = dynamic_cast<const TEdit*>(&control)) fields.Text("text", edit->Text());
    if (const auto* bar = dynamic_cast<const TScrollBar*>(&control))
      fields.Add("min", bar->Min)
          .Add("max", bar->Max)
          .Add("position", bar->Position())
          .Add("small", bar->SmallChange)
          .Add("large", bar->LargeChange);
  }
  for (const TControl* child : control.Children()) Describe(*child, index, seen, out);
}

}  // namespace

/// The form as the page shows it: one world, ticked by the page's timer.
class TPage {
 public:
  TPage() {
    Plate.OnShowMessage = [this](const std::string& text) { Messages.push_back(text); };
    Plate.Timer1.SetEnabled(true);
    if (Plate.OnCreate) Plate.OnCreate();
  }

  /// The page gives the form the room of its window, as the desktop gives
  /// it the screen: Panel1 is centred in it.
  void Resize(int width, int height) {
    Plate.SetBounds(0, 0, width, height);
    Plate.ClientWidth = width;
    Plate.ClientHeight = height;
    if (Plate.OnResize) Plate.OnResize();
  }

  /// Every control, parents before their children, as a JSON list.
  std::string Controls() {
    std::string out = "[";
    Seen.clear();
    Describe(Plate, -1, Seen, out);
    return out + ']';
  }

  /// A button pressed.
  void Click(const std::string& name) {
    if (auto* button = dynamic_cast<TButton*>(Find(name))) button->Click();
  }
  /// A field's text as typed.
  void SetText(const std::string& name, const std::string& text) {
    if (auto* edit = dynamic_cast<TEdit*>(Find(name))) edit->SetText(text);
  }
  /// A scroll bar moved.
  void SetPosition(const std::string& name, int position) {
    if (auto* bar = dynamic_cast<TScrollBar*>(Find(name))) bar->SetPosition(position);
  }
  /// A spin button's arrow: +1 up, -1 down.
  void Step(const std::string& name, int direction) {
    if (auto* updown = dynamic_cast<TUpDown*>(Find(name))) updown->Step(direction);
  }

  /// The timer's period in milliseconds, and whether it runs.
  int TimerInterval() const { return Plate.Timer1.Interval; }
  bool TimerEnabled() const { return Plate.Timer1.Enabled(); }
  /// Up to `count` timer events, as many as are due.
  void Fire(int count) {
    for (int i = 0; i < count && Plate.Timer1.Enabled(); ++i) Plate.Timer1.Fire();
  }
  /// Ticks run since the setup.
  unsigned Ticks() const { return Plate.StepCount; }

  /// The messages shown since the last call, oldest first, as a JSON list.
  std::string TakeMessages() {
    std::string out = "[";
    for (const std::string& message : Messages) {
      if (out.size() > 1) out += ',';
      out += Json(message);
    }
    Messages.clear();
    return out + ']';
  }

  /// The picture the form shows: R, G, B, 255 for each pixel, row by row.
  emscripten::val Picture() {
    const TSurface& data = Plate.DisplayImage->Picture.Data();
    return emscripten::val(emscripten::typed_memory_view(
        static_cast<std::size_t>(data.BytesPerLine()) * static_cast<std::size_t>(data.Height()),
        reinterpret_cast<const std::uint8_t*>(data.Bits())));
  }
  int PictureWidth() const { return Plate.DisplayImage->Picture.Width(); }
  int PictureHeight() const { return Plate.DisplayImage->Picture.Height(); }

 private:
  // The control of that name now (a setup makes the picture anew).
  TControl* Find(const std::string& name) {
    Controls();
    for (const TControl* control : Seen)
      if (control->Name == name) return const_cast<TControl*>(control);
    return nullptr;
  }

  TMovePlate Plate;
  std::vector<const TControl*> Seen;
  std::vector<std::string> Messages;
};

EMSCRIPTEN_BINDINGS(tomvelar_page) {
  emscripten::class_<TPage>("Page")
      .constructor<>()
      .function("resize", &TPage::Resize)
      .function("controls", &TPage::Controls)
      .function("click", &TPage::Click)
      .function("setText", &TPage::SetText)
      .function("setPosition", &TPage::SetPosition)
      .function("step", &TPage::Step)
      .function("timerInterval", &TPage::TimerInterval)
      .function("timerEnabled", &TPage::TimerEnabled)
      .function("fire", &TPage::Fire)
      .function("ticks", &TPage::Ticks)
      .function("takeMessages", &TPage::TakeMessages)
      .function("picture", &TPage::Picture)
      .function("pictureWidth", &TPage::PictureWidth)
      .function("pictureHeight", &TPage::PictureHeight);
}
