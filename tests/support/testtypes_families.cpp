// The enumeration and namespace-module families over test tables, without generated types:
//   enum_build(kind) / enum_type(kind) / enum_forget(kind)   kind "int32" (Sample, IntEnum),
//       "uint32" (Flags, IntFlag), "uint8" (Byte, IntEnum), all in zorvik.gis._testtypes; their
//       host binds nothing in the stand-in
//   enum_arg(kind, obj) / enum_result(kind, value)           the argument and result converters
//   ns_module()                                              the module zorvik.gis._testtypes.nsmod
//   ns_enum_type()                                           the type pointer of its NsColour
// The module has a foreign type readied first, the types NsClass (both marks, an extra init),
// NsIfc (no marks) and NsValue (value type, additional mark only), and the enumeration NsColour.
// Its extra init fails when the fault hook fails (-1020, "<tp_name>.EXTRA").
// Cast sets of the namespace kinds on two types of _testtypes:
//   ConvCasts    the class set over the stand-in's List of Coordinate host, declared as that List,
//                wrapping through a result converter that gives the IEnumerable of Coordinate
//                wrapper and counts its calls (conv_casts_wrapped())
//   StaticCasts  the static-class set over the unbindable enumeration host
#include <Python.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/families/casts.h"
#include "core/families/delegate_host.h"
#include "core/families/enum_family.h"
#include "core/families/generic_host.h"
#include "core/families/namespace_module.h"
#include "core/families/type_object.h"
#include "core/py/errors.h"
#include "generated/generic/generic.h"
#include "tests/support/testtypes.h"

