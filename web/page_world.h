#pragma once

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "calm_rule.h"
#include "facsSteer.h"
#include "form_replay.h"
#include "form_settling.h"
#include "market_history.h"
#include "run_journal.h"
#include "start_options.h"
#include "structure_history.h"
#include "tick_rate.h"

/// What the page's parts share: the form and its world, the options of its
/// first setup, the journal of the run, the replay of a run file, the
/// statistics over the run, the tick rate, and what the form said for the
/// page to show.
class TPageWorld {
 public:
  TPageWorld();
  TPageWorld(const TPageWorld&) = delete;
  TPageWorld& operator=(const TPageWorld&) = delete;

  TMovePlate Plate;
  /// The form's client area as designed: the least the page gives it.
  const int DesignWidth = Plate.ClientWidth;
  const int DesignHeight = Plate.ClientHeight;
  TStartOptions First;
  std::set<std::string> LinkNames;  ///< the settings the address gave
  TRunJournal Journal;
  TFormReplay Replaying{Plate};
  /// Where the world ends up, once known.
  TFormSettling Settling;
  TStructureHistory Past;
  /// Every market's price and cells over the run, for the inspector.
  TMarketHistory MarketsPast;
  /// When the calm picture takes a picture anew; set by a tick, taken by
  /// the views.
  TCalmRule Calming;
  bool CalmAnew = false;
  /// Ticks per second, measured as the desktop window measures them.
  TTickRate Rate{std::int64_t{500} * 1000000};
  /// Messages the form showed, and notes for the status line, not yet shown.
  std::vector<std::string> Messages;
  std::vector<std::string> Notes;

  /// The browser's clock in milliseconds and nanoseconds.
  static std::int64_t NowMs();
  static std::int64_t NowNs();

 private:
  std::vector<platform::TEvent<>::TSubscription> Following;
};
