// Descriptor and method-object types placed into wrapper type dictionaries: static properties
// (field descriptor), methods both static and instance (mixed descriptor), and the built-in
// methods of enumeration types (static and instance method descriptors).
#pragma once

#include <Python.h>

namespace zorvik {

struct PyShFieldDescrObject {
  PyObject_HEAD PyTypeObject* owner;  // strong
  PyGetSetDef* def;                   // borrowed from a static table; its getter is called with a null object
};

struct PyShInstanceMethodDescrObject {
  PyObject_HEAD PyTypeObject* owner;
  PyMethodDef* def;
};

struct PyShStaticMethodDescrObject {
  PyObject_HEAD PyTypeObject* owner;
  PyMethodDef* def;
  PyObject* method;  // made at creation, handed out on every access
};

struct PyShMixMethodDescrObject {
  PyObject_HEAD PyTypeObject* owner;
  PyObject* method;           // of the static definition, made at creation
  PyMethodDef* instance_def;  // bound to the instance on instance access
};

struct PyShCMethodObject;
using PyShCMethodCall = PyObject* (*)(PyShCMethodObject* self, PyObject* args, PyObject* kwargs);

struct PyShCMethodObject {
  PyObject_HEAD PyMethodDef* def;
  PyObject* self;  // strong, or null
  PyObject* weakreflist;
  PyTypeObject* owner;   // strong
  PyShCMethodCall call;  // chosen at creation
};

extern PyTypeObject wrpPye_tyds_FFFFFFFF_FieldDescr;
extern PyTypeObject wrpPye_tyds_FFFFFFFF_MixMethodDescr;
extern PyTypeObject wrpPye_tyds_FFFFFFFF_InstanceMethodDescr;
extern PyTypeObject wrpPye_tyds_FFFFFFFF_StaticMethodDescr;
extern PyTypeObject wrpPye_tyds_FFFFFFFF_MethodObject;

// Readies the five types (the constructors also ready their types on first use). 0 or -1.
int PyShDescr_ReadyTypes();

// New references, or null with an exception set.
PyObject* PyShDescr_NewStaticField(PyTypeObject* owner, PyGetSetDef* def);
PyObject* PyShDescr_NewInstanceMethod(PyTypeObject* owner, PyMethodDef* def);
PyObject* PyShDescr_NewStaticMethod(PyTypeObject* owner, PyMethodDef* def);
PyObject* PyShDescr_NewMixedMethod(PyTypeObject* owner, PyMethodDef* static_def, PyMethodDef* instance_def);
PyObject* PyShCMethod_New(PyTypeObject* owner, PyMethodDef* def, PyObject* self);

}  // namespace zorvik
