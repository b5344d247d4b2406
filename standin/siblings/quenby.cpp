// Stand-in zorvik.quenby with zorvik.quenby.drawing2d: version objects, the value types Color and
// PointF, handle-backed drawing objects and their converter capsules.

#include "sibling_common.h"

#include <cstdio>

using namespace standin_sib;

namespace {

// ---- Color -----------------------------------------------------------------------------------

struct ColorObject {
  PyObject_HEAD uint32_t argb;
};

PyTypeObject* g_color_type = nullptr;
// What the Color converter answers for success (_set_success_answer: a sibling may answer any
// non-zero value).
int g_color_success_answer = 1;

// Shared by the Python constructor and color_to_py. Returns a new reference, or null with the
// error set when allocation fails.
PyObject* color_make(PyTypeObject* type, uint32_t argb) {
  ColorObject* c = PyObject_New(ColorObject, type);
  if (c == nullptr) return nullptr;
  c->argb = argb;
  return reinterpret_cast<PyObject*>(c);
}

PyObject* color_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* kwlist[] = {"argb", nullptr};
  PyObject* arg = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:Color", const_cast<char**>(kwlist), &arg)) return nullptr;
  // PyNumber_Index admits ints and objects with __index__ but refuses floats, so 1.5 raises
  // TypeError instead of being truncated.
  PyObject* index = PyNumber_Index(arg);
  if (index == nullptr) return nullptr;
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  // -1 is also a legal argument, so only a pending exception marks it as a failure.
  if (v == -1 && PyErr_Occurred()) return nullptr;
  // Accepts both the signed and the unsigned reading of 32 bits: -16777216 and 4278190080 both end
  // up as 0xFF000000. The check must precede the cast, which would silently drop higher bits.
  if (overflow != 0 || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) {
    PyErr_SetString(PyExc_OverflowError, "Color argb must fit in 32 bits");
    return nullptr;
  }
  return color_make(type, static_cast<uint32_t>(v));
}

// Enough for Color and PointF, which hold no references; tp_free is filled in by PyType_Ready.
void plain_dealloc(PyObject* self) { Py_TYPE(self)->tp_free(self); }

PyObject* color_repr(PyObject* self) {
  // Two characters of prefix, eight digits and the terminator take 11 bytes, so 16 are enough. The
  // digits are formatted here because PyUnicode_FromFormat does not support %X in all Python 3
  // versions.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(reinterpret_cast<ColorObject*>(self)->argb));
  return PyUnicode_FromFormat("%s(%s)", Py_TYPE(self)->tp_name, buf);
}

// Ordering operators and foreign types get NotImplemented, so Python tries the other operand and
// then falls back to its default.
PyObject* color_richcompare(PyObject* a, PyObject* b, int op) {
  if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(a, g_color_type) || !PyObject_TypeCheck(b, g_color_type)) {
    Py_RETURN_NOTIMPLEMENTED;
  }
  bool eq = reinterpret_cast<ColorObject*>(a)->argb == reinterpret_cast<ColorObject*>(b)->argb;
  // One expression serves both operators: for != on different colors, op == Py_EQ is false and eq
  // is false, so the result is True.
  return PyBool_FromLong((op == Py_EQ) == eq);
}

// Must depend on argb alone, as equality does, so that equal colors land in the same dict slot. A
// type that defines comparison but no hash would become unhashable.
Py_hash_t color_hash(PyObject* self) { return static_cast<Py_hash_t>(reinterpret_cast<ColorObject*>(self)->argb); }

PyObject* color_get_argb(PyObject* self, void*) {
  return PyLong_FromUnsignedLong(reinterpret_cast<ColorObject*>(self)->argb);
}

