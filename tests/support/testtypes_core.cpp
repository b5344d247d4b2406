// Test-only wrapper types and functions of zorvik.gis._testtypes for the object model, the type
// registry, the error bridge and the string builders.
//
// Types (all with default flags, no public constructor):
//   TestBase, TestDerived(TestBase), TestOther, ITestIfc, TestGeneric  reference-type wrappers
//   TestValue                                                          value-type wrapper
//   TestBroken (its host cannot bind), TestBrokenChild(TestBroken)     unusable types
//   TestTinyMarked   host-marked, but too small to hold a handle
//   TestMarks        a type whose interface marks the tests set
// Registered .NET names: "Zorvik.Gis.<Name>" for TestBase, TestDerived, TestOther, ITestIfc,
// TestValue, TestBroken. TestDerived and TestValue list ITestIfc in both interface marks.
#include <Python.h>

#include <cstdint>
#include <string>

#include "core/convert/string_builders.h"
#include "core/object/clr_object.h"
#include "core/object/host_state.h"
#include "core/object/mark_attrs.h"
#include "core/object/object_model.h"
#include "core/object/types_map.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/string_arg.h"
#include "core/startup/callback_tables.h"
#include "core/startup/version_object.h"
#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/utils.h"
#include "tests/support/testtypes.h"

using namespace zorvik;

