#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agenten.h"
#include "bitmap.h"
#include "cell.h"
#include "controls.h"
#include "list.h"
#include "market_choice.h"
#include "random.h"

/// The program's window and its run: the controls, the world they steer (cells,
/// markets, colours, pictures) and the handlers. All of it is plain C++; a front
/// end mirrors the controls on screen and delivers their events here.
class TMovePlate : public platform::TForm {
 public:
  /// Builds the window with its controls at their design places. The run
  /// starts only with FormCreate.
  TMovePlate();
  ~TMovePlate() override;

  // --- Controls -----------------------------------------------------------
  platform::TPanel Panel1{"Panel1"};
  platform::TPanel ZeichenPanel{"ZeichenPanel"};
  platform::TButton B_reset{"B_reset"};
  platform::TGroupBox GroupBox1{"GroupBox1"};
  platform::TButton B_setup{"B_setup"};
  platform::TButton B_stop{"B_stop"};
  platform::TEdit Edit_anzAg{"Edit_anzAg"};
  platform::TUpDown UpD_anzMarkt{"UpD_anzMarkt"};
  platform::TLabel Lbl_TextAnzahl{"Lbl_TextAnzahl"};
  platform::TEdit Edit_size{"Edit_size"};
  platform::TUpDown UpD_cellSz{"UpD_cellSz"};
  platform::TLabel Label3{"Label3"};
  platform::TGroupBox GroupBox2{"GroupBox2"};
  platform::TLabel lbl_Steps{"lbl_Steps"};
  platform::TGroupBox GroupBox3{"GroupBox3"};
  platform::TLabel Label12{"Label12"};
  platform::TLabel Lbl_Skalen{"Lbl_Skalen"};
  platform::TScrollBar SB_Skalen{"SB_Skalen"};
  platform::TLabel Label9{"Label9"};
  platform::TLabel Lbl_FahrtKost{"Lbl_FahrtKost"};
  platform::TScrollBar SB_FahrtKost{"SB_FahrtKost"};
  platform::TLabel Label4{"Label4"};
  platform::TLabel Lbl_ProdKost{"Lbl_ProdKost"};
  platform::TScrollBar SB_ProdKost{"SB_ProdKost"};
  platform::TTimer Timer1;

  // --- Handlers -----------------------------------------------------------
  /// Maximizes the window, centres Panel1 and builds the first run.
  void FormCreate();
  /// Keeps Panel1 centred in the window.
  void FormResize();
  /// Releases the run when the window goes.
  void FormDestroy();
  /// Builds a new run from the settings; an unusable setting keeps the old run.
  void B_setupClick();
  /// Starts or stops the run.
  void B_stopClick();
  /// Moves the controls to preset values; the run itself goes on.
  void B_resetClick();
  void SB_ProdKostChange();
  void SB_FahrtKostChange();
  void SB_SkalenChange();
  /// One tick: cells, choice and pricing, markets, frame, step count.
  void Timer1Timer();

  // --- The run --------------------------------------------------------------
  /// Builds a run from the current settings. Returns false, with a message to
  /// the user and no run built, when a setting cannot be used.
  bool DoSetup();
  /// Creates DisplayImage on the drawing panel.
  void CreateImage();
  /// Creates and draws every cell of the sized grid.
  void CreateCells(platform::TCanvas& canvas);
  /// Builds the colour list and all markets.
  void CreateMarkets();
  /// Resizes `list` to n rainbow colours from red to magenta.
  void MakeColList(int n, colList& list);
  /// Draws the background and every cell in its current colour.
  void UpdateCells(platform::TCanvas& canvas);
  /// Every cell picks its cheapest market; every market reprices.
  void ChooseMarkets();
  /// Draws every market that has at least one customer cell.
  void DrawMarkets(platform::TCanvas& canvas);
  /// Tears the run down so that DoSetup can build the next.
  void ClearSetup();
  /// Releases every cell, the last first.
  void FreeCells();

  /// True while a run exists (between a successful setup and its teardown).
  bool HasRun() const { return BackBitmap != nullptr; }
  /// Centres Panel1 in the window's outer size.
  void CenterPanel();

  // --- Run state --------------------------------------------------------------
  std::uint16_t CellSize = 0;
  std::uint16_t MarketCount = 0;
  int RowCount = 0;
  int ColCount = 0;
  std::vector<std::vector<TCell>> Cells;
  std::unique_ptr<platform::TObjectList<TAgent>> Markets;
  colList MarketColors;
  std::unique_ptr<platform::TImage> DisplayImage;
  std::unique_ptr<platform::TBitmap> BackBitmap;
  std::uint32_t StepCount = 0;
  /// The generator that places markets; its state carries over between setups.
  platform::TRandom RandomGen;
  /// The generator's state when the current run's setup began, before its
  /// markets were placed: only the first setup starts from 0.
  std::uint32_t SetupSeed = 0;

  /// Called after every setup that built a run and after every tick, for
  /// whatever follows the run from outside (a window's inspector, a history).
  std::function<void()> OnSetUp;
  std::function<void()> OnTicked;

 private:
  void BuildLayout();
  /// Writes ChoiceScratch and the markets' colours into the cells. With
  /// `check`, also compares what the cells held with HeldScratch, corrects it
  /// and returns false where they differ.
  bool WriteChoice(bool check);
  /// The per-run index the choice step works from, and its scratch space.
  TMarketChoice Choice;
  std::vector<int> ChoiceScratch;  ///< the cells' markets as of the last step
  std::vector<int> HeldScratch;
  std::vector<int> CustomerScratch;
  std::vector<double> PriceScratch;
  std::vector<int> ColorScratch;
  TPriceTable PriceTable;
};

/// Label texts of the three parameters, from their scroll bars' positions.
std::string ProdKostText(int position);
std::string FahrtKostText(int position);
std::string SkalenText(int position);
/// Reads the three parameters from the label texts (throws
/// platform::EConvertError for a text that is not a number of its kind).
TChoiceParams ReadChoiceParams(const std::string& skalen, const std::string& fahrtKost,
                               const std::string& prodKost);
