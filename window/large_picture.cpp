/*
 * A timer asks the callback for a fresh image about every 33 ms while the widget is visible and
 * requests a repaint; painting then reads the stored image alone, so the scale and the position
 * are worked out from the same picture.
 */
#include "large_picture.h"

#include <QPainter>
#include <algorithm>

TLargePicture::TLargePicture(std::function<QImage()> shown, QWidget* parent)
    : QWidget(parent), Shown(std::move(shown)) {
  setObjectName(QStringLiteral("largePicture"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 200);
  setToolTip(QStringLiteral(
      "The picture for the projector: the form's picture at the largest whole scale that fits. "
      "Float the panel and maximise it to fill a screen."));
  Following.setInterval(33);
  connect(&Following, &QTimer::timeout, this, [this] { Refresh(); });
  Following.start();
}

void TLargePicture::Refresh() {
  if (!isVisible()) return;
  Taken = Shown();
  update();
}

int TLargePicture::Factor() const {
  if (Taken.isNull()) return 1;
  // Integer division rounds each ratio down: a 640 by 480 widget and a 200 by 200 picture give
  // min(3, 2) = 2. A picture larger than the widget gives 0, which is raised to 1, so its edges
  // are cut off.
  return std::max(1, std::min(width() / Taken.width(), height() / Taken.height()));
}

void TLargePicture::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (Taken.isNull()) return;
  const int k = Factor();
  const QSize size(Taken.width() * k, Taken.height() * k);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(target, Taken);
}
