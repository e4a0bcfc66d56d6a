#include "lab_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "batch_options.h"
#include "facsSteer.h"
#include "market_stats.h"
#include "qt_form.h"
#include "run_export.h"
#include "run_file.h"
#include "setting_values.h"
#include "window_options.h"

namespace {

/// How often the status bar and the panels show the latest values.
constexpr int kRefreshMs = 250;

QAction* AddEntry(QMenu& menu, const QString& text, const QKeySequence& shortcut,
                  std::function<void()> handler) {
  QAction* action = menu.addAction(text);
  action->setShortcut(shortcut);
  QObject::connect(action, &QAction::triggered, action,
                   [handler = std::move(handler)] { handler(); });
  return action;
}

QLabel* StatusField(QStatusBar& bar, const QString& name) {
  auto* label = new QLabel(&bar);
  label->setObjectName(name);
  label->setContentsMargins(6, 0, 6, 0);
  bar.addPermanentWidget(label);
  return label;
}

/// A message box that does not hold the run while it is open, to be shown.
QMessageBox& InfoBox(QWidget& parent, const QString& title, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, &parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  return *box;
}

}  // namespace

TLabWindow::TLabWindow(TMovePlate& plate, platform::qt::TQtForm& form)
    : Plate(plate), Form(form), Inspect(plate, form), Plotting(plate, Log), Replaying(plate) {
  BuildMenus();
  BuildStatusBar();
  FollowTheRun();
  Form.PlaceMessage = [this](QMessageBox& box) { PlaceBesidePanel(box); };

  // Enter in either field does what "new Setup" does.
  for (const platform::TEdit* edit : {&Plate.Edit_anzAg, &Plate.Edit_size}) {
    if (auto* line = qobject_cast<QLineEdit*>(Form.WidgetOf(*edit))) {
      QObject::connect(line, &QLineEdit::returnPressed, line,
                       [this] { Form.Call([this] { Plate.B_setup.Click(); }); });
    }
  }

  Clock.start();
  Refresher = new QTimer(&Main());
  Refresher->setInterval(kRefreshMs);
  QObject::connect(Refresher, &QTimer::timeout, Refresher, [this] {
    RefreshStatus();
    Inspect.Refresh();
  });
  Refresher->start();
}

TLabWindow::~TLabWindow() {
  Refresher->stop();
  if (DataWatch) DataWatch->stop();
  DataSave.reset();  // cancels a save under way
  // The dock outlives this window's parts and says when it is hidden.
  QObject::disconnect(PlotsShown);
  Form.PlaceMessage = nullptr;
}

QMainWindow& TLabWindow::Main() const { return *Form.MainWindow(); }

void TLabWindow::Show() {
  Form.Show();
  UpdateRunActions();
}

void TLabWindow::ShowPlots() {
  PlotsPanel->show();
  PlotsPanel->raise();
}

