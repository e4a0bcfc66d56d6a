#pragma once

#include <QString>

class QWidget;
#include <string>

class TMovePlate;
struct TRunSchedule;

// Saving what the window shows. Each file is written under a temporary name
// and renamed once complete, so no half-written file is ever left. Each
// returns the failure for the user, naming the file and the reason, or an
// empty text on success.

/// The drawing area as PNG: the frame the last tick drew, pixel for pixel
/// what tomvelar-batch --frame writes after as many ticks.
std::string SavePicture(const TMovePlate& plate, const QString& path);

/// The grid as CSV row,col,market, as tomvelar-batch --cells writes it.
std::string SaveCells(const TMovePlate& plate, const QString& path);

/// A widget as PNG, as it is shown on screen now (the plots panel).
std::string SaveWidget(QWidget& widget, const QString& path);

/// The run file of a run, as tomvelar-batch --schedule and File > Open run
/// read it.
std::string SaveRun(const TRunSchedule& schedule, const QString& path);

/// The failure of saving a run before there is one.
std::string NoRunToSave(const QString& path);
