#include "calm_picture.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "facsSteer.h"
#include "qt_controls.h"

namespace {

// The market structure after a tick: every market's customers, hashed. Two
// ticks with the same map have the same; an alternating map gives two values
// by turns.
std::uint64_t MapHash(const TMovePlate& plate) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  if (!plate.HasRun()) return hash;
  for (const auto& market : plate.World().Markets()) {
    hash ^= static_cast<std::uint64_t>(market->Customers);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

TCalmPicture::TCalmPicture(const TMovePlate& plate) : Plate(plate) {}

void TCalmPicture::SetCalm(bool calm) {
  IsCalm = calm;
  Held = QImage();
  if (Picture) Picture->update();
}

void TCalmPicture::Watch(QWidget* picture) {
  if (picture == Picture) return;
  if (Picture) Picture->removeEventFilter(this);
  Picture = picture;
  if (Picture) Picture->installEventFilter(this);
}

void TCalmPicture::SetUp() {
  Before = Last = 0;
  Flips = 0;
  Held = QImage();
}

void TCalmPicture::Ticked() {
  const std::uint64_t now = MapHash(Plate);
  Flips = now == Before && now != Last ? Flips + 1 : 0;
  Before = Last;
  Last = now;
  if (!Alternating()) {
    Held = QImage();
    return;
  }
  if (!IsCalm) {
    if (!Told && OnFlashing) OnFlashing();
    Told = true;
    return;
  }
  if (Held.isNull() || SinceHeld.elapsed() >= kCalmMs) {
    Held = Live();
    SinceHeld.start();
    if (Picture) Picture->update();
  }
}

QImage TCalmPicture::Live() const {
  if (!Plate.DisplayImage) return {};
  return platform::qt::ImageOf(Plate.DisplayImage->Picture.Data()).copy();
}

QImage TCalmPicture::Shown() const { return Held.isNull() ? Live() : Held; }

bool TCalmPicture::eventFilter(QObject* watched, QEvent* event) {
  // While a picture is held, the form's picture shows it instead of its own.
  if (watched != Picture || event->type() != QEvent::Paint || Held.isNull()) return false;
  QPainter painter(Picture);
  painter.drawImage(0, 0, Held);
  return true;
}
