/*
 * Wraps the designed form in a study window: it adds menus, a status bar, dock panels and a lesson
 * bar, and passes the run's events on to the parts that record or show it. The form keeps control
 * of the run, so commands here mostly press its own buttons or call its tick handler through
 * Form.Call. Each finished setup or tick comes back through the subscriptions made in
 * FollowTheRun, which update the journal first and then the parts that read it. Run files,
 * examples and map points all go through one private OpenRun. The constructor builds the menus and
 * panels before it restores settings, and joins the events last, before Show runs the first setup.
 */
#include "lab_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include "explanations.h"
#include "facsSteer.h"
#include "guide_view.h"
#include "large_picture.h"
#include "lesson_bar.h"
#include "message_placement.h"
#include "qt_form.h"
#include "run_file.h"
#include "setting_values.h"
#include "start_options.h"
#include "status_line.h"

namespace {

/// How often the status bar and the panels show the latest values.
constexpr int kRefreshMs = 250;

// Makes a menu entry and gives it its shortcut and handler. A QMenu hides its entries' tooltips by
// default, so they are switched on here; doing it again for every entry does no harm.
QAction* AddEntry(QMenu& menu, const QString& text, const QKeySequence& shortcut,
                  std::function<void()> handler) {
  QAction* action = menu.addAction(text);
  action->setShortcut(shortcut);
  menu.setToolTipsVisible(true);
  // The action is also the context object, so the connection and the handler it holds go away
  // together with the action.
  QObject::connect(action, &QAction::triggered, action,
                   [handler = std::move(handler)] { handler(); });
  return action;
}

/// A message box that does not hold the run while it is open, to be shown.
QMessageBox& InfoBox(QWidget& parent, const QString& title, const QString& text) {
  // The parent owns the box and closing it deletes it, so a caller may set it up and show it but
  // must not keep the reference.
  auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, &parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  return *box;
}

}  // namespace

/// A menu entry whose tooltip is the lesson's for `command`.
static QAction* Explained(QAction* entry, const char* command) {
  // Returns the entry it was given, so a call can be wrapped around AddEntry and its result still
  // assigned or adjusted further.
  entry->setToolTip(Tip(TLesson::Get().CommandTip(QString::fromUtf8(command))));
  return entry;
}

// Members are built in the order the class declares them, not the order written here. Log is
// declared before Plotting and Saving, which both take it, and must stay there.
TLabWindow::TLabWindow(TMovePlate& plate, platform::qt::TQtForm& form)
    : Plate(plate),
      Form(form),
      Inspect(plate, form),
      Plotting(plate, Log),
      Replaying(plate),
      Saving(std::make_unique<TRunSaving>(plate, *form.MainWindow(), Log, Plotting,
                                          [this](QWidget& box) { PlaceBesidePanel(box); })),
      Calming(plate) {
  TLesson::Get();  // the lesson and the icon, from the resources
  Main().setWindowIcon(QIcon(QStringLiteral(":/icons/tomvelar.svg")));
  // The order matters. RestoreSettings needs the speed entries, the calm entry and the docks that
  // BuildMenus creates. FollowTheRun comes after it, so the StateChanged that SetSpeed raises
  // while restoring does not yet reach UpdateRunActions, which needs the rest of the window.
  BuildMenus();
  BuildStatusBar();
  RestoreSettings();
  FollowTheRun();
  Form.PlaceMessage = [this](QMessageBox& box) { PlaceBesidePanel(box); };

  // Enter in either field does what "new Setup" does.
  for (const platform::TEdit* edit : {&Plate.Edit_anzAg, &Plate.Edit_size}) {
    // A field that is not shown by a QLineEdit is passed over and simply gets no Enter key.
    if (auto* line = qobject_cast<QLineEdit*>(Form.WidgetOf(*edit))) {
      QObject::connect(line, &QLineEdit::returnPressed, line,
                       [this] { Form.Call([this] { Plate.B_setup.Click(); }); });
    }
  }

  // Escape closes a message, which is shown without taking the keys.
  auto* closeMessage = new QShortcut(QKeySequence(Qt::Key_Escape), &Main());
  // Does nothing when there is no message box or it is already hidden.
  QObject::connect(closeMessage, &QShortcut::activated, closeMessage, [this] {
    if (QMessageBox* box = Form.MessageBox(); box && box->isVisible()) box->hide();
  });

  // Refreshes four times a second, however fast the run ticks, so the cost of showing values does
  // not grow with the speed.
  Refresher = new QTimer(&Main());
  Refresher->setInterval(kRefreshMs);
  QObject::connect(Refresher, &QTimer::timeout, Refresher, [this] {
    RefreshStatus();
    Inspect.Refresh();
  });
  Refresher->start();
}

