#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap.h"
#include "controls.h"
#include "random.h"
#include "run_settings.h"
#include "world.h"

/// The program's window: the controls, the handlers, and the world they steer
/// and draw at every tick. All of it is plain C++; a front end mirrors the
/// controls on screen and delivers their events here.
class TMovePlate : public platform::TForm {
 public:
  /// Builds the window with its controls at their design places. The run
  /// starts only with FormCreate.
  TMovePlate();
  /// Releases the run and the controls.
  ~TMovePlate() override;

  // --- Controls -----------------------------------------------------------
  platform::TPanel Panel1{"Panel1"};                  ///< holds the drawing area and the boxes
  platform::TPanel ZeichenPanel{"ZeichenPanel"};      ///< the drawing area; DisplayImage fills it
  platform::TButton B_reset{"B_reset"};               ///< moves the controls to preset values
  platform::TGroupBox GroupBox1{"GroupBox1"};         ///< the setup settings
  platform::TButton B_setup{"B_setup"};               ///< builds a new run from the settings
  platform::TButton B_stop{"B_stop"};                 ///< starts or stops the run
  platform::TEdit Edit_anzAg{"Edit_anzAg"};           ///< the number of markets, as typed
  platform::TUpDown UpD_anzMarkt{"UpD_anzMarkt"};     ///< steps the number of markets (1 to 100)
  platform::TLabel Lbl_TextAnzahl{"Lbl_TextAnzahl"};  ///< caption of the number of markets
  platform::TEdit Edit_size{"Edit_size"};             ///< the cell size, as typed
  platform::TUpDown UpD_cellSz{"UpD_cellSz"};         ///< steps the cell size (2 to 20)
  platform::TLabel Label3{"Label3"};                  ///< caption of the cell size
  platform::TGroupBox GroupBox2{"GroupBox2"};         ///< the step count
  platform::TLabel lbl_Steps{"lbl_Steps"};            ///< the number of the last tick
  platform::TGroupBox GroupBox3{"GroupBox3"};         ///< the three parameters
  platform::TLabel Label12{"Label12"};                ///< caption of the returns to scale
  platform::TLabel Lbl_Skalen{"Lbl_Skalen"};          ///< the returns to scale a tick reads
  platform::TScrollBar SB_Skalen{"SB_Skalen"};        ///< sets the returns to scale (0.98 to 1.3)
  platform::TLabel Label9{"Label9"};                  ///< caption of the travel rate
  platform::TLabel Lbl_FahrtKost{"Lbl_FahrtKost"};    ///< the travel rate a tick reads
  platform::TScrollBar SB_FahrtKost{"SB_FahrtKost"};  ///< sets the travel rate (0.002 to 0.2)
  platform::TLabel Label4{"Label4"};                  ///< caption of the product cost
  platform::TLabel Lbl_ProdKost{"Lbl_ProdKost"};      ///< the product cost a tick reads
  platform::TScrollBar SB_ProdKost{"SB_ProdKost"};    ///< sets the product cost (1 to 500)
  platform::TTimer Timer1;                            ///< one tick per period (1 ms) while enabled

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
  /// Shows the product cost the scroll bar sets in its label.
  void SB_ProdKostChange();
  /// Shows the travel rate the scroll bar sets in its label.
  void SB_FahrtKostChange();
  /// Shows the returns to scale the scroll bar sets in its label.
  void SB_SkalenChange();
  /// One tick: cells, choice and pricing, markets, frame, step count.
  void Timer1Timer();
  /// Timer1Timer's tick without its drawing, for a run whose pictures in
  /// between are never shown (the page ticking a slice of ticks before the
  /// screen's next frame); ShowPicture then makes the picture what drawing
  /// every tick would have made, pixel for pixel.
  void TickUnseen();
  void ShowPicture();

  // --- The run --------------------------------------------------------------
  /// Builds a run from the current settings. Returns false, with a message to
  /// the user and no run built, when a setting cannot be used.
  bool DoSetup();
  /// Creates DisplayImage on the drawing panel.
  void CreateImage();
  /// Resizes `list` to n rainbow colours from red to magenta (kept because
  /// the model defines it; MakeColorList does the work).
  void MakeColList(int n, colList& list);
  /// Draws the background and every cell in its current colour.
  void UpdateCells(platform::TCanvas& canvas);
  /// Paints a tick's background: the drawing area but a 10-pixel margin at
  /// the top and left, green.
  void PaintBackground(platform::TCanvas& canvas);
  /// Every cell picks its cheapest market; every market reprices; the tick is
  /// counted.
  void ChooseMarkets();
  /// The three parameters as their labels show them, where a tick reads them.
  TChoiceParams ChoiceParams() const;
  /// The same, or nothing where a label does not hold a number (then a tick
  /// could not run either).
  std::optional<TChoiceParams> ReadableParams() const;
  /// Writes the parameters into their labels, as the scroll bars would, where
  /// the next tick reads them.
  void SetParameters(const TChoiceParams& params);
  /// Draws every market that has at least one customer cell.
  void DrawMarkets(platform::TCanvas& canvas);
  /// Copies the back bitmap, the tick's picture, to the display image.
  void CopyToDisplay();
  /// Tears the run down so that DoSetup can build the next.
  void ClearSetup();

  /// True while a run exists (between a successful setup and its teardown).
  bool HasRun() const { return BackBitmap != nullptr; }
  /// Centres Panel1 in the window's outer size.
  void CenterPanel();
  /// How the choice step spreads over threads (the tests ask for two on any
  /// world and machine).
  void SetChoiceThreads(TChoiceThreads threads) { Run.SetChoiceThreads(threads); }

  // --- Run state --------------------------------------------------------------
  /// The world the form drives: its cells, markets and step count.
  const TWorld& World() const { return Run; }
  TWorld& World() { return Run; }
  /// The picture on screen.
  std::unique_ptr<platform::TImage> DisplayImage;
  /// Where a tick draws its picture first.
  std::unique_ptr<platform::TBitmap> BackBitmap;
  /// The generator that places markets; its state carries over between setups.
  platform::TRandom RandomGen;

  /// Called after every setup that built a run and after every tick, for
  /// whatever follows the run from outside (a window's inspector, a history).
  platform::TEvent<> SetUpDone;
  platform::TEvent<> Ticked;

 private:
  void BuildLayout();
  TWorld Run;
};

/// The controls of a parameter in the form: the label a tick reads it from
/// and the scroll bar that sets it, in the order of the parameter box.
struct TParameterControls {
  TRunSetting Setting;
  platform::TLabel TMovePlate::*Label;
  platform::TScrollBar TMovePlate::*Bar;
};
inline constexpr std::array<TParameterControls, kParameterCount> kParameterControls = {{
    {TRunSetting::Scale, &TMovePlate::Lbl_Skalen, &TMovePlate::SB_Skalen},
    {TRunSetting::TravelRate, &TMovePlate::Lbl_FahrtKost, &TMovePlate::SB_FahrtKost},
    {TRunSetting::ProdCost, &TMovePlate::Lbl_ProdKost, &TMovePlate::SB_ProdKost},
}};

/// The form's controls of `parameter`.
const TParameterControls& ControlsOf(TRunSetting parameter);