namespace {

// ---- hosts and host states ----------------------------------------------------------------

struct TestTypeInfo {
  // Type name handed to try_create_delegate, so it has to match the interop class on the .NET side
  // exactly.
  const char* interop_type;  // per-class interop type of the stand-in
  // Null keeps the type out of the name map: add_types skips registration for it, as with
  // TestGeneric and TestBrokenChild.
  const char16_t* clr_name;  // registered .NET full name, or null
  // Followed by host_state only. It is separate from tp_base, so a type with a wrapper base needs
  // both set to the same class, as TestDerived has base_info here and TestBase_Type in its type
  // object.
  TestTypeInfo* base;        // base class whose state is part of this one's
  PyTypeObject* type;
  void* is_assignable = nullptr;  // the one delegate each test host binds
  // Means that a bind was attempted, not that it worked; the outcome is in state.not_valid.
  bool state_ready = false;
  PyHostState state;
};

// Binds the host on the first call and caches the outcome in info, so later calls return the same
// state, good or bad. The type's own bind failure takes precedence; the base is looked at only
// when the own bind succeeded. The returned reference points into info, which has static storage,
// so it stays valid.
const PyHostState& host_state(TestTypeInfo& info) {
  if (info.state_ready) return info.state;
  // Set before the attempt, so a failed bind is cached as well and is not tried again on the next
  // call.
  info.state_ready = true;
  const char* assembly = ExchangeHost::get_instance().get_assembly_name();
  // Zero means success. Any other code goes into the message, so the test can see which member of
  // which type did not bind.
  const int32_t code = HostEnvironment::instance().try_create_delegate(assembly, info.interop_type, "btp_IsAssignable",
                                                                       &info.is_assignable);
  if (code != 0) {
    info.state.not_valid = true;
    info.state.message = missing_method_error_message(assembly, info.interop_type, "btp_IsAssignable", code);
  } else if (info.base != nullptr) {
    // Recurses up the base chain and ends at a type whose base is null. The base gets its own
    // state cached on the way.
    const PyHostState& base = host_state(*info.base);
    if (base.not_valid) {
      info.state.not_valid = true;
      // Tells an inherited failure from a direct one: not_valid is set in both cases, this flag
      // only when the base is at fault. The message is then the base's, so it names the base's
      // interop type and not this one's.
      info.state.referenced_not_initialized = true;
      info.state.message = base.message;
    }
  }
  return info.state;
}

// A tp_new slot receives no user data, so the info is a template argument: each wrapper type gets
// its own instantiation tied to its own TestTypeInfo. Both the positional and the keyword
// arguments are ignored.
template <TestTypeInfo& Info>
PyObject* test_tp_new(PyTypeObject* type, PyObject*, PyObject*) {
  // Checked before allocation, so a type whose host did not bind raises and leaves no half-made
  // object behind.
  if (host_state(Info).raise_if_not_valid()) return nullptr;
  PyObject* obj = type->tp_alloc(type, 0);
  // The object starts without a handle. Whoever creates it through this slot has to store one
  // afterwards.
  if (obj != nullptr) reinterpret_cast<PyClrObject*>(obj)->handle = nullptr;
  return obj;
}

// Reference types and value types need separate tables because get_type goes through the object
// wrapper in one case and the struct wrapper in the other.
PyMethodDef ref_methods[] = {
    {"get_type", wrapClrObject_get_type, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The struct counterpart of ref_methods; only TestValue_Type uses it.
PyMethodDef value_methods[] = {
    {"get_type", wrapClrStruct_get_type, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Declared ahead because the two sides refer to each other: the type objects name these infos as
// template arguments of test_tp_new, while the infos hold the addresses of the type objects.
extern TestTypeInfo base_info, derived_info, other_info, ifc_info, generic_info, value_info, broken_info,
    broken_child_info;

// PyVarObject_HEAD_INIT expands with its own trailing comma, which is why none stands before
// .tp_name; adding one would not compile. The null object type in the header is filled in by
// PyType_Ready. Without Py_TPFLAGS_BASETYPE, Python code cannot subclass these types, so comparing
// exact type pointers is enough elsewhere.
#define ZORVIK_TEST_REF_TYPE(var, name, info, base_type, repr)                              \
  PyTypeObject var = {                                                                      \
      .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "zorvik.gis._testtypes." name, \
      .tp_basicsize = sizeof(PyClrObject),                                                  \
      .tp_dealloc = wrapClrObject_tp_dealloc,                                               \
      .tp_repr = repr,                                                                      \
      .tp_hash = wrapClrObject_hash,                                                        \
      .tp_flags = Py_TPFLAGS_DEFAULT,                                                       \
      .tp_richcompare = wrapClrObject_tp_richcompare,                                       \
      .tp_methods = ref_methods,                                                            \
      .tp_base = base_type,                                                                 \
      .tp_init = wrapClrObject_tp_init_fault,                                               \
      .tp_new = test_tp_new<info>,                                                          \
  }

ZORVIK_TEST_REF_TYPE(TestBase_Type, "TestBase", base_info, nullptr, wrapClrObject_str);
// The base type given here has to agree with the base pointer in derived_info; one drives Python
// inheritance, the other the host state.
ZORVIK_TEST_REF_TYPE(TestDerived_Type, "TestDerived", derived_info, &TestBase_Type, wrapClrObject_str);
ZORVIK_TEST_REF_TYPE(TestOther_Type, "TestOther", other_info, nullptr, wrapClrObject_str);
ZORVIK_TEST_REF_TYPE(ITestIfc_Type, "ITestIfc", ifc_info, nullptr, wrapClrObject_str);
// The representation slot is left null, so PyType_Ready inherits the one of object. After
// add_types the slot is therefore set, and t_repr_with_pending can call it.
ZORVIK_TEST_REF_TYPE(TestGeneric_Type, "TestGeneric", generic_info, nullptr, nullptr);
ZORVIK_TEST_REF_TYPE(TestBroken_Type, "TestBroken", broken_info, nullptr, wrapClrObject_str);
// Inherits from TestBroken in Python as well as through broken_child_info, so a failed bind of the
// base reaches this type's host state.
ZORVIK_TEST_REF_TYPE(TestBrokenChild_Type, "TestBrokenChild", broken_child_info, &TestBroken_Type, wrapClrObject_str);

// Has the same PyClrObject layout as the reference types and differs in its slots, which are the
// struct versions. add_types also gives it the value-type host mark in place of the object one.
PyTypeObject TestValue_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "zorvik.gis._testtypes.TestValue",
    .tp_basicsize = sizeof(PyClrObject),
    .tp_dealloc = wrapClrStruct_tp_dealloc,
    .tp_repr = wrapClrStruct_str,
    .tp_hash = wrapClrStruct_hash,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_richcompare = wrapClrStruct_tp_richcompare,
    .tp_methods = value_methods,
    .tp_init = wrapClrObject_tp_init_fault,
    .tp_new = test_tp_new<value_info>,
};

// The instance ends after the plain object header, so there is no room for a handle field.
// add_types marks it as a host object all the same: code that trusted the mark alone would read
// past the end of the object. PyType_GenericNew lets the tests create instances directly.
PyTypeObject TestTinyMarked_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "zorvik.gis._testtypes.TestTinyMarked",
    .tp_basicsize = sizeof(PyObject),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_new = PyType_GenericNew,
};

// Has no tp_new, and a static type deriving directly from object does not inherit one, so calling
// it raises TypeError. The tests only use the type itself, as the carrier of marks. Its address
// also serves as a sentinel in t_catch_and_clear.
PyTypeObject TestMarks_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "zorvik.gis._testtypes.TestMarks",
    .tp_basicsize = sizeof(PyClrObject),
    .tp_flags = Py_TPFLAGS_DEFAULT,
};

// Adjacent literals are joined at compile time: ("TestBase", "7E570001") gives
// "WrpNs_Zorvik.WrpNs_Gis.TestBase_7E570001". The short name is cut to eight characters, so
// TestBroken and TestBrokenChild share "TestBrok" and differ only in the last part.
#define ZORVIK_TEST_HOST(short_name, hash) "WrpNs_Zorvik.WrpNs_Gis." short_name "_" hash

// The initializers follow the field order of TestTypeInfo; the members after type keep their
// defaults, so every type starts with no bind attempted.
TestTypeInfo base_info{ZORVIK_TEST_HOST("TestBase", "7E570001"), u"Zorvik.Gis.TestBase", nullptr, &TestBase_Type};
TestTypeInfo derived_info{ZORVIK_TEST_HOST("TestDeri", "7E570002"), u"Zorvik.Gis.TestDerived", &base_info,
                          &TestDerived_Type};
TestTypeInfo other_info{ZORVIK_TEST_HOST("TestOthe", "7E570003"), u"Zorvik.Gis.TestOther", nullptr, &TestOther_Type};
TestTypeInfo ifc_info{ZORVIK_TEST_HOST("ITestIfc", "7E570004"), u"Zorvik.Gis.ITestIfc", nullptr, &ITestIfc_Type};
// No .NET name, so add_types does not put TestGeneric in the name map.
TestTypeInfo generic_info{ZORVIK_TEST_HOST("TestGene", "7E570008"), nullptr, nullptr, &TestGeneric_Type};
TestTypeInfo value_info{ZORVIK_TEST_HOST("TestValu", "7E570005"), u"Zorvik.Gis.TestValue", nullptr, &TestValue_Type};
TestTypeInfo broken_info{ZORVIK_TEST_HOST("TestBrok", "7E570006"), u"Zorvik.Gis.TestBroken", nullptr, &TestBroken_Type};
// Not registered by name either. Its base is broken_info, so even when its own delegate binds, the
// state still becomes invalid through TestBroken.
TestTypeInfo broken_child_info{ZORVIK_TEST_HOST("TestBrok", "7E570007"), nullptr, &broken_info, &TestBrokenChild_Type};

// The single list behind type checks, host state queries and module setup. A wrapper type missing
// here would be refused by require_test_type and not added to the module. TestTinyMarked and
// TestMarks are left out on purpose of this rule: they have no TestTypeInfo.
TestTypeInfo* const kInfos[] = {&base_info,    &derived_info, &other_info,  &ifc_info,
                                &generic_info, &value_info,   &broken_info, &broken_child_info};

// Compares addresses only, so obj may be any Python object, type or not, and need not be checked
// first.
bool is_test_wrapper_type(PyObject* obj) {
  for (TestTypeInfo* info : kInfos)
    if (obj == reinterpret_cast<PyObject*>(info->type)) return true;
  return false;
}

// Returns a borrowed reference, or null with TypeError set. Callers can therefore return null at
// once.
PyTypeObject* require_test_type(PyObject* obj) {
  if (!is_test_wrapper_type(obj)) {
    PyErr_Format(PyExc_TypeError, "a wrapper type of _testtypes is required, not %R", obj);
    return nullptr;
  }
  return reinterpret_cast<PyTypeObject*>(obj);
}

// Converter for the "O&" format: 1 means success, 0 means failure with an exception set. None
// stands for a null handle.
int handle_of(PyObject* obj, void** out) {
  if (obj == Py_None) {
    *out = nullptr;
    return 1;
  }
  void* h = PyLong_AsVoidPtr(obj);
  // Integer 0 also converts to a null pointer, so null alone does not mean failure; only the
  // pending exception tells the two apart.
  if (h == nullptr && PyErr_Occurred()) return 0;
  *out = h;
  return 1;
}

// ---- delegates of the support interop type ----------------------------------------------------

constexpr const char* kSupportType = ZORVIK_TEST_HOST("TestSupp", "7E57C0DE");

using DlgFillCollectionResult = void (*)(void* handle, int32_t kind, void* held, PyCollectionArg* out);
using DlgFillObjectResult = void (*)(void* handle, PyObjectOutArg* out);

// Callers return null to Python as soon as this gives null, so they depend on the exception having
// been set by then.
template <typename Fn>
Fn support_delegate(const char* member) {
  return testing::support_delegate<Fn>(kSupportType, member);
}

// ---- functions ----------------------------------------------------------------------------

// wrap(type, handle): the generic-new helper.
PyObject* t_wrap(PyObject*, PyObject* args) {
  PyObject* type_obj;
  void* handle;
  if (!PyArg_ParseTuple(args, "OO&", &type_obj, handle_of, &handle)) return nullptr;
  // Only the listed wrapper types get through. When the type is refused, the handle has not been
  // touched and still belongs to the caller.
  PyTypeObject* type = require_test_type(type_obj);
  if (type == nullptr) return nullptr;
  return fn_py_clr_type_generic_new(handle, type);
}

// result(conversion, declared, handle, kind=0, held=None): .NET fills the result record, then the
// conversion of that name types it. For "vlarr" `declared` is a (reference type, value type) pair.
PyObject* t_result(PyObject*, PyObject* args) {
  const char* conversion;
  PyObject* declared_obj;
  void* handle;
  int kind = 0;
  PyObject* held = Py_None;
  if (!PyArg_ParseTuple(args, "sOO&|iO", &conversion, &declared_obj, handle_of, &handle, &kind, &held)) return nullptr;
  const std::string name(conversion);
  // Builds its VariantArg directly from kind and handle, so no .NET fill takes place and held is
  // ignored.
  if (name == "vlarr") {
    PyObject *ref_obj, *val_obj;
    if (!PyArg_ParseTuple(declared_obj, "OO", &ref_obj, &val_obj)) return nullptr;
    PyTypeObject* ref_type = require_test_type(ref_obj);
    // The value type is checked only when the reference type passed, so the second check does not
    // run with the first one's exception pending, and one null test covers both.
    PyTypeObject* val_type = ref_type ? require_test_type(val_obj) : nullptr;
    if (val_type == nullptr) return nullptr;
    return fn_conv_clr_vlarr_to_py_vlarr(VariantArg{kind, handle}, ref_type, val_type);
  }
  PyTypeObject* declared = require_test_type(declared_obj);
  if (declared == nullptr) return nullptr;
  // Takes the bare handle, so it needs no result record and ignores kind and held.
  if (name == "clsobj") return fn_conv_clr_clsobj_to_py_clsobj(handle, declared);
  if (name == "ifcimpl") {
    // This conversion reads an object record (handle and type key), while the ones further down
    // read a collection record, hence the different delegate. kind and held play no part here.
    auto fill = support_delegate<DlgFillObjectResult>("FillObjectResult");
    if (fill == nullptr) return nullptr;
    PyObjectOutArg out{nullptr, 0};
    fill(handle, &out);
    // The delegate returns nothing, so a failure on the .NET side shows only as a pending
    // exception. It has to be checked before the record is converted.
    if (PyErr_Occurred()) return nullptr;
    return fn_conv_clr_ifcimpl_to_py_ifcimpl(out, declared);
  }
  auto fill = support_delegate<DlgFillCollectionResult>("FillCollectionResult");
  if (fill == nullptr) return nullptr;
  // Zeroed first, so the record has defined contents whatever the delegate writes.
  PyCollectionArg out{0, nullptr, 0};
  fill(handle, kind, held, &out);
  // As above, a pending exception is the only sign that the fill failed.
  if (PyErr_Occurred()) return nullptr;
  if (name == "btpobj") return fn_conv_clr_btpobj_to_py_btpobj(out, declared);
  if (name == "absobj") return fn_conv_clr_absobj_to_py_absobj(out, declared);
  if (name == "ifcimpl_wps") return fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(out, declared);
  PyErr_Format(PyExc_ValueError, "unknown conversion '%s'", conversion);
  return nullptr;
}

// write_tpo(handle), try_write_tpo(handle) -> (status, object or untouched Ellipsis), and
// registered_type(handle) -> type or None (the handle is released afterwards).
PyObject* typed_call(PyObject* args, int which) {
  // The three callers share one path: .NET fills an object record from the handle, then `which`
  // picks what is done with it: 0 writes the object, 1 tries to write it and reports the status, 2
  // only looks up the type.
  void* handle;
  if (!PyArg_ParseTuple(args, "O&", handle_of, &handle)) return nullptr;
  auto fill = support_delegate<DlgFillObjectResult>("FillObjectResult");
  if (fill == nullptr) return nullptr;
  PyObjectOutArg out{nullptr, 0};
  fill(handle, &out);
  if (PyErr_Occurred()) return nullptr;
  if (which == 0) return fn_write_py_tpo(out.handle, out.type_key);
  if (which == 1) {
    // Ellipsis marks the out parameter, so that afterwards a pointer comparison shows whether the
    // call wrote to it.
    PyObject* sentinel = Py_Ellipsis;
    PyObject* obj = sentinel;
    const int status = fn_try_write_py_tpo(out.handle, out.type_key, &obj);
    // A negative status means that an exception is set; zero and positive values go back to the
    // test as they are.
    if (status < 0) return nullptr;
    // "N" below takes over one reference. A written object brings its own, but the sentinel is
    // only borrowed here, so it needs one more count or Ellipsis would lose a reference on each
    // such call.
    if (obj == sentinel) Py_INCREF(obj);  // untouched
    return Py_BuildValue("iN", status, obj);
  }
  PyTypeObject* type = get_py_type_object_by_obj(out.handle, out.type_key);
  // No wrapper takes over the handle in this branch, so it has to be released here. This happens
  // even if the lookup raised, which is why the error check comes after both calls.
  if (out.handle != nullptr) ExchangeHost::get_instance().free_instance(out.handle);  // a query only
  if (PyErr_Occurred()) return nullptr;  // the lookup or the release failed
  // Null without an exception means that no type is registered for the object.
  if (type == nullptr) Py_RETURN_NONE;
  // The lookup result is treated as borrowed, so it is counted up before it becomes the return
  // value.
  Py_INCREF(type);
  return reinterpret_cast<PyObject*>(type);
}

PyObject* t_write_tpo(PyObject*, PyObject* args) { return typed_call(args, 0); }
PyObject* t_try_write_tpo(PyObject*, PyObject* args) { return typed_call(args, 1); }
PyObject* t_registered_type(PyObject*, PyObject* args) { return typed_call(args, 2); }

// register(name, type) and find_registered(name) on the name map.
PyObject* t_register(PyObject*, PyObject* args) {
  PyObject *name, *type_obj;
  if (!PyArg_ParseTuple(args, "UO", &name, &type_obj)) return nullptr;
  PyTypeObject* type = require_test_type(type_obj);
  if (type == nullptr) return nullptr;
  Py_ssize_t size = 0;
  // This encoder writes native-order units with a byte order mark in front, which has to be
  // skipped below or it would become part of the key.
  PyObject* bytes = PyUnicode_AsUTF16String(name);
  if (bytes == nullptr) return nullptr;
  // Drops the two bytes of the mark and counts units, not characters: "Ab" encodes to 6 bytes,
  // giving (6 - 2) / 2 = 2. A character outside the basic plane counts as two units.
  size = (PyBytes_GET_SIZE(bytes) - 2) / 2;
  // The u16string copies the units, so the bytes object can be released right after.
  PyWrpTypesMap::get_instance()->add(
      std::u16string(reinterpret_cast<const char16_t*>(PyBytes_AS_STRING(bytes) + 2), static_cast<size_t>(size)), type);
  Py_DECREF(bytes);
  Py_RETURN_NONE;
}

PyObject* t_find_registered(PyObject*, PyObject* name) {
  // METH_O passes any object, so the type is checked by hand, where t_register leaves that to the
  // "U" format.
  if (!PyUnicode_Check(name)) {
    PyErr_SetString(PyExc_TypeError, "str expected");
    return nullptr;
  }
  PyObject* bytes = PyUnicode_AsUTF16String(name);
  if (bytes == nullptr) return nullptr;
  // Must build the key the same way as t_register, without the byte order mark, or a registered
  // name would not be found. The key owns its units, so the bytes object can go before the lookup.
  std::u16string key(reinterpret_cast<const char16_t*>(PyBytes_AS_STRING(bytes) + 2),
                     static_cast<size_t>((PyBytes_GET_SIZE(bytes) - 2) / 2));
  Py_DECREF(bytes);
  PyTypeObject* type = nullptr;
  // A name that is not in the map gives None rather than an error.
  if (!PyWrpTypesMap::get_instance()->find(key, type)) Py_RETURN_NONE;
  Py_INCREF(type);
  return reinterpret_cast<PyObject*>(type);
}

// extract(obj) -> dict of what each handle extraction gives (None where it refuses).
PyObject* t_extract(PyObject*, PyObject* obj) {
  // Starts from a recognizable non-null value, so a write made by a refusing call can be noticed
  // below.
  void* ref_handle = reinterpret_cast<void*>(1);
  const bool ref_ok = fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &ref_handle);
  VariantArg gen{-7, reinterpret_cast<void*>(1)};
  const bool gen_ok = fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &gen);
  // True only when both not-null extractions refused the object and neither changed its output. If
  // either accepts the object, this is false, so it is meaningful only for objects that both
  // refuse.
  const bool untouched = !gen_ok && gen.kind == -7 && gen.value == reinterpret_cast<void*>(1) && !ref_ok &&
                         ref_handle == reinterpret_cast<void*>(1);
  VariantArg any{0, nullptr};
  const bool any_ok = fn_conv_py_obj_to_clr_gen_handle(obj, &any);
  int own_kind = -1;
  const bool own = fn_is_this_module_clr_instance(obj, &own_kind);
  int mark_kind = -1;
  const bool marked = fn_is_instance_has_host_markattr(obj, &mark_kind);
  // Keeps refusal and a null handle apart: a refusal gives None, an accepted null handle gives 0.
  // Both paths return a new reference, as "N" below requires.
  auto handle_or_none = [](bool ok, void* h) -> PyObject* {
    if (!ok) Py_RETURN_NONE;
    return PyLong_FromVoidPtr(h);
  };
  auto int_or_none = [](bool ok, int v) -> PyObject* {
    if (!ok) Py_RETURN_NONE;
    return PyLong_FromLong(v);
  };
  // The first eight values are new references and go in with "N", which consumes them. The last
  // two are the borrowed True and False objects, so they use "O", which takes its own count.
  return Py_BuildValue("{s:N,s:N,s:N,s:N,s:N,s:N,s:N,s:N,s:O,s:O}", "ref", handle_or_none(ref_ok, ref_handle), "gen",
                       handle_or_none(gen_ok, gen.value), "gen_kind", int_or_none(gen_ok, gen.kind), "any",
                       handle_or_none(any_ok, any.value), "any_kind", int_or_none(any_ok, any.kind), "own_kind",
                       int_or_none(own, own_kind), "mark_kind", int_or_none(marked, mark_kind), "refobj_marked",
                       PyBool_FromLong(fn_is_refobj_has_host_markattr(obj)), "untouched",
                       untouched ? Py_True : Py_False, "own_object",
                       fn_is_this_module_clr_object(obj) ? Py_True : Py_False);
}

