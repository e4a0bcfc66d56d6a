#include "qt_application.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace platform::qt {

TQtApplication::TQtApplication(int& argc, char** argv)
    : App(std::make_unique<QApplication>(argc, argv)) {
  LoadTahoma();
}

TQtApplication::~TQtApplication() = default;

int TQtApplication::Run() { return QApplication::exec(); }

bool LoadTahoma() {
  static const bool found = [] {
    // Wine's Tahoma keeps the original's advance widths and line height, so the
    // texts fill the design sizes of the controls as they were laid out.
    const QStringList candidates = {
        QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/wine/tahoma.ttf"),
    };
    for (const QString& path : candidates) {
      if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) return true;
    }
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) return true;
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    return false;
  }();
  return found;
}

}  // namespace platform::qt
