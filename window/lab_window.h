#pragma once

#include <QMetaObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calm_picture.h"
#include "dock_panels.h"
#include "form_replay.h"
#include "form_settling.h"
#include "inspector.h"
#include "lesson.h"
#include "map_panel.h"
#include "plots_panel.h"
#include "run_file.h"
#include "run_journal.h"
#include "run_saving.h"
#include "run_status.h"

class QAction;
class TGuideView;
class TLargePicture;
class TLessonBar;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QMessageBox;
class QProgressDialog;
class QTimer;
class TMovePlate;
namespace platform::qt {
class TQtForm;
}

/// The program's window as a place to study a run: the form as designed in
/// the middle, and around it a menu bar (File, Run, View, Help), a status bar
/// (tick, ticks per second, markets with customers, seed) and dock panels
/// that stay hidden until asked for (the inspector, the plots). Nothing is
/// added into the form; its controls keep their places.
class TLabWindow {
 public:
  /// Builds menus, status bar and panels around a form shown by `form`, whose
  /// timer `form` already runs. The form must not have been shown yet.
  TLabWindow(TMovePlate& plate, platform::qt::TQtForm& form);
  ~TLabWindow();
  TLabWindow(const TLabWindow&) = delete;
  TLabWindow& operator=(const TLabWindow&) = delete;

  /// Shows the window: the form's creation runs the first setup.
  void Show();

  /// Shows the plots panel (as View > Plots does).
  void ShowPlots();

  /// Ticks at kRunSpeeds[index] from now on.
  void SetSpeed(std::size_t index);
  std::size_t Speed() const { return SpeedIndex; }
  /// Exactly one tick, while the run is stopped.
  void Step();
  /// Sets the generator's state for the next setup from text; false, with a
  /// message naming the field, for text that is not a state.
  bool SetNextSeed(const QString& text);
  /// Run > Seed for next setup: asks for the state, and keeps asking, with
  /// the reason, until it is one or the dialog is cancelled.
  void AskForSeed();
  /// Saves the picture or the grid; false, with a message naming the file and
  /// the reason, when that failed.
  bool SavePictureAs(const QString& path) { return Saving->SavePictureAs(path); }
  bool SaveCellsAs(const QString& path) { return Saving->SaveCellsAs(path); }
  /// Saves the plots panel as shown, as PNG; false, with a message naming the
  /// file and the reason, when that failed.
  bool SavePlotAs(const QString& path) { return Saving->SavePlotAs(path); }

  /// Replays a run file from the next setup on, which the caller makes from
  /// the file's setup (the first setup, for the command line).
  void Replay(const TRunSchedule& schedule, const std::string& name);
  /// Reads a run file and replays it from a new setup; false, with a message
  /// naming the file, the line and the reason, when it cannot be replayed
  /// (the run goes on as it was).
  bool OpenRun(const QString& path);
  /// Opens a world of the Examples menu as OpenRun opens a file, at its
  /// speed, stopped or running as it says, with its note in the lesson bar.
  bool OpenExample(const TLessonExample& example);
  /// Does what a note's button says (an action of the lesson: "runTo",
  /// "speed-1", "plots", ...); `watch` is the example's tick to watch.
  void Act(const QString& action, int watch = 0);
  /// Ticks as fast as it can, the window answering meanwhile, until the
  /// tick numbered `tick` is the next; then stops.
  void RunTo(std::uint32_t tick);
  /// The lesson bar above the form.
  TLessonBar& LessonBar() { return *Lesson; }
  /// Help > How the model works, the panel beside the form.
  QDockWidget* GuideDock() const { return GuidePanel; }
  void ShowGuide();
  TFormReplay& Replayer() { return Replaying; }
  /// View > Calm picture, and the picture for the projector.
  TCalmPicture& Calm() { return Calming; }
  void SetCalm(bool calm);
  /// View > Large picture: the picture for the projector.
  TLargePicture& LargePicture() { return *Large; }
  void ShowLargePicture();

  /// Saves the run file of the run up to the current tick; false, with a
  /// message naming the file and the reason, when that failed.
  bool SaveRunAs(const QString& path) { return Saving->SaveRunAs(path); }
  /// Puts on the clipboard, and returns, the tomvelar-batch command that
  /// gives the run up to the current tick.
  QString CopyCommand() { return Saving->CopyCommand(); }
  /// Starts saving what tomvelar-batch writes for the run up to the current
  /// tick (one row per market and tick, or with SaveSummaryAs one row per
  /// tick, as the plots show them): the run is replayed from its journal in
  /// the background, with the progress shown. False, with a message, while
  /// another such save is under way.
  bool SaveDataAs(const QString& path) { return Saving->SaveDataAs(path); }
  bool SaveSummaryAs(const QString& path) { return Saving->SaveSummaryAs(path); }
  /// True while a save of data runs in the background.
  bool SavingData() const { return Saving->SavingData(); }

