#include "facsSteer.h"

#include <cstdint>

#include "rounding.h"
#include "setup_settings.h"
#include "text.h"

using platform::TCanvas;

namespace {

constexpr platform::TColor kBackground = platform::clGreen;

}  // namespace

std::string ProdKostText(int position) { return platform::IntToStr(position); }

std::string FahrtKostText(int position) {
  // Worked in extended precision, then shown with 15 significant digits.
  return platform::FloatToStr(static_cast<long double>(position * 2) / 1000.0L);
}

std::string SkalenText(int position) {
  return platform::FloatToStr(static_cast<long double>(position) / 1000.0L + 1.0L - 0.1L);
}

TChoiceParams ReadChoiceParams(const std::string& skalen, const std::string& fahrtKost,
                               const std::string& prodKost) {
  TChoiceParams params;
  params.Scale = platform::StrToFloat(skalen);
  params.TravelRate = platform::StrToFloat(fahrtKost);
  params.ProdCost = platform::StrToInt(prodKost);
  return params;
}

TMovePlate::TMovePlate() : TForm("MovePlate") { BuildLayout(); }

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

  struct Place {
    TControl& Control;
    TControl& Parent;
    int Left, Top, Width, Height, Tab;
  };
  const Place places[] = {
      {Panel1, *this, 8, 30, 684, 420, 0},
      {ZeichenPanel, Panel1, 6, 6, 404, 404, 0},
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
  Edit_anzAg.SetText("10");
  UpD_anzMarkt.Associate = &Edit_anzAg;
  UpD_anzMarkt.Min = 1;
  UpD_anzMarkt.Max = 100;
  UpD_anzMarkt.SetPosition(10);
  Lbl_TextAnzahl.SetCaption(": number of markets for setup");
  Edit_size.SetText("6");
  UpD_cellSz.Associate = &Edit_size;
  UpD_cellSz.Min = 2;
  UpD_cellSz.Max = 20;
  UpD_cellSz.SetPosition(6);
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
    label->SetCaption("____");
  }
  Label12.SetCaption("returns to scale:");
  Label9.SetCaption(" travel expenses:");
  Label4.SetCaption("product costs:");

  const auto bar = [](TScrollBar& sb, int min, int max, int position, int large) {
    sb.SetParams(position, min, max);
    sb.LargeChange = large;
    sb.SmallChange = 1;
    sb.PageSize = 8;
  };
  bar(SB_Skalen, 80, 400, 100, 10);
  bar(SB_FahrtKost, 1, 100, 25, 5);
  bar(SB_ProdKost, 1, 500, 100, 10);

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
  SetWindowState(platform::TWindowState::wsMaximized);
  CenterPanel();
  DoSetup();
}

void TMovePlate::FormResize() { CenterPanel(); }

void TMovePlate::CenterPanel() {
  const int top = static_cast<int>(platform::Round(Height() * 0.5 - Panel1.Height() * 0.5));
  const int left = static_cast<int>(platform::Round(Width() * 0.5 - Panel1.Width() * 0.5));
  Panel1.SetBounds(left, top, Panel1.Width(), Panel1.Height());
}

void TMovePlate::FormDestroy() {
  if (Markets) {
    Markets->FreeBackward();
    Markets.reset();
  }
  FreeCells();
  Cells.clear();
}

void TMovePlate::B_setupClick() {
  // Check the settings before tearing anything down: a setting that cannot be
  // used leaves the running world as it is.
  const TSetupCheck check = CheckSetupSettings(Edit_anzAg.Text(), Edit_size.Text());
  if (!check.Value) {
    ShowMessage(check.Message);
    return;
  }
  ClearSetup();
  DoSetup();
}

void TMovePlate::B_stopClick() { Timer1.SetEnabled(!Timer1.Enabled()); }

