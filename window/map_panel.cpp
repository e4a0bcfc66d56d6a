/*
 * Lets the user set up a grid of runs over two settings, computes it in the background and draws
 * it as coloured squares. Start turns the controls into a TMapRequest, has TOutcomeMap::Make check
 * it and hands the map to a TMapRunner. A timer then calls Take, which moves finished outcomes
 * from the runner into the tally and repaints. TMapView owns neither map nor tally: it draws
 * through pointers that the panel gives it with Show, and it reports clicks as column and row. The
 * Follow timer doubles as the panel's state, being active exactly while a map counts as running.
 */
#include "map_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chart_view.h"
#include "inspector.h"
#include "lesson.h"
#include "run_export.h"
#include "text.h"

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Number(double value) { return QString::fromStdString(platform::ShortestDotDecimal(value)); }

QColor QtColour(platform::TColor colour) {
  return {static_cast<int>(platform::GetRValue(colour)),
          static_cast<int>(platform::GetGValue(colour)),
          static_cast<int>(platform::GetBValue(colour))};
}

}  // namespace

TMapView::TMapView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mapView"));
  // Without tracking, Qt sends move events only while a button is held, and the tips would not
  // follow the pointer.
  setMouseTracking(true);
  setMinimumSize(minimumSizeHint());
}

// Keeps the bare pointers, which painting and the mouse handlers use later. Both objects must
// therefore live until the next Show replaces them; null for either leaves the view blank.
void TMapView::Show(const TOutcomeMap* map, const TMapTally* tally, TMapColour colour) {
  Map = map;
  Tally = tally;
  Colour = colour;
  update();
}

// The margins grow with the font: at a line height of 16 the room below is 5.5 * 16 + 16 = 104
// pixels, for the axis numbers, the caption, the legend bar and its texts. The floor of 10 keeps
// width and height positive in a tiny window, so PointAt can divide by them.
QRectF TMapView::Plot() const {
  const double room = QFontMetrics(font()).height();
  const double left = 3 * room + QFontMetrics(font()).horizontalAdvance(QStringLiteral("0.000"));
  const double bottom = 5.5 * room + 16;
  return {left, room / 2, std::max(10.0, width() - left - room),
          std::max(10.0, height() - room / 2 - bottom)};
}

// Needs a map, which the callers check for first. With a plot 300 high and 3 rows, row 0 starts
// 100 above the bottom edge and row 2 starts 300 above it; row + 1 is used because a rectangle is
// given by its top edge.
QRectF TMapView::SquareOf(std::size_t column, std::size_t row) const {
  const QRectF plot = Plot();
  const double w = plot.width() / static_cast<double>(Map->Columns());
  const double h = plot.height() / static_cast<double>(Map->Rows());
  // The first row at the bottom, as a plot's y axis goes up.
  return {plot.left() + static_cast<double>(column) * w,
          plot.bottom() - static_cast<double>(row + 1) * h, w, h};
}

