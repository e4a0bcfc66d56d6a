#pragma once

#include <emscripten/val.h>

#include <memory>
#include <string>

#include "page_world.h"
#include "row_pieces.h"
#include "run_file.h"

/// The run as the page drives it: its first setup from the page's address,
/// the timer, the seed, the status line, and the run's saves, link and
/// replays.
class TPageRun {
 public:
  explicit TPageRun(TPageWorld* world) : World(*world) {}

  /// A setting of the first setup from the page's address ("markets",
  /// "scale", ...), read as the window's command line reads it; the reason
  /// when it cannot be used.
  std::string LinkSetting(const std::string& name, const std::string& value);
  /// A switch of the address, "stopped" or "plots": yes (nothing, 1, yes,
  /// true, on) or no (0, no, false, off); the reason when it is neither.
  std::string LinkSwitch(const std::string& name, const std::string& value);
  /// Whether the address asked for the plots.
  bool LinkPlots() const;
  /// Forgets the settings of the address: the first setup takes the defaults.
  void ForgetLink();
  /// The first setup, with the address's settings; the timer runs unless
  /// the address says "stopped".
  void Start();

  /// The timer's period in milliseconds, and whether it runs.
  int TimerInterval() const;
  bool TimerEnabled() const;
  /// Up to `count` ticks of the timer, and no more than `ms` milliseconds
  /// of them (but one): how many. The screen shows the last one's picture.
  int FireUpTo(int count, double ms);
  /// One tick while the run is stopped, as Run > Step does.
  void TickOnce();
  /// Ticks run since the setup.
  unsigned Ticks() const;

  /// The seed the next setup starts from: a whole number from 0 to
  /// 4294967295; the reason when it cannot be.
  std::string SetNextSeed(const std::string& text);
  double NextSeed() const;
  /// The seed the current setup started from.
  double Seed() const;
  /// The status line: the tick, the markets with customers, the seed and
  /// the replay's changes to come, and what the line says of them.
  std::string Status();
  /// The speeds the run can tick at, as the window offers them: key, name
  /// and the timer's interval in milliseconds (0: as fast as possible).
  std::string Speeds() const;
  /// What the large picture says under the map: the tick and the settings.
  std::string Caption() const;
  /// What a saved plot says under it of its run (PlotCaption).
  std::string PlotCaptionText() const;

  /// The address's settings of the current setup and parameters, so that
  /// the page opened at it starts from them.
  std::string Link() const;
  /// The run so far, as tomvelar-batch's command and as a run file.
  std::string Command() const;
  std::string RunFile() const;
  /// The grid now, as tomvelar-batch --cells writes it.
  std::string Cells() const;
  /// The picture tomvelar-batch --frame writes: R, G, B, 255 per pixel.
  emscripten::val Frame() const;
  int FrameWidth() const;
  int FrameHeight() const;

  /// Starts reading a run file that comes in pieces (OpenRunPiece), named
  /// `name` in messages; the run goes on meanwhile.
  void OpenRunBegin(const std::string& name);
  /// The next piece of the run file being read; the message when it is
  /// refused (reading it then ends), empty while it can go on.
  std::string OpenRunPiece(const std::string& piece);
  /// The run file read: replayed from a new setup, its changes moving the
  /// scroll bars at their ticks; the message when it cannot be.
  std::string OpenRunEnd();
  /// A run file's whole text at once.
  std::string OpenRun(const std::string& text, const std::string& name);

 private:
  TPageWorld& World;
  // The run file being read in pieces, and its name in messages.
  std::unique_ptr<TRunFileText> Opening;
  std::string ReadName;
};

/// An address's query that opens the page at `settings` ("markets=10&...").
std::string SettingsQuery(const TRunSettings& settings);

/// The rows tomvelar-batch --schedule gives for a run file, made a piece at
/// a time in a worker of their own: the page's Save data and Save plot data,
/// written while they are computed.
class TPageRows {
 public:
  /// Starts the rows of `ticks` ticks of the run file, per market or as
  /// summary rows; the reason when the run cannot be set up, empty when fine.
  std::string Open(const std::string& runFile, int ticks, bool summary);
  /// The next piece of about `bytes` bytes, or what `ms` milliseconds
  /// made, as a view of the module's memory that is good until the next call.
  emscripten::val Next(int bytes, double ms);
  /// True once the last piece has been given.
  bool Finished() const;
  /// Ticks computed so far.
  int TicksDone() const;

 private:
  std::unique_ptr<TRowPieces> Rows;
};
