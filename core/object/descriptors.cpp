/*
 * Supplies the Python objects that stand for static properties and methods in wrapper type
 * dictionaries. Attribute access runs a descriptor's __get__, which calls a getter, hands out a
 * method object made beforehand, or makes a new one bound to the instance. A method object picks
 * one of six call functions when it is made, from the definition's flags and whether a self must
 * still be taken from the arguments. Objects hold strong references to their owner type but only
 * borrow the definition tables, so those tables must outlive them. Each object is tracked by the
 * garbage collector only after its fields are filled.
 */
#include "core/object/descriptors.h"

#include <cstddef>

#include "core/py/call_args.h"
#include "core/py/ref.h"

namespace zorvik {
namespace {

PyObject* as_obj(PyTypeObject* type) { return reinterpret_cast<PyObject*>(type); }

// The constructors call this before each allocation, so a type that is already ready returns at
// once on the flag test.
int ready(PyTypeObject* type) {
  if (type->tp_flags & Py_TPFLAGS_READY) return 0;
  return PyType_Ready(type);
}

// A null or empty doc string both give None, so __doc__ never reads as an empty string.
PyObject* doc_of(const char* doc) {
  if (doc && *doc) return PyUnicode_FromString(doc);
  Py_RETURN_NONE;
}

// The type argument of __get__ without an instance must be a type. A direct call with an
// instance and no type takes the instance's type.
bool check_type_arg(PyObject* obj, PyObject*& type, const char* name) {
  // The type parameter is a reference, so the caller's variable is filled in as well. It stays a
  // borrowed pointer.
  if (!type && obj) type = as_obj(Py_TYPE(obj));
  if (type && PyType_Check(type)) return true;
  // Without an instance and a type, the message names NoneType instead of reading through a null
  // pointer.
  PyErr_Format(PyExc_TypeError, "descriptor '%s' needs a type, not '%s', as arg 2", name,
               Py_TYPE(type ? type : Py_None)->tp_name);
  return false;
}

// Instances of subclasses pass too. The C function behind a method casts self to its own layout,
// so this test has to come before any call with a self that Python code supplied.
bool check_owner(PyObject* obj, PyTypeObject* owner, const char* name) {
  if (PyObject_TypeCheck(obj, owner)) return true;
  PyErr_Format(PyExc_TypeError, "descriptor '%s' for '%.100s' objects doesn't apply to a '%.100s' object", name,
               owner->tp_name, Py_TYPE(obj)->tp_name);
  return false;
}

// An empty dictionary counts as no keywords, so a call such as f(**{}) is accepted.
bool has_keywords(PyObject* kwargs) { return kwargs && PyDict_Check(kwargs) && PyDict_Size(kwargs) != 0; }

PyObject* no_keywords(const PyMethodDef* def) {
  PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", def->ml_name);
  return nullptr;
}

// Rotates the address right by four bits, because the low bits of aligned addresses are mostly
// zero and would make hashes collide: 0x1230 becomes 0x123. The result -1 is replaced by -2, since
// Python reserves -1 for a failed hash.
Py_hash_t pointer_hash(const void* p) {
  if (!p) return 0;
  size_t y = reinterpret_cast<size_t>(p);
  y = (y >> 4) | (y << (8 * sizeof(void*) - 4));
  Py_hash_t x = static_cast<Py_hash_t>(y);
  return x == -1 ? -2 : x;
}

PyObject* call_varargs(PyMethodDef* def, PyObject* self, PyObject* args, PyObject* kwargs) {
  // The combined test has to come first. A fast-call definition with keywords also has
  // METH_KEYWORDS set, and the next branch would call it with a tuple and a dictionary, which is
  // the wrong signature.
  if ((def->ml_flags & (METH_FASTCALL | METH_KEYWORDS)) == (METH_FASTCALL | METH_KEYWORDS))
    return fn_call_fast_with_tuple(reinterpret_cast<PyWrpFastFn>(reinterpret_cast<void (*)(void)>(def->ml_meth)),
                                   self, args, kwargs);
  if (def->ml_flags & METH_KEYWORDS)
    return reinterpret_cast<PyCFunctionWithKeywords>(reinterpret_cast<void (*)(void)>(def->ml_meth))(self, args,
                                                                                                     kwargs);
  return def->ml_meth(self, args);
}

// ---- the six call functions of a method object ----

PyObject* wrpPye_tpsb_cmethod_tp_call_with_args_linked(PyShCMethodObject* m, PyObject* args, PyObject* kwargs) {
  return call_varargs(m->def, m->self, args, kwargs);
}

// Linked means that no self is taken from the arguments: m->self is the bound instance, or null
// for a static definition. The count is checked before the keywords, so f(x=1) reports "takes
// exactly one argument (0 given)" rather than the keyword error.
PyObject* wrpPye_tpsb_cmethod_tp_call_o_arg_linked(PyShCMethodObject* m, PyObject* args, PyObject* kwargs) {
  Py_ssize_t n = PyTuple_GET_SIZE(args);
  if (n != 1) {
    PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", m->def->ml_name, n);
    return nullptr;
  }
  if (has_keywords(kwargs)) return no_keywords(m->def);
  // The argument is passed as a borrowed reference, kept alive by the args tuple during the call.
  return m->def->ml_meth(m->self, PyTuple_GET_ITEM(args, 0));
}

PyObject* wrpPye_tpsb_cmethod_tp_call_no_args_linked(PyShCMethodObject* m, PyObject* args, PyObject* kwargs) {
  Py_ssize_t n = PyTuple_GET_SIZE(args);
  if (n != 0) {
    PyErr_Format(PyExc_TypeError, "%.200s() takes no arguments (%zd given)", m->def->ml_name, n);
    return nullptr;
  }
  if (has_keywords(kwargs)) return no_keywords(m->def);
  return m->def->ml_meth(m->self, args);
}

// The instance of an unbound call (args[0]), or null with TypeError.
PyObject* unbound_instance(PyShCMethodObject* m, PyObject* args) {
  // An empty tuple has to be refused before item 0 is read, because PyTuple_GET_ITEM checks no
  // bounds.
  if (PyTuple_GET_SIZE(args) == 0) {
    PyErr_Format(PyExc_TypeError, "unbound method %.200s() needs a 'self' argument", m->def->ml_name);
    return nullptr;
  }
  PyObject* instance = PyTuple_GET_ITEM(args, 0);
  // The returned instance is borrowed from args and stays valid only as long as that tuple does.
  return check_owner(instance, m->owner, m->def->ml_name) ? instance : nullptr;
}

PyObject* wrpPye_tpsb_cmethod_tp_call_with_args_unbound(PyShCMethodObject* m, PyObject* args, PyObject* kwargs) {
  PyObject* instance = unbound_instance(m, args);
  if (!instance) return nullptr;
  // Drops the instance from the arguments: (obj, 1, 2) calls the function with self obj and the
  // tuple (1, 2). PyRef releases the slice after the call has returned.
  PyRef rest = PyRef::steal(PyTuple_GetSlice(args, 1, PyTuple_GET_SIZE(args)));
  if (!rest) return nullptr;
  return call_varargs(m->def, instance, rest.get(), kwargs);
}

PyObject* wrpPye_tpsb_cmethod_tp_call_o_arg_unbound(PyShCMethodObject* m, PyObject* args, PyObject* kwargs) {
  PyObject* instance = unbound_instance(m, args);
  if (!instance) return nullptr;
  Py_ssize_t n = PyTuple_GET_SIZE(args);
  // The tuple still includes the instance, so one real argument means a size of 2. The message
  // subtracts it again: (obj, 1, 2) reports 2 given.
  if (n != 2) {
    PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", m->def->ml_name, n - 1);
    return nullptr;
  }
  if (has_keywords(kwargs)) return no_keywords(m->def);
  return m->def->ml_meth(instance, PyTuple_GET_ITEM(args, 1));
}

PyObject* wrpPye_tpsb_cmethod_tp_call_no_args_unbound(PyShCMethodObject* m, PyObject* args, PyObject* kwargs) {
  PyObject* instance = unbound_instance(m, args);
  if (!instance) return nullptr;
  Py_ssize_t n = PyTuple_GET_SIZE(args);
  // Size 0 was already refused by unbound_instance, so only sizes above 1 are left to reject here.
  if (n > 1) {
    PyErr_Format(PyExc_TypeError, "%.200s() takes no arguments (%zd given)", m->def->ml_name, n - 1);
    return nullptr;
  }
  if (has_keywords(kwargs)) return no_keywords(m->def);
  return m->def->ml_meth(instance, nullptr);
}

// ---- _MethodObjectType ----

PyObject* wrpPye_tpsb_cmethod_tp_call(PyObject* self, PyObject* args, PyObject* kwargs) {
  PyShCMethodObject* m = reinterpret_cast<PyShCMethodObject*>(self);
  // The choice was made at creation, so a call need not look at the flags again.
  return m->call(m, args, kwargs);
}

void wrpPye_tpsb_cmethod_tp_dealloc(PyObject* self) {
  PyShCMethodObject* m = reinterpret_cast<PyShCMethodObject*>(self);
  // Untracking comes first, so that a collection started by the releases below cannot traverse a
  // half-destroyed object.
  PyObject_GC_UnTrack(self);
  // Weak references are cleared while the fields are still intact, because their callbacks can run
  // Python code.
  if (m->weakreflist) PyObject_ClearWeakRefs(self);
  Py_XDECREF(as_obj(m->owner));
  Py_XDECREF(m->self);
  PyObject_GC_Del(self);
}

// Reports both strong references, so that the collector can account for cycles through the owner
// type or the bound instance. A strong field added to the struct belongs here and in the
// deallocator.
int wrpPye_tpsb_cmethod_tp_traverse(PyObject* self, visitproc visit, void* arg) {
  PyShCMethodObject* m = reinterpret_cast<PyShCMethodObject*>(self);
  Py_VISIT(as_obj(m->owner));
  Py_VISIT(m->self);
  return 0;
}

PyObject* wrpPye_tpsb_cmethod_tp_repr(PyObject* self) {
  PyShCMethodObject* m = reinterpret_cast<PyShCMethodObject*>(self);
  // A null self covers both unbound and static method objects, and both print the owner type's
  // name instead of an instance.
  if (m->self)
    return PyUnicode_FromFormat("<extension method %s of %s object at %p>", m->def->ml_name, Py_TYPE(m->self)->tp_name,
                                m->self);
  return PyUnicode_FromFormat("<extension method %s of %s objects>", m->def->ml_name, m->owner->tp_name);
}

Py_hash_t wrpPye_tpsb_cmethod_tp_hash(PyObject* self) {
  PyShCMethodObject* m = reinterpret_cast<PyShCMethodObject*>(self);
  // Uses the same two values as the comparison below, so equal method objects hash alike. Without
  // a self, the first part is 0 and the hash is that of the function alone.
  Py_hash_t h = pointer_hash(m->self) ^ pointer_hash(reinterpret_cast<const void*>(m->def->ml_meth));
  // The exclusive or can produce -1 even though neither part is -1.
  return h == -1 ? -2 : h;
}

PyObject* wrpPye_tpsb_cmethod_tp_richcompare(PyObject* a, PyObject* b, int op) {
  // The exact type test misses no subclass, because the type lacks Py_TPFLAGS_BASETYPE and cannot
  // be derived from.
  if ((op != Py_EQ && op != Py_NE) || Py_TYPE(a) != &wrpPye_tyds_FFFFFFFF_MethodObject ||
      Py_TYPE(b) != &wrpPye_tyds_FFFFFFFF_MethodObject)
    Py_RETURN_NOTIMPLEMENTED;
  PyShCMethodObject* x = reinterpret_cast<PyShCMethodObject*>(a);
  PyShCMethodObject* y = reinterpret_cast<PyShCMethodObject*>(b);
  // Self is compared by identity, not with its own __eq__. Each instance access makes a new method
  // object, so obj.m is obj.m is false while obj.m == obj.m is true. The owner is not compared.
  bool equal = x->self == y->self && x->def->ml_meth == y->def->ml_meth;
  // For Py_NE the left side is false, so the result is the negation of equal.
  return PyBool_FromLong((op == Py_EQ) == equal);
}

PyObject* wrpPye_bltp_cmethod_doc(PyObject* self, void*) {
  return doc_of(reinterpret_cast<PyShCMethodObject*>(self)->def->ml_doc);
}

// ---- _FieldDescrType ----

void wrpPye_tpsb_field_descr_tp_dealloc(PyObject* self) {
  PyObject_GC_UnTrack(self);
  Py_XDECREF(as_obj(reinterpret_cast<PyShFieldDescrObject*>(self)->owner));
  PyObject_GC_Del(self);
}

int wrpPye_tpsb_field_descr_tp_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(as_obj(reinterpret_cast<PyShFieldDescrObject*>(self)->owner));
  return 0;
}

PyObject* wrpPye_tpsb_field_descr_tp_repr(PyObject* self) {
  PyShFieldDescrObject* d = reinterpret_cast<PyShFieldDescrObject*>(self);
  return PyUnicode_FromFormat("<attribute '%s' of '%s' objects>", d->def->name, d->owner->tp_name);
}

// The property is static, so the instance serves only to supply a missing type argument. The
// getter receives null in its place, whether access was through the type or an instance.
PyObject* wrpPye_tpsb_field_descr_tp_descr_get(PyObject* self, PyObject* obj, PyObject* type) {
  PyShFieldDescrObject* d = reinterpret_cast<PyShFieldDescrObject*>(self);
  if (!check_type_arg(obj, type, d->def->name)) return nullptr;
  return d->def->get(nullptr, d->def->closure);
}

PyObject* wrpPye_bltp_field_descr_doc(PyObject* self, void*) {
  return doc_of(reinterpret_cast<PyShFieldDescrObject*>(self)->def->doc);
}

// ---- _StaticMethodDescrType ----

void wrpPye_tpsb_static_method_descr_tp_dealloc(PyObject* self) {
  PyShStaticMethodDescrObject* d = reinterpret_cast<PyShStaticMethodDescrObject*>(self);
  PyObject_GC_UnTrack(self);
  Py_XDECREF(as_obj(d->owner));
  Py_XDECREF(d->method);
  PyObject_GC_Del(self);
}

int wrpPye_tpsb_static_method_descr_tp_traverse(PyObject* self, visitproc visit, void* arg) {
  PyShStaticMethodDescrObject* d = reinterpret_cast<PyShStaticMethodDescrObject*>(self);
  Py_VISIT(as_obj(d->owner));
  Py_VISIT(d->method);
  return 0;
}

PyObject* wrpPye_tpsb_static_method_descr_tp_repr(PyObject* self) {
  PyShStaticMethodDescrObject* d = reinterpret_cast<PyShStaticMethodDescrObject*>(self);
  return PyUnicode_FromFormat("<method '%s' of '%s' objects>", d->def->ml_name, d->owner->tp_name);
}

PyObject* wrpPye_tpsb_static_method_descr_tp_descr_get(PyObject* self, PyObject* obj, PyObject* type) {
  PyShStaticMethodDescrObject* d = reinterpret_cast<PyShStaticMethodDescrObject*>(self);
  if (!check_type_arg(obj, type, d->def->ml_name)) return nullptr;
  // The descriptor keeps its own reference and the caller gets another, so each access yields the
  // same object.
  Py_INCREF(d->method);
  return d->method;
}

PyObject* wrpPye_bltp_static_method_descr_doc(PyObject* self, void*) {
  return doc_of(reinterpret_cast<PyShStaticMethodDescrObject*>(self)->def->ml_doc);
}

// ---- _InstanceMethodDescrType ----

void wrpPye_tpsb_instance_method_descr_tp_dealloc(PyObject* self) {
  PyObject_GC_UnTrack(self);
  Py_XDECREF(as_obj(reinterpret_cast<PyShInstanceMethodDescrObject*>(self)->owner));
  PyObject_GC_Del(self);
}

int wrpPye_tpsb_instance_method_descr_tp_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(as_obj(reinterpret_cast<PyShInstanceMethodDescrObject*>(self)->owner));
  return 0;
}

