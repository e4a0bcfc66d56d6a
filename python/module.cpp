// The Python module tomvelar: worlds to step from a notebook or script, and
// whole runs as the batch runner makes them.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

#include "run.h"
#include "run_settings.h"
#include "sweep_record.h"
#include "world.h"

namespace py = pybind11;

PYBIND11_MODULE(tomvelar, m) {
  // pybind11 looks NumPy's API up on first use, under a lock of its own that
  // it holds while NumPy is imported, and an import lets other threads run:
  // two threads whose first calls make arrays would wait on each other for
  // ever. So the lookup happens here, once, before any thread can call.
  py::dtype::of<std::int32_t>();
  m.doc() =
      "Markets competing in space under economies of scale: World to set up and step one world,\n"
      "run() for the rows of tomvelar-batch.";

  py::class_<TWorld>(m, "World",
                     "A world set up as tomvelar-batch sets up a run. Bad settings raise\n"
                     "ValueError with the batch runner's message.")
      .def(py::init<py::object, py::object, py::object, py::object, py::object, py::object,
                    py::object, py::object>(),
           py::arg("markets") = kDefaultRunSettings.Markets.Stored,
           py::arg("cell_size") = kDefaultRunSettings.CellSize.Stored,
           py::arg("seed") = kDefaultRunSettings.Seed, py::arg("width") = kDefaultRunSettings.Width,
           py::arg("height") = kDefaultRunSettings.Height,
           py::arg("scale") = kDefaultRunSettings.Params.Scale,
           py::arg("travel_rate") = kDefaultRunSettings.Params.TravelRate,
           py::arg("prod_cost") = kDefaultRunSettings.Params.ProdCost,
           "Sets up a world: the number of markets and the cell size as the window reads them,\n"
           "the generator's starting state, the drawing area in pixels and the three parameters.\n"
           "Each setting is a number.")
      .def("step", &TWorld::Step, py::arg("n") = 1,
           "Runs n ticks without holding the interpreter lock. Ctrl-C stops after a whole\n"
           "tick and raises KeyboardInterrupt.")
      .def_property_readonly("tick", &TWorld::Tick, "Ticks run since the setup.")
      .def("__repr__", &TWorld::Repr)
      .def("_repr_png_", &TWorld::Png,
           "The picture after the last tick as PNG, as tomvelar-batch --frame writes it.")
      .def_property_readonly(
          "market_count", [](const TWorld& w) { return w.Setup().Markets.Stored; },
          "The number of markets (as stored: a count above 65535 is kept in 16 bits).")
      .def_property_readonly(
          "cell_size", [](const TWorld& w) { return w.Setup().CellSize.Stored; },
          "The cell size in pixels (as stored).")
      .def_property_readonly(
          "seed", [](const TWorld& w) { return w.Setup().Seed; },
          "The generator's state the setup started from.")
      .def_property_readonly(
          "width", [](const TWorld& w) { return w.Setup().Width; }, "The drawing area's width.")
      .def_property_readonly(
          "height", [](const TWorld& w) { return w.Setup().Height; }, "The drawing area's height.")
      .def_property("scale", &TWorld::Scale, &TWorld::SetScale,
                    "Returns to scale, from the next tick on.")
      .def_property("travel_rate", &TWorld::TravelRate, &TWorld::SetTravelRate,
                    "Travel expenses per pixel, from the next tick on.")
      .def_property("prod_cost", &TWorld::ProdCost, &TWorld::SetProdCost,
                    "Product costs (a whole number), from the next tick on.")
      .def_property_readonly("cells", &TWorld::Cells,
                             "Each cell's market index as a NumPy array, rows x columns.")
      .def_property_readonly(
          "markets", &TWorld::Markets,
          "One row per market: x, y, cells, price, colour. A pandas DataFrame indexed by\n"
          "market, or a dict of NumPy arrays where pandas is not installed.")
      .def("summary", &TWorld::Summary,
           "active_markets, largest_share, hhi and mean_price after the last tick, as\n"
           "tomvelar-batch --summary gives them.")
      .def("frame", &TWorld::Frame,
           "The picture after the last tick as a NumPy array, height x width x 3 (uint8 RGB),\n"
           "the pixels tomvelar-batch --frame writes.");

  m.attr("__version__") = TomvelarVersion();

  m.def("run", &Run, py::arg("ticks") = 100, py::arg("summary") = false,
        "The rows tomvelar-batch writes for the settings (World's keywords; a list, tuple,\n"
        "range or \"start:stop:step\" text sweeps a setting, runs=K repeats each point with\n"
        "the next seeds), as a pandas DataFrame, or a dict of NumPy arrays where pandas is not\n"
        "installed. jobs=J runs J runs at a time (default: one per processor this process may\n"
        "use). Ctrl-C stops it with KeyboardInterrupt.");
}
