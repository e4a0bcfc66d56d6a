// The form in the browser: the same TMovePlate as the desktop, its controls
// described to the page's script, which draws them at their design places
// and hands back what the user does. Built with emscripten into one module
// that the page inlines.

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cell_inspection.h"
#include "facsSteer.h"
#include "form_replay.h"
#include "market_stats.h"
#include "run_csv.h"
#include "run_file.h"
#include "run_journal.h"
#include "run_settings.h"
#include "run_ticks.h"
#include "start_options.h"
#include "status_line.h"
#include "structure_history.h"
#include "text.h"
#include "tick_rate.h"

namespace {

using namespace platform;

// What kind of control the script draws.
const char* KindOf(const TControl& control) {
  if (dynamic_cast<const TForm*>(&control)) return "form";
  if (dynamic_cast<const TButton*>(&control)) return "button";
  if (dynamic_cast<const TGroupBox*>(&control)) return "group";
  if (dynamic_cast<const TPanel*>(&control)) return "panel";
  if (dynamic_cast<const TLabel*>(&control)) return "label";
  if (dynamic_cast<const TEdit*>(&control)) return "edit";
  if (dynamic_cast<const TUpDown*>(&control)) return "updown";
  if (dynamic_cast<const TScrollBar*>(&control)) return "scrollbar";
  if (dynamic_cast<const TImage*>(&control)) return "image";
  return "control";
}

// A colour as CSS, system colours as the desktop's palette has them.
std::string Css(TColor color) {
  if (IsSystemColor(color))
    return SystemColorOf(color) == TSystemColor::MenuText ? "#000000" : "#ffffff";
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(color), GetGValue(color),
                GetBValue(color));
  return text;
}

// Text as a JSON string.
std::string Json(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + '"';
}

// Fields of a JSON object, one after another.
class TFields {
 public:
  explicit TFields(std::string& out) : Out(out) { Out += '{'; }
  ~TFields() { Out += '}'; }
  TFields& Add(const char* key, const std::string& json) {
    if (Out.back() != '{') Out += ',';
    Out.append("\"").append(key).append("\":").append(json);
    return *this;
  }
  TFields& Add(const char* key, int value) { return Add(key, std::to_string(value)); }
  TFields& Add(const char* key, const char* json) { return Add(key, std::string(json)); }
  TFields& Add(const char* key, bool value) {
    return Add(key, std::string(value ? "true" : "false"));
  }
  TFields& Text(const char* key, std::string_view text) { return Add(key, Json(text)); }

 private:
  std::string& Out;
};

// One control and its children, depth first.
void Describe(const TControl& control, int parent, std::vector<const TControl*>& seen,
              std::string& out) {
  const int index = static_cast<int>(seen.size());
  seen.push_back(&control);
  if (out.size() > 1) out += ',';
  {
    TFields fields(out);
    fields.Text("name", control.Name)
        .Text("kind", KindOf(control))
        .Add("parent", parent)
        .Add("left", control.Left())
        .Add("top", control.Top())
        .Add("width", control.Width())
        .Add("height", control.Height())
        .Add("enabled", control.Enabled())
        .Add("tab", control.TabOrder)
        .Add("font", control.Font.Height)
        .Text("fontColor", Css(control.Font.Color))
        .Text("color", Css(control.Color));
    if (const auto* captioned = dynamic_cast<const TCaptioned*>(&control))
      fields.Text("caption", captioned->Caption());
    // A label's text that does not fit widens it away from the edge it keeps.
    if (const auto* label = dynamic_cast<const TLabel*>(&control)) {
      const bool rightToLeft = label->BiDiMode == TBiDiMode::bdRightToLeft;
      const bool right = (label->Alignment == TAlignment::taRightJustify) != rightToLeft;
      fields.Text("align", label->Alignment == TAlignment::taCenter ? "center"
                           : right                                  ? "right"
                                                                    : "left");
    }
    if (const auto* panel = dynamic_cast<const TPanel*>(&control))
      fields.Add("border", panel->BorderStyle == TBorderStyle::bsSingle)
          .Add("bevel", panel->BevelOuter != TBevel::bvNone);
    if (const auto* edit = dynamic_cast<const TEdit*>(&control)) fields.Text("text", edit->Text());
    if (const auto* bar = dynamic_cast<const TScrollBar*>(&control))
      fields.Add("min", bar->Min)
          .Add("max", bar->Max)
          .Add("position", bar->Position())
          .Add("small", bar->SmallChange)
          .Add("large", bar->LargeChange);
  }
  for (const TControl* child : control.Children()) Describe(*child, index, seen, out);
}

}  // namespace

