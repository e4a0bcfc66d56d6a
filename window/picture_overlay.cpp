/*
 * Pointer events are passed on through callbacks as widget positions, and an outline is drawn from
 * a stored list of edges that the owner can renew just before each paint.
 */
#include "picture_overlay.h"

#include <QLine>
#include <QMouseEvent>
#include <QPainter>

TPictureOverlay::TPictureOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PictureOverlay"));
  // Without tracking, Qt sends move events only while a button is held, and hovering would go
  // unreported.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::CrossCursor);
}

void TPictureOverlay::SetOutline(std::vector<TEdge> edges) {
  Edges = std::move(edges);
  // BeforePaint may call this from inside paintEvent. The edges are then drawn by that same paint;
  // another update() would schedule a repaint after every repaint, without end.
  if (!Painting) update();
}

void TPictureOverlay::paintEvent(QPaintEvent* /*event*/) {
  Painting = true;
  if (BeforePaint) BeforePaint();
  Painting = false;
  if (Edges.empty()) return;
  std::vector<QLine> lines;
  lines.reserve(Edges.size());
  for (const TEdge& e : Edges) lines.emplace_back(e.X1, e.Y1, e.X2, e.Y2);
  QPainter painter(this);
  // White under black dashes: visible on every market colour.
  painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine, Qt::SquareCap));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void TPictureOverlay::mouseMoveEvent(QMouseEvent* event) {
  if (OnHover) OnHover(event->position().toPoint());
}

void TPictureOverlay::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnClick) OnClick(event->position().toPoint());
}

void TPictureOverlay::leaveEvent(QEvent* /*event*/) {
  if (OnHover) OnHover(std::nullopt);
}