void TLabWindow::BuildMenus() {
  QMainWindow& main = Main();
  QMenuBar& bar = *main.menuBar();
  // Menus and status bar speak in the desktop's font; the form keeps its own.
  bar.setFont(QApplication::font());

  QMenu& file = *bar.addMenu(QStringLiteral("&File"));
  OpenRunEntry = AddEntry(file, QStringLiteral("&Open run…"), QKeySequence(Qt::CTRL | Qt::Key_O),
                          [this] { AskToOpenRun(); });
  SaveRunEntry = AddEntry(file, QStringLiteral("Save &run…"), QKeySequence(Qt::CTRL | Qt::Key_R),
                          [this] { AskToSave(TSaved::Run); });
  CopyCommandEntry =
      AddEntry(file, QStringLiteral("Copy co&mmand"),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CopyCommand(); });
  file.addSeparator();
  SavePictureEntry =
      AddEntry(file, QStringLiteral("Save &picture…"), QKeySequence(Qt::CTRL | Qt::Key_S),
               [this] { AskToSave(TSaved::Picture); });
  SaveCellsEntry =
      AddEntry(file, QStringLiteral("Save &cells…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
               [this] { AskToSave(TSaved::Cells); });
  SavePlotEntry = AddEntry(file, QStringLiteral("Save p&lot…"), QKeySequence(),
                           [this] { AskToSave(TSaved::Plot); });
  SaveDataEntry = AddEntry(file, QStringLiteral("Save &data…"), QKeySequence(Qt::CTRL | Qt::Key_D),
                           [this] { AskToSave(TSaved::Data); });
  SaveSummaryEntry = AddEntry(file, QStringLiteral("Save plot d&ata…"), QKeySequence(),
                              [this] { AskToSave(TSaved::Summary); });
  file.addSeparator();
  AddEntry(file, QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
           [this] { Main().close(); });

  QMenu& run = *bar.addMenu(QStringLiteral("&Run"));
  StartStop = AddEntry(run, QStringLiteral("&Start / Stop"), QKeySequence(Qt::Key_F5),
                       [this] { Form.Call([this] { Plate.B_stop.Click(); }); });
  StepOnce = AddEntry(run, QStringLiteral("S&tep"), QKeySequence(Qt::Key_F6), [this] { Step(); });
  AddEntry(run, QStringLiteral("&New Setup"), QKeySequence(Qt::CTRL | Qt::Key_N),
           [this] { Form.Call([this] { Plate.B_setup.Click(); }); });
  run.addSeparator();
  QMenu& speed = *run.addMenu(QStringLiteral("S&peed"));
  auto* speeds = new QActionGroup(&speed);
  for (std::size_t i = 0; i < kRunSpeeds.size(); ++i) {
    QAction* action =
        AddEntry(speed, QString::fromUtf8(kRunSpeeds[i].Name),
                 QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))),
                 [this, i] { SetSpeed(i); });
    action->setCheckable(true);
    action->setChecked(i == SpeedIndex);
    speeds->addAction(action);
    Speeds[i] = action;
  }
  run.addSeparator();
  SeedEntry = AddEntry(run, QStringLiteral("Seed for next setup…"), QKeySequence(),
                       [this] { AskForSeed(); });

  QMenu& view = *bar.addMenu(QStringLiteral("&View"));
  Panels = std::make_unique<TDockPanels>(main, view, Form.DesignClientSize());
  InspectorPanel = Panels->Add(QStringLiteral("Inspector"), QStringLiteral("Inspector"),
                               Inspect.Panel(), QKeySequence(Qt::CTRL | Qt::Key_I));
  PlotsPanel = Panels->Add(QStringLiteral("Plots"), QStringLiteral("Plots"), Plotting.Panel(),
                           QKeySequence(Qt::CTRL | Qt::Key_P));
  // The plots are saved as shown: only while they are.
  SavePlotEntry->setEnabled(false);
  PlotsShown = QObject::connect(PlotsPanel, &QDockWidget::visibilityChanged, SavePlotEntry,
                                [this](bool visible) {
                                  SavePlotEntry->setEnabled(visible);
                                  Plotting.Refresh();
                                });

  QMenu& help = *bar.addMenu(QStringLiteral("&Help"));
  AddEntry(help, QStringLiteral("&Command line"), QKeySequence(Qt::Key_F1),
           [this] { ShowUsage(); });
  AddEntry(help, QStringLiteral("&About Tomvelar"), QKeySequence(), [this] { ShowAbout(); });
}

void TLabWindow::BuildStatusBar() {
  QStatusBar& bar = *Main().statusBar();
  bar.setFont(QApplication::font());
  TickText = StatusField(bar, QStringLiteral("tick"));
  RateText = StatusField(bar, QStringLiteral("rate"));
  MarketsText = StatusField(bar, QStringLiteral("markets"));
  SeedText = StatusField(bar, QStringLiteral("seed"));
  ReplayText = StatusField(bar, QStringLiteral("replay"));
  ReplayText->hide();
  Inspect.OnHoverText = [this](const QString& text) {
    if (text.isEmpty()) {
      Main().statusBar()->clearMessage();
    } else {
      Main().statusBar()->showMessage(text);
    }
  };
}

void TLabWindow::FollowTheRun() {
  Following.push_back(Plate.SetUpDone.Join([this] {
    Rate.Restart();
    Log.SetUp(Plate);
    Replaying.SetUp();
    Inspect.SetUp();
    Plotting.SetUp();
    RefreshStatus();
  }));
  Following.push_back(Plate.Ticked.Join([this] {
    // The journal records what the tick used before the replay moves the
    // scroll bars for the next one.
    Rate.Ticked(Clock.nsecsElapsed());
    Log.Ticked(Plate);
    Inspect.Ticked();
    Plotting.Ticked();
    Replaying.Ticked();
  }));
  Replaying.OnEnded = [this](const std::string& why) {
    Main().statusBar()->showMessage(
        QStringLiteral("Replay of %1 ended: %2.")
            .arg(QString::fromStdString(Replaying.Name()), QString::fromStdString(why)),
        10000);
    RefreshStatus();
  };
  Inspect.OnSelect = [this] {
    InspectorPanel->show();
    InspectorPanel->raise();
    Inspect.Refresh();
  };
  // After the form, which joined first and starts or stops its timer.
  Following.push_back(Plate.Timer1.StateChanged.Join([this] { UpdateRunActions(); }));
}