PyGetSetDef color_getset[] = {
    {const_cast<char*>("argb"), color_get_argb, nullptr, const_cast<char*>("The color as a 32-bit ARGB value."),
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Has the shape of an "O&" argument converter: zero means failure with an exception set, anything
// else success. It fills the caller's record and keeps no reference to the object.
int color_to_clr(void* obj, void* out) {
  PyObject* o = static_cast<PyObject*>(obj);
  if (o == nullptr || !PyObject_TypeCheck(o, g_color_type)) {
    raise_cant_build("Color", o);
    return 0;
  }
  ColorValue* v = static_cast<ColorValue*>(out);
  v->argb = reinterpret_cast<ColorObject*>(o)->argb;
  // Written explicitly because the caller's record may be uninitialised, and color_to_py rejects a
  // record whose reserved word is not zero.
  v->reserved = 0;
  return g_color_success_answer;
}

// The setting is process-wide and stays until the next call; drawing_to_clr answers with it as
// well as color_to_clr.
PyObject* set_success_answer(PyObject*, PyObject* arg) {
  const long v = PyLong_AsLong(arg);
  if (v == -1 && PyErr_Occurred()) return nullptr;
  g_color_success_answer = static_cast<int>(v);
  Py_RETURN_NONE;
}

// How many of the next handle conversions toward Python fail (_fail_conversions).
long g_failing_conversions = 0;

PyObject* fail_conversions(PyObject*, PyObject* arg) {
  const long v = PyLong_AsLong(arg);
  if (v == -1 && PyErr_Occurred()) return nullptr;
  // Replaces the remaining count and does not add to it. Zero or a negative number turns the
  // failures off, since drawing_to_py tests for a positive count.
  g_failing_conversions = v;
  Py_RETURN_NONE;
}

PyMethodDef g_methods[] = {
    {"_set_success_answer", set_success_answer, METH_O,
     "_set_success_answer(n): what the Color, Font, Graphics and TextureBrush converters answer for success "
     "(default 1)."},
    {"_fail_conversions", fail_conversions, METH_O,
     "_fail_conversions(n): the next n conversions of a handle to a drawing object fail with RuntimeError, "
     "leaving the handle to the caller."},
    {nullptr, nullptr, 0, nullptr}};

// Copies the value out of the record, so the caller's memory may go away afterwards. It does not
// consult g_failing_conversions.
void* color_to_py(const void* value) {
  if (value == nullptr) {
    PyErr_SetString(PyExc_SystemError, "null Color value");
    return nullptr;
  }
  const ColorValue* v = static_cast<const ColorValue*>(value);
  if (v->reserved != 0) {  // no colour it makes has one: the caller handed over bytes nobody wrote
    PyErr_SetString(PyExc_SystemError, "Color record with a non-zero reserved word");
    return nullptr;
  }
  return color_make(g_color_type, v->argb);
}

// ---- PointF ----------------------------------------------------------------------------------

struct PointFObject {
  PyObject_HEAD float x;
  float y;
};

PyTypeObject* g_pointf_type = nullptr;

PyObject* pointf_make(PyTypeObject* type, float x, float y) {
  PointFObject* p = PyObject_New(PointFObject, type);
  if (p == nullptr) return nullptr;
  p->x = x;
  p->y = y;
  return reinterpret_cast<PyObject*>(p);
}

// Both coordinates are optional and parsed as doubles, then narrowed to float: PointF(0.1) stores
// the nearest float to 0.1 and a y of 0.
PyObject* pointf_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* kwlist[] = {"x", "y", nullptr};
  double x = 0.0, y = 0.0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|dd:PointF", const_cast<char**>(kwlist), &x, &y)) return nullptr;
  return pointf_make(type, static_cast<float>(x), static_cast<float>(y));
}

PyObject* pointf_repr(PyObject* self) {
  PointFObject* p = reinterpret_cast<PointFObject*>(self);
  // The float is widened to double and printed with repr precision, so the stored value shows in
  // full: PointF(0.1) gives 0.10000000149011612 for x. The flag keeps a whole number such as 2
  // visible as 2.0.
  char* xs = PyOS_double_to_string(p->x, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
  // Skipped when the first string failed, leaving one error path for both. PyMem_Free accepts
  // null, so the cleanup below needs no tests.
  char* ys = xs != nullptr ? PyOS_double_to_string(p->y, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr) : nullptr;
  PyObject* r = nullptr;
  if (xs != nullptr && ys != nullptr)
    r = PyUnicode_FromFormat("%s(%s, %s)", Py_TYPE(self)->tp_name, xs, ys);
  else
    PyErr_NoMemory();
  PyMem_Free(xs);
  PyMem_Free(ys);
  return r;
}

// Compares the stored floats exactly, without a tolerance, so a point with a NaN coordinate
// differs even from itself. As PointF sets no tp_hash, defining this makes its instances
// unhashable.
PyObject* pointf_richcompare(PyObject* a, PyObject* b, int op) {
  if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(a, g_pointf_type) || !PyObject_TypeCheck(b, g_pointf_type)) {
    Py_RETURN_NOTIMPLEMENTED;
  }
  PointFObject* p = reinterpret_cast<PointFObject*>(a);
  PointFObject* q = reinterpret_cast<PointFObject*>(b);
  bool eq = p->x == q->x && p->y == q->y;
  return PyBool_FromLong((op == Py_EQ) == eq);
}

PyObject* pointf_get_x(PyObject* self, void*) { return PyFloat_FromDouble(reinterpret_cast<PointFObject*>(self)->x); }

PyObject* pointf_get_y(PyObject* self, void*) { return PyFloat_FromDouble(reinterpret_cast<PointFObject*>(self)->y); }

PyGetSetDef pointf_getset[] = {
    {const_cast<char*>("x"), pointf_get_x, nullptr, nullptr, nullptr},
    {const_cast<char*>("y"), pointf_get_y, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

void* pointf_to_py(const void* value) {
  if (value == nullptr) {
    PyErr_SetString(PyExc_SystemError, "null PointF value");
    return nullptr;
  }
  const PointFValue* v = static_cast<const PointFValue*>(value);
  return pointf_make(g_pointf_type, v->x, v->y);
}

// ---- handle-backed types ---------------------------------------------------------------------

HandleKind g_brush{"zorvik.quenby.Brush", "Brush", false, nullptr};
// The type pointer at the end is null until add_handle_type() fills it in, so no converter for a
// kind may run before that.
HandleKind g_pen{"zorvik.quenby.Pen", "Pen", false, nullptr};
HandleKind g_font{"zorvik.quenby.Font", "Font", false, nullptr};
HandleKind g_graphics{"zorvik.quenby.Graphics", "Graphics", false, nullptr};
HandleKind g_string_format{"zorvik.quenby.StringFormat", "StringFormat", false, nullptr};
// Each kind gets its own type with no common base besides object, so a TextureBrush does not pass
// the type check for a Brush.
HandleKind g_texture_brush{"zorvik.quenby.TextureBrush", "TextureBrush", false, nullptr};
HandleKind g_graphics_path{"zorvik.quenby.drawing2d.GraphicsPath", "GraphicsPath", false, nullptr};
HandleKind g_matrix{"zorvik.quenby.drawing2d.Matrix", "Matrix", false, nullptr};

// The drawing objects' converters: toward .NET as the shared one, answering the success value set;
// toward Python owning the handle once made, and leaving it to the caller when they fail.
template <HandleKind& K>
int drawing_to_clr(void* obj, void* out) {
  // On success the handle in out is still owned by the Python object, which must outlive its use.
  // The inner result is tested only for zero, then replaced by the configured answer.
  return py_to_handle(K, static_cast<PyObject*>(obj), out) != 0 ? g_color_success_answer : 0;
}

template <HandleKind& K>
void* drawing_to_py(void* handle) {
  // Tested before the null check, so a null handle uses up one failure too. The count is shared by
  // all the kinds: after _fail_conversions(2), a Pen and then a Font conversion fail and the third
  // one works.
  if (g_failing_conversions > 0) {
    --g_failing_conversions;
    PyErr_Format(PyExc_RuntimeError, "stand-in: %s conversion refused", K.name);
    return nullptr;
  }
  // A null handle is not an error here; it becomes None.
  if (handle == nullptr) Py_RETURN_NONE;
  HandleObject* h = PyObject_New(HandleObject, K.type);
  // Unlike handle_to_py(), this does not release the handle on failure, so the caller still has
  // to.
  if (h == nullptr) return nullptr;
  h->handle = handle;
  h->owns = 1;
  return reinterpret_cast<PyObject*>(h);
}

// The position is the contract: index 0 converts toward .NET and index 1 toward Python. A null
// entry means that this module does not offer that direction. The capsules point straight at these
// arrays.
void* g_color_table[3] = {slot(color_to_clr), slot(color_to_py), nullptr};
void* g_brush_table[3] = {nullptr, slot(drawing_to_py<g_brush>), nullptr};
void* g_pen_table[3] = {nullptr, slot(drawing_to_py<g_pen>), nullptr};
void* g_pointf_table[3] = {nullptr, slot(pointf_to_py), nullptr};
void* g_font_table[3] = {slot(drawing_to_clr<g_font>), slot(drawing_to_py<g_font>), nullptr};
void* g_graphics_table[3] = {slot(drawing_to_clr<g_graphics>), nullptr, nullptr};
void* g_string_format_table[3] = {nullptr, slot(drawing_to_py<g_string_format>), nullptr};
void* g_texture_brush_table[3] = {slot(drawing_to_clr<g_texture_brush>), slot(drawing_to_py<g_texture_brush>),
                                  nullptr};
void* g_graphics_path_table[3] = {nullptr, slot(drawing_to_py<g_graphics_path>), nullptr};
void* g_matrix_table[3] = {nullptr, slot(drawing_to_py<g_matrix>), nullptr};

// The size -1 says that the module keeps its state in C globals, as the types and settings above
// are.
PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, "zorvik.quenby", "Stand-in quenby module.", -1, g_methods};
PyModuleDef g_drawing2d_def = {PyModuleDef_HEAD_INIT, "zorvik.quenby.drawing2d", "Stand-in quenby.drawing2d module.",
                               -1, nullptr};

// Builds the two value types and adds them to the module. add_type() runs PyType_Ready, so all
// slots have to be set before the last line.
int init_value_types(PyObject* m) {
  PyTypeObject* c = new_static_type("zorvik.quenby.Color", sizeof(ColorObject));
  c->tp_new = color_new;
  c->tp_dealloc = plain_dealloc;
  c->tp_repr = color_repr;
  c->tp_richcompare = color_richcompare;
  c->tp_hash = color_hash;
  c->tp_getset = color_getset;
  c->tp_doc = "Color(argb): a 32-bit ARGB color value.";
  // The global must be set before any converter or comparison runs, since they check against it or
  // allocate from it.
  g_color_type = c;
  PyTypeObject* p = new_static_type("zorvik.quenby.PointF", sizeof(PointFObject));
  p->tp_new = pointf_new;
  p->tp_dealloc = plain_dealloc;
  p->tp_repr = pointf_repr;
  p->tp_richcompare = pointf_richcompare;
  p->tp_getset = pointf_getset;
  p->tp_doc = "PointF(x=0.0, y=0.0): a point of two 32-bit floats.";
  g_pointf_type = p;
  return add_type(m, "Color", c) < 0 || add_type(m, "PointF", p) < 0 ? -1 : 0;
}

// Returns a new reference to the submodule. Besides the caller's, sys.modules and the parent's
// attribute each hold one.
PyObject* create_drawing2d(PyObject* quenby) {
  PyObject* d = PyModule_Create(&g_drawing2d_def);
  if (d == nullptr) return nullptr;
  // The handle types come before their capsules because drawing_to_py allocates from kind.type.
  // Registration in sys.modules comes last, so a failure in this chain leaves no entry there; with
  // it, "import zorvik.quenby.drawing2d" works although quenby is no package.
  if (add_handle_type(d, g_graphics_path) < 0 || add_handle_type(d, g_matrix) < 0 ||
      add_capsule(d, "_C_APIT_GraphicsPath", "zorvik.quenby.drawing2d._C_APIT_GraphicsPath", g_graphics_path_table) <
          0 ||
      add_capsule(d, "_C_APIT_Matrix", "zorvik.quenby.drawing2d._C_APIT_Matrix", g_matrix_table) < 0 ||
      PyDict_SetItemString(PyImport_GetModuleDict(), "zorvik.quenby.drawing2d", d) < 0) {
    Py_DECREF(d);
    return nullptr;
  }
  // add_object() consumes one reference whether it succeeds or fails; this extra one keeps d valid
  // for the lines after it.
  Py_INCREF(d);
  if (add_object(quenby, "drawing2d", d) < 0) {
    // The registration has already happened by now, so it must be undone, or a failed import would
    // leave the submodule importable.
    PyDict_DelItemString(PyImport_GetModuleDict(), "zorvik.quenby.drawing2d");
    Py_DECREF(d);
    return nullptr;
  }
  return d;
}

}  // namespace

// Exported explicitly: before 3.9, PyMODINIT_FUNC leaves visibility to the compiler flags.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_quenby();

PyMODINIT_FUNC PyInit_quenby() {
  PyObject* m = PyModule_Create(&g_module_def);
  if (m == nullptr) return nullptr;
  // Evaluated left to right and stopped at the first failure, so the types exist before the
  // capsules whose converters use them.
  bool ok = add_version_attrs(m, "zorvik.quenby", "QUENBY") == 0 && init_value_types(m) == 0 &&
            add_handle_type(m, g_brush) == 0 && add_handle_type(m, g_pen) == 0 && add_handle_type(m, g_font) == 0 &&
            add_handle_type(m, g_graphics) == 0 && add_handle_type(m, g_string_format) == 0 &&
            add_handle_type(m, g_texture_brush) == 0 &&
            add_capsule(m, "_C_APITV1_Color", "zorvik.quenby._C_APITV1_Color", g_color_table) == 0 &&
            add_capsule(m, "_C_APIT_Brush", "zorvik.quenby._C_APIT_Brush", g_brush_table) == 0 &&
            add_capsule(m, "_C_APIT_Pen", "zorvik.quenby._C_APIT_Pen", g_pen_table) == 0 &&
            add_capsule(m, "_C_APITV1_PointF", "zorvik.quenby._C_APITV1_PointF", g_pointf_table) == 0 &&
            add_capsule(m, "_C_APIT_Font", "zorvik.quenby._C_APIT_Font", g_font_table) == 0 &&
            add_capsule(m, "_C_APIT_Graphics", "zorvik.quenby._C_APIT_Graphics", g_graphics_table) == 0 &&
            add_capsule(m, "_C_APIT_StringFormat", "zorvik.quenby._C_APIT_StringFormat", g_string_format_table) == 0 &&
            add_capsule(m, "_C_APIT_TextureBrush", "zorvik.quenby._C_APIT_TextureBrush", g_texture_brush_table) == 0;
  // Runs last on purpose: create_drawing2d() registers the submodule globally, and no later step
  // can fail and leave that entry behind.
  if (ok) {
    PyObject* d = create_drawing2d(m);
    ok = d != nullptr;
    // Drops only the local reference; the parent module and sys.modules keep the submodule alive.
    // After a failure d is null, which Py_XDECREF accepts.
    Py_XDECREF(d);
  }
  if (!ok) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