/// The form as the page shows it, and around it what the desktop window
/// offers: run control, the seed, the journal of the run with its saves and
/// replays, the plots' statistics and the inspector. One world, ticked by
/// the page's timer.
class TPage {
 public:
  TPage() {
    Plate.OnShowMessage = [this](const std::string& text) { Messages.push_back(text); };
    Following.push_back(Plate.SetUpDone.Join([this] {
      Journal.SetUp(Plate.World(), Plate.ReadableParams());
      Replaying.SetUp();
      Past.Reset();
      Rate.Restart();
    }));
    // Started, stopped or at another speed: the rate is measured anew.
    Following.push_back(Plate.Timer1.StateChanged.Join([this] { Rate.Restart(); }));
    Following.push_back(Plate.Ticked.Join([this] {
      // The journal records what the tick used before the replay moves the
      // scroll bars for the next one.
      Journal.Ticked(Plate.World(), Plate.ReadableParams());
      Past.Record(Plate.World());
      Replaying.Ticked();
      Rate.Ticked(NowNs());
    }));
    Replaying.OnEnded = [this](const std::string& why) {
      Notes.push_back("Replay of " + Replaying.Name() + " ended: " + why + ".");
    };
  }

  /// A setting of the first setup from the page's address ("markets",
  /// "scale", ...), read as the window's command line reads it; the reason
  /// when it cannot be used.
  std::string LinkSetting(const std::string& name, const std::string& value) {
    const auto setting = SettingNamed(name);
    if (!setting) return Quoted(name) + ": unknown setting; known are " + SettingNames();
    // As the batch runner takes an option once: the address names each
    // setting once.
    if (!LinkNames.insert(name).second)
      return name + ": given twice in the address; give each setting once";
    const TOutcome read = ReadFirstSetting(First, *setting, value);
    return read ? std::string() : name + ": " + read.Message;
  }
  /// Forgets the settings of the address: the first setup takes the defaults.
  void ForgetLink() {
    First = TStartOptions{};
    LinkNames.clear();
  }

  /// The first setup, with the address's settings; the timer runs unless
  /// `stopped`.
  void Start(bool stopped) {
    First.Stopped = stopped;
    ApplyStartOptions(Plate, First);
    if (Plate.OnCreate) Plate.OnCreate();
  }

  /// The page gives the form the room of its window, as the desktop gives
  /// it the screen: Panel1 is centred in it.
  void Resize(int width, int height) {
    Plate.SetBounds(0, 0, width, height);
    Plate.ClientWidth = width;
    Plate.ClientHeight = height;
    if (Plate.OnResize) Plate.OnResize();
  }

  /// Every control, parents before their children, as a JSON list.
  std::string Controls() {
    std::string out = "[";
    Seen.clear();
    Describe(Plate, -1, Seen, out);
    return out + ']';
  }

  /// A button pressed.
  void Click(const std::string& name) {
    if (auto* button = dynamic_cast<TButton*>(Find(name))) button->Click();
  }
  /// A field's text as typed.
  void SetText(const std::string& name, const std::string& text) {
    if (auto* edit = dynamic_cast<TEdit*>(Find(name))) edit->SetText(text);
  }
  /// A scroll bar moved.
  void SetPosition(const std::string& name, int position) {
    if (auto* bar = dynamic_cast<TScrollBar*>(Find(name))) bar->SetPosition(position);
  }
  /// A spin button's arrow: +1 up, -1 down.
  void Step(const std::string& name, int direction) {
    if (auto* updown = dynamic_cast<TUpDown*>(Find(name))) updown->Step(direction);
  }

  /// The timer's period in milliseconds, and whether it runs.
  int TimerInterval() const { return Plate.Timer1.Interval; }
  bool TimerEnabled() const { return Plate.Timer1.Enabled(); }
  /// Up to `count` timer events, as many as are due.
  void Fire(int count) {
    for (int i = 0; i < count && Plate.Timer1.Enabled(); ++i) Plate.Timer1.Fire();
  }
  /// Timer events for about `ms` milliseconds, as fast as they go; how many.
  int FireFor(double ms) {
    const double end = emscripten_get_now() + ms;
    int fired = 0;
    do {
      Plate.Timer1.Fire();
      ++fired;
    } while (Plate.Timer1.Enabled() && emscripten_get_now() < end);
    return fired;
  }
  /// One tick while the run is stopped, as Run > Step does.
  void TickOnce() {
    if (!Plate.Timer1.Enabled() && Plate.HasRun()) Plate.Timer1Timer();
  }
  /// Ticks run since the setup.
  unsigned Ticks() const { return Plate.World().StepCount(); }