void TMapView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  if (!Map || !Tally) return;
  // Squares a little larger than their share, so no seam shows between them.
  for (std::size_t row = 0; row < Map->Rows(); ++row)
    for (std::size_t column = 0; column < Map->Columns(); ++column)
      painter.fillRect(SquareOf(column, row).adjusted(0, 0, 0.5, 0.5),
                       QtColour(MapPalette(Tally->Fraction(column, row, Colour))));
  // The frame is drawn after the squares, so it covers the half pixel by which the outermost ones
  // reach past the plot.
  const QRectF plot = Plot();
  painter.setPen(palette().color(QPalette::Text));
  painter.drawRect(plot);
  const TMapRequest& request = Map->Request();
  const QFontMetrics metrics(font());
  const double line = metrics.height();
  // The axes: their settings, and the values of as many points as their
  // numbers leave room for, the first and the last among them.
  const QRectF below(plot.left(), plot.bottom() + 2, plot.width(), line);
  // Gives the step between labelled points. Labels that need 40 pixels on squares 15 wide give
  // ceil(2.67) = 3, so of 10 columns 0, 3, 6 and 9 get a number. Clamping the step to 1 or more
  // keeps the loops below moving forward.
  const auto every = [](std::size_t count, double room, double each) {
    const auto step = static_cast<std::size_t>(std::ceil(room / std::max(each, 1.0)));
    return std::clamp<std::size_t>(step, 1, std::max<std::size_t>(count, 1));
  };
  const auto& xs = Map->XAxis();
  // All labels are spaced by the widest number, so the spacing holds wherever on the axis that
  // number stands. The extra line height in the step is the gap between neighbours.
  double widest = 0;
  for (double x : xs) widest = std::max<double>(widest, metrics.horizontalAdvance(Number(x)));
  const std::size_t xStep = every(xs.size(), widest + line, SquareOf(0, 0).width());
  for (std::size_t column = 0; column < xs.size(); column += xStep) {
    const QRectF square = SquareOf(column, 0);
    // The box is centred on the square but may be wider than it, since a number can take the room
    // of the unlabelled squares beside it.
    painter.drawText(QRectF(square.center().x() - widest, below.top(), 2 * widest, line),
                     Qt::AlignHCenter, Number(xs[column]));
  }
  const auto& ys = Map->YAxis();
  const std::size_t yStep = every(ys.size(), 1.5 * line, SquareOf(0, 0).height());
  for (std::size_t row = 0; row < ys.size(); row += yStep) {
    const QRectF square = SquareOf(0, row);
    painter.drawText(QRectF(0, square.center().y() - line / 2, plot.left() - 4, line),
                     Qt::AlignRight | Qt::AlignVCenter, Number(ys[row]));
  }
  painter.drawText(QRectF(plot.left(), below.bottom(), plot.width(), line), Qt::AlignHCenter,
                   Text(ShapeOf(request.X.Setting).Caption));
  painter.save();
  // After the turn the painter's x axis runs up the screen, so the caption's box is as wide as the
  // plot is high. The origin lies one line in from the left edge, which puts the two-line box
  // between 0 and 2 * line. The restore puts the legend back into normal coordinates.
  painter.translate(line, plot.center().y());
  painter.rotate(-90);
  painter.drawText(QRectF(-plot.height() / 2, -line, plot.height(), line * 2), Qt::AlignCenter,
                   Text(ShapeOf(request.Y.Setting).Caption));
  painter.restore();
  // The legend: the palette from the least value shown to the most, grey
  // for a point with none yet.
  const QRectF bar(plot.left(), below.bottom() + 1.5 * line, plot.width(), 12);
  // One strip per pixel: in a bar 101 wide, x runs from 0 to 100 and is divided by 100, so the
  // strips cover the palette from 0 to 1 with both ends included.
  for (int x = 0; x < static_cast<int>(bar.width()); ++x)
    painter.fillRect(QRectF(bar.left() + x, bar.top(), 1, bar.height()),
                     QtColour(MapPalette(x / std::max(1.0, bar.width() - 1))));
  painter.drawRect(bar);
  const auto [least, most] = Tally->Range(Colour);
  const QRectF under(bar.left(), bar.bottom() + 2, bar.width(), line);
  painter.drawText(under, Qt::AlignLeft, ReadableText(least));
  painter.drawText(under, Qt::AlignRight, ReadableText(most));
  painter.drawText(under, Qt::AlignHCenter, QString::fromUtf8(MapColourName(Colour)));
}