// Interface marks of TestMarks: set_ifcs("additional"|"implicit", *types); contains(...).
PyObject* t_set_ifcs(PyObject*, PyObject* args) {
  // Counts the selector too: set_ifcs("implicit", A) has n = 2 and passes one type, and the limit
  // of 4 leaves room for three. One argument alone is allowed and passes a count of 0.
  const Py_ssize_t n = PyTuple_GET_SIZE(args);
  if (n < 1 || !PyUnicode_Check(PyTuple_GET_ITEM(args, 0)) || n > 4) {
    PyErr_SetString(PyExc_TypeError, "set_ifcs(which, *types) with at most 3 types");
    return nullptr;
  }
  // Any other string selects the implicit mark; a misspelled selector is not reported.
  const bool additional = PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(args, 0), "additional") == 0;
  PyTypeObject* t[3] = {nullptr, nullptr, nullptr};
  for (Py_ssize_t i = 1; i < n; ++i) t[i - 1] = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(args, i));
  // Tells the setter how many of the three slots are filled; the remaining ones stay null.
  const int count = static_cast<int>(n - 1);
  const bool ok = additional ? fn_set_additional_ifcs_markattr(&TestMarks_Type, count, t[0], t[1], t[2])
                             : fn_set_implicit_ifcs_markattr(&TestMarks_Type, count, t[0], t[1], t[2]);
  if (!ok) return nullptr;
  Py_RETURN_NONE;
}

