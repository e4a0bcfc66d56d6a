/*
 * Carries out the File menu's saves of the run. A menu entry goes through AskToSave, which asks
 * for a path, while the public methods ending in As take the path directly; both end in the same
 * helpers. Whatever depends on the run's history works from a TRunSnapshot, so schedule and tick
 * count belong to the same moment. Tables are written in the background: StartDataSave sets up
 * DataSave, a progress dialog and a timer, and FollowDataSave polls them and clears all three at
 * the end. AddEntries has to run before FollowPlots and before a data save, as both use the menu
 * actions, and FollowPlots before SavePlotAs, which reads PlotsDock.
 */
#include "run_saving.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "batch_options.h"
#include "facsSteer.h"
#include "run_export.h"
#include "run_file.h"

TRunSaving::TRunSaving(TMovePlate& plate, QMainWindow& main, const TRunJournal& journal,
                       TPlotsPanel& plots, std::function<void(QWidget&)> place)
    : Plate(plate), Main(main), Log(journal), Plotting(plots), Place(std::move(place)) {}

TRunSaving::~TRunSaving() {
  // The plots' dock outlives this and the plots: when the window closes, it
  // still says it is hidden.
  QObject::disconnect(PlotsShown);
  // The timer is a child of the main window, not of this object, and its handler captures `this`.
  // Stopping it here keeps a later timeout from calling into a destroyed object.
  if (DataWatch) DataWatch->stop();
  DataSave.reset();  // cancels a save under way
}