// The reverse of SquareOf: in a plot 400 wide with 8 columns, a point 125 from the left gives 2.5,
// cut to column 2. Rows count from the bottom edge upwards.
std::optional<std::pair<std::size_t, std::size_t>> TMapView::PointAt(QPointF at) const {
  if (!Map) return std::nullopt;
  const QRectF plot = Plot();
  if (!plot.contains(at)) return std::nullopt;
  const auto column = static_cast<std::size_t>((at.x() - plot.left()) / plot.width() *
                                               static_cast<double>(Map->Columns()));
  const auto row = static_cast<std::size_t>((plot.bottom() - at.y()) / plot.height() *
                                            static_cast<double>(Map->Rows()));
  // QRectF::contains accepts the edges too. A point exactly on the right edge gives 400 / 400 * 8
  // = 8, one past the last column, and the top edge does the same for rows.
  if (column >= Map->Columns() || row >= Map->Rows()) return std::nullopt;
  return std::pair(column, row);
}

void TMapView::mouseMoveEvent(QMouseEvent* event) {
  const auto point = PointAt(event->position());
  if (point && Tally)
    QToolTip::showText(event->globalPosition().toPoint(),
                       QString::fromStdString(Tally->TipAt(point->first, point->second)), this);
  else
    QToolTip::hideText();
}

void TMapView::mousePressEvent(QMouseEvent* event) {
  if (const auto point = PointAt(event->position()); point && OnClick)
    OnClick(point->first, point->second);
}