  /// The messages the form showed since the last call, oldest first, as a
  /// JSON list; and the notes for the status line.
  std::string TakeMessages() { return Take(Messages); }
  std::string TakeNotes() { return Take(Notes); }

  /// The seed the next setup starts from: a whole number from 0 to
  /// 4294967295; the reason when it cannot be.
  std::string SetNextSeed(const std::string& text) {
    const TResult<std::uint32_t> seed = ReadSeed(text);
    if (!seed.Value) return seed.Message;
    Plate.RandomGen.State = *seed.Value;
    return {};
  }
  double NextSeed() const { return Plate.RandomGen.State; }
  double Seed() const { return Plate.World().Def().Seed; }

  /// The status line: the tick, the markets with customers, the seed and
  /// the replay's changes to come, and what the line says of them.
  std::string Status() {
    const int active = Past.Latest().ActiveMarkets;
    const TStatusLine line = StatusLineOf(Plate.World().StepCount(), Plate.Timer1.Enabled(),
                                          Rate.PerSecond(NowNs()), active);
    std::string out;
    TFields(out)
        .Add("tick", static_cast<int>(Plate.World().StepCount()))
        .Add("active", active)
        .Add("seed", std::to_string(Plate.World().Def().Seed))
        .Add("replaying", Replaying.Active())
        .Add("left", static_cast<int>(Replaying.Left()))
        .Text("tickText", line.Tick)
        .Text("rateText", line.Rate)
        .Text("marketsText", line.Markets);
    return out;
  }

  /// The address's settings of the current setup and parameters, so that
  /// the page opened at it starts from them.
  std::string Link() const {
    TRunSettings now = Journal.Schedule().Start;
    now.Params = Plate.ChoiceParams();
    std::string query;
    for (const TSettingShape& shape : kSettingShapes) {
      if (!TakenByWindow(shape)) continue;
      if (!query.empty()) query += '&';
      query.append(shape.Name)
          .append("=")
          .append(platform::ShortestDotDecimal(now.Value(shape.Setting)));
    }
    return query;
  }

  /// The run so far, as tomvelar-batch's command and as a run file.
  std::string Command() const {
    return BatchCommand(Journal.Schedule(), Plate.World().StepCount(), "tomvelar-batch");
  }
  std::string RunFile() const { return FormatRunFile(Journal.Schedule()); }
  /// The grid now, as tomvelar-batch --cells writes it.
  std::string Cells() const {
    std::string csv = CellsHeader("");
    AppendCellRows(csv, "", Plate.World());
    return csv;
  }
  /// The picture tomvelar-batch --frame writes: R, G, B, 255 per pixel.
  emscripten::val Frame() const { return PixelsOf(Plate.BackBitmap->Data()); }
  int FrameWidth() const { return Plate.BackBitmap ? Plate.BackBitmap->Width() : 0; }
  int FrameHeight() const { return Plate.BackBitmap ? Plate.BackBitmap->Height() : 0; }

  /// Replays a run file: its setup is the next, and its changes move the
  /// scroll bars at their ticks. The reason when it cannot be replayed.
  /// Starts reading a run file that comes in pieces (OpenRunPiece), named
  /// `name` in messages; the run goes on meanwhile.
  void OpenRunBegin(const std::string& name) {
    ReadName = name;
    Opening = std::make_unique<TRunFileText>(name);
  }
  /// The next piece of the run file being read; the message when it is
  /// refused (reading it then ends), empty while it can go on.
  std::string OpenRunPiece(const std::string& piece) {
    if (!Opening) return "Could not open the run: no run file is being read.";
    if (Opening->Add(piece)) return {};
    return OpenRunEnd();
  }
  /// The run file read: replayed from a new setup; the message when it
  /// cannot be.
  std::string OpenRunEnd() {
    if (!Opening) return "Could not open the run: no run file is being read.";
    const TRunFileRead read = Opening->Finish();
    Opening.reset();
    const TOutcome opened = Replaying.Open(read, ReadName);
    return opened ? std::string() : opened.Message;
  }
  /// A run file's whole text at once.
  std::string OpenRun(const std::string& text, const std::string& name) {
    OpenRunBegin(name);
    const std::string refused = OpenRunPiece(text);
    return Opening ? OpenRunEnd() : refused;
  }

