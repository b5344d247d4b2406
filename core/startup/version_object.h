// _ModuleVersionType: the four-component version of "VERSION" and "_BACKWARD_COMPATIBILITY_THRESHOLD".
#pragma once

#include <Python.h>

#include <cstdint>

namespace zorvik {

struct PyShVersionObject {
  PyObject_HEAD int32_t major;
  int32_t minor;
  int32_t patch;
  int32_t sub;
  PyObject* view;  // owned str, the text given at creation
};

extern PyTypeObject PyShVersionType;  // "zorvik.gis._ModuleVersionType"

// New version object (new reference), or null with an exception set.
PyObject* PyShVersionAttr_Create(int32_t major, int32_t minor, int32_t patch, int32_t sub, const char* text);
// -1 when the four integers at `referenced` are lower than the object's, 0 when equal, 1 when higher.
int PyShVersionAttr_Compare(const int32_t* referenced, PyObject* version);
// The object's view (borrowed).
PyObject* PyShVersionAttr_GetView(PyObject* version);
// Whether `obj` has the instance layout of a version object (this module's or a sibling's):
// a non-subclassable type of exactly that size, and a str view.
bool PyShVersionAttr_HasLayout(PyObject* obj);

}  // namespace zorvik