// Settings are read from the main window and its docks, so they are saved while those still stand.
// The refresh timer belongs to the main window, not to this object; if it were left running, its
// next timeout would call into a destroyed window.
TLabWindow::~TLabWindow() {
  SaveSettings();
  Refresher->stop();
  Saving.reset();  // cancels a save under way
  // The dock outlives this window's parts and says when it is hidden.
  Form.PlaceMessage = nullptr;
}

QMainWindow& TLabWindow::Main() const { return *Form.MainWindow(); }

// Form.Show() runs the first setup, so the subscriptions from the constructor must already be in
// place; without them the journal, inspector and plots would miss that setup. The controls are
// explained once they are on the screen.
void TLabWindow::Show() {
  Form.Show();
  ExplainControls(Plate, Form);
  UpdateRunActions();
  ShowHint();
}

// The flag is written only when the note is closed, so a user who leaves it open sees it again at
// the next start. The hint has no tick to watch, hence the 0.
void TLabWindow::ShowHint() {
  if (QSettings().value(QStringLiteral("hintClosed"), false).toBool()) return;
  Lesson->ShowNote({}, TLesson::Get().Hint(), Buttons(TLesson::Get().HintActions(), 0),
                   [] { QSettings().setValue(QStringLiteral("hintClosed"), true); });
}

// show() alone can leave a dock hidden behind another one tabbed with it; raise() brings its tab
// to the front. The other panels are opened the same way.
void TLabWindow::ShowPlots() {
  PlotsPanel->show();
  PlotsPanel->raise();
}

void TLabWindow::ShowMap() {
  MapPanel->show();
  MapPanel->raise();
}

// Joins the setup kept in the journal with the parameters the form holds at this moment, which may
// have moved since that setup.
TRunSettings TLabWindow::SettingsNow() const { return Log.Now(Plate.ReadableParams()); }

// Turns the settings into run file text and reads it back, so a map point passes the same checks
// as a file from disk. The run is stopped only after the world has opened: a refused one leaves
// the current run going. B_stop toggles, so it is pressed only while the timer is on; pressing it
// on a stopped run would start it.
bool TLabWindow::OpenWorld(const TRunSettings& settings) {
  const std::string name = "the map's point";
  if (!OpenRun(ParseRunFile(MapRunFile(settings), name), name)) return false;
  if (Plate.Timer1.Enabled()) Form.Call([this] { Plate.B_stop.Click(); });
  return true;
}

