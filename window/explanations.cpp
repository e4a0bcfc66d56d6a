/*
 * Walks the form's tree of controls and gives each one that has a widget the lesson's text for its
 * name as a tooltip.
 */
#include "explanations.h"

#include <QWidget>

#include "facsSteer.h"
#include "lesson.h"
#include "qt_form.h"

namespace {

void Explain(const platform::qt::TQtForm& form, const platform::TControl& control) {
  if (QWidget* widget = form.WidgetOf(control)) {
    const QString text = ExplanationOf(control);
    // A control without a text keeps the tooltip it has, and its children are still visited.
    if (!text.isEmpty()) widget->setToolTip(Tip(text));
  }
  for (const platform::TControl* child : control.Children()) Explain(form, *child);
}

}  // namespace

QString ExplanationOf(const platform::TControl& control) {
  return TLesson::Get().ControlTip(control.Name);
}

void ExplainControls(const TMovePlate& plate, const platform::qt::TQtForm& form) {
  for (const platform::TControl* child : plate.Children()) Explain(form, *child);
}
