/*
 * Saves a run as a picture, a cell table or a run file, and a widget as PNG or SVG. Each saver
 * builds the whole content in memory and passes it to Write, the one place that touches the target
 * file. An empty string means success; otherwise the message comes from Failure, ready to show.
 * Because encoding comes first, a failure there leaves an existing file as it was.
 */
#include "run_export.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QSvgGenerator>
#include <QWidget>
#include <optional>
#include <vector>

#include "facsSteer.h"
#include "png_frame.h"
#include "run_csv.h"
#include "run_file.h"
#include "run_settings.h"
#include "status_line.h"
#include "text.h"

namespace {

// Adds the full stop itself, so reasons are passed without one.
std::string Failure(const QString& path, const std::string& reason) {
  return "Could not save \"" + path.toStdString() + "\": " + reason + ".";
}

std::string Write(const QString& path, const char* data, qint64 size) {
  // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a failed
  // or short write leaves the earlier file intact.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Failure(path, file.errorString().toStdString());
  if (file.write(data, size) != size) {
    // Read before cancelling, while the error is still that of the short write.
    const std::string reason = file.errorString().toStdString();
    file.cancelWriting();
    return Failure(path, reason);
  }
  if (!file.commit()) return Failure(path, file.errorString().toStdString());
  return {};
}

}  // namespace

std::string SavePicture(const TMovePlate& plate, const QString& path) {
  if (!plate.HasRun()) return NoRunToSave(path);
  const TResult<std::vector<std::uint8_t>> png = EncodePng(plate.BackBitmap->Data());
  if (!png) return Failure(path, png.Message);
  return Write(path, reinterpret_cast<const char*>(png.Value->data()),
               static_cast<qint64>(png.Value->size()));
}

std::string SaveCells(const TMovePlate& plate, const QString& path) {
  if (!plate.HasRun()) return NoRunToSave(path);
  std::string csv = CellsHeader("");
  AppendCellRows(csv, "", plate.World());
  return Write(path, csv.data(), static_cast<qint64>(csv.size()));
}

std::string SaveWidget(QWidget& widget, const QString& path) {
  const QPixmap image = widget.grab();
  if (image.isNull()) return Failure(path, "there is nothing shown to save");
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
    return Failure(path, "the picture could not be encoded as PNG");
  return Write(path, png.constData(), png.size());
}

std::string SaveWidgetSvg(QWidget& widget, const QString& caption, const QString& path) {
  if (widget.size().isEmpty()) return Failure(path, "there is nothing shown to save");
  // The widget as drawn, and under it a caption that says which run it shows.
  QFont font = widget.font();
  const QFontMetrics metrics(font);
  const int captionHeight = metrics.height() * 2;
  // Leaves room for two caption lines below the widget: with a 15 pixel line, a 400 x 300 widget
  // gives a 400 x 330 drawing.
  const QSize size(widget.width(), widget.height() + captionHeight);
  QByteArray svg;
  QBuffer buffer(&svg);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setTitle(QStringLiteral("Tomvelar plots"));
  generator.setDescription(caption);
  QPainter painter;
  if (!painter.begin(&generator)) return Failure(path, "the drawing could not be made");
  // SVG has no background of its own; without this, the caption strip would show whatever lies
  // behind the image.
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  widget.render(&painter);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(4, widget.height(), size.width() - 8, captionHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, caption);
  // The generator finishes the document when painting ends, so the bytes are read only after this.
  painter.end();
  // Qt names its fonts as fontconfig knows them ("Sans Serif"), a name
  // browsers do not know: every family ends with the generic one, so that a
  // reader without the font still gets a sans-serif.
  static const QRegularExpression family(QStringLiteral(R"re(font-family="([^"]*)")re"));
  QString text = QString::fromUtf8(svg);
  // "Arial" becomes "Arial, sans-serif"; the first name stays preferred.
  text.replace(family, QStringLiteral(R"re(font-family="\1, sans-serif")re"));
  svg = text.toUtf8();
  return Write(path, svg.constData(), svg.size());
}

QString RunCaption(const TRunSchedule& schedule, std::uint32_t ticks) {
  return QString::fromStdString(PlotCaption(schedule, ticks));
}

std::string NoRunToSave(const QString& path) { return Failure(path, "there is no run to save"); }

std::string SaveRun(const TRunSchedule& schedule, const QString& path) {
  const std::string text = FormatRunFile(schedule);
  return Write(path, text.data(), static_cast<qint64>(text.size()));
}

std::string BatchProgram() {
  const QString beside =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tomvelar-batch"));
  // With no executable beside the application, the bare name is returned, which a shell looks up
  // on its search path.
  if (!QFileInfo(beside).isExecutable()) return "tomvelar-batch";
  return QDir::cleanPath(beside).toStdString();
}
