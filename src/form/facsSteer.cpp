/*
 * Lays out the window, then runs the simulation from its controls: a setup reads the two edit
 * fields and the scroll bars, while a tick reads the three parameters back from their labels.
 * DoSetup builds the world and its two pictures, Timer1Timer advances and draws it, and ClearSetup
 * takes them down. BackBitmap doubles as the sign that a run exists, so ticks and ShowPicture
 * return at once without it. Setups and ticks raise their events last, when listeners can read the
 * finished state.
 */
#include "facsSteer.h"

#include <cstdint>

#include "rounding.h"
#include "setup_settings.h"
#include "text.h"

using platform::TCanvas;

const TParameterControls& ControlsOf(TRunSetting parameter) {
  for (const TParameterControls& controls : kParameterControls)
    if (controls.Setting == parameter) return controls;
  return kParameterControls.front();  // every parameter has its controls
}

TMovePlate::TMovePlate() : TForm("MovePlate") { BuildLayout(); }

// Members go in reverse order of declaration, so DisplayImage is released before ZeichenPanel, its
// parent.
TMovePlate::~TMovePlate() = default;

void TMovePlate::BuildLayout() {
  using namespace platform;
  SetCaption("Tomvelar");
  ClientWidth = 729;
  ClientHeight = 459;
  SetBounds(0, 0, ClientWidth, ClientHeight);
  Color = clBtnHighlight;
  Font.Name = "Tahoma";
  Font.Height = 10;

  // Left and Top count from the parent's corner. Labels carry tab order -1, as they take no focus.
  struct Place {
    TControl& Control;
    TControl& Parent;
    int Left, Top, Width, Height, Tab;
  };
  // The drawing panel's size matters beyond the layout: DoSetup takes the world's width and height
  // from it.
  const TWorldDef first = DefaultWorldDef();
  const Place places[] = {
      {Panel1, *this, 8, 30, 684, 420, 0},
      {ZeichenPanel, Panel1, 6, 6, first.Width, first.Height, 0},
      {B_reset, Panel1, 470, 30, 155, 25, 1},
      {GroupBox1, Panel1, 416, 64, 257, 129, 2},
      {B_setup, GroupBox1, 54, 20, 75, 25, 0},
      {B_stop, GroupBox1, 134, 20, 75, 25, 1},
      {Edit_anzAg, GroupBox1, 24, 56, 33, 20, 2},
      {UpD_anzMarkt, GroupBox1, 57, 56, 16, 20, 4},
      {Lbl_TextAnzahl, GroupBox1, 78, 60, 135, 12, -1},
      {Edit_size, GroupBox1, 24, 88, 33, 20, 3},
      {UpD_cellSz, GroupBox1, 57, 88, 16, 20, 5},
      {Label3, GroupBox1, 78, 92, 127, 12, -1},
      {GroupBox2, Panel1, 416, 199, 257, 41, 4},
      {lbl_Steps, GroupBox2, 96, 18, 39, 12, -1},
      {GroupBox3, Panel1, 416, 246, 257, 117, 3},
      {Label12, GroupBox3, 18, 32, 79, 13, -1},
      {Lbl_Skalen, GroupBox3, 103, 32, 24, 13, -1},
      {SB_Skalen, GroupBox3, 133, 31, 116, 15, 2},
      {Label9, GroupBox3, 13, 61, 84, 13, -1},
      {Lbl_FahrtKost, GroupBox3, 103, 61, 24, 13, -1},
      {SB_FahrtKost, GroupBox3, 133, 58, 116, 15, 1},
      {Label4, GroupBox3, 28, 91, 69, 13, -1},
      {Lbl_ProdKost, GroupBox3, 103, 91, 24, 13, -1},
      {SB_ProdKost, GroupBox3, 133, 88, 116, 15, 0},
  };
  for (const Place& p : places) {
    p.Control.SetParent(&p.Parent);
    p.Control.SetBounds(p.Left, p.Top, p.Width, p.Height);
    p.Control.TabOrder = p.Tab;
  }

  Panel1.BevelOuter = TBevel::bvNone;
  Panel1.Color = clBtnHighlight;
  ZeichenPanel.BorderStyle = TBorderStyle::bsSingle;
  ZeichenPanel.TabOrder = 0;

  B_reset.SetCaption("alle Werte zur\u00fccksetzen");
  GroupBox1.SetCaption("setup settings");
  B_setup.SetCaption("new Setup");
  B_stop.SetCaption("start / stop");
  Edit_anzAg.SetText(IntToStr(first.MarketCount));
  UpD_anzMarkt.Associate = &Edit_anzAg;
  // The limits bind the arrows, not the keyboard: a typed count is judged by CheckSetupSettings at
  // the next setup.
  UpD_anzMarkt.Min = 1;
  UpD_anzMarkt.Max = 100;
  UpD_anzMarkt.SetPosition(first.MarketCount);
  Lbl_TextAnzahl.SetCaption(": number of markets for setup");
  Edit_size.SetText(IntToStr(first.CellSize));
  UpD_cellSz.Associate = &Edit_size;
  UpD_cellSz.Min = 2;
  UpD_cellSz.Max = 20;
  UpD_cellSz.SetPosition(first.CellSize);
  Label3.SetCaption(": cell size -> number of cells ");
  GroupBox2.SetCaption("timesteps");
  lbl_Steps.SetCaption("lbl_Steps");
  lbl_Steps.Alignment = TAlignment::taCenter;
  lbl_Steps.BiDiMode = TBiDiMode::bdRightToLeft;

  GroupBox3.SetCaption("economies of scale : parameters");
  GroupBox3.Font.Height = 11;
  GroupBox3.Font.Color = clMenuText;
  GroupBox3.Font.ParentColor = false;
  for (TLabel* label : {&Label12, &Lbl_Skalen, &Label9, &Lbl_FahrtKost, &Label4, &Lbl_ProdKost}) {
    label->Font.Height = 11;
    label->Font.Color = clBlack;
    label->Font.ParentColor = false;
    // The value labels keep this text until a scroll bar, SetParameters or DoSetup writes a
    // number, and until then ReadableParams returns nothing. The other three get their captions
    // just below, which must therefore stay after the loop.
    label->SetCaption("____");
  }
  Label12.SetCaption("returns to scale:");
  Label9.SetCaption(" travel expenses:");
  Label4.SetCaption("product costs:");

  // Each bar's range is its parameter's, and it starts where its label shows
  // the parameter's first value.
  const struct {
    TRunSetting Parameter;
    int LargeChange;
  } bars[] = {{TRunSetting::Scale, 10}, {TRunSetting::TravelRate, 5}, {TRunSetting::ProdCost, 10}};
  TRunSettings firstParams;
  firstParams.Params = TChoiceParams{};
  for (const auto& [parameter, large] : bars) {
    const TSettingShape& shape = ShapeOf(parameter);
    TScrollBar& sb = this->*ControlsOf(parameter).Bar;
    // A first value that has no position on the bar starts it at its low end.
    sb.SetParams(BarPositionOf(parameter, firstParams.Value(parameter)).value_or(shape.BarMin),
                 shape.BarMin, shape.BarMax);
    sb.LargeChange = large;
    sb.SmallChange = 1;
    sb.PageSize = 8;
  }

  // Handlers are attached after the controls have their first values, so setting those runs none
  // of them. They capture this, so the form must stay at its address.
  B_reset.OnClick = [this] { B_resetClick(); };
  B_setup.OnClick = [this] { B_setupClick(); };
  B_stop.OnClick = [this] { B_stopClick(); };
  SB_Skalen.OnChange = [this] { SB_SkalenChange(); };
  SB_FahrtKost.OnChange = [this] { SB_FahrtKostChange(); };
  SB_ProdKost.OnChange = [this] { SB_ProdKostChange(); };
  OnCreate = [this] { FormCreate(); };
  OnResize = [this] { FormResize(); };
  OnDestroy = [this] { FormDestroy(); };
  Timer1.Interval = 1;
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

// --- Handlers ----------------------------------------------------------------

void TMovePlate::FormCreate() {
  // CenterPanel measures the window, so maximizing comes first. If DoSetup then fails, the window
  // stays open without a run.
  SetWindowState(platform::TWindowState::wsMaximized);
  CenterPanel();
  DoSetup();
}

void TMovePlate::FormResize() { CenterPanel(); }

// Half the window less half the panel: a height of 1000 puts the 420 high panel at 500 - 210 =
// 290. A window smaller than the panel gives a negative offset, which cuts both sides equally.
void TMovePlate::CenterPanel() {
  const int top = static_cast<int>(platform::Round(Height() * 0.5 - Panel1.Height() * 0.5));
  const int left = static_cast<int>(platform::Round(Width() * 0.5 - Panel1.Width() * 0.5));
  Panel1.SetBounds(left, top, Panel1.Width(), Panel1.Height());
}

void TMovePlate::FormDestroy() { Run.Clear(); }

void TMovePlate::B_setupClick() {
  // Check the settings before tearing anything down: a setting that cannot be
  // used leaves the running world as it is.
  const TSetupCheck check = CheckSetupSettings(Edit_anzAg.Text(), Edit_size.Text());
  // A message that comes with usable settings is not shown here; DoSetup checks the same text
  // again and shows it, so the user sees it once.
  if (!check.Value) {
    ShowMessage(check.Message);
    return;
  }
  ClearSetup();
  DoSetup();
}

// The timer can be switched on without a run; its ticks then do nothing until a setup succeeds.
void TMovePlate::B_stopClick() { Timer1.SetEnabled(!Timer1.Enabled()); }

void TMovePlate::B_resetClick() {
  // The market count and cell size matter only at the next setup, but the three bars reach the
  // running world through their labels.
  UpD_anzMarkt.SetPosition(8);
  UpD_cellSz.SetPosition(7);
  SB_ProdKost.SetPosition(100);
  SB_FahrtKost.SetPosition(25);
  SB_Skalen.SetPosition(100);
}

// Writing the label is what changes the run, since a tick reads the label and not the bar. The
// same holds for the two handlers below.
void TMovePlate::SB_ProdKostChange() {
  Lbl_ProdKost.SetCaption(ProdKostText(SB_ProdKost.Position()));
}

void TMovePlate::SB_FahrtKostChange() {
  Lbl_FahrtKost.SetCaption(FahrtKostText(SB_FahrtKost.Position()));
}

void TMovePlate::SB_SkalenChange() { Lbl_Skalen.SetCaption(SkalenText(SB_Skalen.Position())); }

// --- The run -------------------------------------------------------------------

bool TMovePlate::DoSetup() {
  const TSetupCheck check = CheckSetupSettings(Edit_anzAg.Text(), Edit_size.Text());
  if (!check.Value) {
    ShowMessage(check.Message);
    return false;
  }
  // B_setupClick has already cleared the run; this covers a direct call while one exists.
  if (HasRun()) ClearSetup();

  TWorldDef def;
  def.MarketCount = check.Value->MarketCount;
  def.CellSize = check.Value->CellSize;
  def.Width = ZeichenPanel.Width();
  def.Height = ZeichenPanel.Height();
  const std::string note =
      JoinMessages(check.Message, EmptyGridNote(def.CellSize, def.Width, def.Height));
  if (!note.empty()) ShowMessage(note);
  CreateImage();
  // The bars win over the labels at a setup: values written by SetParameters are replaced here,
  // which also keeps the product cost label in line with FirstCost below.
  Lbl_ProdKost.SetCaption(ProdKostText(SB_ProdKost.Position()));
  Lbl_FahrtKost.SetCaption(FahrtKostText(SB_FahrtKost.Position()));
  Lbl_Skalen.SetCaption(SkalenText(SB_Skalen.Position()));
  // The markets are placed from the generator as it is now, and leave it
  // where the next setup goes on; their first price is at the product cost
  // the scroll bar shows.
  def.Seed = RandomGen.State;
  def.FirstCost = SB_ProdKost.Position();
  Run.Setup(def);
  RandomGen.State = Run.GeneratorState();
  // From here HasRun is true, so the bitmap is made only once the world is complete.
  BackBitmap = std::make_unique<platform::TBitmap>(def.Width, def.Height);
  Run.DrawSetup(BackBitmap->Canvas());
  DrawMarkets(DisplayImage->Canvas());
  SetUpDone();
  return true;
}

void TMovePlate::CreateImage() {
  DisplayImage = std::make_unique<platform::TImage>("DisplayImage");
  DisplayImage->SetParent(&ZeichenPanel);
  DisplayImage->SetBounds(0, 0, ZeichenPanel.Width(), ZeichenPanel.Height());
  DisplayImage->SetEnabled(false);
  DisplayImage->SizePictureToControl();
}

void TMovePlate::MakeColList(int n, colList& list) { MakeColorList(n, list); }

void TMovePlate::PaintBackground(TCanvas& canvas) { Run.PaintBackground(canvas); }

// Needs both pictures, which exist from DoSetup to ClearSetup; Timer1Timer and ShowPicture check
// HasRun before calling. Both were sized from ZeichenPanel at the setup.
void TMovePlate::CopyToDisplay() {
  platform::BitBlt(DisplayImage->Canvas(), 0, 0, BackBitmap->Width(), BackBitmap->Height(),
                   BackBitmap->Canvas(), 0, 0, platform::TRasterOp::SRCCOPY);
}

void TMovePlate::UpdateCells(TCanvas& canvas) {
  // The cells' distance tables never change within a run, since neither cells
  // nor markets move: the choice step keeps what it needs from the setup, and
  // a tick only redraws.
  Run.DrawCells(canvas);
}

TChoiceParams TMovePlate::ChoiceParams() const {
  // Each label read as the tick reads it, in the order of the parameter box.
  TRunSettings read;
  for (const TParameterControls& controls : kParameterControls)
    ShapeOf(controls.Setting)
        .Set(read, {ReadLabel(controls.Setting, (this->*controls.Label).Caption()), {}});
  return read.Params;
}

std::optional<TChoiceParams> TMovePlate::ReadableParams() const {
  try {
    return ChoiceParams();
  } catch (const platform::EConvertError&) {
    // Only a failed conversion becomes an empty result; any other exception passes through to the
    // caller.
    return std::nullopt;
  }
}

// The scroll bars stay where they are, so bar and label can differ until the bar is moved or a new
// setup is made.
void TMovePlate::SetParameters(const TChoiceParams& params) {
  TRunSettings settings;
  settings.Params = params;
  for (const TParameterControls& controls : kParameterControls)
    (this->*controls.Label)
        .SetCaption(LabelText(controls.Setting, settings.Value(controls.Setting)));
}

// The labels are read before Tick is entered, so one that holds no number throws while the world
// is still unchanged.
void TMovePlate::ChooseMarkets() { Run.Tick(ChoiceParams()); }

void TMovePlate::DrawMarkets(TCanvas& canvas) { Run.DrawMarkets(canvas); }

void TMovePlate::Timer1Timer() {
  if (!HasRun()) return;  // no world until a setup succeeds
  // Drawn before the choice, so a frame shows the cells as they stood before this tick, under the
  // markets as they stand after it. Moving this line would change every picture.
  UpdateCells(BackBitmap->Canvas());
  ChooseMarkets();
  DrawMarkets(BackBitmap->Canvas());
  ZeichenPanel.Invalidate();
  CopyToDisplay();
  // StepCount has already moved past this tick: a count of 48 shows as 47.
  lbl_Steps.SetCaption(platform::IntToStr(Run.StepCount() - 1));  // the tick just done
  // Raised after the choice, so a listener that changes a label or bar affects the next tick, not
  // this one.
  Ticked();
}

// Both bitmaps keep the last drawn picture. The step label and the event must stay as in
// Timer1Timer, so that listeners cannot tell the two kinds of tick apart.
void TMovePlate::TickUnseen() {
  if (!HasRun()) return;
  ChooseMarkets();
  lbl_Steps.SetCaption(platform::IntToStr(Run.StepCount() - 1));
  Ticked();
}

void TMovePlate::ShowPicture() {
  if (!HasRun()) return;
  // The world's picture is drawn as on a new bitmap, which is what the
  // picture drawn at every tick holds.
  platform::TBitmap fresh(BackBitmap->Width(), BackBitmap->Height());
  // Pixels that DrawPicture leaves unpainted come from the new bitmap, not from an earlier frame.
  // No tick is counted and no event raised, so repeated calls leave the run unchanged.
  Run.DrawPicture(fresh.Canvas());
  platform::BitBlt(BackBitmap->Canvas(), 0, 0, fresh.Width(), fresh.Height(), fresh.Canvas(), 0, 0,
                   platform::TRasterOp::SRCCOPY);
  ZeichenPanel.Invalidate();
  CopyToDisplay();
}

// Dropping BackBitmap makes HasRun false, so a timer left running idles until the next setup.
// RandomGen is kept, so that setup continues its sequence.
void TMovePlate::ClearSetup() {
  Run.Clear();
  DisplayImage.reset();
  BackBitmap.reset();
}
