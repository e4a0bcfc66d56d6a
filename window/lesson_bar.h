#pragma once

#include <QString>
#include <QToolBar>
#include <functional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QLabel;

/// The lesson bar above the form: a note (the first start's hint, what an
/// example shows and what to notice) with buttons for what it suggests, kept
/// until the user closes it or another note takes its place.
class TLessonBar : public QToolBar {
 public:
  /// A button of a note: its text and what it does.
  using TButton = std::pair<QString, std::function<void()>>;

  explicit TLessonBar(QWidget* parent = nullptr);

  /// Shows `text` with its buttons; `closed` is called when the user closes it.
  void ShowNote(const QString& title, const QString& text, std::vector<TButton> buttons,
                std::function<void()> closed = {});
  /// Closes the note (nothing is called).
  void CloseNote();
  /// The note shown, and its buttons' texts.
  QString Text() const;
  QStringList Buttons() const;
  /// Called with the change of the note's height when it wraps anew.
  std::function<void(int change)> OnHeightChanged;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  /// The bar as high as its note needs at its width, no higher.
  void FitHeight();

  QWidget* Content = nullptr;
  QLabel* Note = nullptr;
  QWidget* Row = nullptr;
  QHBoxLayout* ButtonRow = nullptr;
  std::function<void()> Closed;
};