PyObject* t_contains_ifc(PyObject*, PyObject* args) {
  const char* which;
  PyObject *type_obj, *ifc;
  if (!PyArg_ParseTuple(args, "sO!O!", &which, &PyType_Type, &type_obj, &PyType_Type, &ifc)) return nullptr;
  PyTypeObject* type = reinterpret_cast<PyTypeObject*>(type_obj);
  PyTypeObject* ifc_type = reinterpret_cast<PyTypeObject*>(ifc);
  // Uses the same rule as t_set_ifcs: "additional" selects one mark, any other text the implicit
  // one.
  const bool found = std::string(which) == "additional"
                         ? fn_contains_any_ifc_markattr(type, PyWrpIdMarkattr_AdditionalInterfaces, ifc_type)
                         : fn_contains_implicit_ifc_markattr(type, ifc_type);
  return PyBool_FromLong(found);
}

// clr_exception(type_name, message): the exception callback, as .NET calls it.
PyObject* t_clr_exception(PyObject*, PyObject* args) {
  PyObject *type_name, *message;
  if (!PyArg_ParseTuple(args, "OO", &type_name, &message)) return nullptr;
  // The argument tuple only lends these objects, so each one gets an extra reference before it is
  // passed to the callback. None is passed as null and needs no count.
  if (type_name != Py_None) Py_INCREF(type_name);
  if (message != Py_None) Py_INCREF(message);
  on_clr_exception(type_name == Py_None ? nullptr : type_name, message == Py_None ? nullptr : message);
  // The callback returns nothing; its effect is the exception it leaves pending, which is raised
  // here in the test. None comes back only if nothing was set.
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

// catch_and_clear(fn): calls fn() and hands whatever it raised to the error-text callback.
// -> (result, text, length, width, borrows_text, error_left)
PyObject* t_catch_and_clear(PyObject*, PyObject* fn) {
  // The result is dropped. If fn raised, r is null and its exception stays pending, which is
  // exactly the state the callback has to deal with. If fn returned normally, the callback runs
  // with no error pending.
  PyObject* r = PyObject_CallObject(fn, nullptr);
  Py_XDECREF(r);
  // The address of a static type cannot be that of a string or its data, so finding it afterwards
  // proves that nothing was written.
  void* sentinel = reinterpret_cast<void*>(&TestMarks_Type);
  void* text = sentinel;
  PyStringArg arg{-7, -7, sentinel};
  const int32_t result = fn_catch_and_clear_py_error(&text, &arg);
  // Read before the clear, since the clear would destroy the answer; the clear itself is needed so
  // that the result tuple is built without a pending exception.
  const bool error_left = PyErr_Occurred() != nullptr;
  PyErr_Clear();
  // No text was written. The third item then tells about the string record: None if it was left
  // alone too, False if some field of it changed.
  if (text == sentinel) {
    const bool untouched = arg.length == -7 && arg.width == -7 && arg.data == sentinel;
    return Py_BuildValue("(iOOOOO)", result, Py_None, untouched ? Py_None : Py_False, Py_None, Py_None,
                         error_left ? Py_True : Py_False);
  }
  PyObject* str = static_cast<PyObject*>(text);
  // True when the record points into the str object's own buffer. Such a record is valid only
  // while that str is alive.
  const bool borrows = PyUnicode_Check(str) && arg.data == PyUnicode_DATA(str);
  // "N" hands the reference held in text to the tuple, so no release is needed here.
  return Py_BuildValue("(iNiiOO)", result, str, arg.length, arg.width, borrows ? Py_True : Py_False,
                       error_left ? Py_True : Py_False);
}

// string_arg(s) -> (length, width, borrows)
PyObject* t_string_arg(PyObject*, PyObject* s) {
  if (!PyUnicode_Check(s)) {
    PyErr_SetString(PyExc_TypeError, "str expected");
    return nullptr;
  }
  PyStringArg arg{0, 0, nullptr};
  if (!fn_conv_py_string_to_clr_string_value(s, &arg)) return nullptr;
  // The last item tells whether the record points at the characters of s itself or at a copy
  // somewhere else.
  return Py_BuildValue("(iiO)", arg.length, arg.width, arg.data == PyUnicode_DATA(s) ? Py_True : Py_False);
}

// Builders: u16_buffer(units) -> units, str_from_units(units, unraisable=False), bytes_from(bytes).
bool units_of(PyObject* seq, std::u16string& out) {
  // Appends to out and accepts any iterable. On failure it returns false with an exception set,
  // and out may already hold the units read so far.
  PyObject* fast = PySequence_Fast(seq, "a sequence of code units is required");
  if (fast == nullptr) return false;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast); ++i) {
    const long v = PyLong_AsLong(PySequence_Fast_GET_ITEM(fast, i));
    // -1 is also a valid value, so the pending exception decides whether the conversion failed.
    if (v == -1 && PyErr_Occurred()) {
      Py_DECREF(fast);
      return false;
    }
    // Keeps the low 16 bits without a range check: 0x10041 becomes 0x0041 and -1 becomes 0xFFFF.
    // Unpaired surrogates such as 0xD800 pass unchanged, so tests can build ill-formed UTF-16 that
    // a Python str literal would not encode.
    out.push_back(static_cast<char16_t>(v));
  }
  Py_DECREF(fast);
  return true;
}