  /// What the plots show: each statistic's points (first and last tick,
  /// least and most value of each), the changes of the parameters, and the
  /// largest markets' shares now.
  std::string Plots() {
    std::string out = "{\"series\":[";
    for (const TStructureStat stat : kStructureStats) {
      if (stat != kStructureStats.front()) out += ',';
      out += '[';
      bool first = true;
      for (const TSeriesPoint& point : Past.Points(stat)) {
        if (!first) out += ',';
        first = false;
        out.append("[").append(std::to_string(point.First)).append(",");
        out.append(std::to_string(point.Last)).append(",").append(Number(point.Min));
        out.append(",").append(Number(point.Max)).append("]");
      }
      out += ']';
    }
    out += "],\"markers\":[";
    for (const TScheduledChange& change : Journal.Changes()) {
      if (out.back() != '[') out += ',';
      const TSettingShape& shape = ShapeOf(change.Parameter);
      out.append("[").append(std::to_string(change.Tick)).append(",");
      out.append(
          Json(std::string(shape.Caption) + " " + LabelText(change.Parameter, change.Value)));
      out += ']';
    }
    out += "],\"shares\":[";
    MarketRowsOf(Plate.World(), Rows);
    const TTickSummary summary = Summarize(Rows);
    if (summary.TotalCells > 0 && Plate.World().StepCount() > 0) {
      for (const int k : LargestMarkets(Rows, 10)) {
        const TMarketRow& row = Rows[static_cast<std::size_t>(k)];
        if (row.Cells == 0) break;
        if (out.back() != '[') out += ',';
        out.append("[").append(std::to_string(k)).append(",");
        out.append(
            Number(static_cast<double>(row.Cells) / static_cast<double>(summary.TotalCells)));
        out.append(",").append(Json(Css(Plate.World().Markets()[k].FillColor))).append("]");
      }
    }
    return out + "]}";
  }

  /// What lies under pixel (x, y) of the drawing area: the market whose disc
  /// shows there, or the cell, with what it pays; null for nothing.
  std::string Inspect(int x, int y) const {
    if (!Plate.HasRun()) return "null";
    std::string out;
    if (const int market = MarketDiscAt(Plate.World(), x, y); market >= 0) {
      const TMarketInfo info = InspectMarket(Plate.World(), market);
      TFields(out)
          .Add("market", info.Index)
          .Add("x", info.X)
          .Add("y", info.Y)
          .Add("cells", info.Cells)
          .Add("price", Number(info.Price))
          .Text("color", Css(info.Color));
      return out;
    }
    const auto place = CellAt(Plate.World(), x, y);
    if (!place) return "null";
    const TCellInfo info = InspectCell(Plate.World(), Plate.ChoiceParams(), *place);
    TFields(out)
        .Add("row", info.Row)
        .Add("col", info.Col)
        .Add("market", info.Market)
        .Add("price", Number(info.Price))
        .Add("distance", info.Distance)
        .Add("travel", Number(info.Travel))
        .Add("total", Number(info.Total));
    return out;
  }

  /// True when the picture differs from when this was last asked: a
  /// settled world's picture is drawn once, not every frame.
  bool PictureChanged() {
    if (!Plate.DisplayImage) return false;
    const TSurface& data = Plate.DisplayImage->Picture.Data();
    const std::size_t size =
        static_cast<std::size_t>(data.Width()) * static_cast<std::size_t>(data.Height());
    if (Shown.size() == size && std::equal(Shown.begin(), Shown.end(), data.Bits())) return false;
    Shown.assign(data.Bits(), data.Bits() + size);
    return true;
  }
  /// The picture the form shows: R, G, B, 255 for each pixel, row by row,
  /// where it lies in the module's memory (a view of it is good until the
  /// memory grows).
  std::uintptr_t Picture() const {
    return reinterpret_cast<std::uintptr_t>(Plate.DisplayImage->Picture.Data().Bits());
  }
  int PictureWidth() const { return Plate.DisplayImage ? Plate.DisplayImage->Picture.Width() : 0; }
  int PictureHeight() const {
    return Plate.DisplayImage ? Plate.DisplayImage->Picture.Height() : 0;
  }

 private:
  // The control of that name now (a setup makes the picture anew).
  TControl* Find(const std::string& name) {
    Controls();
    for (const TControl* control : Seen)
      if (control->Name == name) return const_cast<TControl*>(control);
    return nullptr;
  }