PyObject* wrpPye_tpsb_instance_method_descr_tp_repr(PyObject* self) {
  PyShInstanceMethodDescrObject* d = reinterpret_cast<PyShInstanceMethodDescrObject*>(self);
  return PyUnicode_FromFormat("<method '%s' of '%s' objects>", d->def->ml_name, d->owner->tp_name);
}

PyObject* wrpPye_tpsb_instance_method_descr_tp_descr_get(PyObject* self, PyObject* obj, PyObject* type) {
  PyShInstanceMethodDescrObject* d = reinterpret_cast<PyShInstanceMethodDescrObject*>(self);
  // With an instance, the method object is bound and holds a strong reference to it. Without one,
  // the result is unbound unless the definition is static, and the instance is then expected as
  // the first call argument.
  if (obj) {
    if (!check_owner(obj, d->owner, d->def->ml_name)) return nullptr;
    return PyShCMethod_New(d->owner, d->def, obj);
  }
  if (!check_type_arg(obj, type, d->def->ml_name)) return nullptr;
  return PyShCMethod_New(d->owner, d->def, nullptr);
}

PyObject* wrpPye_bltp_instance_method_descr_doc(PyObject* self, void*) {
  return doc_of(reinterpret_cast<PyShInstanceMethodDescrObject*>(self)->def->ml_doc);
}

