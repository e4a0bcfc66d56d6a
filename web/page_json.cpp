/*
 * Writes JSON and CSS text by appending to strings. Json escapes a text, TJsonObject puts fields
 * into a string its caller owns and closes the object when destroyed, and DescribeControls uses
 * both to turn a tree of controls into one flat list. The separators depend on what the string
 * already holds, so a list must start as a lone bracket.
 */
#include "page_json.h"

#include <cmath>
#include <cstdio>

#include "text.h"

using namespace platform;

namespace {

// What kind of control the script draws.
const char* KindOf(const TControl& control) {
  // The first cast that fits decides, so a class derived from another one tested here must come
  // before it.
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

}  // namespace

std::string Css(TColor color) {
  // A system colour is a code and not red, green and blue, so it is settled before the parts are
  // read: menu text is black and every other system colour white.
  if (IsSystemColor(color))
    return SystemColorOf(color) == TSystemColor::MenuText ? "#000000" : "#ffffff";
  // Room for the hash sign, six hex digits and the closing null.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(color), GetGValue(color),
                GetBValue(color));
  return text;
}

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

std::string JsonNumber(double value) {
  return std::isfinite(value) ? platform::ShortestDotDecimal(value) : "null";
}

std::string TakeJsonList(std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& text : texts) {
    if (out.size() > 1) out += ',';
    out += Json(text);
  }
  texts.clear();
  return out + ']';
}

TJsonObject& TJsonObject::Add(const char* key, const std::string& json) {
  // A comma is due unless the object was just opened. The key goes in unescaped, so it must hold
  // no quote or backslash; `json` must already be valid JSON, which is why plain text goes through
  // Text.
  if (Out.back() != '{') Out += ',';
  Out.append("\"").append(key).append("\":").append(json);
  return *this;
}

void DescribeControls(const TControl& control, int parent, std::vector<const TControl*>& seen,
                      std::string& out) {
  // Taken before the push, so it is this control's own place in the list: the root gets 0, and its
  // children name 0 as their parent.
  const int index = static_cast<int>(seen.size());
  seen.push_back(&control);
  if (out.size() > 1) out += ',';
  {
    // The inner block ends this object before the recursion below, so children follow their parent
    // in the list and are not nested in it.
    TJsonObject fields(out);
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
      // Right-to-left reading swaps the sides: a right-justified label keeps its left edge then,
      // and a left-justified one its right. Centred labels are not affected.
      const bool right = (label->Alignment == TAlignment::taRightJustify) != rightToLeft;
      fields.Text("align", label->Alignment == TAlignment::taCenter ? "center"
                           : right                                  ? "right"
                                                                    : "left");
    }
    if (const auto* panel = dynamic_cast<const TPanel*>(&control))
      fields.Add("border", panel->BorderStyle == TBorderStyle::bsSingle)
          .Add("bevel", panel->BevelOuter != TBevel::bvNone);
    if (const auto* edit = dynamic_cast<const TEdit*>(&control)) fields.Text("text", edit->Text());
    if (const auto* updown = dynamic_cast<const TUpDown*>(&control))
      fields.Add("min", updown->Min)
          .Add("max", updown->Max)
          .Add("position", updown->Position())
          .Text("field", updown->Associate ? updown->Associate->Name : std::string());
    if (const auto* bar = dynamic_cast<const TScrollBar*>(&control))
      fields.Add("min", bar->Min)
          .Add("max", bar->Max)
          .Add("position", bar->Position())
          .Add("small", bar->SmallChange)
          .Add("large", bar->LargeChange);
  }
  for (const TControl* child : control.Children()) DescribeControls(*child, index, seen, out);
}