  static std::string Take(std::vector<std::string>& texts) {
    std::string out = "[";
    for (const std::string& text : texts) {
      if (out.size() > 1) out += ',';
      out += Json(text);
    }
    texts.clear();
    return out + ']';
  }

  // A double as JSON: the shortest text that reads back to it; null for
  // what JSON has no number for.
  static std::string Number(double value) {
    return std::isfinite(value) ? platform::ShortestDotDecimal(value) : "null";
  }

  static emscripten::val PixelsOf(const TSurface& data) {
    return emscripten::val(emscripten::typed_memory_view(
        static_cast<std::size_t>(data.BytesPerLine()) * static_cast<std::size_t>(data.Height()),
        reinterpret_cast<const std::uint8_t*>(data.Bits())));
  }

  static std::int64_t NowNs() { return std::llround(emscripten_get_now() * 1e6); }

  TMovePlate Plate;
  TStartOptions First;
  TRunJournal Journal;
  TFormReplay Replaying{Plate};
  TStructureHistory Past;
  std::vector<TMarketRow> Rows;
  std::vector<platform::TEvent<>::TSubscription> Following;
  std::vector<const TControl*> Seen;
  std::vector<std::string> Messages;
  std::vector<std::string> Notes;
  std::set<std::string> LinkNames;  // the settings the address gave
  // The run file being read in pieces, and its name in messages.
  std::unique_ptr<TRunFileText> Opening;
  std::string ReadName;
  std::vector<std::uint32_t> Shown;  ///< the picture last drawn
  /// Ticks per second, measured as the desktop window measures them.
  TTickRate Rate{std::int64_t{500} * 1000000};
};

/// The rows tomvelar-batch --schedule gives for a run file, ticks and
/// summary or not: the page's Save data, computed in a worker. A text that
/// starts with "error: " says why there are none.
std::string RowsOfRun(const std::string& runFile, int ticks, bool summary) {
  TRunFileRead read = ParseRunFile(runFile, "the run");
  if (!read.Value) return "error: " + read.Message;
  TResult<TRunWorld> run = SetUpWorld(read.Value->Start);
  if (!run) return "error: " + run.Message;
  std::string rows = TicksHeader("", summary);
  TickRows(*run.Value, read.Value->Changes, ticks, 1,
           summary ? TTickRows::Summary : TTickRows::Markets, "", rows,
           [](std::string&) { return true; });
  return rows;
}

EMSCRIPTEN_BINDINGS(tomvelar_page) {
  emscripten::function("rowsOfRun", &RowsOfRun);
  emscripten::class_<TPage>("Page")
      .constructor<>()
      .function("linkSetting", &TPage::LinkSetting)
      .function("forgetLink", &TPage::ForgetLink)
      .function("start", &TPage::Start)
      .function("resize", &TPage::Resize)
      .function("controls", &TPage::Controls)
      .function("click", &TPage::Click)
      .function("setText", &TPage::SetText)
      .function("setPosition", &TPage::SetPosition)
      .function("step", &TPage::Step)
      .function("timerInterval", &TPage::TimerInterval)
      .function("timerEnabled", &TPage::TimerEnabled)
      .function("fire", &TPage::Fire)
      .function("fireFor", &TPage::FireFor)
      .function("tickOnce", &TPage::TickOnce)
      .function("ticks", &TPage::Ticks)
      .function("takeMessages", &TPage::TakeMessages)
      .function("takeNotes", &TPage::TakeNotes)
      .function("setNextSeed", &TPage::SetNextSeed)
      .function("nextSeed", &TPage::NextSeed)
      .function("seed", &TPage::Seed)
      .function("status", &TPage::Status)
      .function("link", &TPage::Link)
      .function("command", &TPage::Command)
      .function("runFile", &TPage::RunFile)
      .function("cells", &TPage::Cells)
      .function("frame", &TPage::Frame)
      .function("frameWidth", &TPage::FrameWidth)
      .function("frameHeight", &TPage::FrameHeight)
      .function("openRun", &TPage::OpenRun)
      .function("openRunBegin", &TPage::OpenRunBegin)
      .function("openRunPiece", &TPage::OpenRunPiece)
      .function("openRunEnd", &TPage::OpenRunEnd)
      .function("plots", &TPage::Plots)
      .function("inspect", &TPage::Inspect)
      .function("pictureChanged", &TPage::PictureChanged)
      .function("picture", &TPage::Picture)
      .function("pictureWidth", &TPage::PictureWidth)
      .function("pictureHeight", &TPage::PictureHeight);
}