// ---- _MixMethodDescrType ----

void wrpPye_tpsb_mixed_method_descr_tp_dealloc(PyObject* self) {
  PyShMixMethodDescrObject* d = reinterpret_cast<PyShMixMethodDescrObject*>(self);
  PyObject_GC_UnTrack(self);
  Py_XDECREF(as_obj(d->owner));
  Py_XDECREF(d->method);
  PyObject_GC_Del(self);
}

int wrpPye_tpsb_mixed_method_descr_tp_traverse(PyObject* self, visitproc visit, void* arg) {
  PyShMixMethodDescrObject* d = reinterpret_cast<PyShMixMethodDescrObject*>(self);
  Py_VISIT(as_obj(d->owner));
  Py_VISIT(d->method);
  return 0;
}

PyObject* wrpPye_tpsb_mixed_method_descr_tp_repr(PyObject* self) {
  PyShMixMethodDescrObject* d = reinterpret_cast<PyShMixMethodDescrObject*>(self);
  return PyUnicode_FromFormat("<method '%s' of '%s' objects>", d->instance_def->ml_name, d->owner->tp_name);
}

PyObject* wrpPye_tpsb_mixed_method_descr_tp_descr_get(PyObject* self, PyObject* obj, PyObject* type) {
  PyShMixMethodDescrObject* d = reinterpret_cast<PyShMixMethodDescrObject*>(self);
  // The same name leads to two definitions: instance access binds instance_def to the object,
  // while type access returns the shared method object of the static definition. The documentation
  // and the repr come from instance_def.
  if (obj) {
    if (!check_owner(obj, d->owner, d->instance_def->ml_name)) return nullptr;
    return PyShCMethod_New(d->owner, d->instance_def, obj);
  }
  if (!check_type_arg(obj, type, d->instance_def->ml_name)) return nullptr;
  Py_INCREF(d->method);
  return d->method;
}