void TRunSaving::AddEntries(QMenu& file, const TEntryMaker& add) {
  SaveRunEntry = add(file, QStringLiteral("Save &run…"), QKeySequence(Qt::CTRL | Qt::Key_R),
                     [this] { AskToSave(TSaved::Run); });
  CopyCommandEntry = add(file, QStringLiteral("Copy co&mmand"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CopyCommand(); });
  file.addSeparator();
  SavePictureEntry = add(file, QStringLiteral("Save &picture…"), QKeySequence(Qt::CTRL | Qt::Key_S),
                         [this] { AskToSave(TSaved::Picture); });
  SaveCellsEntry =
      add(file, QStringLiteral("Save &cells…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
          [this] { AskToSave(TSaved::Cells); });
  SavePlotEntry =
      add(file, QStringLiteral("Save p&lot…"), QKeySequence(), [this] { AskToSave(TSaved::Plot); });
  SaveDataEntry = add(file, QStringLiteral("Save &data…"), QKeySequence(Qt::CTRL | Qt::Key_D),
                      [this] { AskToSave(TSaved::Data); });
  SaveSummaryEntry = add(file, QStringLiteral("Save plot d&ata…"), QKeySequence(),
                         [this] { AskToSave(TSaved::Summary); });
}

void TRunSaving::FollowPlots(QDockWidget& plots) {
  PlotsDock = &plots;
  // The plots are saved as shown: only while they are.
  SavePlotEntry->setEnabled(false);
  // SavePlotEntry is the connection's context, so the connection also ends if the action is
  // deleted first. The handle is kept for the destructor, which has to cut it by hand.
  PlotsShown = QObject::connect(&plots, &QDockWidget::visibilityChanged, SavePlotEntry,
                                [this](bool visible) {
                                  SavePlotEntry->setEnabled(visible);
                                  Plotting.Refresh();
                                });
}

// The common end of the saves: a non-empty `error` is shown as a message over the plate and gives
// false, an empty one is a success and is noted in the status bar for five seconds.
bool TRunSaving::Saved(const std::string& error, const QString& what, const QString& path) {
  if (!error.empty()) {
    Plate.ShowMessage(error);
    return false;
  }
  // Both texts go in with a single arg call, so a path that itself contains "%1" or "%2" is left
  // as it is.
  Main.statusBar()->showMessage(QStringLiteral("Saved the %1 as %2.").arg(what, path), 5000);
  return true;
}

bool TRunSaving::SavePictureAs(const QString& path) {
  return Saved(SavePicture(Plate, path), QStringLiteral("picture"), path);
}

bool TRunSaving::SaveCellsAs(const QString& path) {
  return Saved(SaveCells(Plate, path), QStringLiteral("cells"), path);
}

// The ending of `path` picks the format: .svg in upper or lower case gives the captioned drawing,
// anything else a PNG. Only the SVG needs a run, since its caption is made from the schedule and
// ticks; a PNG can be saved before the first setup.
bool TRunSaving::SavePlotAs(const QString& path) {
  Plotting.Refresh();
  QWidget& plots = *PlotsDock->widget();
  if (!path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
    return Saved(SaveWidget(plots, path), QStringLiteral("plots"), path);
  const std::optional<TRunSnapshot> run = Snapshot();
  if (!run) return Saved(NoRunToSave(path), QStringLiteral("plots"), path);
  return Saved(SaveWidgetSvg(plots, RunCaption(run->Schedule, run->Ticks), path),
               QStringLiteral("plots"), path);
}

void TRunSaving::AskToSave(TSaved what) {
  struct TSaveKind {
    const char* Title;
    const char* Suffix;
    const char* Extension;
    const char* Filter;
  };
  // Indexed by the value of TSaved, so the rows have to keep the order of that enum: Plot is 2 and
  // finds the third row. A new kind needs its row at the same position.
  static constexpr TSaveKind kinds[] = {
      {"Save picture", "", "png", "PNG pictures (*.png)"},
      {"Save cells", "", "csv", "CSV tables (*.csv)"},
      {"Save plot", "-plots", "png", "PNG pictures (*.png);;SVG drawings with a caption (*.svg)"},
      {"Save run", "-run", "csv", "Run files (*.csv)"},
      {"Save data", "-data", "csv", "CSV tables (*.csv)"},
      {"Save plot data", "-summary", "csv", "CSV tables (*.csv)"},
  };
  const TSaveKind& kind = kinds[static_cast<std::size_t>(what)];
  // The run as it stands now: it goes on ticking while the user picks a name.
  const std::optional<TRunSnapshot> run = Snapshot();
  // For example, seed 7 after 120 ticks suggests tomvelar-seed7-ticks120-plots.png for the plots
  // and tomvelar-seed7-ticks120.csv for the cells.
  const QString name = QStringLiteral("tomvelar-seed%1-ticks%2%3.%4")
                           .arg(Plate.World().Def().Seed)
                           .arg(Plate.World().StepCount())
                           .arg(QString::fromUtf8(kind.Suffix), QString::fromUtf8(kind.Extension));
  const QString path =
      QFileDialog::getSaveFileName(&Main, QString::fromUtf8(kind.Title),
                                   QDir::current().filePath(name), QString::fromUtf8(kind.Filter));
  // An empty path means the user dismissed the dialog, so nothing is saved and nothing is
  // reported.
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

// The step count is read once and used both to complete the schedule and as Ticks, so the two
// cannot disagree. Callers have to handle the empty result, which they get until the journal has a
// run.
std::optional<TRunSaving::TRunSnapshot> TRunSaving::Snapshot() const {
  if (!Log.HasRun()) return std::nullopt;
  const std::uint32_t ticks = Plate.World().StepCount();
  return TRunSnapshot{Log.ScheduleWithNext(ticks, Plate.ReadableParams()), ticks};
}

bool TRunSaving::SaveRunAs(const QString& path) { return SaveRunFile(path, Snapshot()); }

bool TRunSaving::SaveRunFile(const QString& path, const std::optional<TRunSnapshot>& run) {
  return Saved(run ? SaveRun(run->Schedule, path) : NoRunToSave(path), QStringLiteral("run"), path);
}

// Returns the copied text. Without a run it returns an empty string and leaves the clipboard and
// the status bar as they were.
QString TRunSaving::CopyCommand() {
  const std::optional<TRunSnapshot> run = Snapshot();
  if (!run) return {};
  const QString command =
      QString::fromStdString(BatchCommand(run->Schedule, run->Ticks, BatchProgram()));
  QGuiApplication::clipboard()->setText(command);
  Main.statusBar()->showMessage(
      QStringLiteral("Copied the tomvelar-batch command that gives the run's %1 ticks so far.")
          .arg(run->Ticks),
      5000);
  return command;
}

bool TRunSaving::SaveDataAs(const QString& path) {
  return StartDataSave(path, TSaved::Data, Snapshot());
}

bool TRunSaving::SaveSummaryAs(const QString& path) {
  return StartDataSave(path, TSaved::Summary, Snapshot());
}

// True means only that the save has started; how it ended is shown later by FollowDataSave. False
// means that nothing was started and the user has been told why.
bool TRunSaving::StartDataSave(const QString& path, TSaved table,
                               const std::optional<TRunSnapshot>& run) {
  if (!run) return Saved(NoRunToSave(path), QStringLiteral("data"), path);
  // One save at a time: DataSave, DataProgress and DataWatch each hold a single save. The menu
  // entries are disabled meanwhile, but SaveDataAs and SaveSummaryAs can still be called directly.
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
  if (!checked.Value)  // more ticks than tomvelar-batch --ticks takes
    return Saved("Could not save \"" + path.toStdString() + "\": " + checked.Message + ".",
                 QStringLiteral("data"), path);
  DataSave = std::make_unique<TBackgroundTable>(std::move(*checked.Value), path.toStdString());

  // The bar counts in thousandths of the work, so its range stays within an int however large the
  // totals are.
  DataProgress = new QProgressDialog(QStringLiteral("Saving %1…").arg(path),
                                     QStringLiteral("Cancel"), 0, 1000, &Main);
  DataProgress->setWindowTitle(table == TSaved::Summary ? QStringLiteral("Save plot data")
                                                        : QStringLiteral("Save data"));
  // Closed by hand it only hides: it goes when the save is over.
  DataProgress->setWindowModality(Qt::NonModal);
  DataProgress->setMinimumDuration(300);
  // With auto close or auto reset on, the dialog would reset itself on reaching 1000, possibly
  // before Finished() is true. FollowDataSave takes it down instead.
  DataProgress->setAutoClose(false);
  DataProgress->setAutoReset(false);
  Place(*DataProgress);
  // Cancel and closing the dialog both cancel the save.
  QObject::connect(DataProgress, &QProgressDialog::canceled, DataProgress, [this] {
    // DataSave stays set after a cancel; the timer goes on until FollowDataSave sees the save
    // finished and cleans up. The check covers a signal that comes when no save is held.
    if (DataSave) DataSave->Cancel();
  });
  DataWatch = new QTimer(&Main);
  DataWatch->setInterval(50);
  QObject::connect(DataWatch, &QTimer::timeout, DataWatch, [this] { FollowDataSave(); });
  DataWatch->start();
  // Enabled again by FollowDataSave, whether the save succeeded, failed or was cancelled.
  SaveDataEntry->setEnabled(false);
  SaveSummaryEntry->setEnabled(false);
  return true;
}

// Runs on each timeout of DataWatch and relies on DataSave and DataProgress being set, which holds
// from StartDataSave until the cleanup below.
void TRunSaving::FollowDataSave() {
  // At least 1, so that a total of zero does not divide by zero. With 3 of 8 done the bar stands
  // at 3 * 1000 / 8 = 375.
  const std::uint64_t total = std::max<std::uint64_t>(DataSave->Total(), 1);
  DataProgress->setValue(static_cast<int>(DataSave->Done() * 1000 / total));
  if (!DataSave->Finished()) return;
  // Taking the save out of the member makes SavingData() false and lets a new save start, while
  // the local pointer keeps the object alive for its path and result below.
  const std::unique_ptr<TBackgroundTable> save = std::move(DataSave);
  // This code runs inside the timer's own timeout signal, so the timer must not be deleted on the
  // spot. The pointer is cleared because the destructor tests it.
  DataWatch->deleteLater();
  DataWatch = nullptr;
  DataProgress->hide();
  DataProgress->deleteLater();
  DataProgress = nullptr;
  SaveDataEntry->setEnabled(true);
  SaveSummaryEntry->setEnabled(true);
  const QString path = QString::fromStdString(save->Path());
  const TBatchOutcome ended = save->Result();
  // A cancel is what the user asked for, so it gets a status bar note rather than an error
  // message.
  if (ended.Value == TBatchEnd::Stopped) {
    Main.statusBar()->showMessage(QStringLiteral("Saving %1 was cancelled.").arg(path), 5000);
  } else {
    Saved(ended ? std::string() : "Could not save the data: " + ended.Message + ".",
          QStringLiteral("data"), path);
  }
}
