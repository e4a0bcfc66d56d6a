#pragma once

#include <QKeySequence>
#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "background_table.h"
#include "plots_panel.h"
#include "run_journal.h"

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QProgressDialog;
class QTimer;
class QWidget;
class TMovePlate;

/// Makes a menu entry with its text, shortcut and handler.
using TEntryMaker = std::function<QAction*(
    QMenu& menu, const QString& text, const QKeySequence& shortcut, std::function<void()> handler)>;

/// What the window saves of the run: the picture, the cells, the plots as
/// shown, the run file, the command that gives the run, and the run's tables
/// (written in the background by the batch runner's code, with the progress
/// shown). Each save says how it went in the status bar, or with a message
/// naming the file and the reason.
class TRunSaving {
 public:
  /// `place` moves a progress box where it covers nothing the user needs.
  TRunSaving(TMovePlate& plate, QMainWindow& main, const TRunJournal& journal, TPlotsPanel& plots,
             std::function<void(QWidget&)> place);
  /// Cancels a save under way.
  ~TRunSaving();
  TRunSaving(const TRunSaving&) = delete;
  TRunSaving& operator=(const TRunSaving&) = delete;

  /// Adds the File menu's entries from Save run to Save plot data.
  void AddEntries(QMenu& file, const TEntryMaker& add);
  /// Saves the plots from `plots`, and only while it shows.
  void FollowPlots(QDockWidget& plots);

  bool SavePictureAs(const QString& path);
  bool SaveCellsAs(const QString& path);
  bool SavePlotAs(const QString& path);
  bool SaveRunAs(const QString& path);
  QString CopyCommand();
  bool SaveDataAs(const QString& path);
  bool SaveSummaryAs(const QString& path);
  bool SavingData() const { return DataSave != nullptr; }

  QAction* SavePictureAction() const { return SavePictureEntry; }
  QAction* SaveCellsAction() const { return SaveCellsEntry; }
  QAction* SavePlotAction() const { return SavePlotEntry; }
  QAction* SaveRunAction() const { return SaveRunEntry; }
  QAction* CopyCommandAction() const { return CopyCommandEntry; }
  QAction* SaveDataAction() const { return SaveDataEntry; }
  QAction* SaveSummaryAction() const { return SaveSummaryEntry; }

 private:
  /// What File > Save … offers.
  enum class TSaved { Picture, Cells, Plot, Run, Data, Summary };
  void AskToSave(TSaved what);
  /// What a save of the run needs of it, taken at one moment.
  struct TRunSnapshot {
    TRunSchedule Schedule;
    std::uint32_t Ticks = 0;
  };
  /// The run up to now; nothing before the first setup.
  std::optional<TRunSnapshot> Snapshot() const;
  bool SaveRunFile(const QString& path, const std::optional<TRunSnapshot>& run);
  /// Starts the background save of the run's table; see SaveDataAs.
  bool StartDataSave(const QString& path, TSaved table, const std::optional<TRunSnapshot>& run);
  /// Shows the background save's progress, and its outcome once it is over.
  void FollowDataSave();
  /// Shows how saving `what` to `path` went; true when `error` is empty.
  bool Saved(const std::string& error, const QString& what, const QString& path);

  TMovePlate& Plate;
  QMainWindow& Main;
  const TRunJournal& Log;
  TPlotsPanel& Plotting;
  std::function<void(QWidget&)> Place;
  QDockWidget* PlotsDock = nullptr;
  QMetaObject::Connection PlotsShown;  ///< the plots panel shown or hidden

  QAction* SavePictureEntry = nullptr;
  QAction* SaveCellsEntry = nullptr;
  QAction* SavePlotEntry = nullptr;
  QAction* SaveRunEntry = nullptr;
  QAction* CopyCommandEntry = nullptr;
  QAction* SaveDataEntry = nullptr;
  QAction* SaveSummaryEntry = nullptr;
  std::unique_ptr<TBackgroundTable> DataSave;  ///< the save of data under way
  QProgressDialog* DataProgress = nullptr;
  QTimer* DataWatch = nullptr;
};