PyObject* wrpPye_bltp_mixed_method_descr_doc(PyObject* self, void*) {
  return doc_of(reinterpret_cast<PyShMixMethodDescrObject*>(self)->instance_def->ml_doc);
}

// ---- type objects ----

PyGetSetDef wrpPye_typd_FFFFFFFF_FieldDescr[] = {{const_cast<char*>("__doc__"), wrpPye_bltp_field_descr_doc},
                                                 {nullptr}};
PyGetSetDef wrpPye_typd_FFFFFFFF_MixMethodDescr[] = {{const_cast<char*>("__doc__"), wrpPye_bltp_mixed_method_descr_doc},
                                                     {nullptr}};
PyGetSetDef wrpPye_typd_FFFFFFFF_InstanceMethodDescr[] = {
    {const_cast<char*>("__doc__"), wrpPye_bltp_instance_method_descr_doc}, {nullptr}};
PyGetSetDef wrpPye_typd_FFFFFFFF_StaticMethodDescr[] = {
    {const_cast<char*>("__doc__"), wrpPye_bltp_static_method_descr_doc}, {nullptr}};
PyGetSetDef wrpPye_typd_FFFFFFFF_MethodObject[] = {{const_cast<char*>("__doc__"), wrpPye_bltp_cmethod_doc}, {nullptr}};