PyObject* t_u16_buffer(PyObject*, PyObject* seq) {
  std::u16string units;
  if (!units_of(seq, units)) return nullptr;
  // An empty input is passed as a null pointer with length 0, which exercises that case of the
  // builder. The result is a heap object that this function owns and deletes below.
  std::u16string* built =
      fn_create_u16_buffer(units.empty() ? nullptr : units.data(), static_cast<int32_t>(units.size()));
  if (built == nullptr) return PyErr_NoMemory();
  PyObject* list = PyList_New(0);
  for (char16_t u : *built) {
    PyObject* item = PyLong_FromLong(u);
    // After a failure list is null and the loop goes on without appending; null is then returned
    // with the exception set. PyList_Append takes its own reference, so item is released on every
    // pass.
    if (list != nullptr && (item == nullptr || PyList_Append(list, item) < 0)) Py_CLEAR(list);
    Py_XDECREF(item);
  }
  delete built;
  return list;
}

PyObject* t_str_from_units(PyObject*, PyObject* args) {
  PyObject* seq;
  int unraisable = 0;
  if (!PyArg_ParseTuple(args, "O|p", &seq, &unraisable)) return nullptr;
  std::u16string units;
  if (!units_of(seq, units)) return nullptr;
  const char16_t* data = units.empty() ? nullptr : units.data();
  const int32_t count = static_cast<int32_t>(units.size());
  PyObject* s =
      unraisable ? fn_conv_clr_string_to_py_unraisable(data, count) : fn_conv_clr_string_to_py_string(data, count);
  // Null with no exception pending becomes None, because returning null to the interpreter without
  // an exception set would raise SystemError.
  if (s == nullptr && !PyErr_Occurred()) Py_RETURN_NONE;
  return s;
}

