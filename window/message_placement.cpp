#include "message_placement.h"

#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "facsSteer.h"
#include "qt_controls.h"
#include "qt_form.h"

void PlaceBesidePanel(QWidget& box, const TMovePlate& plate, const platform::qt::TQtForm& form) {
  const QWidget* panel = form.WidgetOf(plate.Panel1);
  const QWidget* picture = form.WidgetOf(plate.ZeichenPanel);
  const QWidget* fields = form.WidgetOf(plate.GroupBox1);
  const QScreen* screen = form.MainWindow()->screen();
  if (!panel || !picture || !fields || !screen || !panel->isVisible()) return;
  using platform::qt::ScreenRect;
  const QRect around = ScreenRect(*panel);
  const QRect drawing = ScreenRect(*picture);
  const QRect settings = ScreenRect(*fields);
  const QRect area = screen->availableGeometry();
  box.adjustSize();
  const QSize size = box.size();
  constexpr int kGap = 12;
  const int centred = drawing.left() + (drawing.width() - size.width()) / 2;
  // Never over the fields the message is about: right of the panel of
  // controls, else left of it, else over the picture left of the fields,
  // else over the picture below them. The first place on the screen wins.
  const QPoint places[] = {
      {around.right() + kGap, around.top()},
      {around.left() - kGap - size.width(), around.top()},
      {std::min(centred, settings.left() - kGap - size.width()),
       drawing.top() + (drawing.height() - size.height()) / 2},
      {std::clamp(centred, area.left(), std::max(area.left(), area.right() + 1 - size.width())),
       settings.bottom() + kGap},
  };
  QPoint place = places[std::size(places) - 1];
  for (const QPoint& p : places) {
    const QRect rect(p, size);
    if (area.contains(rect) && !rect.intersects(settings)) {
      place = p;
      break;
    }
  }
  place.setX(
      std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
  place.setY(
      std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  box.move(place);
}
