#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "cell_inspection.h"

/// A transparent layer over the drawing area: it reports where the pointer
/// hovers and clicks, in pixels of the picture, and draws an outline over the
/// picture without touching the picture itself.
class TPictureOverlay : public QWidget {
 public:
  explicit TPictureOverlay(QWidget* parent);

  /// The pointer moved to a pixel, or left the picture (nothing).
  std::function<void(std::optional<QPoint>)> OnHover;
  /// The left button was pressed on a pixel.
  std::function<void(QPoint)> OnClick;

  /// Called before each paint, to bring the outline up to date.
  std::function<void()> BeforePaint;
  /// The edges to draw; empty for none.
  void SetOutline(std::vector<TEdge> edges);
  const std::vector<TEdge>& Outline() const { return Edges; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::vector<TEdge> Edges;
  bool Painting = false;
};