void TMovePlate::B_resetClick() {
  UpD_anzMarkt.SetPosition(8);
  UpD_cellSz.SetPosition(7);
  SB_ProdKost.SetPosition(100);
  SB_FahrtKost.SetPosition(25);
  SB_Skalen.SetPosition(100);
}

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
  if (HasRun()) ClearSetup();

  CellSize = check.Value->CellSize;
  MarketCount = check.Value->MarketCount;
  const int w = ZeichenPanel.Width();
  const int h = ZeichenPanel.Height();
  const std::string note = JoinMessages(check.Message, EmptyGridNote(CellSize, w, h));
  if (!note.empty()) ShowMessage(note);
  ColCount = GridCount(w, CellSize);
  RowCount = GridCount(h, CellSize);
  Cells.assign(static_cast<std::size_t>(RowCount), {});
  CreateImage();
  Markets = std::make_unique<platform::TObjectList<TAgent>>();
  StepCount = 0;
  Lbl_ProdKost.SetCaption(ProdKostText(SB_ProdKost.Position()));
  Lbl_FahrtKost.SetCaption(FahrtKostText(SB_FahrtKost.Position()));
  Lbl_Skalen.SetCaption(SkalenText(SB_Skalen.Position()));
  BackBitmap = std::make_unique<platform::TBitmap>(w, h);
  BackBitmap->Canvas().Brush.Color = kBackground;
  BackBitmap->Canvas().Rectangle(10, 10, w, h);
  CreateCells(BackBitmap->Canvas());
  SetupSeed = RandomGen.State;
  CreateMarkets();

  // Neither cells nor markets move within a run: the choice step prepares
  // everything that depends only on their places once.
  std::vector<TPoint> cellPoints;
  cellPoints.reserve(static_cast<std::size_t>(RowCount) * static_cast<std::size_t>(ColCount));
  for (const auto& row : Cells)
    for (const TCell& cell : row) cellPoints.push_back({cell.PositionX, cell.PositionY});
  std::vector<TPoint> marketPoints;
  marketPoints.reserve(static_cast<std::size_t>(Markets->Count()));
  for (const auto& market : *Markets)
    marketPoints.push_back({market->PositionX, market->PositionY});
  Choice.Prepare(cellPoints, marketPoints);
  CellMarkets.clear();  // read afresh from the new cells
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

void TMovePlate::CreateCells(TCanvas& canvas) {
  const int half = static_cast<int>(platform::Round(CellSize / 2.0));
  for (int i = 0; i < RowCount; ++i) {
    auto& row = Cells[static_cast<std::size_t>(i)];
    row.reserve(static_cast<std::size_t>(ColCount));
    for (int j = 0; j < ColCount; ++j) {
      TCell& cell = row.emplace_back();
      cell.PositionX = half + CellSize * j;
      cell.PositionY = half + CellSize * i;
      cell.ReihPosY = i;
      cell.SpaltPosX = j;
      cell.Size = half + 1;
      cell.Draw(canvas);
    }
  }
}

void TMovePlate::MakeColList(int n, colList& list) { MakeColorList(n, list); }

void TMovePlate::CreateMarkets() {
  MakeColList(MarketCount, MarketColors);
  const auto width = static_cast<std::uint32_t>(DisplayImage->Width());
  const auto height = static_cast<std::uint32_t>(DisplayImage->Height());
  for (int i = 0; i < MarketCount; ++i) {
    auto market = std::make_unique<TAgent>(MarketColors);
    market->PositionX = static_cast<int>(RandomGen.Random(width));
    market->PositionY = static_cast<int>(RandomGen.Random(height));
    market->StepX = static_cast<double>(RandomGen.Random(3)) - 1.0;
    market->StepY = static_cast<double>(RandomGen.Random(3)) - 1.0;
    market->Radius = 3;
    market->Customers = 1;
    market->CalcPrice(SB_ProdKost.Position(), 1.0);
    market->ColIndex = Markets->Count();
    Markets->Add(std::move(market));
  }
  DrawMarkets(DisplayImage->Canvas());
}

void TMovePlate::PaintBackground(TCanvas& canvas) {
  canvas.Brush.Color = kBackground;
  canvas.Pen.Color = kBackground;
  canvas.Rectangle(10, 10, ZeichenPanel.Width(), ZeichenPanel.Height());
}

void TMovePlate::CopyToDisplay() {
  platform::BitBlt(DisplayImage->Canvas(), 0, 0, BackBitmap->Width(), BackBitmap->Height(),
                   BackBitmap->Canvas(), 0, 0, platform::TRasterOp::SRCCOPY);
}