  /// Brings the status bar up to date.
  void RefreshStatus();

  QMainWindow& Main() const;
  TInspector& Inspector() { return Inspect; }
  QDockWidget* InspectorDock() const { return InspectorPanel; }
  TPlotsPanel& Plots() { return Plotting; }
  QDockWidget* PlotsDock() const { return PlotsPanel; }
  /// View > Map: where worlds end up over two settings.
  TMapPanel& Map() { return *Mapping; }
  QDockWidget* MapDock() const { return MapPanel; }
  void ShowMap();
  /// The settings of the world now: its setup, and the parameters the
  /// next tick uses (the other settings of a map).
  TRunSettings SettingsNow() const;
  /// Opens a world of `settings` in the form, stopped, ready to run (a
  /// click on a map's point); false, with a message, when it cannot be.
  bool OpenWorld(const TRunSettings& settings);
  /// The current run's setup and the changes of its parameters.
  const TRunJournal& Journal() const { return Log; }

  /// The menu entries.
  QAction* StartStopAction() const { return StartStop; }
  QAction* StepAction() const { return StepOnce; }
  QAction* SpeedAction(std::size_t index) const { return Speeds[index]; }
  QAction* SeedAction() const { return SeedEntry; }
  QAction* SavePictureAction() const { return Saving->SavePictureAction(); }
  QAction* SaveCellsAction() const { return Saving->SaveCellsAction(); }
  QAction* SavePlotAction() const { return Saving->SavePlotAction(); }
  QAction* OpenRunAction() const { return OpenRunEntry; }
  QAction* SaveRunAction() const { return Saving->SaveRunAction(); }
  QAction* CopyCommandAction() const { return Saving->CopyCommandAction(); }
  QAction* SaveDataAction() const { return Saving->SaveDataAction(); }
  QAction* SaveSummaryAction() const { return Saving->SaveSummaryAction(); }

  /// The status bar's fields: tick, ticks per second, markets, seed.
  QLabel* TickField() const { return Status->TickField(); }
  QLabel* RateField() const { return Status->RateField(); }
  QLabel* MarketsField() const { return Status->MarketsField(); }
  QLabel* SeedField() const { return Status->SeedField(); }
  /// Shows the run file being replayed; hidden while there is none.
  QLabel* ReplayField() const { return Status->ReplayField(); }
  /// Where the world has settled, once known; hidden before.
  QLabel* SettledField() const { return Status->SettledField(); }
  const TFormSettling& Settling() const { return Settles; }

 private:
  void BuildMenus();
  void BuildStatusBar();
  void FollowTheRun();
  /// Moves a message or progress box beside the panel of controls.
  void PlaceBesidePanel(QWidget& box) const;
  void UpdateRunActions();
  /// Takes text as the state for the next setup; why it cannot, or nothing.
  std::string TakeNextSeed(const QString& text);
  void AskToOpenRun();
  void ShowUsage();
  void ShowAbout();
  /// The first start's hint, until the user closes it once.
  void ShowHint();
  /// The buttons of a note.
  std::vector<std::pair<QString, std::function<void()>>> Buttons(const QStringList& actions,
                                                                 int watch);
  void RestoreSettings();
  void SaveSettings() const;
  /// Replays a run file read from `name`; false, with the message, when it
  /// cannot be replayed.
  bool OpenRun(TRunFileRead read, const std::string& name);

  TMovePlate& Plate;
  platform::qt::TQtForm& Form;
  TInspector Inspect;
  TRunJournal Log;
  TPlotsPanel Plotting;
  TFormReplay Replaying;
  TFormSettling Settles;
  std::unique_ptr<TRunSaving> Saving;
  std::unique_ptr<TDockPanels> Panels;
  QDockWidget* InspectorPanel = nullptr;
  QDockWidget* PlotsPanel = nullptr;
  QDockWidget* GuidePanel = nullptr;
  std::unique_ptr<TMapPanel> Mapping;
  QDockWidget* MapPanel = nullptr;
  TLessonBar* Lesson = nullptr;
  QMenu* ExamplesMenu = nullptr;
  QTimer* Runner = nullptr;  ///< ticks up to a tick (RunTo)
  TCalmPicture Calming;
  TLargePicture* Large = nullptr;
  QAction* CalmEntry = nullptr;
  int MessagesAtSetup = -1;  ///< the form's messages when new Setup was pressed
  /// The run's setups and ticks and its timer's changes, followed while this lives.
  std::vector<platform::TEvent<>::TSubscription> Following;

  QAction* StartStop = nullptr;
  QAction* StepOnce = nullptr;
  std::array<QAction*, kRunSpeeds.size()> Speeds{};
  QAction* SeedEntry = nullptr;
  QAction* OpenRunEntry = nullptr;
  std::size_t SpeedIndex = kDesignedSpeed;

  std::unique_ptr<TRunStatus> Status;
  QTimer* Refresher = nullptr;
};
