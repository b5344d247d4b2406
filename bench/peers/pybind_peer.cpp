// bench_pybind_peer: the pybind11 peer of the class-call benchmark (bench/bench_calls.py), with the
// binding's signatures: the same delegates, the same result builders, an error .NET reported raised
// as the pending Python error.
//
//   new_feature()              a Feature over the stand-in's static bench Feature
//   Feature.get_value(attribute_name)   the str lent as its own code units, as the binding does
//   Extent()                   the handle is released with the instance
//   Extent.x_min               a read-only property
//   Extent.grow(extent) / Extent.grow(x, y)   two overloads, tried in this order
#include <pybind11/pybind11.h>

#include "bench/peers/peer_common.h"

namespace py = pybind11;

namespace {

using bench_peer::PyStringArg;

bench_peer::Delegates g_dlg;

void raise_if_failed() {
  if (PyErr_Occurred()) throw py::error_already_set();
}

// An object that owns a handle.
struct Handle {
  explicit Handle(void* h) : handle(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { bench_peer::free_handle(g_dlg, handle); }
  void* handle;
};

struct Feature : Handle {
  using Handle::Handle;
};
struct Extent : Handle {
  using Handle::Handle;
};

py::object get_value(const Feature& self, py::str attribute_name) {
  PyStringArg name{-1, 0, nullptr};
  if (!bench_peer::convert_string(attribute_name.ptr(), &name)) throw py::error_already_set();
  auto* result = static_cast<PyObject*>(g_dlg.get_value(self.handle, &name));
  if (PyErr_Occurred()) {
    Py_XDECREF(result);
    throw py::error_already_set();
  }
  if (result == nullptr) return py::none();
  return py::reinterpret_steal<py::object>(result);
}

Extent* new_extent() {
  void* h = g_dlg.new_extent();
  if (PyErr_Occurred()) {
    bench_peer::free_handle(g_dlg, h);
    throw py::error_already_set();
  }
  return new Extent(h);
}

}  // namespace

PYBIND11_MODULE(bench_pybind_peer, m) {
  if (bench_peer::resolve(g_dlg) < 0) throw py::error_already_set();
  py::class_<Feature>(m, "Feature").def("get_value", &get_value, py::arg("attribute_name"));
  m.def("new_feature", [] {
    void* h = g_dlg.new_feature();
    raise_if_failed();
    return new Feature(h);
  });
  py::class_<Extent>(m, "Extent")
      .def(py::init(&new_extent))
      .def_property_readonly("x_min",
                             [](const Extent& self) {
                               const double v = g_dlg.get_x_min(self.handle);
                               raise_if_failed();
                               return v;
                             })
      .def(
          "grow",
          [](const Extent& self, const Extent& extent) {
            g_dlg.grow_extent(self.handle, extent.handle);
            raise_if_failed();
          },
          py::arg("extent"))
      .def(
          "grow",
          [](const Extent& self, double x, double y) {
            g_dlg.grow_xy(self.handle, x, y);
            raise_if_failed();
          },
          py::arg("x"), py::arg("y"));
}
