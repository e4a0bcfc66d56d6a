/*
 * Supplies the tooltips of the form's controls and builds the dialog that explains the model.
 * ExplainControls walks down the control tree, and Explain asks ExplanationOf for the text of each
 * control that has a widget. That text comes from the parameters first and from a table of control
 * names second. ModelGuide runs three small worlds through PictureAfter and shows their final maps
 * within its HTML.
 */
#include "explanations.h"

#include <QDialog>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <string_view>

#include "bitmap.h"
#include "facsSteer.h"
#include "qt_controls.h"
#include "qt_form.h"
#include "run_settings.h"
#include "run_ticks.h"

namespace {

// What each control does in the model, by the control's name.
struct TExplained {
  // Must match the control's Name in full; a renamed control silently loses its tooltip.
  std::string_view Control;
  const char* Text;
};

// The controls of kParameters need no entry here, because ExplanationOf finds them before it reads
// this table.
constexpr TExplained kExplained[] = {
    {"Panel1", "The world: its map, and the settings that build it and steer it."},
    {"ZeichenPanel",
     "The map: a grid of demand cells, each coloured like the market it buys from. A disc with "
     "a red ring is a market with customers; a market without any is not drawn."},
    {"DisplayImage",
     "The map: a grid of demand cells, each coloured like the market it buys from. A disc with "
     "a red ring is a market with customers; a market without any is not drawn."},
    {"B_reset",
     "Puts the settings back to preset values: 8 markets, cell size 7, scale 1, travel rate "
     "0.05, product cost 100. The parameters take effect at the next tick; the setup values at "
     "the next new Setup."},
    {"B_setup",
     "Builds a new world from the setup settings: the grid of cells and the markets at "
     "pseudo-random places, every market starting at the product cost as its price."},
    {"B_stop",
     "Starts or stops the ticks. A tick: every cell buys where price plus travel cost is "
     "lowest, then every market reprices from its customers."},
    {"Edit_anzAg", "How many markets the next setup places (1 to 65535)."},
    {"UpD_anzMarkt", "One market more or fewer for the next setup."},
    {"Lbl_TextAnzahl", "How many markets the next setup places (1 to 65535)."},
    {"Edit_size",
     "The side of a demand cell in pixels for the next setup: smaller cells, more of them."},
    {"UpD_cellSz", "A pixel more or less for the next setup's cells."},
    {"Label3",
     "The side of a demand cell in pixels for the next setup: smaller cells, more of them."},
    {"lbl_Steps", "The number of ticks done in this world."},
    {"GroupBox1", "What the next new Setup builds."},
    {"GroupBox2", "The number of ticks done in this world."},
    {"GroupBox3",
     "The three parameters a tick reads; a change takes effect from the next tick on."},
};

// What a parameter does, for its label, its caption and its scroll bar.
QString ParameterExplanation(TRunSetting parameter) {
  switch (parameter) {
    case TRunSetting::Scale:
      // With product cost 100 and 32 customers, scale 1.2 gives 100 × 32^(−0.2) = 50, and scale
      // 0.8 gives 100 × 32^0.2 = 200.
      return QStringLiteral(
          "Returns to scale: a market's price is product cost × customers^(1 − scale). Above 1 "
          "a market's price falls as it gains customers, so big markets grow; below 1 it rises, "
          "so they shrink.");
    case TRunSetting::TravelRate:
      return QStringLiteral(
          "Travel rate: what a cell pays per pixel of distance to a market, on top of its "
          "price. Dearer travel keeps cells near their own market.");
    case TRunSetting::ProdCost:
      // The customer count includes one extra, so a market no cell chose has n = 1, and 1 to any
      // power leaves the product cost itself.
      return QStringLiteral(
          "Product cost: the price a market with no other customers asks; every price is a "
          "multiple of it.");
    default: {
      // The length is passed along, so Meaning needs no terminating zero.
      QString text = QString::fromUtf8(ShapeOf(parameter).Meaning.data(),
                                       static_cast<qsizetype>(ShapeOf(parameter).Meaning.size()));
      // An empty text has no first character to raise, hence the check.
      if (!text.isEmpty()) text[0] = text[0].toUpper();
      return text + QStringLiteral(", from the next tick on.");
    }
  }
}

// The controls that show a parameter: its label, the caption before it, its scroll bar.
std::optional<TRunSetting> ParameterShownBy(const TMovePlate& plate,
                                            const platform::TControl& control) {
  for (const TRunSetting parameter : kParameters) {
    // ControlsOf gives pointers to members, which are applied to this plate. The match is by
    // address, so `control` must belong to the same plate.
    const platform::TControl& label = plate.*ControlsOf(parameter).Label;
    const platform::TControl& bar = plate.*ControlsOf(parameter).Bar;
    if (&control == &label || &control == &bar) return parameter;
    // The caption sits on the label's row, to its left.
    if (dynamic_cast<const platform::TLabel*>(&control) && control.Parent() == label.Parent() &&
        control.Top() == label.Top() && control.Left() < label.Left())
      return parameter;
  }
  // Not a parameter's control: ExplanationOf goes on to the table of names.
  return std::nullopt;
}

void Explain(const TMovePlate& plate, const platform::qt::TQtForm& form,
             const platform::TControl& control) {
  if (QWidget* widget = form.WidgetOf(control)) {
    const QString text = ExplanationOf(plate, control);
    // Without a text the widget keeps the tooltip it has.
    if (!text.isEmpty()) widget->setToolTip(text);
  }
  // Outside the widget check, so the children of a control without a widget are still reached.
  for (const platform::TControl* child : control.Children()) Explain(plate, form, *child);
}

}  // namespace

