/*
 * Keeps the status bar's fields in step with the run. Ticked and Restart only feed the rate
 * measurement, while Refresh reads the world, the replay and the settling and rewrites the labels.
 * Ticked and Refresh take their times from the same Clock, started in the constructor, so the rate
 * compares like with like.
 */
#include "run_status.h"

#include <QLabel>
#include <QStatusBar>
#include <vector>

#include "facsSteer.h"
#include "form_replay.h"
#include "form_settling.h"
#include "lesson.h"
#include "market_stats.h"
#include "status_line.h"

namespace {

// The bar is the label's parent and deletes it. Permanent widgets line up in the order they are
// added, so the order of the calls in the constructor is the order on screen.
QLabel* StatusField(QStatusBar& bar, const QString& name) {
  auto* label = new QLabel(&bar);
  label->setObjectName(name);
  label->setContentsMargins(6, 0, 6, 0);
  bar.addPermanentWidget(label);
  return label;
}

}  // namespace

TRunStatus::TRunStatus(QStatusBar& bar, const TMovePlate& plate, const TFormReplay& replay,
                       const TFormSettling& settling)
    : Plate(plate), Replaying(replay), Settling(settling) {
  TickText = StatusField(bar, QStringLiteral("tick"));
  RateText = StatusField(bar, QStringLiteral("rate"));
  MarketsText = StatusField(bar, QStringLiteral("markets"));
  SeedText = StatusField(bar, QStringLiteral("seed"));
  ReplayText = StatusField(bar, QStringLiteral("replay"));
  // Stays hidden until Refresh finds a replay active; the settled field below likewise waits for a
  // result.
  ReplayText->hide();
  SettledText = StatusField(bar, QStringLiteral("settled"));
  SettledText->hide();
  Clock.start();
}

// The time is in nanoseconds, the unit Rate was built with: 500 ms times 1000000.
void TRunStatus::Ticked() { Rate.Ticked(Clock.nsecsElapsed()); }

void TRunStatus::Restart() { Rate.Restart(); }

void TRunStatus::Refresh() {
  const std::uint32_t steps = Plate.World().StepCount();
  const bool running = Plate.Timer1.Enabled();
  std::vector<TMarketRow> rows;
  MarketRowsOf(Plate.World(), rows);
  const TStatusLine line = StatusLineOf(steps, running, Rate.PerSecond(Clock.nsecsElapsed()),
                                        Summarize(rows).ActiveMarkets);
  TickText->setText(QString::fromStdString(line.Tick));
  RateText->setText(QString::fromStdString(line.Rate));
  MarketsText->setText(QString::fromStdString(line.Markets));
  SeedText->setText(QString::fromStdString(SeedLine(Plate.World().Def().Seed)));
  // Set on every refresh, so the field also disappears once the replay is over.
  ReplayText->setVisible(Replaying.Active());
  if (Replaying.Active())
    ReplayText->setText(QString::fromStdString(ReplayLine(Replaying.Name(), Replaying.Left())));
  const std::optional<TSettled>& settled = Settling.Settled();
  SettledText->setVisible(settled.has_value());
  if (settled) {
    SettledText->setText(QString::fromStdString(SettledLine(settled)));
    // The lesson's note is a template: with At 40 and Period 2, {tick} becomes 40 and {period}
    // becomes 2.
    SettledText->setToolTip(
        Tip(TLesson::Get()
                .Note(QStringLiteral("settledMeaning"))
                .replace(QStringLiteral("{tick}"), QString::number(settled->At))
                .replace(QStringLiteral("{period}"), QString::number(settled->Period))));
  }
}