// Builds all controls under Content, which has no parent when it is made. The connections name
// Content as their context, so they end when it is destroyed; their lambdas work on this panel's
// members.
TMapPanel::TMapPanel(std::function<TRunSettings()> base,
                     std::function<void(const TRunSettings&)> open)
    : Base(std::move(base)), Open(std::move(open)), Content(new QWidget) {
  const TLesson& lesson = TLesson::Get();
  const auto tip = [&lesson](QWidget* widget, const char* command) {
    widget->setToolTip(Tip(lesson.CommandTip(QString::fromUtf8(command))));
  };
  Content->setObjectName(QStringLiteral("MapPanel"));
  auto* layout = new QVBoxLayout(Content);
  auto* intro = new QLabel(lesson.Note(QStringLiteral("mapIntro")), Content);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* axes = new QGridLayout;
  const auto axisRow = [&](int row, const QString& label, TAxisControls& axis) {
    axis.Setting = new QComboBox(Content);
    // Just the settings that IsMapAxis accepts are offered, so an index in the box is not the
    // setting's number. The number is stored as item data, which Request reads and SetRequest
    // searches for.
    for (const TSettingShape& shape : kSettingShapes)
      if (IsMapAxis(shape.Setting))
        axis.Setting->addItem(Text(shape.Caption), static_cast<int>(shape.Setting));
    tip(axis.Setting, "mapAxis");
    auto* name = new QLabel(label, Content);
    name->setBuddy(axis.Setting);
    axes->addWidget(name, row, 0);
    axes->addWidget(axis.Setting, row, 1);
    // Takes the pointer by reference, so the new field is stored straight in the axis controls.
    const auto field = [&](int column, const QString& caption, QLineEdit*& edit) {
      edit = new QLineEdit(Content);
      edit->setMinimumWidth(QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("0.0000")));
      auto* text = new QLabel(caption, Content);
      text->setBuddy(edit);
      axes->addWidget(text, row, column);
      axes->addWidget(edit, row, column + 1);
      tip(edit, "mapAxis");
      // Return starts a new map even while one is running, whereas the Go button cancels a running
      // one.
      QObject::connect(edit, &QLineEdit::returnPressed, Content, [this] { Start(); });
    };
    field(2, QStringLiteral("&from"), axis.From);
    field(4, QStringLiteral("to"), axis.To);
    field(6, QStringLiteral("step"), axis.Step);
  };
  axisRow(0, QStringLiteral("&Across"), Across);
  axisRow(1, QStringLiteral("&Up"), Up);
  Across.Setting->setObjectName(QStringLiteral("mapX"));
  Up.Setting->setObjectName(QStringLiteral("mapY"));
  layout->addLayout(axes);
  auto* runs = new QHBoxLayout;
  Seeds = new QSpinBox(Content);
  Seeds->setRange(1, 1000);
  tip(Seeds, "mapSeeds");
  Ticks = new QSpinBox(Content);
  Ticks->setRange(1, 10'000'000);
  tip(Ticks, "mapTicks");
  Colour = new QComboBox(Content);
  for (const TMapColourName& name : kMapColours)
    Colour->addItem(QString::fromUtf8(name.Name), static_cast<int>(name.Colour));
  tip(Colour, "mapColour");
  Go = new QPushButton(QStringLiteral("&Map"), Content);
  Go->setObjectName(QStringLiteral("mapGo"));
  tip(Go, "mapGo");
  const auto labelled = [&](const QString& text, QWidget* control) {
    auto* label = new QLabel(text, Content);
    label->setBuddy(control);
    runs->addWidget(label);
    runs->addWidget(control);
  };
  labelled(QStringLiteral("&seeds a point"), Seeds);
  labelled(QStringLiteral("&ticks at most"), Ticks);
  labelled(QStringLiteral("&colour by"), Colour);
  runs->addStretch();
  runs->addWidget(Go);
  layout->addLayout(runs);
  Progress = new QProgressBar(Content);
  Progress->setObjectName(QStringLiteral("mapProgress"));
  Note = new QLabel(Content);
  Note->setObjectName(QStringLiteral("mapNote"));
  Note->setWordWrap(true);
  layout->addWidget(Progress);
  layout->addWidget(Note);
  Drawing = new TMapView(Content);
  layout->addWidget(Drawing, 1);
  auto* saves = new QHBoxLayout;
  auto* picture = new QPushButton(QStringLiteral("Save map…"), Content);
  auto* table = new QPushButton(QStringLiteral("Save map data…"), Content);
  auto* command = new QPushButton(QStringLiteral("Copy command"), Content);
  tip(picture, "mapSave");
  tip(table, "mapData");
  tip(command, "mapCommand");
  saves->addWidget(picture);
  saves->addWidget(table);
  saves->addWidget(command);
  saves->addStretch();
  layout->addLayout(saves);

  // Fills the controls with the defaults of an empty request. It comes after all of them exist and
  // before the colour box is connected, so it triggers no drawing.
  SetRequest(TMapRequest{});
  QObject::connect(Go, &QPushButton::clicked, Content, [this] {
    if (Running())
      Cancel();
    else
      Start();
  });
  // Another colouring of the same runs: nothing to compute again.
  QObject::connect(Colour, &QComboBox::currentIndexChanged, Content, [this] {
    if (Runner) Drawing->Show(&Runner->Map(), Tally.get(), Colouring());
  });
  QObject::connect(picture, &QPushButton::clicked, Content, [this] { AskToSave(false); });
  QObject::connect(table, &QPushButton::clicked, Content, [this] { AskToSave(true); });
  QObject::connect(command, &QPushButton::clicked, Content, [this] {
    QGuiApplication::clipboard()->setText(Command());
    Note->setText(TLesson::Get().CommandTip(QStringLiteral("mapCommand")));
  });
  // The settings come from the map and not from an outcome, so a point can be opened before its
  // runs are done.
  Drawing->OnClick = [this](std::size_t column, std::size_t row) {
    if (Runner) Open(Runner->Map().SettingsOf(Runner->Map().FirstRunAt(column, row)));
  };
  Follow.setInterval(100);
  QObject::connect(&Follow, &QTimer::timeout, Content, [this] { Take(); });
}

// The timer stops before the runner goes, so that no Take can come in between. Resetting the
// runner here makes it end ahead of the other members, whatever their order in the class.
TMapPanel::~TMapPanel() {
  Follow.stop();
  Runner.reset();
}

TMapColour TMapPanel::Colouring() const {
  return static_cast<TMapColour>(Colour->currentData().toInt());
}

