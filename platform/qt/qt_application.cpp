#include "qt_application.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <clocale>

namespace platform::qt {

TQtApplication::TQtApplication(int& argc, char** argv)
    : App(std::make_unique<QApplication>(argc, argv)) {
  // Qt takes the user's locale for the C library too; our number text reads the
  // user's separator on its own and formats with the C library, which must stay
  // at the plain "C" number format.
  std::setlocale(LC_NUMERIC, "C");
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