PyObject* t_bytes_from(PyObject*, PyObject* arg) {
  Py_buffer view;
  // Accepts any object with a contiguous buffer, such as bytes or bytearray. The view has to stay
  // held until the conversion has read from it, so it is released only afterwards.
  if (PyObject_GetBuffer(arg, &view, PyBUF_SIMPLE) < 0) return nullptr;
  PyObject* r = fn_conv_clr_bytes_to_py_bytes(static_cast<const uint8_t*>(view.buf), static_cast<int32_t>(view.len));
  PyBuffer_Release(&view);
  return r;
}

// obj_api(entry, obj=None): calls one entry of the object API table the way .NET does.
PyObject* t_obj_api(PyObject*, PyObject* args) {
  int entry;
  PyObject* obj = nullptr;
  if (!PyArg_ParseTuple(args, "i|O", &entry, &obj)) return nullptr;
  // Entry 0 takes no argument and returns an object, while entries 1 and 2 take an object and
  // return nothing. The casts have to match the real signatures in the table, as the compiler
  // cannot check them.
  if (entry == 0) return reinterpret_cast<PyObject* (*)()>(m_py_obj_api_callbacks[0])();
  if (entry != 1 && entry != 2) {
    PyErr_SetString(PyExc_ValueError, "entry 0, 1 or 2");
    return nullptr;
  }
  // obj is still null when the caller left it out, so this also passes a null object to the entry.
  reinterpret_cast<void (*)(PyObject*)>(m_py_obj_api_callbacks[entry])(obj);
  Py_RETURN_NONE;
}

// obj_stack(a, b, c, handed): holds new references to a, b, c and hands the first `handed` over
// in the returned tuple; the holder releases the rest.
PyObject* t_obj_stack(PyObject*, PyObject* args) {
  PyObject *a, *b, *c;
  int handed;
  if (!PyArg_ParseTuple(args, "OOOi", &a, &b, &c, &handed)) return nullptr;
  PyTrPyObjStack<3> stack;
  PyObject* items[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    // The arguments are borrowed, while the stack releases what it holds at the end of the scope,
    // so it needs references of its own.
    Py_INCREF(items[i]);
    stack[i] = items[i];
  }
  // Limits the tuple to the three slots that exist: handed = 5 gives 3, and -1 gives 0.
  const int take = handed < 0 ? 0 : (handed > 3 ? 3 : handed);
  PyObject* out = PyTuple_New(take);
  // Nothing has been handed over yet, so the stack still releases all three references on this
  // path.
  if (out == nullptr) return nullptr;
  // PyTuple_SET_ITEM takes over the reference without counting it. Until the stack is advanced
  // below, both hold the same one, so no return may come in between.
  for (int i = 0; i < take; ++i) PyTuple_SET_ITEM(out, i, stack[i]);
  // Gives up the references that the tuple now owns. The value is not capped at 3 here, so handed
  // = 5 also shows how the stack copes with a step past its end.
  stack += static_cast<size_t>(handed < 0 ? 0 : handed);
  return out;
}

// pin_handle(handle, handed): pins the handle; when handed, it goes to a new TestBase wrapper.
PyObject* t_pin_handle(PyObject*, PyObject* args) {
  void* handle;
  int handed;
  if (!PyArg_ParseTuple(args, "O&p", handle_of, &handle, &handed)) return nullptr;
  PyTrPinHandleStack<1> pin;
  pin[0] = handle;
  // The handle is still in the pin at this point, so leaving the scope lets the pin deal with it.
  if (!handed) Py_RETURN_NONE;
  // The pin gives the handle up before the wrapper receives it, so the two do not both own it.
  ++pin;
  return fn_py_clr_type_generic_new(pin[0], &TestBase_Type);
}

PyObject* t_host_state(PyObject*, PyObject* type_obj) {
  for (TestTypeInfo* info : kInfos) {
    if (type_obj != reinterpret_cast<PyObject*>(info->type)) continue;
    // Binds the host if that has not happened yet, but only reports the state, where creating an
    // instance would raise.
    const PyHostState& s = host_state(*info);
    return Py_BuildValue("(OOs)", s.not_valid ? Py_True : Py_False, s.referenced_not_initialized ? Py_True : Py_False,
                         s.message.c_str());
  }
  return PyErr_Format(PyExc_TypeError, "a wrapper type of _testtypes is required, not %R", type_obj);
}

// version(major, minor, patch, sub, text): a new version object.
PyObject* t_version(PyObject*, PyObject* args) {
  int major, minor, patch, sub;
  const char* text;
  if (!PyArg_ParseTuple(args, "iiiis", &major, &minor, &patch, &sub, &text)) return nullptr;
  return PyShVersionAttr_Create(major, minor, patch, sub, text);
}