void TLabWindow::UpdateRunActions() {
  // Started, stopped or at another speed: the rate is measured anew.
  Rate.Restart();
  StepOnce->setEnabled(!Plate.Timer1.Enabled());
  RefreshStatus();
}

void TLabWindow::SetSpeed(std::size_t index) {
  if (index >= kRunSpeeds.size()) return;
  SpeedIndex = index;
  Speeds[index]->setChecked(true);
  Plate.Timer1.Interval = kRunSpeeds[index].IntervalMs;
  Plate.Timer1.StateChanged();
}

void TLabWindow::Step() {
  if (Plate.Timer1.Enabled()) return;
  Form.Call([this] { Plate.Timer1Timer(); });
  RefreshStatus();
  Inspect.Refresh();
}

void TLabWindow::RefreshStatus() {
  const std::uint32_t steps = Plate.StepCount;
  const bool running = Plate.Timer1.Enabled();
  std::vector<TMarketRow> rows;
  MarketRowsOf(Plate, rows);
  const int active = Summarize(rows).ActiveMarkets;
  // The last tick's number, as the timesteps box and the tables count it.
  TickText->setText(steps > 0 ? QStringLiteral("tick %1").arg(steps - 1)
                              : QStringLiteral("tick –"));
  const std::optional<double> rate = Rate.PerSecond(Clock.nsecsElapsed());
  RateText->setText(!running ? QStringLiteral("stopped")
                    : rate   ? QStringLiteral("%1 ticks/s").arg(qRound(*rate))
                             : QStringLiteral("– ticks/s"));
  MarketsText->setText(active == 1 ? QStringLiteral("1 market with customers")
                                   : QStringLiteral("%1 markets with customers").arg(active));
  SeedText->setText(QStringLiteral("seed %1").arg(Plate.SetupSeed));
  ReplayText->setVisible(Replaying.Active());
  if (Replaying.Active()) {
    const auto left = static_cast<qulonglong>(Replaying.Left());
    ReplayText->setText(QStringLiteral("replaying %1: %2 %3 to come")
                            .arg(QString::fromStdString(Replaying.Name()))
                            .arg(left)
                            .arg(left == 1 ? QStringLiteral("change") : QStringLiteral("changes")));
  }
}

bool TLabWindow::SetNextSeed(const QString& text) {
  const TSettingRead<std::uint32_t> seed = ReadSeed(text.toStdString());
  if (!seed.Value) {
    Plate.ShowMessage("seed for next setup: " + seed.Message + ".");
    return false;
  }
  Plate.RandomGen.State = *seed.Value;
  Main().statusBar()->showMessage(
      QStringLiteral("The next setup starts from seed %1.").arg(*seed.Value), 5000);
  return true;
}

void TLabWindow::AskForSeed() {
  QInputDialog dialog(&Main());
  dialog.setWindowTitle(QStringLiteral("Seed for next setup"));
  dialog.setLabelText(QStringLiteral("Generator state for the next setup (0 to 4294967295):"));
  dialog.setTextValue(QString::number(Plate.RandomGen.State));
  if (dialog.exec() == QDialog::Accepted) SetNextSeed(dialog.textValue());
}

bool TLabWindow::Saved(const std::string& error, const QString& what, const QString& path) {
  if (!error.empty()) {
    Plate.ShowMessage(error);
    return false;
  }
  Main().statusBar()->showMessage(QStringLiteral("Saved the %1 as %2.").arg(what, path), 5000);
  return true;
}

bool TLabWindow::SavePictureAs(const QString& path) {
  return Saved(SavePicture(Plate, path), QStringLiteral("picture"), path);
}

bool TLabWindow::SaveCellsAs(const QString& path) {
  return Saved(SaveCells(Plate, path), QStringLiteral("cells"), path);
}

bool TLabWindow::SavePlotAs(const QString& path) {
  Plotting.Refresh();
  return Saved(SaveWidget(*PlotsPanel->widget(), path), QStringLiteral("plots"), path);
}

