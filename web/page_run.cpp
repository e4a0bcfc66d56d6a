/*
 * Passes the page's calls on to the world it shares with the other parts, and gives back plain
 * text, JSON or views of the module's memory. The address's settings gather in World.First, so
 * they must be given before Start, which applies them to the form; after that the page drives the
 * ticks itself through FireUpTo or TickOnce. A method that can refuse returns the reason, and an
 * empty string means it went well. TPageRows stands apart: it touches no shared world and computes
 * its rows from a run file's text alone.
 */
#include "page_run.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "page_json.h"
#include "run_csv.h"
#include "run_settings.h"
#include "run_speeds.h"
#include "run_ticks.h"
#include "setting_values.h"
#include "status_line.h"
#include "text.h"

namespace {

// The settings an address may give, for the message about one it may not.
std::string LinkNames() {
  std::string names;
  for (const TSettingShape& shape : kSettingShapes) {
    if (!TakenByWindow(shape)) continue;
    if (!names.empty()) names += ", ";
    names += shape.Name;
  }
  return names + ", stopped, plots and map";
}

// A reader's message about `name`, naming it once: "markets: must be at
// least 1", not "markets: number of markets: must be ...".
std::string AboutSetting(const std::string& name, const TSettingShape& shape, std::string message) {
  const std::string meaning = std::string(shape.Meaning) + ": ";
  if (message.starts_with(meaning)) message.erase(0, meaning.size());
  return name + ": " + message;
}

}  // namespace

// The name is entered in World.LinkNames only after it is known and allowed, but before its value
// is read. A setting refused for its value therefore still counts as given, and a second try is
// refused as a repeat until ForgetLink.
std::string TPageRun::LinkSetting(const std::string& name, const std::string& value) {
  const auto setting = SettingNamed(name);
  if (!setting) return Quoted(name) + ": unknown setting; an address may give " + LinkNames();
  const TSettingShape& shape = ShapeOf(*setting);
  if (!TakenByWindow(shape))
    return name + ": the page draws on the form's own area (" +
           std::to_string(DefaultWorldDef().Width) + " × " +
           std::to_string(DefaultWorldDef().Height) + " pixels); tomvelar-batch takes another";
  // As the batch runner takes an option once: the address names each
  // setting once.
  if (!World.LinkNames.insert(name).second)
    return name + ": given twice in the address; give each setting once";
  const TOutcome read = ReadFirstSetting(World.First, *setting, value);
  return read ? std::string() : AboutSetting(name, shape, read.Message);
}

std::string TPageRun::LinkSwitch(const std::string& name, const std::string& value) {
  if (!World.LinkNames.insert(name).second)
    return name + ": given twice in the address; give each setting once";
  // The value is read in full before anything is stored, so a refused switch leaves World.First as
  // it was.
  const TResult<bool> on = ReadSwitch(value);
  if (!on) return name + ": " + on.Message;
  if (name == "stopped") World.First.Stopped = *on.Value;
  if (name == "plots") World.First.Plots = *on.Value;
  return {};
}

bool TPageRun::LinkPlots() const { return World.First.Plots; }

// Options and names go together: with the names left behind, the same settings given again would
// be refused as repeats.
void TPageRun::ForgetLink() {
  World.First = TStartOptions{};
  World.LinkNames.clear();
}

void TPageRun::Start() {
  // The options must be on the form before OnCreate runs, as that is where the first setup takes
  // them up.
  ApplyStartOptions(World.Plate, World.First);
  if (World.Plate.OnCreate) World.Plate.OnCreate();
}

int TPageRun::TimerInterval() const { return World.Plate.Timer1.Interval; }

bool TPageRun::TimerEnabled() const { return World.Plate.Timer1.Enabled(); }

// The clock is looked at after a tick, not before, so even `ms` = 0 lets one tick through. With
// `count` 10, `ms` 5 and ticks of 2 ms each, the third ends at 6 ms and the call returns 3.
int TPageRun::FireUpTo(int count, double ms) {
  // The pictures in between are never shown: the ticks go unseen, and the
  // last one's picture is made as drawing every tick would have made it.
  const double end = emscripten_get_now() + ms;
  int fired = 0;
  // The timer is asked again before each tick, because a tick may itself stop the run.
  while (fired < count && World.Plate.Timer1.Enabled() && World.Plate.HasRun()) {
    World.Plate.TickUnseen();
    ++fired;
    if (emscripten_get_now() >= end) break;
  }
  // Without a tick there is no new picture to make, and the one shown stays.
  if (fired > 0) World.Plate.ShowPicture();
  return fired;
}

