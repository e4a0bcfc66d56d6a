/*
 * Decides at each tick whether the watched widget paints the form's live picture or a held copy of
 * it. Ticked() asks Rule whether the map alternates and whether a new picture is due, and stores
 * the copy in Held. While Held is not null, the event filter paints it and swallows the widget's
 * own paint event.
 */
#include "calm_picture.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "facsSteer.h"
#include "qt_controls.h"

TCalmPicture::TCalmPicture(const TMovePlate& plate) : Plate(plate) { Clock.start(); }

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
  Rule.SetUp();
  Held = QImage();
}

void TCalmPicture::Ticked() {
  const bool anew = Plate.HasRun() && Rule.Ticked(Plate.World(), Clock.elapsed());
  if (!Alternating()) {
    Held = QImage();
    return;
  }
  if (!IsCalm) {
    if (!Told && OnFlashing) OnFlashing();
    // Stays set through SetUp() and SetCalm(), so OnFlashing is called at most once per object.
    Told = true;
    return;
  }
  if (anew || Held.isNull()) {
    // This picture was taken because none was held, not because the rule called for it, so the
    // rule is given its time.
    if (!anew) Rule.Taken(Clock.elapsed());
    Held = Live();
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
