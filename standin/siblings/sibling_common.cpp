// Code shared by the stand-in sibling modules zorvik.mossik, zorvik.quenby (with
// zorvik.quenby.drawing2d), zorvik.sendor, zorvik.ravlo and zorvik.tarnel.
//
// Environment, read once when a module is imported:
//
//   ZORVIK_STANDIN_<NAME>_VERSION     "VERSION" of the module <NAME> (MOSSIK, QUENBY, SENDOR, RAVLO)
//   ZORVIK_STANDIN_<NAME>_THRESHOLD   its "_BACKWARD_COMPATIBILITY_THRESHOLD"
//       unset or empty   a version object 24.5.3.0
//       "A.B.C.D"        a version object with these four 32-bit integers; view = the text as given
//       "missing"        the attribute is not created
//       "bogus"          the attribute is the plain str "24.5.3.0" (not a version object)
//       "small"          the attribute is a bare object() (a smaller object of another type)
//     Any other value makes the import fail with ValueError.
//
//   ZORVIK_STANDIN_HIDE_CAPSULES      comma-separated full capsule names, e.g.
//       "zorvik.quenby._C_APIT_Pen,zorvik.mossik._C_APIF": these capsule attributes are not
//       created (blanks around the names are ignored).
//
// Handles are released through `void standin_release_handle(void*)` and type names come from
// `const char* standin_type_name_of(void*)`, both looked up with dlsym(RTLD_DEFAULT, ...); when a
// symbol is absent, releasing does nothing and no type name is shown.

#include "sibling_common.h"

#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace standin_sib {

