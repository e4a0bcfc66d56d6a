#pragma once

#include <QImage>
#include <QString>

class QWidget;
class TMovePlate;
struct TRunSettings;
namespace platform {
class TControl;
}
namespace platform::qt {
class TQtForm;
}

// What the window tells a class about the model: a tooltip on every control
// of the form, and Help > How the model works.

/// What a control of the form does in the model, for its tooltip; empty for
/// a control that only frames others.
QString ExplanationOf(const TMovePlate& plate, const platform::TControl& control);

/// Gives every control of the form its explanation as a tooltip, the picture
/// too (which the form makes anew at each setup: call again after one).
void ExplainControls(const TMovePlate& plate, const platform::qt::TQtForm& form);

/// The picture a world shows after `ticks` ticks, made by the program itself.
QImage PictureAfter(const TRunSettings& settings, int ticks);

/// Help > How the model works: the rules of a tick, the price, what the
/// colours and discs mean, and what to try, with pictures of small worlds.
/// A window of its own, owned by `parent`.
QWidget* ModelGuide(QWidget* parent);
