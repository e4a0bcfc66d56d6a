// The program itself: its command line is read before any window opens, and on
// a virtual X screen its picture shows the markets' colours a few hundred
// milliseconds after it starts.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

#include "agenten.h"

namespace {

TEST(Program, ReadsItsCommandLineBeforeNeedingADisplay) {
  const struct {
    QStringList Args;
    int Status;
    const char* Says;  // on standard output for help, else on standard error
  } cases[] = {
      {{"--help"}, 0, "Usage: tomvelar [options]"},
      {{"--version"},
       0,
       "tomvelar " TOMVELAR_VERSION "\nCopyright (c) 2026-2027 The Tomvelar developers\n"
       "License MIT"},
      {{"--markets", "0"}, 2, "tomvelar: --markets: number of markets: must be at least 1"},
      {{"--scale", "2"}, 2, "tomvelar: --scale: 2 is not a value its scroll bar can show"},
      {{"--plots=yes"}, 2, "tomvelar: --plots: takes no value"},
      {{"--schedule", "changes.csv"}, 2, "tomvelar: --schedule:"},
      {{"--speed", "3"}, 2, "tomvelar: --speed: unknown option"},
      // Good options, and still no display: said so, instead of Qt's abort.
      {{"--markets", "5"}, 1, "tomvelar: no display to open the window on"},
  };
  for (const auto& c : cases) {
    QProcess run;
    // No display at all: a window could not even be attempted.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral(TOMVELAR_PROGRAM), c.Args);
    ASSERT_TRUE(run.waitForFinished(20000)) << c.Says;
    EXPECT_EQ(run.exitCode(), c.Status) << c.Says;
    const QString said =
        QString::fromUtf8(c.Status == 0 ? run.readAllStandardOutput() : run.readAllStandardError());
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.Says))) << said.toStdString();
  }
}

TEST(Program, ShowsTheMarketsColoursOnScreenSoonAfterStart) {
  for (const char* tool : {"xvfb-run", "import"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // Screenshots every 300 ms; the program must still be running after the last.
  const QString script = QStringLiteral(
      "\"$1\" & pid=$!\n"
      "for i in 1 2 3 4 5 6; do sleep 0.3; import -window root \"$2/shot$i.png\"; done\n"
      "kill $pid || exit 3\n");
  QProcess run;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  run.setProcessEnvironment(environment);
  run.start(QStringLiteral("xvfb-run"),
            {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
             QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
             QStringLiteral(TOMVELAR_PROGRAM), dir.path()});
  ASSERT_TRUE(run.waitForFinished(60000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

  // The first setup after start: ten markets in their rainbow colours.
  colList colours;
  MakeColorList(10, colours);
  int best = 0;
  for (int i = 1; i <= 6 && best < 8; ++i) {
    QImage shot(dir.filePath(QStringLiteral("shot%1.png").arg(i)));
    ASSERT_FALSE(shot.isNull()) << "shot " << i;
    shot = shot.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      for (int x = 0; x < shot.width(); ++x) ++counts[line[x] | 0xFF000000u];
    }
    int seen = 0;
    for (platform::TColor c : colours) {
      const QRgb rgb =
          qRgb(static_cast<int>(platform::GetRValue(c)), static_cast<int>(platform::GetGValue(c)),
               static_cast<int>(platform::GetBValue(c)));
      if (counts[rgb] >= 200) ++seen;  // whole areas, not a dot
    }
    best = std::max(best, seen);
  }
  EXPECT_GE(best, 8) << "market colours covering areas on screen";
}

}  // namespace
