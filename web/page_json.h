#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "color.h"
#include "controls.h"

// What the page's C++ side hands its script: JSON made by hand, small and
// exact (numbers as the shortest text that reads back to them).

/// Text as a JSON string.
std::string Json(std::string_view text);

/// A double as JSON: the shortest text that reads back to it; null for what
/// JSON has no number for.
std::string JsonNumber(double value);

/// A colour as CSS, system colours as the desktop's palette has them.
std::string Css(platform::TColor color);

/// Texts as a JSON list, the list emptied.
std::string TakeJsonList(std::vector<std::string>& texts);

/// Fields of a JSON object, one after another, closed when it goes.
class TJsonObject {
 public:
  explicit TJsonObject(std::string& out) : Out(out) { Out += '{'; }
  ~TJsonObject() { Out += '}'; }
  TJsonObject(const TJsonObject&) = delete;
  TJsonObject& operator=(const TJsonObject&) = delete;

  TJsonObject& Add(const char* key, const std::string& json);
  TJsonObject& Add(const char* key, int value) { return Add(key, std::to_string(value)); }
  TJsonObject& Add(const char* key, const char* json) { return Add(key, std::string(json)); }
  TJsonObject& Add(const char* key, bool value) {
    return Add(key, std::string(value ? "true" : "false"));
  }
  TJsonObject& Text(const char* key, std::string_view text) { return Add(key, Json(text)); }

 private:
  std::string& Out;
};

/// One control and its children, depth first, as JSON objects after `out`'s
/// text (a list being made); each control is added to `seen`, its index
/// there what its children name as their parent.
void DescribeControls(const platform::TControl& control, int parent,
                      std::vector<const platform::TControl*>& seen, std::string& out);