namespace zorvik::testing {
namespace {

// ---- enumerations ----

struct dsc_TestEnum {
  static constexpr const char* interop = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Testing.WrpCs_TestEnum_00000000";
  static constexpr const char* names[] = {"btp_TypeOf", "btp_CastTo",       "btp_ReInterpretObj", "btp_AsUniEnum",
                                          "btp_CastAs", "btp_IsAssignable", "btp_GetType"};
};
using TestEnumHost = PyWrpNamedHost<dsc_TestEnum>;

// The aggregate state is built on the first call and kept for the rest of the process, so the four
// enumeration cast sets and the StaticCasts set that name this function share one result.
const PyHostState& test_enum_state() {
  static const PyHostState state = fn_build_aggregate_host_state({&fn_host_is_not_valid<TestEnumHost>});
  return state;
}

// Null means the type does not exist yet. The specs and the cast sets hold the address of these
// pointers, not their value, so a type built or forgotten later is seen by all of them without
// rebuilding any table.
PyObject* tyds_Sample = nullptr;
PyObject* tyds_Flags = nullptr;
PyObject* tyds_Byte = nullptr;
PyObject* tyds_NsColour = nullptr;

// Named arrays rather than literals, because arg_of takes the name as a template argument and a
// string literal is not allowed there.
constexpr char kSample[] = "Sample";
constexpr char kFlags[] = "Flags";
constexpr char kByte[] = "Byte";

// The values reach both sides of zero, and TOP is the largest int32.
constexpr PyWrpEnumMember kSampleMembers[] = {{"ZERO", 0}, {"ONE", 1}, {"MINUS", -5}, {"TOP", 2147483647}};
// HIGH is 2147483648, one more than an int32 can hold, so it comes back positive only if the value
// stays unsigned through both converters.
constexpr PyWrpEnumMember kFlagsMembers[] = {{"A", 1}, {"B", 2}, {"HIGH", 0x80000000LL}};
// 200 fits an unsigned byte but not a signed one, where the same bits would read as -56.
constexpr PyWrpEnumMember kByteMembers[] = {{"X", 0}, {"Y", 200}};
constexpr PyWrpEnumMember kColourMembers[] = {{"RED", 0}, {"GREEN", 1}};

using SampleCasts = PyWrpEnumCasts<TestEnumHost, &test_enum_state, &tyds_Sample, int32_t>;
using FlagsCasts = PyWrpEnumCasts<TestEnumHost, &test_enum_state, &tyds_Flags, uint32_t>;
using ByteCasts = PyWrpEnumCasts<TestEnumHost, &test_enum_state, &tyds_Byte, uint8_t>;
using ColourCasts = PyWrpEnumCasts<TestEnumHost, &test_enum_state, &tyds_NsColour, int32_t>;

// The number after the member table is its length, written by hand; adding a member means changing
// it here too. The same holds for the three specs below.
const PyWrpEnumSpec kSampleSpec = {kSample,      "zorvik.gis._testtypes", kSampleMembers, 4, false,
                                   &tyds_Sample, SampleCasts::builtins};
// The only spec whose flag is true: Flags is the IntFlag of the set, the others are IntEnum.
const PyWrpEnumSpec kFlagsSpec = {kFlags,      "zorvik.gis._testtypes", kFlagsMembers, 3, true,
                                  &tyds_Flags, FlagsCasts::builtins};
const PyWrpEnumSpec kByteSpec = {kByte,      "zorvik.gis._testtypes", kByteMembers, 2, false,
                                 &tyds_Byte, ByteCasts::builtins};
const PyWrpEnumSpec kColourSpec = {"NsColour",     "zorvik.gis._testtypes.nsmod", kColourMembers, 2, false,
                                   &tyds_NsColour, ColourCasts::builtins};

// Ties a kind name to its spec and to the converter instantiations for its C type, so that the
// test functions can choose among templates by a run-time string.
struct EnumKind {
  const char* name;
  const PyWrpEnumSpec* spec;
  // Returns 1 with a new reference in the out slot, or 0 with an exception set.
  int (*arg)(PyObject*, PyObject**);
  PyObject* (*result)(PyObject*);
};

// Runs the argument converter into a plain T and gives the number back as a Python int. The
// signedness of T picks the widening: a uint32 of 2147483648 stays 2147483648, and an int32 of -5
// stays -5.
template <PyObject** Type, class T, const char* Name>
int arg_of(PyObject* obj, PyObject** out) {
  T value{};
  if (!fn_conv_py_to_clr_enum<Type, T, Name>(obj, &value)) return 0;
  *out = std::is_signed_v<T> ? PyLong_FromLongLong(value) : PyLong_FromUnsignedLongLong(value);
  // Creating the int can fail as well; that also counts as 0, with the exception already set.
  return *out != nullptr;
}

template <PyObject** Type, class T>
PyObject* result_of(PyObject* value) {
  const long long v = PyLong_AsLongLong(value);
  // -1 is both a valid value and the error mark of PyLong_AsLongLong, so only a pending exception
  // tells them apart.
  if (v == -1 && PyErr_Occurred()) return nullptr;
  // The cast narrows to T with no range check: 300 given for the kind uint8 reaches the converter
  // as 44.
  return fn_conv_clr_to_py_enum<Type, T>(static_cast<T>(v));
}

const EnumKind kKinds[] = {
    {"int32", &kSampleSpec, &arg_of<&tyds_Sample, int32_t, kSample>, &result_of<&tyds_Sample, int32_t>},
    {"uint32", &kFlagsSpec, &arg_of<&tyds_Flags, uint32_t, kFlags>, &result_of<&tyds_Flags, uint32_t>},
    {"uint8", &kByteSpec, &arg_of<&tyds_Byte, uint8_t, kByte>, &result_of<&tyds_Byte, uint8_t>},
};

// Returns an entry of the static table, which the caller does not own, or null with a ValueError
// for an unknown kind.
const EnumKind* kind_of(const char* name) {
  for (const EnumKind& k : kKinds)
    if (std::strcmp(k.name, name) == 0) return &k;
  PyErr_Format(PyExc_ValueError, "unknown enumeration kind '%s'", name);
  return nullptr;
}

// Parses (kind) when extra is null and (kind, object) otherwise. The object is a borrowed
// reference, valid as long as the argument tuple is.
const EnumKind* parse_kind(PyObject* args, PyObject** extra) {
  const char* name = nullptr;
  if (extra != nullptr ? !PyArg_ParseTuple(args, "sO", &name, extra) : !PyArg_ParseTuple(args, "s", &name))
    return nullptr;
  return kind_of(name);
}

PyObject* t_enum_build(PyObject*, PyObject* args) {
  const EnumKind* k = parse_kind(args, nullptr);
  return k != nullptr ? fn_enum_build(*k->spec) : nullptr;
}

// Turns one of the static type pointers into a return value: None while it is null, otherwise a
// new reference, so the pointer keeps its own.
PyObject* pointer_value(PyObject* pointer) {
  if (pointer == nullptr) Py_RETURN_NONE;
  Py_INCREF(pointer);
  return pointer;
}

PyObject* t_enum_type(PyObject*, PyObject* args) {
  const EnumKind* k = parse_kind(args, nullptr);
  return k != nullptr ? pointer_value(*k->spec->type) : nullptr;
}

// Drops the pointer's reference (what a process without the type sees).
PyObject* t_enum_forget(PyObject*, PyObject* args) {
  const EnumKind* k = parse_kind(args, nullptr);
  if (k == nullptr) return nullptr;
  // Py_CLEAR sets the pointer to null before it drops the reference, so code run by the type's
  // destruction already sees no type. After this, enum_type gives None.
  Py_CLEAR(*k->spec->type);
  Py_RETURN_NONE;
}

PyObject* t_enum_arg(PyObject*, PyObject* args) {
  PyObject* obj = nullptr;
  const EnumKind* k = parse_kind(args, &obj);
  if (k == nullptr) return nullptr;
  PyObject* out = nullptr;
  // On success the reference made by arg_of passes straight to the caller.
  return k->arg(obj, &out) ? out : nullptr;
}

PyObject* t_enum_result(PyObject*, PyObject* args) {
  PyObject* value = nullptr;
  const EnumKind* k = parse_kind(args, &value);
  return k != nullptr ? k->result(value) : nullptr;
}

// ---- the module zorvik.gis._testtypes.nsmod ----

constinit PyTypeObject ns_Foreign = fn_wrapper_type({.tp_name = "zorvik.gis._testtypes.nsforeign.NsForeign"});
constinit PyTypeObject ns_Class =
    fn_wrapper_type({.tp_name = "zorvik.gis._testtypes.nsmod.NsClass", .slots = kPyWrpObjectSlots});
constinit PyTypeObject ns_Ifc =
    fn_wrapper_type({.tp_name = "zorvik.gis._testtypes.nsmod.NsIfc", .slots = kPyWrpObjectSlots});
// The value type takes the struct slots, where NsClass and NsIfc take the object slots.
constinit PyTypeObject ns_Value =
    fn_wrapper_type({.tp_name = "zorvik.gis._testtypes.nsmod.NsValue", .slots = kPyWrpStructSlots});

// Adds the attribute EXTRA = 1 to NsClass. It writes into tp_dict directly, so the type must have
// been readied before this runs.
int ns_class_extra_init() {
  static constexpr const char* kFaultName = "zorvik.gis._testtypes.nsmod.NsClass.EXTRA";
  PyObject* one = PyLong_FromLong(1);
  if (one == nullptr) return -1;
  // The fault hook is asked first; when it reports a failure, the dictionary is left untouched.
  const bool failed = fn_module_init_fault(init_code::static_member, kFaultName) ||
                      PyDict_SetItemString(ns_Class.tp_dict, "EXTRA", one) < 0;
  // The dictionary holds its own reference, so this one is dropped on success and on failure
  // alike.
  Py_DECREF(one);
  if (failed) {
    PyShlErr_TypeInitializationInternalError(init_code::static_member, ns_Class.tp_name, "EXTRA");
    return -1;
  }
  // Writing to tp_dict bypasses the type's attribute setter, so cached lookups have to be
  // invalidated by hand.
  PyType_Modified(&ns_Class);
  return 0;
}

// The module's enumeration table wants a function without arguments, so this one fixes the spec.
PyObject* ns_colour_build() { return fn_enum_build(kColourSpec); }

// NsForeign is not among the module's own types in kNsTypes, yet NsClass lists it among its
// additional marks, so it is readied ahead of them.
PyTypeObject* const kNsReadyFirst[] = {&ns_Foreign};
PyTypeObject* const kNsClassAdditional[] = {&ns_Ifc, &ns_Foreign};
PyTypeObject* const kNsClassImplicit[] = {&ns_Ifc};
PyTypeObject* const kNsValueAdditional[] = {&ns_Ifc};

// The counts 2, 1 and 1 must match the mark arrays beside them. The NsIfc row stops after its
// name, which leaves its remaining fields zero: no marks and no extra init.
const PyWrpModuleType kNsTypes[] = {
    {&ns_Class, u"Zorvik.Gis.Testing.NsClass", "NsClass", false, kNsClassAdditional, 2, kNsClassImplicit, 1,
     ns_class_extra_init},
    {&ns_Ifc, u"Zorvik.Gis.Testing.NsIfc", "NsIfc"},
    {&ns_Value, u"Zorvik.Gis.Testing.NsValue", "NsValue", true, kNsValueAdditional, 1},
};
const PyWrpModuleEnum kNsEnums[] = {{ns_colour_build, "NsColour", "zorvik.gis._testtypes.nsmod.NsColour"}};

PyModuleDef ns_definition = {
    PyModuleDef_HEAD_INIT, "zorvik.gis._testtypes.nsmod", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The counts 1, 3 and 1 are the lengths of kNsReadyFirst, kNsTypes and kNsEnums, and have to
// change with them.
const PyWrpModuleTable kNsTable = {
    &ns_definition, false, "zorvik.gis._testtypes", nullptr, nullptr, 0, kNsReadyFirst, 1, kNsTypes, 3, kNsEnums, 1,
};

PyObject* t_ns_module(PyObject*, PyObject*) { return fn_namespace_module_init(kNsTable); }
PyObject* t_ns_enum_type(PyObject*, PyObject*) { return pointer_value(tyds_NsColour); }

// ---- cast sets ----

struct dsc_ConvList {
  static constexpr const char* interop = "Zorvik.WrpGen.Generic.SiApiList_62BB5C86";
  static constexpr const char* names[] = {"btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs",
                                          "btp_IsAssignable"};
};
using ConvListHost = PyWrpNamedHost<dsc_ConvList>;

const PyHostState& conv_list_state() {
  static const PyHostState state = fn_build_aggregate_host_state({&fn_host_is_not_valid<ConvListHost>});
  return state;
}

long conv_wrapped = 0;

// Counts before converting, so a wrap that fails is counted too. It names the IterableWrapper
// pointer while ConvCasts is declared on the ListWrapper one, which makes the use of this
// converter visible in the result's type.
PyObject* conv_as_iterable(void* handle) {
  ++conv_wrapped;
  return fn_conv_clr_clsobj_to_py_clsobj(handle, &wrpPygn_tyds_62BB5C86_IterableWrapper);
}

using ConvCasts =
    PyWrpClassTypeCasts<ConvListHost, &conv_list_state, &wrpPygn_tyds_62BB5C86_ListWrapper, &conv_as_iterable>;
constinit auto conv_casts_methods = fn_method_table(fn_cast_methods<ConvCasts>(kPyWrpGenericCastOrder));
constinit PyTypeObject conv_casts_type =
    fn_wrapper_type({.tp_name = "zorvik.gis._testtypes.ConvCasts", .tp_methods = conv_casts_methods.data()});

// Declared ahead because of a circle: the cast set takes the address of the type, the method table
// is made from the cast set, and the type points to the method table.
extern PyTypeObject static_casts_type;
using StaticCasts = PyWrpStaticClassCasts<TestEnumHost, &test_enum_state, &static_casts_type>;
constinit auto static_casts_methods = fn_method_table(fn_cast_methods<StaticCasts>(kPyWrpGenericCastOrder));
constinit PyTypeObject static_casts_type =
    fn_wrapper_type({.tp_name = "zorvik.gis._testtypes.StaticCasts", .tp_methods = static_casts_methods.data()});

// A running total that is not reset, so a test has to compare the values before and after a cast.
PyObject* t_conv_casts_wrapped(PyObject*, PyObject*) { return PyLong_FromLong(conv_wrapped); }

int add_cast_types(PyObject* module) {
  if (PyShModule_AddType(module, &conv_casts_type, "ConvCasts") < 0) return -1;
  return PyShModule_AddType(module, &static_casts_type, "StaticCasts");
}

const InitRegistrar cast_types(add_cast_types);

const MethodRegistrar registrars[] = {
    MethodRegistrar({"enum_build", t_enum_build, METH_VARARGS, "enum_build(kind)"}),
    MethodRegistrar({"enum_type", t_enum_type, METH_VARARGS, "enum_type(kind)"}),
    MethodRegistrar({"enum_forget", t_enum_forget, METH_VARARGS, "enum_forget(kind)"}),
    MethodRegistrar({"enum_arg", t_enum_arg, METH_VARARGS, "enum_arg(kind, obj)"}),
    MethodRegistrar({"enum_result", t_enum_result, METH_VARARGS, "enum_result(kind, value)"}),
    MethodRegistrar({"ns_module", t_ns_module, METH_NOARGS, "ns_module()"}),
    MethodRegistrar({"ns_enum_type", t_ns_enum_type, METH_NOARGS, "ns_enum_type()"}),
    MethodRegistrar({"conv_casts_wrapped", t_conv_casts_wrapped, METH_NOARGS, "conv_casts_wrapped()"}),
};

}  // namespace
}  // namespace zorvik::testing