// The axis fields are passed on as typed, merely trimmed; TOutcomeMap::Make judges them and words
// the message for a bad one. Base is called each time, so the request carries the settings of that
// moment.
TMapRequest TMapPanel::Request() const {
  TMapRequest request;
  request.Base = Base();
  const auto axis = [](const TAxisControls& controls) {
    return TMapAxis{static_cast<TRunSetting>(controls.Setting->currentData().toInt()),
                    controls.From->text().trimmed().toStdString(),
                    controls.To->text().trimmed().toStdString(),
                    controls.Step->text().trimmed().toStdString()};
  };
  request.X = axis(Across);
  request.Y = axis(Up);
  request.Seeds = Seeds->value();
  request.Ticks = Ticks->value();
  request.Colour = Colouring();
  return request;
}

// The counterpart of Request, except that request.Base is left aside, as the base comes from the
// callback. A value that a box does not offer makes findData return -1, which leaves that box with
// nothing selected.
void TMapPanel::SetRequest(const TMapRequest& request) {
  const auto axis = [](TAxisControls& controls, const TMapAxis& from) {
    controls.Setting->setCurrentIndex(controls.Setting->findData(static_cast<int>(from.Setting)));
    controls.From->setText(QString::fromStdString(from.From));
    controls.To->setText(QString::fromStdString(from.To));
    controls.Step->setText(QString::fromStdString(from.Step));
  };
  axis(Across, request.X);
  axis(Up, request.Y);
  Seeds->setValue(request.Seeds);
  Ticks->setValue(request.Ticks);
  Colour->setCurrentIndex(Colour->findData(static_cast<int>(request.Colour)));
}

// Checks the request before touching anything, so a refused one returns false and leaves the
// present map, and even its running computation, as it was.
bool TMapPanel::Start() {
  TResult<TOutcomeMap> map = TOutcomeMap::Make(Request());
  if (!map) {
    // The map drawn before stays, with its data.
    Note->setText(
        QStringLiteral("The map cannot be made: %1.").arg(QString::fromStdString(map.Message)));
    return false;
  }
  // From here the old map is given up. The tally goes before the runner, because it was made from
  // the map that the runner holds.
  Follow.stop();
  Tally.reset();
  Runner = std::make_unique<TMapRunner>(std::move(*map.Value), 0);
  const TOutcomeMap& made = Runner->Map();
  // Made from the runner's own map, since the local one has been moved from. The reference stays
  // good until Runner is replaced, and Show gives the view both new pointers before it can paint
  // again.
  Tally = std::make_unique<TMapTally>(made);
  Drawing->Show(&made, Tally.get(), Colouring());
  // A progress bar counts in int while runs are 64 bits wide. Take caps its value in the same way,
  // so 3,000,000,000 runs still end at a full bar, with both numbers at INT_MAX.
  Progress->setRange(0, static_cast<int>(std::min<std::uint64_t>(made.Runs(), INT_MAX)));
  Progress->setValue(0);
  Go->setText(QStringLiteral("Cancel"));
  Note->setText(QStringLiteral("Mapping %1 worlds: %2 × %3 points, %4 a point.")
                    .arg(made.Runs())
                    .arg(made.Columns())
                    .arg(made.Rows())
                    .arg(made.Request().Seeds));
  Follow.start();
  return true;
}

// Does not wait for the threads. If some are still busy, Take leaves the timer running, Running
// stays true and the button keeps saying Cancel until a later Take finds the runner idle.
void TMapPanel::Cancel() {
  if (Runner) Runner->Cancel();
  Take();
}

bool TMapPanel::Running() const { return Follow.isActive(); }

std::uint64_t TMapPanel::Done() const { return Tally ? Tally->Done() : 0; }

std::uint64_t TMapPanel::Runs() const { return Runner ? Runner->Map().Runs() : 0; }

