#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// An option of a program's command line: its name ("--markets") and whether
/// a value follows it.
struct TOptionShape {
  std::string_view Name;
  bool TakesValue = true;
};

/// The options a command line gives, by name, each with its value ("" for an
/// option that takes none), and the arguments that are no options; or an
/// error naming the argument; or a request for help.
struct TGivenOptions {
  std::map<std::string, std::string> Values;
  std::vector<std::string> Others;  ///< in order: not starting with "-", or "-"
  std::string Error;
  bool Help = false;
};

/// Reads the arguments after the program's name. A value follows its option
/// as the next argument or after "=" ("--markets 5", "--markets=5"); a value
/// never starts with "--" in the first form, so a forgotten value is not
/// taken from the next option. Refuses unknown options and an option given
/// twice. "--help" or "-h" in place of an option asks for help.
TGivenOptions ReadGivenOptions(const std::vector<std::string>& args,
                               std::span<const TOptionShape> options);