void TLabWindow::AskToSave(TSaved what) {
  struct TSaveKind {
    const char* Title;
    const char* Suffix;
    const char* Extension;
    const char* Filter;
  };
  static constexpr TSaveKind kinds[] = {
      {"Save picture", "", "png", "PNG pictures (*.png)"},
      {"Save cells", "", "csv", "CSV tables (*.csv)"},
      {"Save plot", "-plots", "png", "PNG pictures (*.png)"},
      {"Save run", "-run", "csv", "Run files (*.csv)"},
      {"Save data", "-data", "csv", "CSV tables (*.csv)"},
      {"Save plot data", "-summary", "csv", "CSV tables (*.csv)"},
  };
  const TSaveKind& kind = kinds[static_cast<std::size_t>(what)];
  // The run as it stands now: it goes on ticking while the user picks a name.
  const std::optional<TRunSnapshot> run = Snapshot();
  const QString name = QStringLiteral("tomvelar-seed%1-ticks%2%3.%4")
                           .arg(Plate.SetupSeed)
                           .arg(Plate.StepCount)
                           .arg(QString::fromUtf8(kind.Suffix), QString::fromUtf8(kind.Extension));
  const QString path =
      QFileDialog::getSaveFileName(&Main(), QString::fromUtf8(kind.Title),
                                   QDir::current().filePath(name), QString::fromUtf8(kind.Filter));
  if (path.isEmpty()) return;
  switch (what) {
    case TSaved::Picture:
      SavePictureAs(path);
      break;
    case TSaved::Cells:
      SaveCellsAs(path);
      break;
    case TSaved::Plot:
      SavePlotAs(path);
      break;
    case TSaved::Run:
      SaveRunFile(path, run);
      break;
    case TSaved::Data:
    case TSaved::Summary:
      StartDataSave(path, what, run);
      break;
  }
}

std::optional<TLabWindow::TRunSnapshot> TLabWindow::Snapshot() const {
  if (!Log.HasRun()) return std::nullopt;
  return TRunSnapshot{ScheduleOf(Log), Plate.StepCount};
}

bool TLabWindow::SaveRunAs(const QString& path) { return SaveRunFile(path, Snapshot()); }

bool TLabWindow::SaveRunFile(const QString& path, const std::optional<TRunSnapshot>& run) {
  return Saved(run ? SaveRun(run->Schedule, path) : NoRunToSave(path), QStringLiteral("run"), path);
}

QString TLabWindow::CopyCommand() {
  const std::optional<TRunSnapshot> run = Snapshot();
  if (!run) return {};
  const QString command = QString::fromStdString(BatchCommand(run->Schedule, run->Ticks));
  QGuiApplication::clipboard()->setText(command);
  Main().statusBar()->showMessage(
      QStringLiteral("Copied the tomvelar-batch command that gives the run's %1 ticks so far.")
          .arg(run->Ticks),
      5000);
  return command;
}

bool TLabWindow::SaveDataAs(const QString& path) {
  return StartDataSave(path, TSaved::Data, Snapshot());
}

bool TLabWindow::SaveSummaryAs(const QString& path) {
  return StartDataSave(path, TSaved::Summary, Snapshot());
}

bool TLabWindow::StartDataSave(const QString& path, TSaved table,
                               const std::optional<TRunSnapshot>& run) {
  if (!run) return Saved(NoRunToSave(path), QStringLiteral("data"), path);
  if (DataSave) {
    Plate.ShowMessage("Could not save \"" + path.toStdString() + "\": the data of \"" +
                      DataSave->Path() + "\" are still being saved.");
    return false;
  }
  // The batch runner's run of the journal, up to the tick asked at.
  TSweepRequest request;
  request.Values[TRequestField::Ticks] = std::to_string(run->Ticks);
  if (table == TSaved::Summary) request.Values[TRequestField::Summary] = "";
  request.Schedule = run->Schedule;
  TBatchArgs checked = CheckSweepRequest(request, TNaming::Options);
  if (!checked.Options)  // more ticks than tomvelar-batch --ticks takes
    return Saved("Could not save \"" + path.toStdString() + "\": " + checked.Error + ".",
                 QStringLiteral("data"), path);
  DataSave = std::make_unique<TBackgroundTable>(std::move(*checked.Options), path.toStdString());

  DataProgress = new QProgressDialog(QStringLiteral("Saving %1…").arg(path),
                                     QStringLiteral("Cancel"), 0, 1000, &Main());
  DataProgress->setWindowTitle(table == TSaved::Summary ? QStringLiteral("Save plot data")
                                                        : QStringLiteral("Save data"));
  // Closed by hand it only hides: it goes when the save is over.
  DataProgress->setWindowModality(Qt::NonModal);
  DataProgress->setMinimumDuration(300);
  DataProgress->setAutoClose(false);
  DataProgress->setAutoReset(false);
  PlaceBesidePanel(*DataProgress);
  // Cancel and closing the dialog both cancel the save.
  QObject::connect(DataProgress, &QProgressDialog::canceled, DataProgress, [this] {
    if (DataSave) DataSave->Cancel();
  });
  DataWatch = new QTimer(&Main());
  DataWatch->setInterval(50);
  QObject::connect(DataWatch, &QTimer::timeout, DataWatch, [this] { FollowDataSave(); });
  DataWatch->start();
  SaveDataEntry->setEnabled(false);
  SaveSummaryEntry->setEnabled(false);
  return true;
}

