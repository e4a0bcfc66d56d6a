#pragma once

#include <memory>

class QApplication;

namespace platform::qt {

/// The desktop application: Qt itself and the window font. Create it first and keep it for the
/// program's life.
class TQtApplication {
 public:
  /// `argc` must outlive the application (Qt keeps a reference).
  TQtApplication(int& argc, char** argv);
  ~TQtApplication();
  TQtApplication(const TQtApplication&) = delete;
  TQtApplication& operator=(const TQtApplication&) = delete;

  /// Runs the message loop until the last window closes; returns the exit code.
  int Run();

 private:
  std::unique_ptr<QApplication> App;
};

/// Makes a font with Tahoma's metrics available under the name "Tahoma" (the
/// one that Wine ships), or maps the name to the closest installed sans.
/// Returns true when the Tahoma-metric font was found. Safe to call again.
bool LoadTahoma();

}  // namespace platform::qt
