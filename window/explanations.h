#pragma once

#include <QString>

class TMovePlate;
namespace platform {
class TControl;
}
namespace platform::qt {
class TQtForm;
}

// What the window tells a class about the form's controls: a tooltip on
// every control, from the lesson.

/// What a control of the form does in the model, for its tooltip; empty for
/// a control that only frames others.
QString ExplanationOf(const platform::TControl& control);

/// Gives every control of the form its explanation as a tooltip, the picture
/// too (which the form makes anew at each setup: call again after one).
void ExplainControls(const TMovePlate& plate, const platform::qt::TQtForm& form);
