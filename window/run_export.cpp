#include "run_export.h"

#include <QBuffer>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>
#include <optional>
#include <vector>

#include "facsSteer.h"
#include "png_frame.h"
#include "run_csv.h"
#include "run_file.h"

namespace {

std::string Failure(const QString& path, const std::string& reason) {
  return "Could not save \"" + path.toStdString() + "\": " + reason + ".";
}

std::string Write(const QString& path, const char* data, qint64 size) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Failure(path, file.errorString().toStdString());
  if (file.write(data, size) != size) {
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
  std::string error;
  const std::optional<std::vector<std::uint8_t>> png = EncodePng(plate.BackBitmap->Data(), error);
  if (!png) return Failure(path, error);
  return Write(path, reinterpret_cast<const char*>(png->data()), static_cast<qint64>(png->size()));
}

std::string SaveCells(const TMovePlate& plate, const QString& path) {
  if (!plate.HasRun()) return NoRunToSave(path);
  std::string csv = CellsHeader("");
  AppendCellRows(csv, "", plate);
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

std::string NoRunToSave(const QString& path) { return Failure(path, "there is no run to save"); }

std::string SaveRun(const TRunSchedule& schedule, const QString& path) {
  const std::string text = FormatRunFile(schedule);
  return Write(path, text.data(), static_cast<qint64>(text.size()));
}