void TMovePlate::UpdateCells(TCanvas& canvas) {
  PaintBackground(canvas);
  // The cells' distance tables never change within a run, since neither cells
  // nor markets move: the choice step keeps what it needs from the setup, and
  // a tick only redraws.
  DrawCellGrid(canvas, Cells, CellSize);
}

TChoiceParams TMovePlate::ChoiceParams() const {
  return ReadChoiceParams(Lbl_Skalen.Caption(), Lbl_FahrtKost.Caption(), Lbl_ProdKost.Caption());
}

void TMovePlate::ChooseMarkets() {
  const TChoiceParams params = ChoiceParams();
  const int markets = Markets ? Markets->Count() : 0;
  if (markets == 0) return;  // nothing to choose from, nothing to count

  const auto count = static_cast<std::size_t>(markets);
  MarketPrices.resize(count);
  DrawnColors.resize(count);
  for (int k = 0; k < markets; ++k) {
    const TAgent& market = (*Markets)[k];
    const auto i = static_cast<std::size_t>(k);
    MarketPrices[i] = market.Price;
    DrawnColors[i] = static_cast<int>(market.FillColor);
  }
  // The cells' markets as the last tick left them are at hand; they are read
  // from the cells only when there is no last tick of this run.
  std::size_t cellCount = 0;
  for (const auto& row : Cells) cellCount += row.size();
  if (CellMarkets.size() != cellCount) {
    CellMarkets.clear();
    for (const auto& row : Cells)
      for (const TCell& cell : row) CellMarkets.push_back(cell.MarketIndex);
  }
  HeldMarkets.assign(CellMarkets.begin(), CellMarkets.end());
  CustomerCounts.resize(count);
  Choice.Choose(params.TravelRate, MarketPrices, CellMarkets, CustomerCounts);
  if (WriteChoiceNotingOutsideChanges()) {
    // Some cell was handed another market from outside the tick since the
    // last one: the step again, from what the cells held. Afterwards the
    // cells hold the first answer, which HeldMarkets then has.
    CellMarkets.swap(HeldMarkets);
    Choice.Choose(params.TravelRate, MarketPrices, CellMarkets, CustomerCounts);
    WriteChoiceNotingOutsideChanges();
  }

  PriceTable.Use(params.ProdCost, params.Scale);
  for (int k = 0; k < markets; ++k) {
    TAgent& market = (*Markets)[k];
    market.Customers = CustomerCounts[static_cast<std::size_t>(k)];
    market.Price = PriceTable.Price(market.Customers);
  }
}

bool TMovePlate::WriteChoiceNotingOutsideChanges() {
  // Settled runs change few cells: a cell is only written to when it changes.
  bool changed = false;
  std::size_t c = 0;
  for (auto& row : Cells) {
    for (TCell& cell : row) {
      if (cell.MarketIndex != HeldMarkets[c]) {
        HeldMarkets[c] = cell.MarketIndex;
        changed = true;
      }
      const int k = CellMarkets[c++];
      const int color = DrawnColors[static_cast<std::size_t>(k)];
      if (cell.MarketIndex != k) cell.MarketIndex = k;
      if (cell.FillColor != color) cell.FillColor = color;
    }
  }
  return changed;
}

void TMovePlate::DrawMarkets(TCanvas& canvas) {
  if (!Markets) return;
  for (auto& market : *Markets)
    if (market->Customers > 1) market->Draw(canvas);
}

void TMovePlate::Timer1Timer() {
  if (!HasRun()) return;  // no world until a setup succeeds
  UpdateCells(BackBitmap->Canvas());
  ChooseMarkets();
  DrawMarkets(BackBitmap->Canvas());
  ZeichenPanel.Invalidate();
  CopyToDisplay();
  lbl_Steps.SetCaption(platform::IntToStr(StepCount));
  ++StepCount;
  Ticked();
}

void TMovePlate::ClearSetup() {
  StepCount = 0;
  if (Markets) {
    Markets->FreeForward();
    Markets.reset();
  }
  DisplayImage.reset();
  BackBitmap.reset();
  FreeCells();
  Cells.clear();
  Choice.Prepare({}, {});
  CellMarkets.clear();
}

void TMovePlate::FreeCells() {
  for (auto row = Cells.rbegin(); row != Cells.rend(); ++row)
    while (!row->empty()) row->pop_back();
}
