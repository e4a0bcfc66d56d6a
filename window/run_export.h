#pragma once

#include <QString>
#include <cstdint>
#include <string>

class QWidget;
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
/// Saves the widget as drawn as an SVG drawing, with `caption` under it;
/// empty on success, else the message.
std::string SaveWidgetSvg(QWidget& widget, const QString& caption, const QString& path);
/// How a copied command names tomvelar-batch: the one beside this program
/// (the build folder, or where both are installed); the plain name where
/// there is none beside it.
std::string BatchProgram();
/// What a plot's caption says of its run: every setting it started with, its
/// changes of the parameters and its ticks.
QString RunCaption(const TRunSchedule& schedule, std::uint32_t ticks);

/// The run file of a run, as tomvelar-batch --schedule and File > Open run
/// read it.
std::string SaveRun(const TRunSchedule& schedule, const QString& path);

/// The failure of saving a run before there is one.
std::string NoRunToSave(const QString& path);