// Calls the timer's handler directly, leaving the timer off. While the timer runs this does
// nothing, so a step cannot slip in between its ticks.
void TPageRun::TickOnce() {
  if (!World.Plate.Timer1.Enabled() && World.Plate.HasRun()) World.Plate.Timer1Timer();
}

unsigned TPageRun::Ticks() const { return World.Plate.World().StepCount(); }

std::string TPageRun::SetNextSeed(const std::string& text) {
  const TResult<std::uint32_t> seed = ReadSeed(text);
  if (!seed.Value) return seed.Message;
  // Written straight into the form's random generator: the current world keeps its own seed, which
  // Seed reads from its definition. A refused text never gets here.
  World.Plate.RandomGen.State = *seed.Value;
  return {};
}

// A double holds every whole number up to 4294967295 exactly, where an int would end at
// 2147483647.
double TPageRun::NextSeed() const { return World.Plate.RandomGen.State; }

double TPageRun::Seed() const { return World.Plate.World().Def().Seed; }

std::string TPageRun::Status() {
  const TMovePlate& plate = World.Plate;
  const int active = World.Past.Latest().ActiveMarkets;
  const TStatusLine line = StatusLineOf(plate.World().StepCount(), plate.Timer1.Enabled(),
                                        World.Rate.PerSecond(TPageWorld::NowNs()), active);
  // Text is used for the strings; Add takes numbers, switches and values already written as JSON.
  // A rate not yet known is given as 0 in perSecond, and settledAt and period are both 0 until the
  // world has settled, so a period of 0 means "not known", not a length.
  std::string out;
  TJsonObject(out)
      .Add("tick", static_cast<int>(plate.World().StepCount()))
      .Add("active", active)
      .Add("seed", std::to_string(plate.World().Def().Seed))
      .Add("replaying", World.Replaying.Active())
      .Add("left", static_cast<int>(World.Replaying.Left()))
      .Text("tickText", line.Tick)
      .Text("rateText", line.Rate)
      .Text("marketsText", line.Markets)
      .Text("seedText", SeedLine(plate.World().Def().Seed))
      .Text("replayText", World.Replaying.Active()
                              ? ReplayLine(World.Replaying.Name(), World.Replaying.Left())
                              : std::string())
      .Add("perSecond", JsonNumber(World.Rate.PerSecond(TPageWorld::NowNs()).value_or(0.0)))
      .Text("settledText", SettledLine(World.Settling.Settled()))
      .Add("settledAt",
           static_cast<int>(World.Settling.Settled() ? World.Settling.Settled()->At : 0))
      .Add("period",
           static_cast<int>(World.Settling.Settled() ? World.Settling.Settled()->Period : 0));
  return out;
}

std::string TPageRun::Speeds() const {
  std::string out = "[";
  for (const TRunSpeed& speed : kRunSpeeds) {
    // The opening bracket alone makes a size of 1, so the comma comes before every entry but the
    // first.
    if (out.size() > 1) out += ',';
    TJsonObject(out)
        .Text("key", speed.Key)
        .Text("name", speed.Name)
        .Add("interval", speed.IntervalMs);
  }
  return out + "]";
}

std::string TPageRun::Caption() const {
  const TMovePlate& plate = World.Plate;
  if (!plate.HasRun()) return {};
  return PictureCaption(plate.World().StepCount(), World.Journal.Schedule().Start,
                        plate.ChoiceParams());
}

std::string SettingsQuery(const TRunSettings& settings) {
  std::string query;
  for (const TSettingShape& shape : kSettingShapes) {
    // The same test as in LinkSetting, so a link made here holds no setting that LinkSetting would
    // turn away for the window's sake.
    if (!TakenByWindow(shape)) continue;
    if (!query.empty()) query += '&';
    query.append(shape.Name)
        .append("=")
        .append(platform::ShortestDotDecimal(settings.Value(shape.Setting)));
  }
  return query;
}

std::string TPageRun::Link() const {
  return SettingsQuery(World.Journal.Now(World.Plate.ChoiceParams()));
}

