#include "page_world.h"

#include <emscripten/emscripten.h>

TPageWorld::TPageWorld() {
  Plate.OnShowMessage = [this](const std::string& text) { Messages.push_back(text); };
  Following.push_back(Plate.SetUpDone.Join([this] {
    Journal.SetUp(Plate.World(), Plate.ReadableParams());
    Settling.SetUp();
    Replaying.SetUp();
    Past.Reset();
    MarketsPast.Reset(Plate.World().Markets().Count());
    Calming.SetUp();
    CalmAnew = false;
    Rate.Restart();
  }));
  // Started, stopped or at another speed: the rate is measured anew.
  Following.push_back(Plate.Timer1.StateChanged.Join([this] { Rate.Restart(); }));
  Following.push_back(Plate.Ticked.Join([this] {
    // The journal records what the tick used before the replay moves the
    // scroll bars for the next one.
    Journal.Ticked(Plate.World(), Plate.ReadableParams());
    Settling.Ticked(Plate.World(), Journal);
    Past.Record(Plate.World());
    MarketsPast.Record(Plate.World());
    if (Calming.Ticked(Plate.World(), NowMs())) CalmAnew = true;
    Replaying.Ticked();
    Rate.Ticked(NowNs());
  }));
  Replaying.OnEnded = [this](const std::string& why) {
    Notes.push_back("Replay of " + Replaying.Name() + " ended: " + why + ".");
  };
}

std::int64_t TPageWorld::NowMs() { return std::llround(emscripten_get_now()); }

std::int64_t TPageWorld::NowNs() { return std::llround(emscripten_get_now() * 1e6); }
