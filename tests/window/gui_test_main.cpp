// Runs the window's tests inside the same application object the program uses,
// on Qt's offscreen platform unless another one is asked for.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

#include "qt_application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  testing::InitGoogleTest(&argc, argv);
  platform::qt::TQtApplication application(argc, argv);
  // The window's settings in a folder of the tests' own, never the user's.
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QCoreApplication::setOrganizationName(QStringLiteral("TomvelarTests"));
  QCoreApplication::setApplicationName(QStringLiteral("TomvelarTests"));
  return RUN_ALL_TESTS();
}