// Besides filling the menus, this creates the docks, the large picture and the lesson bar, and
// sets the pointers the other methods use without checking them. It must therefore run once,
// before any of those methods.
void TLabWindow::BuildMenus() {
  QMainWindow& main = Main();
  QMenuBar& bar = *main.menuBar();
  // Menus and status bar speak in the desktop's font; the form keeps its own.
  bar.setFont(QApplication::font());

  QMenu& file = *bar.addMenu(QStringLiteral("&File"));
  OpenRunEntry = Explained(AddEntry(file, QStringLiteral("&Open run…"),
                                    QKeySequence(Qt::CTRL | Qt::Key_O), [this] { AskToOpenRun(); }),
                           "open");
  // Saving gets AddEntry itself, so its entries are made just like the ones here.
  Saving->AddEntries(file, AddEntry);
  file.addSeparator();
  AddEntry(file, QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
           [this] { Main().close(); });

  QMenu& run = *bar.addMenu(QStringLiteral("&Run"));
  StartStop = Explained(AddEntry(run, QStringLiteral("&Start / Stop"), QKeySequence(Qt::Key_F5),
                                 [this] { Form.Call([this] { Plate.B_stop.Click(); }); }),
                        "startStop");
  StepOnce = Explained(
      AddEntry(run, QStringLiteral("S&tep"), QKeySequence(Qt::Key_F6), [this] { Step(); }), "step");
  // The run's keys work in every window of the program: over a message too.
  for (QAction* action : {StartStop, StepOnce}) action->setShortcutContext(Qt::ApplicationShortcut);
  Explained(AddEntry(run, QStringLiteral("&New Setup"), QKeySequence(Qt::CTRL | Qt::Key_N),
                     [this] { Form.Call([this] { Plate.B_setup.Click(); }); }),
            "newSetup");
  run.addSeparator();
  QMenu& speed = *run.addMenu(QStringLiteral("S&peed"));
  auto* speeds = new QActionGroup(&speed);
  // Speed i gets Ctrl and the digit i + 1: index 0 is Ctrl+1, index 2 is Ctrl+3. This holds for up
  // to nine speeds; a tenth would run past the digit keys.
  for (std::size_t i = 0; i < kRunSpeeds.size(); ++i) {
    QAction* action =
        AddEntry(speed, QString::fromUtf8(kRunSpeeds[i].Name),
                 QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))),
                 [this, i] { SetSpeed(i); });
    action->setCheckable(true);
    // The group is exclusive, so checking one speed clears the others. setChecked does not emit
    // triggered, so marking an entry here does not call SetSpeed.
    action->setChecked(i == SpeedIndex);
    speeds->addAction(action);
    Speeds[i] = action;
  }
  run.addSeparator();
  SeedEntry = Explained(AddEntry(run, QStringLiteral("Seed for next setup…"), QKeySequence(),
                                 [this] { AskForSeed(); }),
                        "seed");

  ExamplesMenu = bar.addMenu(QStringLiteral("E&xamples"));
  ExamplesMenu->setToolTipsVisible(true);
  for (const TLessonExample& example : TLesson::Get().Examples()) {
    // The handler keeps a reference to the example, not a copy, so the lesson's list must stay in
    // place as long as the menu does.
    QAction* entry = AddEntry(*ExamplesMenu, example.Title, QKeySequence(),
                              [this, &example] { OpenExample(example); });
    entry->setToolTip(Tip(example.Shows));
  }

  QMenu& view = *bar.addMenu(QStringLiteral("&View"));
  Panels = std::make_unique<TDockPanels>(main, view, Form.DesignClientSize());
  InspectorPanel = Panels->Add(QStringLiteral("Inspector"), QStringLiteral("Inspector"),
                               Inspect.Panel(), QKeySequence(Qt::CTRL | Qt::Key_I));
  PlotsPanel = Panels->Add(QStringLiteral("Plots"), QStringLiteral("Plots"), Plotting.Panel(),
                           QKeySequence(Qt::CTRL | Qt::Key_P));
  // The map asks for the settings when it needs them rather than getting a copy now. The result of
  // OpenWorld can be dropped, because a failure has already shown its message.
  Mapping =
      std::make_unique<TMapPanel>([this] { return SettingsNow(); },
                                  [this](const TRunSettings& settings) { OpenWorld(settings); });
  MapPanel = Panels->Add(QStringLiteral("Map"), QStringLiteral("Map"), Mapping->Panel(),
                         QKeySequence(Qt::CTRL | Qt::Key_M));
  GuidePanel =
      Panels->Add(QStringLiteral("Guide"), QStringLiteral("How the model works"), new TGuideView);
  // These are the docks' own toggle actions, so their check marks follow a panel however it is
  // opened or closed.
  Explained(InspectorPanel->toggleViewAction(), "inspector");
  Explained(PlotsPanel->toggleViewAction(), "plots");
  Explained(MapPanel->toggleViewAction(), "map");
  Explained(GuidePanel->toggleViewAction(), "guide");
  Large = new TLargePicture(
      [this] { return Calming.Shown(); },
      [this] {
        // The caption needs a world to read its tick from; before the first setup it stays empty.
        if (!Plate.HasRun()) return QString();
        return QString::fromStdString(
            PictureCaption(Plate.World().StepCount(), Log.Schedule().Start, Plate.ChoiceParams()));
      },
      &main);
  Explained(AddEntry(view, QStringLiteral("&Large picture"), QKeySequence(Qt::CTRL | Qt::Key_L),
                     [this] { ShowLargePicture(); }),
            "large");
  view.addSeparator();
  // A checkable action changes its state before it emits triggered, so isChecked() here is already
  // the state the user asked for.
  CalmEntry = Explained(AddEntry(view, QStringLiteral("&Calm picture"), QKeySequence(),
                                 [this] { SetCalm(CalmEntry->isChecked()); }),
                        "calm");
  CalmEntry->setCheckable(true);
  Saving->FollowPlots(*PlotsPanel);

  QMenu& help = *bar.addMenu(QStringLiteral("&Help"));
  Explained(AddEntry(help, QStringLiteral("&How the model works"), QKeySequence(Qt::Key_F1),
                     [this] { ShowGuide(); }),
            "guide")
      ->setShortcutContext(Qt::ApplicationShortcut);
  Explained(
      AddEntry(help, QStringLiteral("&Command line"), QKeySequence(), [this] { ShowUsage(); }),
      "commandLine");
  Explained(
      AddEntry(help, QStringLiteral("&About Tomvelar"), QKeySequence(), [this] { ShowAbout(); }),
      "about");

  Lesson = new TLessonBar(&main);
  main.addToolBar(Qt::TopToolBarArea, Lesson);
  // Not maximized, the window grows with the note rather than take the
  // form's room.
  Lesson->OnHeightChanged = [this](int change) {
    // The window only grows. When the note gets smaller or goes away, the window keeps its size.
    if (change <= 0) return;
    // Once the window has taken the state it is going to and laid out.
    QTimer::singleShot(0, Lesson, [this] {
      // A hidden, maximized, minimized or full-screen window keeps its size; the note then takes
      // its room from inside.
      if (!Main().isVisible() || Main().windowState() != Qt::WindowNoState) return;
      // Applies any pending layout, so the height read next already allows for the note. If the
      // form is designed 600 high and its area came out at 560, the window grows by 40.
      Main().layout()->activate();
      const int shortOf = Form.DesignClientSize().height() - Main().centralWidget()->height();
      if (shortOf > 0) Main().resize(Main().width(), Main().height() + shortOf);
    });
  };
}