// Fields not set here stay zero, and PyType_Ready later fills in the metatype and the inherited
// slots. With no tp_new set, Python code cannot create instances by calling the type.
PyTypeObject make_type(const char* name, Py_ssize_t size, destructor dealloc, reprfunc repr, traverseproc traverse,
                       PyGetSetDef* getset) {
  PyTypeObject t = {PyVarObject_HEAD_INIT(nullptr, 0)};
  t.tp_name = name;
  t.tp_basicsize = size;
  t.tp_dealloc = dealloc;
  t.tp_repr = repr;
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
  t.tp_traverse = traverse;
  t.tp_getset = getset;
  return t;
}

// Flags other than METH_NOARGS and METH_O go to the functions that take a whole argument tuple,
// where call_varargs sorts out the signature.
PyShCMethodCall choose_call(int flags, bool linked) {
  if (flags & METH_NOARGS)
    return linked ? wrpPye_tpsb_cmethod_tp_call_no_args_linked : wrpPye_tpsb_cmethod_tp_call_no_args_unbound;
  if (flags & METH_O)
    return linked ? wrpPye_tpsb_cmethod_tp_call_o_arg_linked : wrpPye_tpsb_cmethod_tp_call_o_arg_unbound;
  return linked ? wrpPye_tpsb_cmethod_tp_call_with_args_linked : wrpPye_tpsb_cmethod_tp_call_with_args_unbound;
}

