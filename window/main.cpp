// The program: the window MovePlate on the desktop, running until it is closed.
// The command line is read before anything needs a display.
#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "facsSteer.h"
#include "lab_window.h"
#include "output_file.h"
#include "qt_application.h"
#include "qt_form.h"
#include "start_options.h"
#include "sweep_record.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

/// Whether Qt's platform would find no display to open the window on, where it
/// aborts with advice that does not fit (reinstalling).
bool DisplayMissing() {
  std::string platform = Environment("QT_QPA_PLATFORM");
  platform = platform.substr(0, platform.find(':'));
  const bool x = !Environment("DISPLAY").empty();
  const bool wayland = !Environment("WAYLAND_DISPLAY").empty();
  if (platform.empty()) return !x && !wayland;
  if (platform == "xcb") return !x;
  if (platform.starts_with("wayland")) return !wayland;
  return false;  // offscreen, vnc and the others need no display
}

int Run(int argc, char* argv[]) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << VersionText("tomvelar");
    return 0;
  }
  const TStartArgs args = ParseWindowArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (args.Help) {
    std::cout << WindowUsage();
    return 0;
  }
  if (!args.Value) {
    std::cerr << "tomvelar: " << args.Message << "\nTry 'tomvelar --help'.\n";
    return 2;
  }

  if (DisplayMissing()) {
    std::cerr << "tomvelar: no display to open the window on (DISPLAY is not set)\n"
                 "Start it in a desktop session, or without one under a virtual screen "
                 "(xvfb-run tomvelar) or with QT_QPA_PLATFORM=offscreen (nothing is shown); "
                 "tomvelar-batch runs without a window.\n";
    return 1;
  }

  // Qt reads options of its own from the command line; ours are not for it.
  int qtArgc = 1;
  platform::qt::TQtApplication application(qtArgc, argv);
  // Where the window's settings are kept between sessions.
  QCoreApplication::setOrganizationName(QStringLiteral("Tomvelar"));
  QCoreApplication::setApplicationName(QStringLiteral("Tomvelar"));
  TMovePlate movePlate;
  ApplyStartOptions(movePlate, *args.Value);
  platform::qt::TQtForm window(movePlate);
  window.AddTimer(movePlate.Timer1);
  TLabWindow lab(movePlate, window);
  if (args.Value->Plots) lab.ShowPlots();
  if (args.Value->Schedule) lab.Replay(*args.Value->Schedule, args.Value->ScheduleName);
  lab.Show();
  return application.Run();
}

}  // namespace

int main(int argc, char* argv[]) {
  // First of all, so that no file opened later takes a standard descriptor.
  OpenStandardDescriptors();
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tomvelar: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "tomvelar: an unexpected failure\n";
  }
  return 1;
}
