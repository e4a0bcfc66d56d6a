// The Python module tomvelar: worlds to step from a notebook or script, and
// whole runs as the batch runner makes them.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "interrupt.h"
#include "measures.h"
#include "messages.h"
#include "run.h"
#include "run_file.h"
#include "run_settings.h"
#include "sweep_record.h"
#include "world.h"

namespace py = pybind11;

namespace {

// The measures' names, the last joined on by `last`, the others by `between`.
std::string MeasureList(std::string_view between, std::string_view last) {
  std::string list;
  for (std::size_t k = 0; k < kMeasureCount; ++k) {
    if (k > 0) list += k + 1 == kMeasureCount ? last : between;
    list += kMeasureShapes[k].Name;
  }
  return list;
}

// A setting's value as Python shows it: a real as float, else an int.
py::object AsPython(TRunSetting setting, double value) {
  if (ShapeOf(setting).Real) return py::float_(value);
  return py::int_(static_cast<long long>(value));
}

py::object DefaultOf(const TSettingShape& shape) {
  return AsPython(shape.Setting, kDefaultRunSettings.Value(shape.Setting));
}

// World's arguments by the table's order of settings: positional ones first,
// then keywords, the defaults for the rest; TypeError as Python gives it for
// a call that does not fit.
std::array<py::object, kRunSettingCount> WorldValues(const py::args& args,
                                                     const py::kwargs& kwargs) {
  std::array<py::object, kRunSettingCount> values;
  if (args.size() > kRunSettingCount)
    throw py::type_error("World() takes at most " + std::to_string(kRunSettingCount) +
                         " arguments (" + std::to_string(args.size()) + " given)");
  for (std::size_t i = 0; i < args.size(); ++i) values[i] = args[i];
  for (const auto& [key, value] : kwargs) {
    const auto name = TextOf(key);
    const auto setting = SettingNamed(name);
    if (!setting) throw py::type_error("World() got an unexpected keyword argument '" + name + "'");
    py::object& slot = values[static_cast<std::size_t>(*setting)];
    if (slot) throw py::type_error("World() got multiple values for argument '" + name + "'");
    slot = py::reinterpret_borrow<py::object>(value);
  }
  for (const TSettingShape& shape : kSettingShapes)
    if (py::object& slot = values[static_cast<std::size_t>(shape.Setting)]; !slot)
      slot = DefaultOf(shape);
  return values;
}

// A world's state as its pickles hold it: the run so far as a run file, the
// tick, and the parameters the next tick uses.
py::tuple StateOf(TSteppedWorld& w) {
  const TSteppedWorld::TState state = w.State();
  TRunSettings now;
  now.Params = state.Now;
  py::dict parameters;
  for (const TRunSetting parameter : kParameters)
    parameters[py::str(std::string(ShapeOf(parameter).Name))] = now.Value(parameter);
  return py::make_tuple(FormatRunFile(state.Run), state.Tick, parameters);
}

// Refuses a state that is none of the module's pickles.
[[noreturn]] void NotAPickledWorld(PyObject* type, const std::string& why) {
  Raise(type, "World: not a pickled world (" + why + ")");
}

std::string TypeName(const py::handle value) {
  return py::str(py::type::of(value).attr("__name__"));
}

// The world of a pickled state, with the checks World() makes. Anything
// else than the tuple StateOf gives is refused by what it holds.
std::unique_ptr<TSteppedWorld> WorldOfState(const py::object& saved) {
  if (!py::isinstance<py::tuple>(saved))
    NotAPickledWorld(PyExc_TypeError, "a tuple is expected, not " + TypeName(saved));
  const auto fields = py::reinterpret_borrow<py::tuple>(saved);
  if (fields.size() != 3)
    NotAPickledWorld(PyExc_ValueError,
                     "3 fields are expected, not " + std::to_string(fields.size()));
  if (!py::isinstance<py::str>(fields[0]))
    NotAPickledWorld(PyExc_TypeError, "the run is text, not " + TypeName(fields[0]));
  const py::handle tick = fields[1];
  if (!PyLong_Check(tick.ptr()) || PyBool_Check(tick.ptr()))
    NotAPickledWorld(PyExc_TypeError, "the tick is an int, not " + TypeName(tick));
  int overflow = 0;
  const long long ticks = PyLong_AsLongLongAndOverflow(tick.ptr(), &overflow);
  if (overflow != 0 || ticks < 0 || ticks > std::numeric_limits<std::uint32_t>::max())
    NotAPickledWorld(PyExc_ValueError,
                     "the tick " + py::repr(tick).cast<std::string>() + " is not from 0 to " +
                         std::to_string(std::numeric_limits<std::uint32_t>::max()));
  if (!PyDict_Check(fields[2].ptr()))
    NotAPickledWorld(PyExc_TypeError, "the parameters are a dict, not " + TypeName(fields[2]));
  const auto given = py::reinterpret_borrow<py::dict>(fields[2]);

  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(fields[0].ptr(), &size);
  if (!text) {
    PyErr_Clear();
    NotAPickledWorld(PyExc_ValueError, "the run is text that is not UTF-8");
  }
  // As many changes as the world had: their text is in memory already, and
  // the run read from it takes about as much.
  TRunFileRead read = ParseRunFile(std::string_view(text, static_cast<std::size_t>(size)),
                                   "the pickled world", std::numeric_limits<std::uint64_t>::max());
  if (!read.Value) throw py::value_error(read.Message);
  TSteppedWorld::TState state{std::move(*read.Value), static_cast<std::uint32_t>(ticks), {}};
  TRunSettings now = state.Run.Start;
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& shape = ShapeOf(parameter);
    const py::str name(std::string(shape.Name));
    if (!given.contains(name)) NotAPickledWorld(PyExc_ValueError, "no " + std::string(shape.Name));
    const py::object value = given[name];
    if (!PyFloat_Check(value.ptr()) && (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())))
      NotAPickledWorld(PyExc_TypeError,
                       std::string(shape.Name) + " is a number, not " + TypeName(value));
    shape.Set(now, TSteppedWorld::CheckedParameter(parameter, value));
  }
  state.Now = now.Params;
  return TSteppedWorld::FromState(state);
}

}  // namespace