// Called by the timer and by Cancel. It does nothing before the first Start; afterwards Runner and
// Tally exist together, so Tally needs no check.
void TMapPanel::Take() {
  if (!Runner) return;
  // Threads still on their last run after a Cancel hand it over later.
  const bool over = Runner->Idle();
  // Whether the runner is idle was read before this loop, and the order matters: a run that
  // finished between taking the outcomes and a later check would be left behind once the timer
  // stopped.
  for (auto& [run, outcome] : Runner->Take()) Tally->Record(run, std::move(outcome));
  Progress->setValue(static_cast<int>(std::min<std::uint64_t>(Tally->Done(), INT_MAX)));
  // The view already points at this tally, so a repaint is enough to show the new outcomes.
  Drawing->update();
  if (!over) return;
  Follow.stop();
  Go->setText(QStringLiteral("&Map"));
  // The order decides the message: a failure is told first, then completion, and whatever remains
  // was cancelled, as in "Cancelled after 120 of 500 worlds."
  if (const auto failed = Runner->Failure())
    Note->setText(QStringLiteral("The map stopped: %1.").arg(QString::fromStdString(*failed)));
  else if (Tally->Complete())
    Note->setText(TLesson::Get()
                      .Note(QStringLiteral("mapDone"))
                      .replace(QStringLiteral("{runs}"), QString::number(Tally->Done())));
  else
    Note->setText(QStringLiteral("Cancelled after %1 of %2 worlds.")
                      .arg(Tally->Done())
                      .arg(Runner->Map().Runs()));
}

std::string TMapPanel::Table() const { return Tally ? Tally->Table() : std::string(); }

// Once there is a map, its own request is used and not the controls, so the command fits the
// drawing even if fields were edited since. A request that Make refuses gives an empty string.
QString TMapPanel::Command() const {
  const TResult<TOutcomeMap> map = TOutcomeMap::Make(Runner ? Runner->Map().Request() : Request());
  if (!map) return {};
  return QString::fromStdString(map.Value->Command(BatchProgram(), "map.csv"));
}

QString TMapPanel::Said() const { return Note->text(); }

// Returns an empty string on success and a message otherwise, as SaveTable does; AskToSave relies
// on this. The ending picks the format regardless of case, so "map.SVG" is saved as a drawing. A
// map still being computed can be saved as it stands.
std::string TMapPanel::SavePicture(const QString& path) {
  if (!Runner) return "Could not save \"" + path.toStdString() + "\": there is no map yet.";
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
    return SaveWidgetSvg(*Drawing, Command(), path);
  return SaveWidget(*Drawing, path);
}

std::string TMapPanel::SaveTable(const QString& path) {
  const std::string table = Table();
  if (table.empty())
    return "Could not save \"" + path.toStdString() + "\": the map is not done yet.";
  // QSaveFile writes to a temporary file and replaces the target only in commit. The conditions
  // run in order, so after a failed open or a short write commit is not reached and an existing
  // file keeps its contents.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(table.data(), static_cast<qint64>(table.size())) !=
          static_cast<qint64>(table.size()) ||
      !file.commit())
    return "Could not save \"" + path.toStdString() + "\": " + file.errorString().toStdString() +
           ".";
  return {};
}

void TMapPanel::AskToSave(bool table) {
  const QString path = QFileDialog::getSaveFileName(
      Content, table ? QStringLiteral("Save map data") : QStringLiteral("Save map"),
      QDir::current().filePath(table ? QStringLiteral("tomvelar-map.csv")
                                     : QStringLiteral("tomvelar-map.png")),
      table ? QStringLiteral("CSV tables (*.csv)")
            : QStringLiteral("PNG pictures (*.png);;SVG drawings (*.svg)"));
  // The path is empty when the user cancels the dialog; the note then stays as it was.
  if (path.isEmpty()) return;
  const std::string failed = table ? SaveTable(path) : SavePicture(path);
  Note->setText(failed.empty() ? QStringLiteral("Saved %1.").arg(path)
                               : QString::fromStdString(failed));
}
