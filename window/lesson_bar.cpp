/*
 * Shows one note at a time in a tool bar that starts hidden. ShowNote replaces text, buttons and
 * close callback, then shows the bar and fits its height. Each resize fits the height again once
 * control is back in the event loop, since a new width wraps the text differently. The close
 * button hides the bar and then calls the callback, while CloseNote drops it uncalled.
 */
#include "lesson_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

TLessonBar::TLessonBar(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("lessonBar"));
  setWindowTitle(QStringLiteral("Lesson"));
  setMovable(false);
  setFloatable(false);
  // The bar is not the user's to hide from a menu: it goes with its note.
  toggleViewAction()->setVisible(false);
  setFont(QApplication::font());
  auto* content = new QWidget(this);
  Content = content;
  content->setObjectName(QStringLiteral("lessonContent"));
  content->setAutoFillBackground(true);
  // The note takes the tooltip colours; the background shows because autoFillBackground is set
  // above.
  QPalette pale = content->palette();
  pale.setColor(QPalette::Window, pale.color(QPalette::ToolTipBase));
  pale.setColor(QPalette::WindowText, pale.color(QPalette::ToolTipText));
  content->setPalette(pale);
  auto* layout = new QHBoxLayout(content);
  layout->setContentsMargins(8, 4, 4, 4);
  Note = new QLabel(content);
  Note->setObjectName(QStringLiteral("lessonNote"));
  Note->setWordWrap(true);
  Note->setTextFormat(Qt::RichText);
  Note->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  layout->addWidget(Note, 1);
  Row = new QWidget(content);
  ButtonRow = new QHBoxLayout(Row);
  ButtonRow->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Row);
  auto* close = new QToolButton(content);
  close->setObjectName(QStringLiteral("lessonClose"));
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close->setAccessibleName(QStringLiteral("Close the note"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, [this] {
    // The callback is moved out first because CloseNote clears Closed. It runs last, when the bar
    // is already hidden, so it may show another note without that one being closed at once.
    const auto closed = std::move(Closed);
    CloseNote();
    if (closed) closed();
  });
  layout->addWidget(close, 0, Qt::AlignVCenter);
  addWidget(content);
  hide();
}

// The callback of a note still showing is replaced without being called. Each button needs a
// non-empty action, as calling an empty std::function throws.
void TLessonBar::ShowNote(const QString& title, const QString& text, std::vector<TButton> buttons,
                          std::function<void()> closed) {
  Closed = std::move(closed);
  // The label is fixed to rich text, so title and text are both escaped. The arg call with two
  // arguments fills both places in one pass, so a "%2" within the title stays as it is.
  Note->setText(
      title.isEmpty()
          ? text.toHtmlEscaped()
          : QStringLiteral("<b>%1</b> %2").arg(title.toHtmlEscaped(), text.toHtmlEscaped()));
  // A layout does not own the widgets in it, so the button and its layout item are deleted
  // separately.
  while (QLayoutItem* item = ButtonRow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (auto& [label, action] : buttons) {
    auto* button = new QPushButton(label, Row);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    ButtonRow->addWidget(button);
  }
  // Shown before fitting, because FitHeight reports a change of height only while the bar is
  // visible.
  show();
  FitHeight();
}

void TLessonBar::resizeEvent(QResizeEvent* event) {
  QToolBar::resizeEvent(event);
  // After the window's own layout: a height set while it lays out would
  // start it anew.
  QTimer::singleShot(0, this, [this] { FitHeight(); });
}

void TLessonBar::FitHeight() {
  // A tool bar knows no height for a width: the note's wrapped height is
  // worked out from the room the buttons leave it.
  const QMargins margins = Content->layout()->contentsMargins();
  const int room = std::max(100, width() - Row->sizeHint().width() - 60);
  const int high = std::max(Note->heightForWidth(room), Row->sizeHint().height()) + margins.top() +
                   margins.bottom();
  const int before = Content->height();
  // Ends the cycle: setting a height causes a resize, which calls FitHeight once more, and that
  // call finds nothing left to change.
  if (before == high) return;
  Content->setFixedHeight(high);
  if (OnHeightChanged && isVisible()) OnHeightChanged(high - before);
}

void TLessonBar::CloseNote() {
  Closed = nullptr;
  hide();
}

QString TLessonBar::Text() const { return Note->text(); }

QStringList TLessonBar::Buttons() const {
  QStringList texts;
  for (const QPushButton* button : Row->findChildren<QPushButton*>()) texts << button->text();
  return texts;
}
