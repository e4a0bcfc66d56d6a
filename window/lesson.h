#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <string_view>
#include <vector>

// The lesson the window teaches, read from the program's resources: the
// guide, the tooltips, the measures' names and meanings, the notes and the
// examples, all from lessons/ in the source, which the page reads too.

/// A world of the Examples menu: a run file, what it shows, what to notice,
/// how it opens, and the buttons of its note.
struct TLessonExample {
  QString File;           ///< in lessons/examples/ and the resources' /lessons/examples/
  QString Title;          ///< the menu entry
  QString Shows;          ///< what it shows
  QString Notice;         ///< what to notice
  std::size_t Speed = 0;  ///< index in kRunSpeeds
  bool Stopped = false;   ///< opens stopped
  int Watch = 0;          ///< the tick to watch; 0 for none
  QStringList Actions;    ///< the note's buttons, by action key
};

/// A measure of the market structure: its title, its axis and what it means.
struct TLessonMeasure {
  QString Title;
  QString Axis;
  QString Meaning;
};

/// The lesson, read once.
class TLesson {
 public:
  static const TLesson& Get();

  /// The tooltip of the form's control of that name; empty for none.
  QString ControlTip(std::string_view control) const;
  /// The tooltip of a command (a menu entry), by its key ("saveRun").
  QString CommandTip(const QString& command) const;
  /// A button's text for an action ("runTo"), with `tick` for {tick}.
  QString ActionLabel(const QString& action, int tick = 0) const;
  /// A note by its key ("flashing").
  QString Note(const QString& key) const;
  /// A text of the charts by its key ("use", "shares", "price").
  QString ChartText(const QString& key) const;
  /// The measure of a summary column ("hhi").
  TLessonMeasure Measure(std::string_view column) const;
  /// The first start's hint and its buttons.
  QString Hint() const { return HintText; }
  QStringList HintActions() const { return HintButtons; }
  const std::vector<TLessonExample>& Examples() const { return Worlds; }
  /// The guide, as Markdown whose pictures are "world:" addresses.
  QString Guide() const;
  /// An example's run file.
  QString RunFile(const TLessonExample& example) const;
  /// Every text of the lesson (for the tests: what the window shows of it).
  QStringList Texts() const;

 private:
  TLesson();
  QString HintText;
  QStringList HintButtons;
  std::vector<TLessonExample> Worlds;
  struct TNamed {
    QString Key;
    QString Text;
  };
  std::vector<TNamed> Controls, Commands, Actions, Notes, Charts;
  std::vector<std::pair<QString, TLessonMeasure>> Measures;
};

/// A tooltip as the window shows one: wrapped at a readable width.
QString Tip(const QString& text);