PYBIND11_MODULE(_tomvelar, m) {
  // pybind11 looks NumPy's API up on first use, under a lock of its own that
  // it holds while NumPy is imported, and an import lets other threads run:
  // two threads whose first calls make arrays would wait on each other for
  // ever. So the lookup happens here, once, before any thread can call.
  py::dtype::of<std::int32_t>();
  TranslateMessages();
  m.doc() =
      "Markets competing in space under economies of scale: World to set up and step one world,\n"
      "run() for the rows of tomvelar-batch.";

  py::class_<TSteppedWorld> world(
      m, "World",
      "A world set up as tomvelar-batch sets up a run. Bad settings raise\n"
      "ValueError with the batch runner's message.");
  {
    // One keyword per setting, in the table's order, each with its default.
    static const std::string init = [] {
      std::string doc = "__init__(self";
      for (const TSettingShape& shape : kSettingShapes) {
        doc += ", ";
        doc += shape.Name;
        doc += '=';
        doc += py::repr(DefaultOf(shape)).cast<std::string>();
      }
      return doc +
             ") -> None\n\nSets up a world: the number of markets and the cell size as the "
             "window reads them,\nthe generator's starting state, the drawing area in pixels and "
             "the parameters.\nEach setting is a number.";
    }();
    py::options options;
    options.disable_function_signatures();
    world.def(py::init([](const py::args& args, const py::kwargs& kwargs) {
                return std::make_unique<TSteppedWorld>(WorldValues(args, kwargs));
              }),
              init.c_str());
  }
  // The measures as the docs list them, made from their table; pybind11
  // keeps the pointers.
  static const std::string stepDoc =
      "Runs n ticks without holding the interpreter lock. Ctrl-C stops after a whole\n"
      "tick and raises KeyboardInterrupt. With record=True, returns the n ticks' summary\n"
      "rows (tick, " +
      MeasureList(", ", ", ") + "), as tomvelar-batch\n--summary writes them.";
  static const std::string summaryDoc =
      MeasureList(", ", " and ") + " after the last tick, as\ntomvelar-batch --summary gives them.";
  // A copy is the world set up and ticked again to the same state.
  const auto copy = [](TSteppedWorld& w) { return TSteppedWorld::FromState(w.State()); };
  world
      .def("step", &TSteppedWorld::Step, py::arg("n") = 1, py::arg("record") = false,
           stepDoc.c_str())
      .def("copy", copy, "A world in the same state, which ticks on exactly as this one.")
      .def("__copy__", copy)
      .def(
          "__deepcopy__", [copy](TSteppedWorld& w, const py::dict&) { return copy(w); },
          py::arg("memo"))
      .def(py::pickle([](TSteppedWorld& w) { return py::object(StateOf(w)); },
                      [](const py::object& saved) { return WorldOfState(saved); }))
      .def_static("_from_state", &WorldOfState, "A world of a state that __getstate__ gave.")
      .def(
          "save_run",
          [](TSteppedWorld& w, const std::filesystem::path& path) { w.SaveRun(path.string()); },
          py::arg("path"),
          "Writes the run as a run file (the window's File > Save run): its setup, every\n"
          "change of its parameters by tick, a parameter set for the next tick, and the\n"
          "changes still to come of a run file it replays. tomvelar-batch --schedule, the\n"
          "window and World.from_run give the same run from it.")
      .def_static(
          "from_run",
          [](const std::filesystem::path& path) {
            TRunFileRead read = ReadRunFileInterruptibly(path.string());
            if (!read.Value) {
              RaiseIfSet();
              throw py::value_error(read.Message);
            }
            return std::make_unique<TSteppedWorld>(*read.Value, path.string());
          },
          py::arg("path"),
          "A world set up from a run file, which makes the file's changes at their ticks as it\n"
          "steps.")
      .def_property_readonly("tick", &TSteppedWorld::Tick, "Ticks run since the setup.")
      .def("__repr__", &TSteppedWorld::Repr)
      .def("_repr_png_", &TSteppedWorld::Png,
           "The picture after the last tick as PNG, as tomvelar-batch --frame writes it.")
      .def_property_readonly(
          "market_count", [](const TSteppedWorld& w) { return w.Setup().Markets.Stored; },
          "The number of markets (as stored: a count above 65535 is kept in 16 bits).")
      .def_property_readonly(
          "cell_size", [](const TSteppedWorld& w) { return w.Setup().CellSize.Stored; },
          "The cell size in pixels (as stored).")
      .def_property_readonly(
          "seed", [](const TSteppedWorld& w) { return w.Setup().Seed; },
          "The generator's state the setup started from.")
      .def_property_readonly(
          "width", [](const TSteppedWorld& w) { return w.Setup().Width; },
          "The drawing area's width.")
      .def_property_readonly(
          "height", [](const TSteppedWorld& w) { return w.Setup().Height; },
          "The drawing area's height.")
      .def_property_readonly("cells", &TSteppedWorld::Cells,
                             "Each cell's market index as a NumPy array, rows x columns.")
      .def_property_readonly(
          "markets", &TSteppedWorld::Markets,
          "One row per market: x, y, cells, price, colour. A pandas DataFrame indexed by\n"
          "market, or a dict of NumPy arrays where pandas is not installed.")
      .def("summary", &TSteppedWorld::Summary, summaryDoc.c_str())
      .def("frame", &TSteppedWorld::Frame,
           "The picture after the last tick as a NumPy array, height x width x 3 (uint8 RGB),\n"
           "the pixels tomvelar-batch --frame writes.");
  static std::array<std::string, kParameterCount> docs;  // pybind11 keeps the pointers
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    const TRunSetting parameter = kParameters[i];
    const TSettingShape& shape = ShapeOf(parameter);
    std::string& doc = docs[i];
    doc = std::string(shape.Meaning) + ", from the next tick on.";
    doc[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(doc[0])));
    world.def_property(std::string(shape.Name).c_str(),
                       py::cpp_function([parameter](TSteppedWorld& w) {
                         return AsPython(parameter, w.Parameter(parameter));
                       }),
                       py::cpp_function([parameter](TSteppedWorld& w, py::handle v) {
                         w.SetParameter(parameter, v);
                       }),
                       doc.c_str());
  }

  m.attr("__version__") = TomvelarVersion();

  // The settings as the package's signatures and stubs name them: name, type
  // (int or float), default, whether a world can change it as it runs, and
  // what it means.
  py::list settings;
  for (const TSettingShape& shape : kSettingShapes)
    settings.append(py::make_tuple(
        std::string(shape.Name), shape.Real ? py::type::of(py::float_()) : py::type::of(py::int_()),
        DefaultOf(shape), !shape.Setup, std::string(shape.Meaning)));
  m.attr("SETTINGS") = settings;
  // The measures of a tick, for the stub: name, type and what it means.
  py::list measures;
  for (const TMeasureShape& shape : kMeasureShapes)
    measures.append(py::make_tuple(
        std::string(shape.Name), shape.Real ? py::type::of(py::float_()) : py::type::of(py::int_()),
        std::string(shape.Meaning)));
  m.attr("MEASURES") = measures;

  m.def("run", &Run, py::arg("ticks") = 100, py::arg("summary") = false,
        "run() of the package, without its signature: the rows of tomvelar-batch as columns.");
  m.def("outcomes", &Outcomes, py::arg("ticks") = 1000,
        "outcomes() of the package, without its signature: where each run ends up.");
  // A sweep in shards on other machines (run(cluster=...)).
  m.def("_shard_plan", &ShardPlan, py::arg("function"), py::arg("ticks"),
        py::arg("summary") = false);
  m.def("_run_shard", &RunShard, py::arg("args"), py::arg("run_file"));
  m.def("_merge_parts", &MergeParts, py::arg("parts"), py::arg("out"));
}