namespace {

// Serves twice: as the version when the variable is unset or empty, and as the text of the "bogus"
// str.
constexpr const char* kDefaultVersion = "24.5.3.0";

// ---- version objects -------------------------------------------------------------------------

PyTypeObject* g_version_type = nullptr;

void version_dealloc(PyObject* self) {
  // The object owns its view string, so the reference has to go before the memory does.
  Py_CLEAR(reinterpret_cast<VersionObject*>(self)->view);
  Py_TYPE(self)->tp_free(self);
}

PyObject* version_repr(PyObject* self) {
  // %U requires a str object, which view is because make_version_attr() builds it from the
  // environment text.
  return PyUnicode_FromFormat("<%s: %U>", Py_TYPE(self)->tp_name, reinterpret_cast<VersionObject*>(self)->view);
}

PyObject* version_str(PyObject* self) {
  PyObject* view = reinterpret_cast<VersionObject*>(self)->view;
  Py_INCREF(view);
  return view;
}

// The member pointer is a template argument, so one body yields a separate getter for each of the
// four integer fields.
template <int32_t VersionObject::*Field>
PyObject* version_get_int(PyObject* self, void*) {
  return PyLong_FromLong(reinterpret_cast<VersionObject*>(self)->*Field);
}

PyObject* version_get_view(PyObject* self, void*) { return version_str(self); }

PyGetSetDef version_getset[] = {
    {const_cast<char*>("major"), version_get_int<&VersionObject::major>, nullptr, nullptr, nullptr},
    {const_cast<char*>("minor"), version_get_int<&VersionObject::minor>, nullptr, nullptr, nullptr},
    {const_cast<char*>("patch"), version_get_int<&VersionObject::patch>, nullptr, nullptr, nullptr},
    {const_cast<char*>("sub"), version_get_int<&VersionObject::sub>, nullptr, nullptr, nullptr},
    {const_cast<char*>("view"), version_get_view, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int ready_version_type(const char* module_name) {
  // The type is built once and then shared, so its name carries the module name of the first
  // successful call. A failed attempt leaves the global null, and the next call starts again.
  if (g_version_type != nullptr) return 0;
  // Deliberately not freed: tp_name keeps the bare pointer, so the string must live as long as the
  // type.
  std::string* name = new std::string(std::string(module_name) + "._ModuleVersionType");
  PyTypeObject* t = new_static_type(name->c_str(), sizeof(VersionObject));
  t->tp_dealloc = version_dealloc;
  t->tp_repr = version_repr;
  t->tp_str = version_str;
  t->tp_getset = version_getset;
  if (PyType_Ready(t) < 0) return -1;
  g_version_type = t;
  return 0;
}

// Reads one decimal number at p and moves p past it. On failure p and out are left unchanged.
bool parse_int32(const char*& p, int32_t& out) {
  // strtoll would skip leading blanks and accept a plus sign; this test refuses both, so "24.
  // 5.3.0" is no version.
  if (*p != '-' && (*p < '0' || *p > '9')) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  // end == p catches a lone minus sign, errno catches values beyond long long, and the range test
  // catches the rest, such as 2147483648.
  if (end == p || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  p = end;
  return true;
}

// Wants exactly four numbers with single dots between them. "24.5.3" fails when the third dot is
// missing, and "24.5.3.0.1" fails at the end because ".1" is left over. After a failure parts may
// be partly filled.
bool parse_version(const char* text, int32_t (&parts)[4]) {
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p != '.') return false;
      ++p;
    }
    if (!parse_int32(p, parts[i])) return false;
  }
  return *p == '\0';
}

// New version object, plain str, bare object, or null without error for "missing".
PyObject* make_version_attr(const char* env_var, bool& omit) {
  // omit tells the two null results apart: true means leave the attribute out, false means an
  // exception is set.
  omit = false;
  const char* text = std::getenv(env_var);
  if (text == nullptr || *text == '\0') text = kDefaultVersion;
  if (std::strcmp(text, "missing") == 0) {
    omit = true;
    return nullptr;
  }
  if (std::strcmp(text, "bogus") == 0) return PyUnicode_FromString(kDefaultVersion);
  if (std::strcmp(text, "small") == 0)
    return PyObject_CallObject(reinterpret_cast<PyObject*>(&PyBaseObject_Type), nullptr);
  int32_t parts[4];
  if (!parse_version(text, parts)) {
    PyErr_Format(PyExc_ValueError, "%s=%s: expected a version A.B.C.D or one of \"missing\", \"bogus\", \"small\"",
                 env_var, text);
    return nullptr;
  }
  PyObject* view = PyUnicode_FromString(text);
  if (view == nullptr) return nullptr;
  VersionObject* v = PyObject_New(VersionObject, g_version_type);
  if (v == nullptr) {
    Py_DECREF(view);
    return nullptr;
  }
  v->major = parts[0];
  v->minor = parts[1];
  v->patch = parts[2];
  v->sub = parts[3];
  // Hands the reference over to the object; version_dealloc() releases it.
  v->view = view;
  return reinterpret_cast<PyObject*>(v);
}

// ---- handle objects --------------------------------------------------------------------------

using ReleaseFn = void (*)(void*);
using TypeNameFn = const char* (*)(void*);

void handle_dealloc(PyObject* self) {
  HandleObject* h = reinterpret_cast<HandleObject*>(self);
  // Only owning objects release. One made by from_handle() borrows, and releasing there would free
  // a handle that someone else still uses.
  if (h->owns && h->handle != nullptr) release_handle(h->handle);
  h->handle = nullptr;
  Py_TYPE(self)->tp_free(self);
}

// Declared ahead of its definition because handle_repr() compares a type's table against this
// address.
extern PyGetSetDef handle_named_getset[];

PyObject* handle_repr(PyObject* self) {
  HandleObject* h = reinterpret_cast<HandleObject*>(self);
  // The getset table doubles as the marker for kinds with show_type_name, so the object needs no
  // field of its own for it. Without a name the repr falls through to the raw pointer.
  if (Py_TYPE(self)->tp_getset == handle_named_getset) {
    const char* name = type_name_of(h->handle);
    if (name != nullptr) return PyUnicode_FromFormat("<%s '%s'>", Py_TYPE(self)->tp_name, name);
  }
  return PyUnicode_FromFormat("<%s handle=%p>", Py_TYPE(self)->tp_name, h->handle);
}

PyObject* handle_get_handle(PyObject* self, void*) {
  return PyLong_FromVoidPtr(reinterpret_cast<HandleObject*>(self)->handle);
}

PyObject* handle_get_name(PyObject* self, void*) {
  const char* name = type_name_of(reinterpret_cast<HandleObject*>(self)->handle);
  if (name == nullptr) Py_RETURN_NONE;
  return PyUnicode_FromString(name);
}

// Class method, so cls decides which handle type is made. A negative int raises OverflowError in
// the conversion; 0 is accepted and gives an object over a null handle.
PyObject* handle_from_handle(PyObject* cls, PyObject* arg) {
  PyObject* index = PyNumber_Index(arg);
  if (index == nullptr) return nullptr;
  unsigned long long value = PyLong_AsUnsignedLongLong(index);
  Py_DECREF(index);
  // The all-ones value is also a valid result, so the pending exception decides.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return nullptr;
  // Only matters where pointers are narrower than long long; there the cast below would cut the
  // value.
  if (value > UINTPTR_MAX) {
    PyErr_SetString(PyExc_OverflowError, "handle out of range");
    return nullptr;
  }
  PyTypeObject* type = reinterpret_cast<PyTypeObject*>(cls);
  HandleObject* h = PyObject_New(HandleObject, type);
  if (h == nullptr) return nullptr;
  h->handle = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
  h->owns = 0;
  return reinterpret_cast<PyObject*>(h);
}

PyGetSetDef handle_getset[] = {
    {const_cast<char*>("handle"), handle_get_handle, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyGetSetDef handle_named_getset[] = {
    {const_cast<char*>("handle"), handle_get_handle, nullptr, nullptr, nullptr},
    {const_cast<char*>("name"), handle_get_name, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef handle_methods[] = {
    {"from_handle", handle_from_handle, METH_O | METH_CLASS,
     "from_handle(h) -> an object over the handle int h that borrows it (never releases it)."},
    {nullptr, nullptr, 0, nullptr},
};

// Compares the full name with each entry of the list, case-sensitively. The variable is read again
// on each call.
bool capsule_hidden(const char* full_name) {
  const char* list = std::getenv("ZORVIK_STANDIN_HIDE_CAPSULES");
  if (list == nullptr) return false;
  std::string s(list);
  size_t start = 0;
  // The bound includes s.size() so that the last piece is handled like the others. For "x, y" the
  // pieces end at 1 and 4; start then becomes 5, past the size of 4, and the loop ends.
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    size_t b = start, e = comma;
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    if (s.compare(b, e - b, full_name) == 0 && std::strlen(full_name) == e - b) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

// ---- public ----------------------------------------------------------------------------------

PyTypeObject* new_static_type(const char* tp_name, Py_ssize_t basicsize) {
  // Allocated on the heap but without the heap-type flag, so Python treats it as a static type,
  // and nothing here frees it. Slots not named start out null; the caller sets what it needs and
  // then must run PyType_Ready. tp_name is kept as a pointer and has to outlive the type.
  PyTypeObject* t = new PyTypeObject{PyVarObject_HEAD_INIT(nullptr, 0)};
  t->tp_name = tp_name;
  t->tp_basicsize = basicsize;
  t->tp_flags = Py_TPFLAGS_DEFAULT;
  return t;
}

int add_version_attrs(PyObject* module, const char* module_name, const char* env_name) {
  // Must come first, since make_version_attr() allocates its objects from g_version_type.
  if (ready_version_type(module_name) < 0) return -1;
  const char* attrs[2] = {"VERSION", "_BACKWARD_COMPATIBILITY_THRESHOLD"};
  const char* suffixes[2] = {"_VERSION", "_THRESHOLD"};
  for (int i = 0; i < 2; ++i) {
    // For "QUENBY" this gives ZORVIK_STANDIN_QUENBY_VERSION, then ZORVIK_STANDIN_QUENBY_THRESHOLD.
    std::string env = std::string("ZORVIK_STANDIN_") + env_name + suffixes[i];
    bool omit = false;
    PyObject* value = make_version_attr(env.c_str(), omit);
    if (omit) continue;
    // A null value without omit means an error is pending, which add_object() turns into -1.
    if (add_object(module, attrs[i], value) < 0) return -1;
  }
  return 0;
}

int add_handle_type(PyObject* module, HandleKind& kind) {
  PyTypeObject* t = new_static_type(kind.tp_name, sizeof(HandleObject));
  t->tp_dealloc = handle_dealloc;
  t->tp_repr = handle_repr;
  t->tp_getset = kind.show_type_name ? handle_named_getset : handle_getset;
  t->tp_methods = handle_methods;
  t->tp_doc = "Stand-in object over one .NET handle.";
  if (PyType_Ready(t) < 0) return -1;
  // Set only after PyType_Ready succeeded, because the converters allocate from and check against
  // this pointer.
  kind.type = t;
  // The module gets a reference of its own, so the type outlives the module and kind.type stays
  // valid.
  Py_INCREF(t);
  return add_object(module, kind.name, reinterpret_cast<PyObject*>(t));
}

// Takes over the handle in every case: the new object owns it, or it is released when allocation
// fails. The caller must not release it after the call.
PyObject* handle_to_py(HandleKind& kind, void* handle) {
  if (handle == nullptr) Py_RETURN_NONE;
  HandleObject* h = PyObject_New(HandleObject, kind.type);
  if (h == nullptr) {
    release_handle(handle);
    return nullptr;
  }
  h->handle = handle;
  h->owns = 1;
  return reinterpret_cast<PyObject*>(h);
}

// Lends the handle: ownership stays with obj, so out is good only while obj is alive. On a wrong
// type out is not written.
int py_to_handle(HandleKind& kind, PyObject* obj, void* out) {
  if (obj == nullptr || !PyObject_TypeCheck(obj, kind.type)) {
    raise_cant_build(kind.name, obj);
    return 0;
  }
  *static_cast<void**>(out) = reinterpret_cast<HandleObject*>(obj)->handle;
  return 1;
}

void release_handle(void* handle) {
  static ReleaseFn fn = nullptr;
  // Only a successful lookup is cached. While the symbol is absent each call looks again, so a
  // library loaded later with global visibility is still found.
  if (fn == nullptr) fn = reinterpret_cast<ReleaseFn>(dlsym(RTLD_DEFAULT, "standin_release_handle"));
  if (fn != nullptr && handle != nullptr) fn(handle);
}

const char* type_name_of(void* handle) {
  static TypeNameFn fn = nullptr;
  if (fn == nullptr) fn = reinterpret_cast<TypeNameFn>(dlsym(RTLD_DEFAULT, "standin_type_name_of"));
  // Null covers both a missing lookup function and a null handle; the callers then show the
  // pointer or None.
  if (fn == nullptr || handle == nullptr) return nullptr;
  return fn(handle);
}

// Accepts a null obj, as converters may be called without one. For an int passed as a Color the
// text reads: can't build Color value from 'int'.
void raise_cant_build(const char* name, PyObject* obj) {
  PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", name,
               obj != nullptr ? Py_TYPE(obj)->tp_name : "NULL");
}

int add_capsule(PyObject* module, const char* attr, const char* full_name, void** table) {
  // A hidden capsule counts as success, so the import goes on without that attribute.
  if (capsule_hidden(full_name)) return 0;
  // The capsule stores both pointers without copying and has no destructor, so table and full_name
  // must last as long as the process may use them. A null capsule is handled by add_object().
  return add_object(module, attr, PyCapsule_New(table, full_name, nullptr));
}

// Consumes the reference to obj on success and on failure. Accepting null lets callers pass a
// constructor call directly, with the exception it set left in place.
int add_object(PyObject* module, const char* name, PyObject* obj) {
  if (obj == nullptr) return -1;
  if (PyModule_AddObject(module, name, obj) < 0) {
    // PyModule_AddObject takes the reference only when it succeeds, so the failure path has to
    // drop it.
    Py_DECREF(obj);
    return -1;
  }
  return 0;
}

int add_type(PyObject* module, const char* name, PyTypeObject* type) {
  if (PyType_Ready(type) < 0) return -1;
  // Balances the reference that add_object() consumes, so the one held through the caller's global
  // pointer remains.
  Py_INCREF(type);
  return add_object(module, name, reinterpret_cast<PyObject*>(type));
}

}  // namespace standin_sib