QString ExplanationOf(const TMovePlate& plate, const platform::TControl& control) {
  // A parameter's text wins over a table entry for the same control.
  if (const auto parameter = ParameterShownBy(plate, control))
    return ParameterExplanation(*parameter);
  for (const TExplained& explained : kExplained)
    if (explained.Control == control.Name) return QString::fromUtf8(explained.Text);
  return {};
}

void ExplainControls(const TMovePlate& plate, const platform::qt::TQtForm& form) {
  // Starts at the children, so the plate itself gets no tooltip.
  for (const platform::TControl* child : plate.Children()) Explain(plate, form, *child);
}

// Gives a null image when the settings cannot be set up. The ticks run within the call, so it
// returns only once they are done.
QImage PictureAfter(const TRunSettings& settings, int ticks) {
  TResult<TRunWorld> run = SetUpWorld(settings);
  if (!run) return {};
  TickRun(*run.Value, {}, ticks, ticks,
          [](std::uint32_t, const std::vector<TMarketRow>*) { return true; });
  platform::TBitmap picture(settings.Width, settings.Height);
  run.Value->World->DrawPicture(picture.Canvas());
  // The copy owns its pixels and so outlives `picture`, which is gone on return.
  return platform::qt::ImageOf(picture.Data()).copy();
}

// The dialog belongs to `parent` and is returned without being shown. Each call makes a new one
// and runs the three worlds again before it returns.
QWidget* ModelGuide(QWidget* parent) {
  auto* guide = new QDialog(parent);
  guide->setObjectName(QStringLiteral("modelGuide"));
  guide->setWindowTitle(QStringLiteral("How the model works"));
  guide->resize(720, 640);
  auto* text = new QTextBrowser(guide);
  text->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(guide);
  layout->addWidget(text);

  // Three small worlds, made by the program itself: the same setup under
  // three returns to scale.
  struct TShown {
    const char* Name;
    double Scale;
    int Ticks;
  };
  // Each name must match an img address in the HTML below, and the scales and tick counts are
  // repeated by hand in its captions, so they change together. Below scale 1 the map can swing
  // between two states, so an even and an odd tick count may show different maps.
  constexpr TShown kShown[] = {{"above", 1.1, 60}, {"one", 1.0, 60}, {"below", 0.98, 61}};
  QTextDocument& document = *text->document();
  for (const TShown& shown : kShown) {
    TRunSettings settings;
    // The number stands here twice, as text and as value; keep the two equal.
    settings.Markets = {"12", 12};
    settings.CellSize = {"5", 5};
    // The same seed, size and market count serve all three worlds, so the pictures differ by scale
    // and tick count alone.
    settings.Seed = 3;
    // At cell size 5, 160 pixels hold exactly 32 cells along a side.
    settings.Width = 160;
    settings.Height = 160;
    settings.Params.Scale = shown.Scale;
    // Added before setHtml, so that the img tags find their pictures in the document under these
    // addresses, such as tomvelar:above, and nothing has to be loaded from a file.
    document.addResource(QTextDocument::ImageResource,
                         QUrl(QStringLiteral("tomvelar:%1").arg(QString::fromUtf8(shown.Name))),
                         PictureAfter(settings, shown.Ticks));
  }
  // The formulas and the tie rule here restate what the model does and are not derived from it, so
  // a change to a tick must be carried over to this text and to the tooltips above.
  text->setHtml(QStringLiteral(R"(
<h2>How the model works</h2>
<p>A square area is cut into <b>demand cells</b>. <b>Markets</b> sit at pseudo-random points;
every market sells the same good.</p>
<h3>A tick</h3>
<ol>
<li>Every cell buys from the market where <b>price + travel rate × distance</b> is lowest
(the first such market in the list when several tie; a cell that finds none keeps its
market).</li>
<li>Every market counts its customers <i>n</i> (the cells that chose it, plus one) and sets its
price for the next tick: <b>price = product cost × <i>n</i><sup>1 − scale</sup></b>.</li>
</ol>
<p>With <b>scale above 1</b> a market's price falls as it gains customers: big markets get
cheaper, take their neighbours' cells and grow until few are left. With <b>scale 1</b> every
price stays at the product cost and each cell simply buys nearby. <b>Below 1</b> a market's
price rises as it gains customers: crowded markets get dear, their cells leave, and the map can
swing back and forth at every tick.</p>
<h3>The picture</h3>
<p>Each cell is coloured like the market it buys from. A disc with a red ring marks a market
with customers; a market without any is not drawn. The timesteps box counts the ticks.</p>
<table cellspacing="8"><tr>
<td align="center"><img src="tomvelar:above"><br>scale 1.1, after 60 ticks</td>
<td align="center"><img src="tomvelar:one"><br>scale 1, after 60 ticks</td>
<td align="center"><img src="tomvelar:below"><br>scale 0.98, after 61 ticks</td>
</tr></table>
<h3>What to try</h3>
<ul>
<li>Move <i>returns to scale</i> above 1 while the run goes, and watch one market take over;
View &gt; Plots shows the largest share climb.</li>
<li>Raise the <i>travel expenses</i>: cells stay near their own market, and more markets
survive.</li>
<li>Set the scale below 1 (View &gt; Calm picture keeps the swinging map readable).</li>
<li>Start from a world of the Examples menu, each with a sentence on what to watch.</li>
</ul>
)"));
  return guide;
}
