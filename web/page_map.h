#pragma once

#include <emscripten/val.h>

#include <memory>
#include <string>
#include <vector>

#include "measures.h"
#include "outcome_map.h"
#include "page_world.h"

/// The page's map of where worlds end up: made from the page's world now
/// (its other settings) and the panel's fields, or from a link; its runs
/// computed in Web Workers, each of which makes the same map from what Handed gives it
/// and runs the runs it is handed; their outcomes recorded here as they come
/// back, for the drawing, the tips and the outcome table.
class TPageMap {
 public:
  /// How many numbers a run's outcome is handed over as: its ticks, whether
  /// and where it settled, its least and most, each the cells and every
  /// measure, every measure's mean and the survivors.
  static constexpr int kOutcomeNumbers =
      4 + 2 * (1 + static_cast<int>(kMeasureCount)) + static_cast<int>(kMeasureCount) + 1;

  /// A map over two settings, the others as the world has them now; the
  /// reason when it cannot be made (the map made before stays).
  std::string Make(TPageWorld* world, const std::string& x, const std::string& xFrom,
                   const std::string& xTo, const std::string& xStep, const std::string& y,
                   const std::string& yFrom, const std::string& yTo, const std::string& yStep,
                   int seeds, int ticks, const std::string& colour);
  /// A map from a link's value (LinkValue), the other settings as the world
  /// has them now; the reason, starting "map: ", when it cannot be made.
  std::string FromLink(TPageWorld* world, const std::string& link);
  /// What a worker makes the same map from (Load).
  std::string Handed() const;
  /// In a worker: the map of what Handed gave; the reason when it is none.
  std::string Load(const std::string& handed);
  bool Made() const { return Map != nullptr; }

  /// The request, as the panel's fields show it: JSON.
  std::string Request() const;
  /// The axes: each setting's caption and its values, JSON.
  std::string Axes() const;
  int Columns() const;
  int Rows() const;
  double Runs() const;
  double Done() const;

  /// In a worker: runs `first` to `first + count - 1` until they settle,
  /// their outcomes as kOutcomeNumbers numbers each, as a view of the
  /// module's memory that is good until the next call; empty after a run
  /// that could not be set up (Failure says why).
  emscripten::val Run(double first, int count);
  std::string Failure() const { return Failed; }
  /// Room for `count` numbers a worker handed back, to be filled before
  /// Record (a view good until the next call).
  emscripten::val Inbox(int count);
  /// Takes the outcomes in the inbox, for runs from `first` on.
  void Record(double first);

  /// The points in their colours for a colouring (a key of kMapColours):
  /// R, G, B, 255 for each point, the top row (the last value up) first,
  /// as a view good until the next call.
  emscripten::val Pixels(const std::string& colour);
  /// The least and most value coloured, JSON [least, most].
  std::string Range(const std::string& colour) const;
  /// What hovering a point tells.
  std::string Tip(int column, int row) const;
  /// The outcome table, as tomvelar-batch writes it; empty until complete.
  std::string Table() const;
  /// The batch runner's command for the map, writing map.csv.
  std::string Command() const;
  /// The address's query that opens the page with this map: its world's
  /// settings and the map ("markets=10&...&map=scale:0.99:1.3:0.01,...").
  std::string Link() const;
  /// The run file of a point's world (its first seed), to open in the form.
  std::string PointRunFile(int column, int row) const;
  /// A colouring's name, and a palette's colour as CSS (legends).
  static std::string ColourName(const std::string& colour);
  static std::string Palette(double fraction);
  /// The settings a map's axis can take, and the colourings: JSON lists of
  /// {name, caption} and {key, name}.
  static std::string AxisSettings();
  static std::string Colourings();

 private:
  void Take(TOutcomeMap map);

  std::unique_ptr<TOutcomeMap> Map;
  std::unique_ptr<TMapTally> Tally;
  std::vector<double> Numbers;
  std::vector<double> Given;
  std::vector<unsigned char> Colours;
  std::string Failed;
};
