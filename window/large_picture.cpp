/*
 * Keeps a separate window showing what two callbacks deliver. Open fetches picture and caption,
 * sizes the window and shows it; from then on a 33 ms timer calls Refresh, which fetches both
 * again and schedules a repaint while the window is visible. Painting reads the last fetched pair,
 * Taken and CaptionText, so the picture and its caption belong together. The factor is worked out
 * from the current size whenever it is needed, so a resize needs no handler of its own.
 */
#include "large_picture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

TLargePicture::TLargePicture(std::function<QImage()> shown, std::function<QString()> caption,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), Shown(std::move(shown)), Captioned(std::move(caption)) {
  setObjectName(QStringLiteral("largePicture"));
  setWindowTitle(QStringLiteral("Tomvelar: large picture"));
  // Qt no longer clears the window before painting, so paintEvent has to fill all of it, even with
  // no picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 200);
  QFont font = QApplication::font();
  font.setPointSizeF(font.pointSizeF() * 1.4);
  setFont(font);
  Following.setInterval(33);
  connect(&Following, &QTimer::timeout, this, [this] { Refresh(); });
  Following.start();
}

int TLargePicture::CaptionHeight() const { return fontMetrics().height() * 2; }

// Integer division gives the whole factor: a 300 by 200 picture in a room of 1920 by 1000 with a
// caption 40 high gets min(6, 960 / 200 = 4) = 4. The floor of 1 means that a picture larger than
// the room is drawn at its own size and cut off.
int TLargePicture::FactorFor(QSize room) const {
  const QImage picture = Taken.isNull() ? Shown() : Taken;
  if (picture.isNull()) return 1;
  return std::max(1, std::min(room.width() / picture.width(),
                              (room.height() - CaptionHeight()) / picture.height()));
}

void TLargePicture::Open() {
  Taken = Shown();
  CaptionText = Captioned();
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
  if (screen && !Taken.isNull()) {
    // The frame the window manager adds is not ours to use: as much as it
    // takes now, or a guess before the window was ever shown.
    const QRect area = screen->availableGeometry();
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(16, 48);
    const int k = FactorFor(area.size() - frame);
    // The width is held at the window's minimum so that the centring below works with the width
    // the window will get.
    const QSize size(std::max(Taken.width() * k, minimumWidth()),
                     Taken.height() * k + CaptionHeight());
    setGeometry(
        QRect(QPoint(0, 0), size).translated(area.center() - QRect(QPoint(), size).center()));
  }
  show();
  raise();
  activateWindow();
}

void TLargePicture::Refresh() {
  if (!isVisible()) return;
  Taken = Shown();
  CaptionText = Captioned();
  update();
}

int TLargePicture::Factor() const { return FactorFor(size()); }

QRect TLargePicture::PictureRect() const {
  if (Taken.isNull()) return {};
  const int k = Factor();
  const QSize size(Taken.width() * k, Taken.height() * k);
  const int top = std::max(0, (height() - CaptionHeight() - size.height()) / 2);
  return {QPoint((width() - size.width()) / 2, top), size};
}

void TLargePicture::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (Taken.isNull()) return;
  const QRect target = PictureRect();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(target, Taken);
  painter.setPen(Qt::white);
  // QRect::bottom() is the last row inside the picture, so the caption starts one row lower.
  painter.drawText(QRect(0, target.bottom() + 1, width(), CaptionHeight()),
                   Qt::AlignCenter | Qt::TextWordWrap, CaptionText);
}

void TLargePicture::ToggleFullScreen() {
  if (isFullScreen()) {
    showNormal();
  } else {
    showFullScreen();
  }
}

void TLargePicture::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F11) {
    ToggleFullScreen();
  } else if (event->key() == Qt::Key_Escape) {
    if (isFullScreen()) {
      showNormal();
    } else {
      close();
    }
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TLargePicture::mouseDoubleClickEvent(QMouseEvent* /*event*/) { ToggleFullScreen(); }