// raise_error(helper, *args): raises through one error helper (strings and ints as it takes them).
PyObject* t_raise_error(PyObject*, PyObject* args) {
  const char* helper;
  PyObject* a = nullptr;
  PyObject* b = nullptr;
  PyObject* c = nullptr;
  if (!PyArg_ParseTuple(args, "s|OOO", &helper, &a, &b, &c)) return nullptr;
  // Missing or non-string arguments become "" and, in the next helper, missing or non-integer ones
  // become 0, so a test can leave out trailing arguments.
  auto text = [](PyObject* o) { return o != nullptr && PyUnicode_Check(o) ? PyUnicode_AsUTF8(o) : ""; };
  auto code = [](PyObject* o) { return o != nullptr && PyLong_Check(o) ? static_cast<int>(PyLong_AsLong(o)) : 0; };
  const std::string h(helper);
  // Where a helper has several overloads, the number of arguments selects one: "module_internal"
  // with one argument passes the code, with two the code and a text, with three the code and two
  // texts. The order of these tests matters, since the later ones assume that the earlier ones
  // failed.
  if (h == "chain_format")
    PyShlErr_ChainFormat(PyExc_ValueError, "%s", text(a));
  else if (h == "chain_or_format")
    PyShlErr_ChainOrFormat(PyExc_ValueError, text(a));
  else if (h == "module_py_init")
    PyShlErr_ModulePyInitError(text(a), code(b));
  else if (h == "module_internal" && b == nullptr)
    PyShlErr_ModuleInitializationInternalError(code(a));
  else if (h == "module_internal" && c == nullptr)
    PyShlErr_ModuleInitializationInternalError(code(a), text(b));
  else if (h == "module_internal")
    PyShlErr_ModuleInitializationInternalError(code(a), text(b), text(c));
  else if (h == "type_internal" && c == nullptr)
    PyShlErr_TypeInitializationInternalError(code(a), text(b));
  else if (h == "type_internal")
    PyShlErr_TypeInitializationInternalError(code(a), text(b), text(c));
  else if (h == "dependency")
    PyShlErr_DependencyImportError(text(a));
  else if (h == "unable_module")
    PyShlErr_UnableToImportModule(text(a));
  else if (h == "unable_type")
    PyShlErr_UnableToImportType(a, text(b));
  else if (h == "nested")
    PyShlErr_UnableToImportNestedType(text(a), b);
  else if (h == "capsule")
    PyShlErr_CapsuleImportError(text(a));
  else if (h == "enum")
    PyShlErr_EnumTypeInitialization(text(a), text(b));
  else
    PyErr_Format(PyExc_ValueError, "unknown helper '%s'", helper);
  // Null on every path, so each helper has to leave an exception set.
  return nullptr;
}

// raise_error_pending(exc, helper, *args): the same with `exc` pending.
PyObject* t_raise_error_pending(PyObject* self, PyObject* args) {
  if (PyTuple_GET_SIZE(args) < 2) {
    PyErr_SetString(PyExc_TypeError, "raise_error_pending(exc, helper, *args)");
    return nullptr;
  }
  PyObject* exc = PyTuple_GET_ITEM(args, 0);
  // Cut out before the exception is set, so that a failure here is reported by itself and not
  // mixed with exc.
  PyObject* rest = PyTuple_GetSlice(args, 1, PyTuple_GET_SIZE(args));
  if (rest == nullptr) return nullptr;
  // From here to the helper the exception stays pending, so even the argument parsing in
  // t_raise_error runs with it set.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc)), exc);
  PyObject* r = t_raise_error(self, rest);
  Py_DECREF(rest);
  return r;
}

// import_type(module, *names): PyShImport_ImportTypeEx for one name, PyShImport_ImportTypeExV beyond;
// import_plain(module, name): PyShImport_ImportType.
PyObject* t_import_type(PyObject*, PyObject* args) {
  const Py_ssize_t n = PyTuple_GET_SIZE(args);
  // n includes the module name, so 2 to 4 arguments mean one to three names. The names themselves
  // are passed on without a type check.
  if (n < 2 || n > 4 || !PyUnicode_Check(PyTuple_GET_ITEM(args, 0))) {
    PyErr_SetString(PyExc_TypeError, "import_type(module, *names) with 1 to 3 names");
    return nullptr;
  }
  const char* module = PyUnicode_AsUTF8(PyTuple_GET_ITEM(args, 0));
  if (module == nullptr) return nullptr;
  PyObject* names[3] = {nullptr, nullptr, nullptr};
  for (Py_ssize_t i = 1; i < n; ++i) names[i - 1] = PyTuple_GET_ITEM(args, i);
  if (n == 2) return PyShImport_ImportTypeEx(module, names[0]);
  // The count is n - 1: import_type(m, "A", "B") has n = 3 and passes 2, with the third slot null.
  return PyShImport_ImportTypeExV(module, static_cast<int>(n - 1), names[0], names[1], names[2]);
}

PyObject* t_import_plain(PyObject*, PyObject* args) {
  const char* module;
  PyObject* name;
  if (!PyArg_ParseTuple(args, "sU", &module, &name)) return nullptr;
  return PyShImport_ImportType(module, name);
}

// add_unready_type(module): PyShModule_AddType with a type that PyType_Ready refuses (a method
// that is both a class and a static method).
PyObject* t_unready_method(PyObject*, PyObject*) { Py_RETURN_NONE; }

// The two flags contradict each other, and CPython refuses such a method with ValueError while it
// readies the type. t_unready_method therefore never needs to run.
PyMethodDef unready_methods[] = {
    {"both", t_unready_method, METH_NOARGS | METH_CLASS | METH_STATIC, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Kept out of add_types, since its failure there would make the whole module setup fail.
PyTypeObject TestUnready_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "zorvik.gis._testtypes.TestUnready",
    .tp_basicsize = sizeof(PyClrObject),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_methods = unready_methods,
};

PyObject* t_add_unready_type(PyObject*, PyObject* module) {
  if (!PyModule_Check(module)) {
    PyErr_SetString(PyExc_TypeError, "module expected");
    return nullptr;
  }
  // The failure is the expected outcome, and its exception goes to the test. None would mean that
  // the type was accepted.
  if (PyShModule_AddType(module, &TestUnready_Type, "TestUnready") < 0) return nullptr;
  Py_RETURN_NONE;
}

// repr_with_pending(obj, exc): calls the representation slot while `exc` is pending.
// -> (result or None, the exception pending afterwards or None)
PyObject* t_repr_with_pending(PyObject*, PyObject* args) {
  PyObject *obj, *exc;
  if (!PyArg_ParseTuple(args, "OO", &obj, &exc)) return nullptr;
  // Checked before exc is set, so this error does not replace the one under test.
  if (Py_TYPE(obj)->tp_repr == nullptr) {
    PyErr_SetString(PyExc_TypeError, "no representation slot");
    return nullptr;
  }
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc)), exc);
  // The slot is called directly, because PyObject_Repr is not meant to be entered with an
  // exception set.
  PyObject* result = Py_TYPE(obj)->tp_repr(obj);
  // Takes the exception out of the interpreter, so the tuple is built with none pending. If the
  // slot itself failed, its exception shows up here along with a None result.
  PyObject* pending = PyShErr_Take();
  PyObject* out = Py_BuildValue("(OO)", result != nullptr ? result : Py_None, pending != nullptr ? pending : Py_None);
  Py_XDECREF(result);
  Py_XDECREF(pending);
  return out;
}

