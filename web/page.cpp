// The page's module: the form and its world, in three parts by job
// (controls, run, views) that share one world, for the page's script. Built
// with emscripten into one module that the page inlines.

#include <emscripten/bind.h>

#include "page_controls.h"
#include "page_map.h"
#include "page_run.h"
#include "page_views.h"

namespace {

/// A part of the page over the world the script made first; the script keeps
/// that world for as long as its parts.
template <class TPart>
TPart* PartOf(TPageWorld* world) {
  // The script owns the part made here: embind frees it when the script calls delete() on its
  // handle, and that leaves the world itself in place for the other parts.
  return new TPart(world);
}

}  // namespace

// Embind runs this block while the module starts, so the classes are there before the script makes
// its first object. The quoted names are what the script calls by, and the C++ build can't check
// them against the script: a name changed here must change there too. An object made from the
// script stays in the module's memory until delete() is called on it.
EMSCRIPTEN_BINDINGS(tomvelar_page) {
  using emscripten::allow_raw_pointers;
  // Made with no world, unlike the controls, the run and the views, so the script can use it
  // without a PageWorld.
  emscripten::class_<TPageRows>("PageRows")
      .constructor<>()
      .function("open", &TPageRows::Open)
      .function("next", &TPageRows::Next)
      .function("finished", &TPageRows::Finished)
      .function("ticksDone", &TPageRows::TicksDone);
  // Only the constructor is bound, so to the script a world is a bare handle to pass on: to the
  // constructors of the parts, and to make and fromLink of PageMap.
  emscripten::class_<TPageWorld>("PageWorld").constructor<>();
  // With PartOf bound as the constructor, new PageControls(world) in the script ends in
  // TPageControls(world), which binds a reference to the world at once, so the handle must be a
  // live one and not null. Embind takes a raw pointer in a signature only where allow_raw_pointers
  // is given.
  emscripten::class_<TPageControls>("PageControls")
      .constructor(&PartOf<TPageControls>, allow_raw_pointers())
      .function("resize", &TPageControls::Resize)
      .function("controls", &TPageControls::Controls)
      .function("click", &TPageControls::Click)
      .function("setText", &TPageControls::SetText)
      .function("setPosition", &TPageControls::SetPosition)
      .function("step", &TPageControls::Step)
      .function("takeMessages", &TPageControls::TakeMessages)
      .function("takeNotes", &TPageControls::TakeNotes);
  // The script's plotCaption is PlotCaptionText in C++; the other names here differ from their
  // methods only in the small first letter.
  emscripten::class_<TPageRun>("PageRun")
      .constructor(&PartOf<TPageRun>, allow_raw_pointers())
      .function("linkSetting", &TPageRun::LinkSetting)
      .function("linkSwitch", &TPageRun::LinkSwitch)
      .function("linkPlots", &TPageRun::LinkPlots)
      .function("forgetLink", &TPageRun::ForgetLink)
      .function("start", &TPageRun::Start)
      .function("timerInterval", &TPageRun::TimerInterval)
      .function("timerEnabled", &TPageRun::TimerEnabled)
      .function("fireUpTo", &TPageRun::FireUpTo)
      .function("tickOnce", &TPageRun::TickOnce)
      .function("ticks", &TPageRun::Ticks)
      .function("setNextSeed", &TPageRun::SetNextSeed)
      .function("nextSeed", &TPageRun::NextSeed)
      .function("seed", &TPageRun::Seed)
      .function("status", &TPageRun::Status)
      .function("speeds", &TPageRun::Speeds)
      .function("caption", &TPageRun::Caption)
      .function("plotCaption", &TPageRun::PlotCaptionText)
      .function("link", &TPageRun::Link)
      .function("command", &TPageRun::Command)
      .function("runFile", &TPageRun::RunFile)
      .function("cells", &TPageRun::Cells)
      .function("frame", &TPageRun::Frame)
      .function("frameWidth", &TPageRun::FrameWidth)
      .function("frameHeight", &TPageRun::FrameHeight)
      .function("openRun", &TPageRun::OpenRun)
      .function("openRunBegin", &TPageRun::OpenRunBegin)
      .function("openRunPiece", &TPageRun::OpenRunPiece)
      .function("openRunEnd", &TPageRun::OpenRunEnd);
  // A map takes a world only as an argument of make and fromLink, which read its settings during
  // the call; load needs none, as the text it is given carries them. The entries bound with
  // class_function are static, so the script calls them on PageMap itself, before any map is made.
  emscripten::class_<TPageMap>("PageMap")
      .constructor<>()
      .function("make", &TPageMap::Make, allow_raw_pointers())
      .function("fromLink", &TPageMap::FromLink, allow_raw_pointers())
      .function("handed", &TPageMap::Handed)
      .function("load", &TPageMap::Load)
      .function("made", &TPageMap::Made)
      .function("request", &TPageMap::Request)
      .function("axes", &TPageMap::Axes)
      .function("columns", &TPageMap::Columns)
      .function("rows", &TPageMap::Rows)
      .function("runs", &TPageMap::Runs)
      .function("done", &TPageMap::Done)
      .function("run", &TPageMap::Run)
      .function("failure", &TPageMap::Failure)
      .function("inbox", &TPageMap::Inbox)
      .function("record", &TPageMap::Record)
      .function("pixels", &TPageMap::Pixels)
      .function("range", &TPageMap::Range)
      .function("tip", &TPageMap::Tip)
      .function("table", &TPageMap::Table)
      .function("command", &TPageMap::Command)
      .function("link", &TPageMap::Link)
      .function("pointRunFile", &TPageMap::PointRunFile)
      .class_function("colourName", &TPageMap::ColourName)
      .class_function("palette", &TPageMap::Palette)
      .class_function("axisSettings", &TPageMap::AxisSettings)
      .class_function("colourings", &TPageMap::Colourings);
  // Here measures is static and is called on PageViews itself, while the rest need a part made
  // over a world.
  emscripten::class_<TPageViews>("PageViews")
      .constructor(&PartOf<TPageViews>, allow_raw_pointers())
      .function("plots", &TPageViews::Plots)
      .class_function("measures", &TPageViews::Measures)
      .function("inspect", &TPageViews::Inspect)
      .function("pictureChanged", &TPageViews::PictureChanged)
      .function("setCalm", &TPageViews::SetCalm)
      .function("calm", &TPageViews::Calm)
      .function("alternating", &TPageViews::Alternating)
      .function("market", &TPageViews::Market)
      .function("outline", &TPageViews::Outline)
      .function("lessonPicture", &TPageViews::LessonPicture)
      .function("lessonPictureHeight", &TPageViews::LessonPictureHeight)
      .function("lessonPicturePixels", &TPageViews::LessonPicturePixels)
      .function("picture", &TPageViews::Picture)
      .function("pictureWidth", &TPageViews::PictureWidth)
      .function("pictureHeight", &TPageViews::PictureHeight);
}