// Returns an object that is not yet tracked. PyObject_GC_New does not zero the memory, so the
// caller must set the remaining fields before PyObject_GC_Track; otherwise a collection could
// visit a garbage pointer.
template <typename T>
T* new_descr(PyTypeObject* type, PyTypeObject* owner) {
  if (ready(type) < 0) return nullptr;
  T* d = PyObject_GC_New(T, type);
  if (!d) return nullptr;
  // Balanced by the release of owner in each deallocator.
  Py_INCREF(as_obj(owner));
  d->owner = owner;
  return d;
}

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_FieldDescr = [] {
  PyTypeObject t =
      make_type("zorvik.gis._FieldDescrType", sizeof(PyShFieldDescrObject), wrpPye_tpsb_field_descr_tp_dealloc,
                wrpPye_tpsb_field_descr_tp_repr, wrpPye_tpsb_field_descr_tp_traverse, wrpPye_typd_FFFFFFFF_FieldDescr);
  // Only the get slot is filled, which makes this a non-data descriptor: an entry of the same name
  // in an instance dictionary takes precedence over it.
  t.tp_descr_get = wrpPye_tpsb_field_descr_tp_descr_get;
  return t;
}();

PyTypeObject wrpPye_tyds_FFFFFFFF_MixMethodDescr = [] {
  PyTypeObject t = make_type("zorvik.gis._MixMethodDescrType", sizeof(PyShMixMethodDescrObject),
                             wrpPye_tpsb_mixed_method_descr_tp_dealloc, wrpPye_tpsb_mixed_method_descr_tp_repr,
                             wrpPye_tpsb_mixed_method_descr_tp_traverse, wrpPye_typd_FFFFFFFF_MixMethodDescr);
  t.tp_descr_get = wrpPye_tpsb_mixed_method_descr_tp_descr_get;
  return t;
}();

PyTypeObject wrpPye_tyds_FFFFFFFF_InstanceMethodDescr = [] {
  PyTypeObject t = make_type("zorvik.gis._InstanceMethodDescrType", sizeof(PyShInstanceMethodDescrObject),
                             wrpPye_tpsb_instance_method_descr_tp_dealloc, wrpPye_tpsb_instance_method_descr_tp_repr,
                             wrpPye_tpsb_instance_method_descr_tp_traverse, wrpPye_typd_FFFFFFFF_InstanceMethodDescr);
  t.tp_descr_get = wrpPye_tpsb_instance_method_descr_tp_descr_get;
  return t;
}();

PyTypeObject wrpPye_tyds_FFFFFFFF_StaticMethodDescr = [] {
  PyTypeObject t = make_type("zorvik.gis._StaticMethodDescrType", sizeof(PyShStaticMethodDescrObject),
                             wrpPye_tpsb_static_method_descr_tp_dealloc, wrpPye_tpsb_static_method_descr_tp_repr,
                             wrpPye_tpsb_static_method_descr_tp_traverse, wrpPye_typd_FFFFFFFF_StaticMethodDescr);
  t.tp_descr_get = wrpPye_tpsb_static_method_descr_tp_descr_get;
  return t;
}();

PyTypeObject wrpPye_tyds_FFFFFFFF_MethodObject = [] {
  PyTypeObject t =
      make_type("zorvik.gis._MethodObjectType", sizeof(PyShCMethodObject), wrpPye_tpsb_cmethod_tp_dealloc,
                wrpPye_tpsb_cmethod_tp_repr, wrpPye_tpsb_cmethod_tp_traverse, wrpPye_typd_FFFFFFFF_MethodObject);
  // Hash and comparison are set together, because a type that defines only the comparison does not
  // inherit a hash and its objects become unhashable.
  t.tp_hash = wrpPye_tpsb_cmethod_tp_hash;
  t.tp_call = wrpPye_tpsb_cmethod_tp_call;
  t.tp_richcompare = wrpPye_tpsb_cmethod_tp_richcompare;
  // Python finds the weak reference list through this offset, so the field has to start as null in
  // every new object.
  t.tp_weaklistoffset = offsetof(PyShCMethodObject, weakreflist);
  return t;
}();

