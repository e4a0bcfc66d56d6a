#pragma once

#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "map_runner.h"
#include "outcome_map.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

/// The drawing of an outcome map: a square per point of the two axes in
/// the colour of its value (MapPalette), a legend of the values below, the
/// axes' settings and ends; a point's settings and outcomes under the
/// pointer; a click names the point.
class TMapView : public QWidget {
 public:
  explicit TMapView(QWidget* parent = nullptr);

  /// Shows `map`'s points as far as `tally` has them, coloured by `colour`.
  void Show(const TOutcomeMap* map, const TMapTally* tally, TMapColour colour);
  /// The point under `at` (column, row), if any.
  std::optional<std::pair<std::size_t, std::size_t>> PointAt(QPointF at) const;
  /// The square a point is drawn in.
  QRectF SquareOf(std::size_t column, std::size_t row) const;

  std::function<void(std::size_t column, std::size_t row)> OnClick;

  QSize sizeHint() const override { return {420, 420}; }
  QSize minimumSizeHint() const override { return {240, 240}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRectF Plot() const;

  const TOutcomeMap* Map = nullptr;
  const TMapTally* Tally = nullptr;
  TMapColour Colour = TMapColour::Hhi;
};

/// View > Map: where worlds end up over two settings. The user picks the
/// two settings, their ranges and steps, the seeds per point and the most
/// ticks; the runs go on the window's threads, drawn point by point as they
/// finish, with progress and Cancel, the form ticking on meanwhile. A click
/// on a point opens its world in the form (its first seed), ready to run.
/// The map saves as a picture (PNG, SVG) and its data as the outcome table
/// tomvelar-batch --until-settled --outcomes writes; Copy command gives that
/// command.
class TMapPanel {
 public:
  /// `base` gives the settings of the world now (the other settings of a
  /// map); `open` opens a point's world in the form.
  TMapPanel(std::function<TRunSettings()> base, std::function<void(const TRunSettings&)> open);
  ~TMapPanel();

  QWidget* Panel() const { return Content; }

  /// The request the controls make.
  TMapRequest Request() const;
  /// Puts a request into the controls.
  void SetRequest(const TMapRequest& request);
  /// Starts the map the controls ask for; false, with the reason in the
  /// panel, when it cannot be made.
  bool Start();
  void Cancel();
  /// From Start until every thread has stopped and its runs are drawn.
  bool Running() const;
  /// The runs done and in all.
  std::uint64_t Done() const;
  std::uint64_t Runs() const;
  /// The outcome table of the map, as the batch runner writes it (all runs
  /// done); empty before.
  std::string Table() const;
  /// The batch runner's command for the map.
  QString Command() const;
  /// What the panel says of the map (a reason, the progress).
  QString Said() const;
  TMapView& View() const { return *Drawing; }

  /// Saves the map as PNG or SVG, and its table as CSV; the message when
  /// that failed (empty when it did not).
  std::string SavePicture(const QString& path);
  std::string SaveTable(const QString& path);

 private:
  void Take();
  void AskToSave(bool table);
  TMapColour Colouring() const;

  std::function<TRunSettings()> Base;
  std::function<void(const TRunSettings&)> Open;
  QWidget* Content = nullptr;
  struct TAxisControls {
    QComboBox* Setting;
    QLineEdit* From;
    QLineEdit* To;
    QLineEdit* Step;
  };
  TAxisControls Across{};
  TAxisControls Up{};
  QSpinBox* Seeds = nullptr;
  QSpinBox* Ticks = nullptr;
  QComboBox* Colour = nullptr;
  QPushButton* Go = nullptr;
  QProgressBar* Progress = nullptr;
  QLabel* Note = nullptr;
  TMapView* Drawing = nullptr;
  std::unique_ptr<TMapRunner> Runner;
  std::unique_ptr<TMapTally> Tally;
  QTimer Follow;
};