// Each element registers its function when it is constructed during static initialization, before
// add_types runs. A new test function needs an entry here to become callable from Python.
const zorvik::testing::MethodRegistrar registrars[] = {
    zorvik::testing::MethodRegistrar({"wrap", t_wrap, METH_VARARGS, "wrap(type, handle)"}),
    zorvik::testing::MethodRegistrar(
        {"result", t_result, METH_VARARGS, "result(conversion, declared, handle, kind=0, held=None)"}),
    zorvik::testing::MethodRegistrar({"write_tpo", t_write_tpo, METH_VARARGS, "write_tpo(handle)"}),
    zorvik::testing::MethodRegistrar({"try_write_tpo", t_try_write_tpo, METH_VARARGS, "try_write_tpo(handle)"}),
    zorvik::testing::MethodRegistrar({"registered_type", t_registered_type, METH_VARARGS, "registered_type(handle)"}),
    zorvik::testing::MethodRegistrar({"register", t_register, METH_VARARGS, "register(name, type)"}),
    zorvik::testing::MethodRegistrar({"find_registered", t_find_registered, METH_O, "find_registered(name)"}),
    zorvik::testing::MethodRegistrar({"extract", t_extract, METH_O, "extract(obj)"}),
    zorvik::testing::MethodRegistrar({"set_ifcs", t_set_ifcs, METH_VARARGS, "set_ifcs(which, *types)"}),
    zorvik::testing::MethodRegistrar({"contains_ifc", t_contains_ifc, METH_VARARGS, "contains_ifc(which, type, ifc)"}),
    zorvik::testing::MethodRegistrar(
        {"clr_exception", t_clr_exception, METH_VARARGS, "clr_exception(type_name, message)"}),
    zorvik::testing::MethodRegistrar({"catch_and_clear", t_catch_and_clear, METH_O, "catch_and_clear(fn)"}),
    zorvik::testing::MethodRegistrar({"string_arg", t_string_arg, METH_O, "string_arg(s)"}),
    zorvik::testing::MethodRegistrar({"u16_buffer", t_u16_buffer, METH_O, "u16_buffer(units)"}),
    zorvik::testing::MethodRegistrar(
        {"str_from_units", t_str_from_units, METH_VARARGS, "str_from_units(units, unraisable=False)"}),
    zorvik::testing::MethodRegistrar({"bytes_from", t_bytes_from, METH_O, "bytes_from(data)"}),
    zorvik::testing::MethodRegistrar({"obj_api", t_obj_api, METH_VARARGS, "obj_api(entry, obj=None)"}),
    zorvik::testing::MethodRegistrar({"obj_stack", t_obj_stack, METH_VARARGS, "obj_stack(a, b, c, handed)"}),
    zorvik::testing::MethodRegistrar({"pin_handle", t_pin_handle, METH_VARARGS, "pin_handle(handle, handed)"}),
    zorvik::testing::MethodRegistrar({"host_state", t_host_state, METH_O, "host_state(type)"}),
    zorvik::testing::MethodRegistrar({"version", t_version, METH_VARARGS, "version(major, minor, patch, sub, text)"}),
    zorvik::testing::MethodRegistrar({"raise_error", t_raise_error, METH_VARARGS, "raise_error(helper, *args)"}),
    zorvik::testing::MethodRegistrar(
        {"raise_error_pending", t_raise_error_pending, METH_VARARGS, "raise_error_pending(exc, helper, *args)"}),
    zorvik::testing::MethodRegistrar({"import_type", t_import_type, METH_VARARGS, "import_type(module, *names)"}),
    zorvik::testing::MethodRegistrar({"import_plain", t_import_plain, METH_VARARGS, "import_plain(module, name)"}),
    zorvik::testing::MethodRegistrar({"add_unready_type", t_add_unready_type, METH_O, "add_unready_type(module)"}),
    zorvik::testing::MethodRegistrar(
        {"repr_with_pending", t_repr_with_pending, METH_VARARGS, "repr_with_pending(obj, exc)"}),
};

// ---- module init --------------------------------------------------------------------------

int add_types(PyObject* module) {
  // All types are readied before any is marked. TestDerived comes before ITestIfc in kInfos, so
  // one combined loop would mark it with an interface type that is not ready yet.
  for (TestTypeInfo* info : kInfos)
    if (PyType_Ready(info->type) < 0) return -1;
  for (TestTypeInfo* info : kInfos) {
    PyTypeObject* type = info->type;
    const bool is_value = type == &TestValue_Type;
    if (type == &TestDerived_Type || type == &TestValue_Type) {
      if (!fn_set_additional_ifcs_markattr(type, 1, &ITestIfc_Type) ||
          !fn_set_implicit_ifcs_markattr(type, 1, &ITestIfc_Type))
        return -1;
    }
    // The mark has to fit the slots of the type: the value-type mark for TestValue, the object
    // mark for all others in the list.
    if (!(is_value ? fn_set_stc_type_host_markattr(type) : fn_set_obj_type_host_markattr(type))) return -1;
    if (!fn_set_castable_type_markattr(type, Py_None)) return -1;
    // Types without a .NET name are still added to the module, just not to the name map.
    if (info->clr_name != nullptr) PyWrpTypesMap::get_instance()->add(info->clr_name, type);
    // sizeof counts the terminating null, hence the -1. The prefix is 22 characters long, so
    // "zorvik.gis._testtypes.TestBase" gives "TestBase". Every tp_name in the list has to start
    // with exactly this prefix.
    const char* short_name = type->tp_name + sizeof("zorvik.gis._testtypes.") - 1;
    if (PyShModule_AddType(module, type, short_name) < 0) return -1;
  }
  // The order matters: the type is readied first, then marked, then added, and the first failure
  // stops the chain with its exception set.
  if (PyType_Ready(&TestTinyMarked_Type) < 0 || !fn_set_obj_type_host_markattr(&TestTinyMarked_Type) ||
      PyShModule_AddType(module, &TestTinyMarked_Type, "TestTinyMarked") < 0)
    return -1;
  // Starts without any host or interface mark from this function; the tests set the interface
  // marks through set_ifcs.
  if (PyShModule_AddType(module, &TestMarks_Type, "TestMarks") < 0) return -1;
  return 0;
}

// Hands add_types to the test module's setup; a return of -1 reports failure with an exception
// set.
const zorvik::testing::InitRegistrar init_registrar(add_types);

}  // namespace