// Creates Status, which UpdateRunActions, RefreshStatus and the run's handlers use without a
// check.
void TLabWindow::BuildStatusBar() {
  QStatusBar& bar = *Main().statusBar();
  bar.setFont(QApplication::font());
  Status = std::make_unique<TRunStatus>(bar, Plate, Replaying, Settles);
  Inspect.OnHoverText = [this](const QString& text) {
    if (text.isEmpty()) {
      Main().statusBar()->clearMessage();
    } else {
      // With no timeout the text stays until the hover text becomes empty or another message
      // replaces it.
      Main().statusBar()->showMessage(text);
    }
  };
}

// Joins the run's events and keeps the subscriptions in Following, so they last as long as this
// window. Within each handler the order of the calls is part of the behaviour.
void TLabWindow::FollowTheRun() {
  // A message about the fields closes when a new Setup accepts them: the
  // setup pressed for showed no message of its own.
  Following.push_back(
      Plate.B_setup.Pressed.Join([this] { MessagesAtSetup = Form.MessagesShown(); }));
  Following.push_back(Plate.SetUpDone.Join([this] {
    // If the count was 3 when the button was pressed and is still 3, the setup raised no complaint
    // and the old message is hidden. If it is 4, the message belongs to this setup and stays. The
    // reset to -1 matches no count, so a setup without a press leaves messages alone.
    if (MessagesAtSetup == Form.MessagesShown() && Form.MessageBox()) Form.MessageBox()->hide();
    MessagesAtSetup = -1;
    ExplainControls(Plate, Form);  // the picture is new
    Calming.Watch(Form.WidgetOf(*Plate.DisplayImage));
    Calming.SetUp();
    Status->Restart();
    // The journal starts afresh before the parts below it, since Plotting holds a reference to it
    // and would otherwise start from the previous run's entries.
    Log.SetUp(Plate.World(), Plate.ReadableParams());
    Settles.SetUp();
    Replaying.SetUp();
    Inspect.SetUp();
    Plotting.SetUp();
    RefreshStatus();
  }));
  Following.push_back(Plate.Ticked.Join([this] {
    // The journal records what the tick used before the replay moves the
    // scroll bars for the next one.
    Status->Ticked();
    Log.Ticked(Plate.World(), Plate.ReadableParams());
    // Settles is handed the journal and Plotting refers to it, so both come after this tick has
    // been logged.
    Settles.Ticked(Plate.World(), Log);
    Inspect.Ticked();
    Plotting.Ticked();
    Replaying.Ticked();
    Calming.Ticked();
  }));
  Calming.OnFlashing = [this] {
    // The note stays for 15 seconds unless another status message replaces it.
    Main().statusBar()->showMessage(TLesson::Get().Note(QStringLiteral("flashing")), 15000);
  };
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

// Runs whenever the timer's state is announced, which SetSpeed also does, and once from Show.
void TLabWindow::UpdateRunActions() {
  // Started, stopped or at another speed: the rate is measured anew.
  Status->Restart();
  StepOnce->setEnabled(!Plate.Timer1.Enabled());
  RefreshStatus();
}

// An index outside the table changes nothing.
void TLabWindow::SetSpeed(std::size_t index) {
  if (index >= kRunSpeeds.size()) return;
  SpeedIndex = index;
  Speeds[index]->setChecked(true);
  Plate.Timer1.Interval = kRunSpeeds[index].IntervalMs;
  // Raised by hand after the new interval is set, so that the form's timer takes it up and
  // UpdateRunActions measures the rate anew, even though the run was neither started nor stopped.
  Plate.Timer1.StateChanged();
}

// Calls the same handler the timer would, so a single step is an ordinary tick and raises Ticked
// like any other. While the run is going it does nothing. The values are shown at once instead of
// waiting up to 250 ms for the refresh timer.
void TLabWindow::Step() {
  if (Plate.Timer1.Enabled()) return;
  Form.Call([this] { Plate.Timer1Timer(); });
  RefreshStatus();
  Inspect.Refresh();
}

void TLabWindow::RefreshStatus() { Status->Refresh(); }

// For callers without a dialog: the reason for a refusal appears as a message of the form.
// AskForSeed uses TakeNextSeed directly and shows the reason in its own dialog.
bool TLabWindow::SetNextSeed(const QString& text) {
  const std::string refused = TakeNextSeed(text);
  if (!refused.empty()) Plate.ShowMessage(refused);
  return refused.empty();
}

// An empty result means the seed was taken. The generator is touched only after the text has been
// read successfully: "42" sets its state to 42, while refused text leaves the state as it was.
std::string TLabWindow::TakeNextSeed(const QString& text) {
  const TResult<std::uint32_t> seed = ReadSeed(text.toStdString());
  if (!seed) return "seed for next setup: " + seed.Message + ".";
  Plate.RandomGen.State = *seed.Value;
  Main().statusBar()->showMessage(
      QStringLiteral("The next setup starts from seed %1.").arg(*seed.Value), 5000);
  return {};
}

void TLabWindow::AskForSeed() {
  QInputDialog dialog(&Main());
  dialog.setObjectName(QStringLiteral("seed"));
  dialog.setWindowTitle(QStringLiteral("Seed for next setup"));
  const QString prompt = QStringLiteral("Generator state for the next setup (0 to 4294967295):");
  dialog.setLabelText(prompt);
  // Starts from the generator's present state, so accepting the dialog unchanged keeps it.
  dialog.setTextValue(QString::number(Plate.RandomGen.State));
  // A value that cannot be taken keeps the dialog open, saying why, as an
  // input dialog does.
  while (dialog.exec() == QDialog::Accepted) {
    const std::string refused = TakeNextSeed(dialog.textValue());
    if (refused.empty()) return;
    // Built from the bare prompt each time, so the reasons of several failed tries do not pile up.
    dialog.setLabelText(prompt + QStringLiteral("\n") + QString::fromStdString(refused));
  }
}

void TLabWindow::Replay(const TRunSchedule& schedule, const std::string& name) {
  Replaying.Arm(schedule, name);
}

// The outcome of reading is not checked here; the private overload passes it to the replay and
// shows the message if it is refused.
bool TLabWindow::OpenRun(const QString& path) {
  const std::string file = path.toStdString();
  return OpenRun(ReadRunFile(file), RunFileName(file));
}

// The world is opened first, and the speed, the start or stop and the note follow only if that
// worked. A failure leaves speed and lesson bar as they were.
bool TLabWindow::OpenExample(const TLessonExample& example) {
  const QString text = TLesson::Get().RunFile(example);
  if (text.isEmpty()) {
    Plate.ShowMessage("Could not open the example \"" + example.Title.toStdString() + "\".");
    return false;
  }
  const std::string name = example.File.toStdString();
  if (!OpenRun(ParseRunFile(text.toStdString(), name), name)) return false;
  SetSpeed(example.Speed);
  // Equal values mean the run is in the wrong state, and one press turns it round. Running with
  // Stopped true is stopped; not running with Stopped false is started; the other two cases need
  // no press.
  if (Plate.Timer1.Enabled() == example.Stopped) Form.Call([this] { Plate.B_stop.Click(); });
  Lesson->ShowNote(example.Title, example.Shows + QLatin1Char(' ') + example.Notice,
                   Buttons(example.Actions, example.Watch));
  return true;
}

// Each button copies its action and tick into its handler, so the note does not depend on the
// example's list once it is shown.
std::vector<std::pair<QString, std::function<void()>>> TLabWindow::Buttons(
    const QStringList& actions, int watch) {
  std::vector<std::pair<QString, std::function<void()>>> buttons;
  for (const QString& action : actions)
    buttons.emplace_back(TLesson::Get().ActionLabel(action, watch),
                         [this, action, watch] { Act(action, watch); });
  return buttons;
}

// Compares the action's key with the known ones in turn; a key that matches none does nothing.
void TLabWindow::Act(const QString& action, int watch) {
  const auto start = [this] {
    if (!Plate.Timer1.Enabled()) Form.Call([this] { Plate.B_stop.Click(); });
  };
  if (action == QStringLiteral("guide")) {
    ShowGuide();
  } else if (action == QStringLiteral("examples")) {
    // popup() returns at once, so the run goes on while the menu is open below the lesson bar.
    ExamplesMenu->popup(Lesson->mapToGlobal(Lesson->rect().bottomLeft()));
  } else if (action == QStringLiteral("start")) {
    start();
  } else if (action == QStringLiteral("step")) {
    // Step() ignores a running run, so the run is stopped first.
    if (Plate.Timer1.Enabled()) Form.Call([this] { Plate.B_stop.Click(); });
    Step();
  } else if (action == QStringLiteral("runTo")) {
    RunTo(static_cast<std::uint32_t>(watch));
  } else if (action.startsWith(QStringLiteral("speed-"))) {
    // For "speed-1", mid(6) drops the six characters "speed-" and looks up "1". A key that names
    // no speed neither changes the speed nor starts the run.
    if (const auto speed = SpeedKeyed(action.mid(6).toStdString())) {
      SetSpeed(*speed);
      start();
    }
  } else if (action == QStringLiteral("plots")) {
    ShowPlots();
  } else if (action == QStringLiteral("inspector")) {
    InspectorPanel->show();
    InspectorPanel->raise();
  } else if (action == QStringLiteral("calm")) {
    SetCalm(true);
  } else if (action == QStringLiteral("everyTick")) {
    SetCalm(false);
  } else if (action == QStringLiteral("large")) {
    ShowLargePicture();
  }
}

void TLabWindow::RunTo(std::uint32_t tick) {
  // The form's own timer must be off: the loop below takes an enabled timer as the user's wish to
  // go on by themselves, and would end after its first slice.
  if (Plate.Timer1.Enabled()) Form.Call([this] { Plate.B_stop.Click(); });
  if (!Runner) {
    // Made on first use and kept for later calls. An interval of 0 fires whenever the event loop
    // has nothing else waiting, which lets input and painting in between slices.
    Runner = new QTimer(&Main());
    Runner->setInterval(0);
  }
  // Drops the handler of an earlier call, which would otherwise keep working towards its old tick
  // beside the new one.
  Runner->disconnect();
  // Slices of ticks, the window answering between them; any start or
  // stop by the user ends the run to the tick.
  QObject::connect(Runner, &QTimer::timeout, Runner, [this, tick] {
    QElapsedTimer slice;
    slice.start();
    // The time is checked before each tick, so a slice can overrun by one tick: at 3 ms a tick,
    // seven are done and the slice ends at 21 ms. From step count 40 with a target of 50, ten
    // ticks are done; with the target already reached, none.
    while (Plate.HasRun() && Plate.World().StepCount() < tick && slice.elapsed() < 20)
      Form.Call([this] { Plate.Timer1Timer(); });
    if (!Plate.HasRun() || Plate.World().StepCount() >= tick || Plate.Timer1.Enabled()) {
      Runner->stop();
      RefreshStatus();
    }
  });
  Runner->start();
}

// The common end of opening a file, an example or a map point. The replay gets Form.Call as a
// function, so what it does to the form runs the same way as the menu's commands. A refusal is
// shown as a message of the form.
bool TLabWindow::OpenRun(TRunFileRead read, const std::string& name) {
  const TOutcome opened =
      Replaying.Open(read, name, [this](const std::function<void()>& work) { Form.Call(work); });
  if (!opened) {
    Plate.ShowMessage(opened.Message);
    return false;
  }
  RefreshStatus();
  return true;
}

void TLabWindow::AskToOpenRun() {
  const QString path =
      QFileDialog::getOpenFileName(&Main(), QStringLiteral("Open run"), QDir::currentPath(),
                                   QStringLiteral("Run files (*.csv);;All files (*)"));
  // The path is empty when the dialog was cancelled.
  if (!path.isEmpty()) OpenRun(path);
}

// The leading :: is needed: without it the name would find this member instead of the free
// function.
void TLabWindow::PlaceBesidePanel(QWidget& box) const { ::PlaceBesidePanel(box, Plate, Form); }

// The window's settings between sessions: the speed, the calm picture, the
// panels and their places, and the window's size. What a run is set up with
// is not among them: the first run is always the design's (or the command
// line's).
void TLabWindow::RestoreSettings() {
  const QSettings settings;
  const auto speed = settings.value(QStringLiteral("speed")).toString();
  // The speed is stored by name, so a change in the table's order does not alter what users chose.
  // A missing or unknown name matches no entry and leaves the speed as it is.
  for (std::size_t i = 0; i < kRunSpeeds.size(); ++i)
    if (speed == QString::fromUtf8(kRunSpeeds[i].Name)) SetSpeed(i);
  SetCalm(settings.value(QStringLiteral("calmPicture"), false).toBool());
  // The size comes before the panels, so the docks are arranged within the final window. On a
  // first start both arrays are empty and Qt leaves the window as built.
  Main().restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
  // Qt matches saved places to docks and tool bars by object name, so these must exist by now and
  // keep their names between sessions.
  Main().restoreState(settings.value(QStringLiteral("panels")).toByteArray());
}

// Writes the keys RestoreSettings reads; the two must change together.
void TLabWindow::SaveSettings() const {
  QSettings settings;
  settings.setValue(QStringLiteral("speed"), QString::fromUtf8(kRunSpeeds[SpeedIndex].Name));
  settings.setValue(QStringLiteral("calmPicture"), Calming.Calm());
  settings.setValue(QStringLiteral("geometry"), Main().saveGeometry());
  settings.setValue(QStringLiteral("panels"), Main().saveState());
}

// The menu, the lesson's buttons and the restored settings all come through here, so the entry's
// check mark agrees with the picture. setChecked does not emit triggered, so this does not call
// itself again.
void TLabWindow::SetCalm(bool calm) {
  Calming.SetCalm(calm);
  CalmEntry->setChecked(calm);
}

void TLabWindow::ShowGuide() {
  GuidePanel->show();
  GuidePanel->raise();
}

void TLabWindow::ShowLargePicture() { Large->Open(); }

// The usage is escaped before it goes into the rich text, so that any angle brackets in it show as
// text instead of being read as tags.
void TLabWindow::ShowUsage() {
  // Preformatted: the usage is a table in columns, which wrapping would break.
  QMessageBox& box = InfoBox(
      Main(), QStringLiteral("Command line"),
      QStringLiteral("<pre>%1</pre>").arg(QString::fromUtf8(WindowUsage()).toHtmlEscaped()));
  box.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  box.show();
}

// By the formula in the text, a cost of 2 with 100 customers and a scale of 1.5 gives 2 ×
// 100^(−0.5) = 0.2, while a scale of 1 leaves the price at the cost whatever the number of
// customers.
void TLabWindow::ShowAbout() {
  InfoBox(Main(), QStringLiteral("About Tomvelar"),
          QStringLiteral("Tomvelar: markets competing in space under economies of scale.\n\n"
                         "Every tick each cell buys where price plus travel cost is lowest, and "
                         "each market reprices from its customers: price = cost × n^(1 − scale)."))
      .show();
}