std::string TPageRun::Command() const {
  return BatchCommand(World.Journal.Schedule(), World.Plate.World().StepCount(), "tomvelar-batch");
}

std::string TPageRun::RunFile() const {
  return FormatRunFile(World.Journal.ScheduleWithNext(World.Plate.World().StepCount(),
                                                      World.Plate.ReadableParams()));
}

std::string TPageRun::Cells() const {
  std::string csv = CellsHeader("");
  AppendCellRows(csv, "", World.Plate.World());
  return csv;
}

// Nothing is copied: the view lies over the bitmap's own pixels, so it must be used before the
// bitmap changes or the memory grows. BackBitmap has to exist, which a FrameWidth above 0 tells.
emscripten::val TPageRun::Frame() const {
  const platform::TSurface& data = World.Plate.BackBitmap->Data();
  return emscripten::val(emscripten::typed_memory_view(
      static_cast<std::size_t>(data.BytesPerLine()) * static_cast<std::size_t>(data.Height()),
      reinterpret_cast<const std::uint8_t*>(data.Bits())));
}

int TPageRun::FrameWidth() const {
  return World.Plate.BackBitmap ? World.Plate.BackBitmap->Width() : 0;
}

int TPageRun::FrameHeight() const {
  return World.Plate.BackBitmap ? World.Plate.BackBitmap->Height() : 0;
}

// A run file still being read is dropped here, and the new one starts from nothing.
void TPageRun::OpenRunBegin(const std::string& name) {
  ReadName = name;
  Opening = std::make_unique<TRunFileText>(name);
}

std::string TPageRun::OpenRunPiece(const std::string& piece) {
  if (!Opening) return "Could not open the run: no run file is being read.";
  if (Opening->Add(piece)) return {};
  // The text has refused the piece, so the reading is finished at once: OpenRunEnd fetches the
  // message and clears Opening, which is how OpenRun can tell.
  return OpenRunEnd();
}

std::string TPageRun::OpenRunEnd() {
  if (!Opening) return "Could not open the run: no run file is being read.";
  const TRunFileRead read = Opening->Finish();
  Opening.reset();
  // A read that failed is handed on as well, and its outcome comes back as the message. Opening is
  // already cleared by then, so the next file can be begun whatever happens here.
  const TOutcome opened = World.Replaying.Open(read, ReadName);
  return opened ? std::string() : opened.Message;
}

std::string TPageRun::OpenRun(const std::string& text, const std::string& name) {
  OpenRunBegin(name);
  const std::string refused = OpenRunPiece(text);
  // With Opening gone, the piece was refused and its reason is in hand. Ending a second time would
  // replace that reason with "no run file is being read".
  return Opening ? OpenRunEnd() : refused;
}

std::string TPageRows::Open(const std::string& runFile, int ticks, bool summary) {
  // The old rows go first, so after a failed Open the object is simply empty: Finished is true,
  // Next gives an empty view and TicksDone gives 0.
  Rows.reset();
  const TRunFileRead read = ParseRunFile(runFile, "the run");
  if (!read) return read.Message;
  TResult<std::unique_ptr<TRowPieces>> rows =
      TRowPieces::Open(*read.Value, ticks, 1, summary ? TTickRows::Summary : TTickRows::Markets);
  if (!rows) return rows.Message;
  Rows = std::move(*rows.Value);
  return {};
}

emscripten::val TPageRows::Next(int bytes, double ms) {
  // At least one byte is asked for, even when `bytes` is 0 or negative. The time is rounded to
  // whole microseconds, so 2.5 ms becomes 2500.
  const std::string_view piece =
      Rows ? Rows->Next(static_cast<std::size_t>(std::max(bytes, 1)),
                        std::chrono::microseconds(std::llround(ms * 1000)))
           : std::string_view();
  return emscripten::val(emscripten::typed_memory_view(
      piece.size(), reinterpret_cast<const std::uint8_t*>(piece.data())));
}

// Having no rows counts as finished, so a loop that calls Next until Finished ends at once.
bool TPageRows::Finished() const { return !Rows || Rows->Finished(); }

int TPageRows::TicksDone() const { return Rows ? Rows->TicksDone() : 0; }

std::string TPageRun::PlotCaptionText() const {
  return PlotCaption(World.Journal.Schedule(), World.Plate.World().StepCount());
}
