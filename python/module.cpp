// The Python module tomvelar: worlds to step from a notebook or script, and
// whole runs as the batch runner makes them.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

#include "run.h"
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
           py::arg("markets") = 10, py::arg("cell_size") = 6, py::arg("seed") = 0,
           py::arg("width") = 404, py::arg("height") = 404, py::arg("scale") = 1.0,
           py::arg("travel_rate") = 0.05, py::arg("prod_cost") = 100,
           "Sets up a world: the number of markets and the cell size as the window reads them,\n"
           "the generator's starting state, the drawing area in pixels and the three parameters.\n"
           "Each setting is a number.")
      .def("step", &TWorld::Step, py::arg("n") = 1,
           "Runs n ticks without holding the interpreter lock. Ctrl-C stops after a whole\n"
           "tick and raises KeyboardInterrupt.")
      .def_property_readonly("tick", &TWorld::Tick, "Ticks run since the setup.")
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