// Stops at the first failure with the exception left set. Types readied before it stay ready, and
// a repeated call skips them.
int PyShDescr_ReadyTypes() {
  PyTypeObject* types[] = {&wrpPye_tyds_FFFFFFFF_FieldDescr, &wrpPye_tyds_FFFFFFFF_MixMethodDescr,
                           &wrpPye_tyds_FFFFFFFF_InstanceMethodDescr, &wrpPye_tyds_FFFFFFFF_StaticMethodDescr,
                           &wrpPye_tyds_FFFFFFFF_MethodObject};
  for (PyTypeObject* t : types)
    if (ready(t) < 0) return -1;
  return 0;
}

PyObject* PyShCMethod_New(PyTypeObject* owner, PyMethodDef* def, PyObject* self) {
  PyTypeObject* type = &wrpPye_tyds_FFFFFFFF_MethodObject;
  if (ready(type) < 0) return nullptr;
  PyShCMethodObject* m = PyObject_GC_New(PyShCMethodObject, type);
  if (!m) return nullptr;
  // A static definition counts as linked even without a self. Otherwise its first real argument
  // would be taken as an instance and checked against the owner.
  bool linked = self != nullptr || (def->ml_flags & METH_STATIC);
  m->def = def;
  Py_XINCREF(self);
  m->self = self;
  m->weakreflist = nullptr;
  Py_INCREF(as_obj(owner));
  m->owner = owner;
  m->call = choose_call(def->ml_flags, linked);
  // Tracked last, once the traversal can read both owner and self.
  PyObject_GC_Track(m);
  return reinterpret_cast<PyObject*>(m);
}

PyObject* PyShDescr_NewStaticField(PyTypeObject* owner, PyGetSetDef* def) {
  PyShFieldDescrObject* d = new_descr<PyShFieldDescrObject>(&wrpPye_tyds_FFFFFFFF_FieldDescr, owner);
  if (!d) return nullptr;
  d->def = def;
  PyObject_GC_Track(d);
  return reinterpret_cast<PyObject*>(d);
}

PyObject* PyShDescr_NewInstanceMethod(PyTypeObject* owner, PyMethodDef* def) {
  PyShInstanceMethodDescrObject* d =
      new_descr<PyShInstanceMethodDescrObject>(&wrpPye_tyds_FFFFFFFF_InstanceMethodDescr, owner);
  if (!d) return nullptr;
  d->def = def;
  PyObject_GC_Track(d);
  return reinterpret_cast<PyObject*>(d);
}

PyObject* PyShDescr_NewStaticMethod(PyTypeObject* owner, PyMethodDef* def) {
  PyShStaticMethodDescrObject* d =
      new_descr<PyShStaticMethodDescrObject>(&wrpPye_tyds_FFFFFFFF_StaticMethodDescr, owner);
  if (!d) return nullptr;
  d->def = def;
  // The definition needs METH_STATIC for this to be a linked method object; without the flag it
  // would expect an instance as its first argument.
  d->method = PyShCMethod_New(owner, def, nullptr);
  if (!d->method) {
    Py_DECREF(d);  // not tracked yet; the deallocator's untrack is harmless
    return nullptr;
  }
  PyObject_GC_Track(d);
  return reinterpret_cast<PyObject*>(d);
}

PyObject* PyShDescr_NewMixedMethod(PyTypeObject* owner, PyMethodDef* static_def, PyMethodDef* instance_def) {
  PyShMixMethodDescrObject* d = new_descr<PyShMixMethodDescrObject>(&wrpPye_tyds_FFFFFFFF_MixMethodDescr, owner);
  if (!d) return nullptr;
  d->instance_def = instance_def;
  d->method = PyShCMethod_New(owner, static_def, nullptr);
  if (!d->method) {
    // The method field is null here, which the deallocator's Py_XDECREF accepts, and the reference
    // to owner is given back.
    Py_DECREF(d);
    return nullptr;
  }
  PyObject_GC_Track(d);
  return reinterpret_cast<PyObject*>(d);
}

}  // namespace zorvik
