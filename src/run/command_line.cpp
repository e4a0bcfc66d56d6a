/*
 * Turns an argument list into option values by name plus the remaining arguments, in one pass from
 * left to right. The first faulty argument or help request ends the pass and discards what was
 * gathered, so a caller gets a full reading, an error or a help request. An error that comes
 * before "--help" therefore wins over it.
 */
#include "command_line.h"

#include <algorithm>

TGivenOptions ReadGivenOptions(const std::vector<std::string>& args,
                               std::span<const TOptionShape> options) {
  TGivenOptions given;
  const auto fail = [&given](std::string error) {
    given.Values.clear();
    given.Others.clear();
    given.Error = std::move(error);
    return given;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      given.Values.clear();
      given.Others.clear();
      given.Help = true;
      return given;
    }
    if (!arg.starts_with("-") || arg == "-") {
      given.Others.push_back(arg);
      continue;
    }
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    // An argument with a single dash, such as "-5", matches no shape and is refused as unknown,
    // though "-5" is accepted as the value after an option.
    const auto shape = std::find_if(options.begin(), options.end(), [&](const TOptionShape& o) {
      return arg.starts_with("--") && o.Name == name;
    });
    if (shape == options.end()) return fail(name + ": unknown option");
    if (given.Values.contains(name)) return fail(name + ": given more than once");
    std::string value;
    if (!shape->TakesValue) {
      if (equals != std::string::npos) return fail(name + ": takes no value");
    } else if (equals != std::string::npos) {
      // Only the first "=" splits: "--out=a=b" gives the value "a=b".
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      // A value never starts with "--" (--out=--odd-name still can): this is
      // the next option, and the value was forgotten.
      value = args[++i];
    } else {
      return fail(name + ": needs a value");
    }
    given.Values[name] = value;
  }
  return given;
}