void TLabWindow::FollowDataSave() {
  const std::uint64_t total = std::max<std::uint64_t>(DataSave->Total(), 1);
  DataProgress->setValue(static_cast<int>(DataSave->Done() * 1000 / total));
  if (!DataSave->Finished()) return;
  const std::unique_ptr<TBackgroundTable> save = std::move(DataSave);
  DataWatch->deleteLater();
  DataWatch = nullptr;
  DataProgress->hide();
  DataProgress->deleteLater();
  DataProgress = nullptr;
  SaveDataEntry->setEnabled(true);
  SaveSummaryEntry->setEnabled(true);
  const QString path = QString::fromStdString(save->Path());
  const std::string error = save->Error();
  if (save->End() == TBatchEnd::Stopped) {
    Main().statusBar()->showMessage(QStringLiteral("Saving %1 was cancelled.").arg(path), 5000);
  } else {
    Saved(error.empty() ? error : "Could not save the data: " + error + ".", QStringLiteral("data"),
          path);
  }
}

void TLabWindow::Replay(const TRunSchedule& schedule, const std::string& name) {
  Replaying.Arm(schedule, name);
}

bool TLabWindow::OpenRun(const QString& path) {
  const std::string file = path.toStdString();
  TRunFileRead read = ReadRunFile(file);
  std::string error = read.Error;
  if (read.Schedule) error = CheckReplayable(*read.Schedule, RunFileName(file));
  if (!error.empty()) {
    Plate.ShowMessage("Could not open the run: " + error + ".");
    return false;
  }
  Replaying.Stop("another run file was opened");
  Form.Call([&] {
    ApplySchedule(Plate, *read.Schedule);
    Replay(*read.Schedule, RunFileName(file));
    Plate.B_setupClick();
  });
  if (!Replaying.Active()) Replaying.Stop("the setup failed");
  RefreshStatus();
  return true;
}

void TLabWindow::AskToOpenRun() {
  const QString path =
      QFileDialog::getOpenFileName(&Main(), QStringLiteral("Open run"), QDir::currentPath(),
                                   QStringLiteral("Run files (*.csv);;All files (*)"));
  if (!path.isEmpty()) OpenRun(path);
}

void TLabWindow::PlaceBesidePanel(QWidget& box) const {
  const QWidget* panel = Form.WidgetOf(Plate.Panel1);
  const QWidget* picture = Form.WidgetOf(Plate.ZeichenPanel);
  const QWidget* fields = Form.WidgetOf(Plate.GroupBox1);
  const QScreen* screen = Main().screen();
  if (!panel || !picture || !fields || !screen || !panel->isVisible()) return;
  const auto global = [](const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  };
  const QRect around = global(panel);
  const QRect drawing = global(picture);
  const QRect settings = global(fields);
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

void TLabWindow::ShowUsage() {
  // Preformatted: the usage is a table in columns, which wrapping would break.
  QMessageBox& box = InfoBox(
      Main(), QStringLiteral("Command line"),
      QStringLiteral("<pre>%1</pre>").arg(QString::fromUtf8(WindowUsage()).toHtmlEscaped()));
  box.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  box.show();
}

void TLabWindow::ShowAbout() {
  InfoBox(Main(), QStringLiteral("About Tomvelar"),
          QStringLiteral("Tomvelar: markets competing in space under economies of scale.\n\n"
                         "Every tick each cell buys where price plus travel cost is lowest, and "
                         "each market reprices from its customers: price = cost × n^(1 − scale)."))
      .show();
}
