#pragma once

class QWidget;
class TMovePlate;
namespace platform::qt {
class TQtForm;
}

/// Moves a message or progress box beside the form's panel of controls, never
/// over the fields a message is about: right of the panel, else left of it,
/// else over the picture left of the fields, else over the picture below
/// them; the first place that fits on the screen wins.
void PlaceBesidePanel(QWidget& box, const TMovePlate& plate, const platform::qt::TQtForm& form);
