// Test-only functions of zorvik.gis._testtypes for the value conversions, the callback tables and
// the descriptor types.
//
//   conv(name, value)            the converter's record, read back on this side
//   echo(name, value)            converter -> stand-in .NET echo -> result built by .NET
//   echo_ticks(kind, ...)        raw .NET words (DateTime, DateTimeOffset, TimeSpan, Decimal) to Python
//   by_ref(list) / nullable(v) / version(v) / timezone(name, ticks) / fill_bytes(b)
//   olist / oseq / ucol / iter_step / enumerate / read_sequence / read_buffer / rawio / copy_stream:
//                                .NET using Python objects through the callback tables
//   with_pending(exc, entry, *args) a read, write or builder callback called with `exc` pending
//   args_count, optional_ssize, long_check, has_length, has_iter: shared helpers
//   DescrOwner, DescrDerived, DescrOther: types carrying the descriptors
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>
#include <map>
#include <string>

#include "core/convert/conversions.h"
#include "core/convert/string_builders.h"
#include "core/object/descriptors.h"
#include "core/startup/callback_tables.h"
#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/utils.h"
#include "tests/support/testtypes.h"

using namespace zorvik;

namespace {

// Py_NewRef is 3.10+.
PyObject* new_ref(PyObject* obj) {
  Py_INCREF(obj);
  return obj;
}

// The .NET type that holds the delegates looked up by delegate() below; the member names passed to
// dlg are resolved against it.
constexpr const char* kConvType = "Zorvik.WrpGen.Testing.SiApiConversions";

// The stand-in delegate of that name, resolved once; null with RuntimeError when missing.
void* delegate(const char* member) {
  // Filled only after a successful lookup, so a member that could not be resolved is tried again
  // on the next call and sets its error again.
  static std::map<std::string, void*> cache;
  auto it = cache.find(member);
  if (it != cache.end()) return it->second;
  const char* assembly = ExchangeHost::get_instance().get_assembly_name();
  void* fn = nullptr;
  int32_t code = HostEnvironment::instance().try_create_delegate(assembly, kConvType, member, &fn);
  // A zero code with a null pointer counts as missing too, so callers need to test just the
  // returned pointer.
  if (code != 0 || fn == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, missing_method_error_message(assembly, kConvType, member, code).c_str());
    return nullptr;
  }
  cache.emplace(member, fn);
  return fn;
}

template <typename F>
F dlg(const char* member) {
  return reinterpret_cast<F>(delegate(member));
}

// A delegate's Python result: null when .NET reported an error (or the error is pending).
PyObject* result(void* r) {
  // The pending error is looked at first: an object that arrives together with an error is
  // released and the error wins. Null without an error becomes a SystemError, because Python does
  // not accept a null result with no exception set.
  PyObject* obj = static_cast<PyObject*>(r);
  if (PyErr_Occurred()) {
    Py_XDECREF(obj);
    return nullptr;
  }
  if (!obj) PyErr_SetString(PyExc_SystemError, "the delegate returned no object and no error");
  return obj;
}

// Runs the converter through "O&", the way an argument parser calls it, with value packed into a
// tuple of one. That tuple is gone before the target is read; a record that points into value
// still holds good, because the calling function's own arguments keep value alive.
bool parse_one(PyObject* value, PyArgConverter conv, void* target) {
  PyObject* args = PyTuple_Pack(1, value);
  if (!args) return false;
  int ok = PyArg_ParseTuple(args, "O&", conv, target);
  Py_DECREF(args);
  return ok != 0;
}

// A negative length stands for None and is tested first, as the data pointer is null then.
// Otherwise width is handed on as the Unicode kind, that is 1, 2 or 4 bytes for each character.
PyObject* string_of(const PyStringArg& s) {
  if (s.length < 0) Py_RETURN_NONE;
  return PyUnicode_FromKindAndData(s.width, s.data, s.length);
}

// ---- conv(name, value): the record as a Python value ----

PyObject* t_conv(PyObject*, PyObject* args) {
  // Each branch converts value into the record that .NET would receive and returns its fields as
  // plain Python values, with no .NET call. That lets a test tell an error in a converter from one
  // on the .NET side, which echo exercises as well.
  const char* name;
  PyObject* value;
  if (!PyArg_ParseTuple(args, "sO", &name, &value)) return nullptr;
  const std::string n(name);
// One branch for a scalar converter: T has to be the type the converter writes through its untyped
// target pointer, and make turns it into a Python number. The macro returns from t_conv, so a
// matching name ends the search.
#define INT_CASE(key, T, conv, make)                 \
  if (n == key) {                                    \
    T v = 0;                                         \
    if (!parse_one(value, conv, &v)) return nullptr; \
    return make(v);                                  \
  }
  INT_CASE("int8", int8_t, fn_conv_py_long_to_clr_int8, PyLong_FromLong)
  INT_CASE("int16", int16_t, fn_conv_py_long_to_clr_int16, PyLong_FromLong)
  INT_CASE("int32", int32_t, fn_conv_py_long_to_clr_int32, PyLong_FromLong)
  INT_CASE("int64", int64_t, fn_conv_py_long_to_clr_int64, PyLong_FromLongLong)
  INT_CASE("uint8", uint8_t, fn_conv_py_ulong_to_clr_uint8, PyLong_FromUnsignedLong)
  INT_CASE("uint16", uint16_t, fn_conv_py_ulong_to_clr_uint16, PyLong_FromUnsignedLong)
  INT_CASE("uint32", uint32_t, fn_conv_py_ulong_to_clr_uint32, PyLong_FromUnsignedLong)
  INT_CASE("uint64", uint64_t, fn_conv_py_ulong_to_clr_uint64, PyLong_FromUnsignedLongLong)
  INT_CASE("char", uint16_t, fn_conv_py_string_to_clr_char, PyLong_FromUnsignedLong)
  INT_CASE("datetime", int64_t, fn_conv_py_datetime_to_clr_datetime, PyLong_FromLongLong)
  INT_CASE("timespan", int64_t, fn_conv_py_datetimedelta_to_clr_timespan, PyLong_FromLongLong)
  INT_CASE("ssize_t", int64_t, fn_conv_py_obj_to_ssize_t, PyLong_FromLongLong)
  INT_CASE("double", double, fn_conv_py_float_to_clr_double, PyFloat_FromDouble)
  INT_CASE("float", float, fn_conv_py_float_to_clr_float, PyFloat_FromDouble)
#undef INT_CASE
  if (n == "bool") {
    bool v = false;
    if (!parse_one(value, fn_conv_py_bool_to_clr_bool, &v)) return nullptr;
    return PyBool_FromLong(v);
  }
  if (n == "string") {
    PyStringArg s{0, 0, nullptr};
    if (!parse_one(value, fn_conv_py_string_to_clr_string, &s)) return nullptr;
    // the record must point into the str itself
    bool borrowed = s.length < 0 || (PyUnicode_Check(value) && s.data == PyUnicode_DATA(value));
    // The "N" codes hand the new references over to the tuple. If string_of fails, its null makes
    // Py_BuildValue fail too and keep the error that is already set.
    return Py_BuildValue("(iiNN)", s.length, s.width, string_of(s), PyBool_FromLong(borrowed));
  }
  if (n == "path") {
    PyEphStrArgBuilder b;
    if (!parse_one(value, fn_conv_py_strorpath_to_clr_string, b.get_info())) return nullptr;
    const PyStringArg& s = b.get_str();
    // The last element tells whether the builder holds a temporary object for the text, which
    // separates arguments used directly from those that needed a conversion first.
    return Py_BuildValue("(iiNN)", s.length, s.width, string_of(s),
                         PyBool_FromLong(b.get_info()->temporary != nullptr));
  }
  if (n == "bytes") {
    PyBytesArgBuilder b;
    if (!parse_one(value, fn_conv_py_bytes_to_clr_bytes, &b)) return nullptr;
    const PyBytesArg* r = b.get_info();
    // A negative length stands for None and carries no data, so it must not reach the "y#" format
    // below, which would take it as a size.
    if (r->length < 0) return Py_BuildValue("(iO)", r->length, Py_None);
    // With PY_SSIZE_T_CLEAN defined, "y#" reads its length as a Py_ssize_t from the variable
    // arguments; without the cast the call would pass a narrower int.
    return Py_BuildValue("(iy#)", r->length, static_cast<const char*>(r->data), static_cast<Py_ssize_t>(r->length));
  }
  if (n == "guid") {
    ClrGuid g;
    if (!parse_one(value, fn_conv_py_uuid_to_clr_guid, &g)) return nullptr;
    // The 16 bytes are returned in the order the record holds them, so a test sees the byte layout
    // itself and not a rebuilt UUID.
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(g.bytes), 16);
  }
  if (n == "version") {
    PySysVersionArg v{0, {0, 0, 0, 0}};
    if (!parse_one(value, fn_conv_py_tuple_to_clr_version, &v)) return nullptr;
    // All four components are returned whatever count says, so a test can also see what the unused
    // ones hold.
    return Py_BuildValue("(i(iiii))", v.count, v.components[0], v.components[1], v.components[2], v.components[3]);
  }
  if (n == "datetimeoffset") {
    ClrDateTimePair p{0, 0};
    if (!parse_one(value, fn_conv_py_datetime_to_clr_datetimeoffset, &p)) return nullptr;
    return Py_BuildValue("(LL)", static_cast<long long>(p.ticks), static_cast<long long>(p.offset));
  }
  if (n == "decimal") {
    // Starts with ones instead of zeros, so a word that the converter forgets to write shows up as
    // 1 and is not mistaken for a correct zero.
    ClrDecimal d{1, 1, 1, 1};
    if (!parse_one(value, fn_conv_py_decimal_to_clr_decimal, &d)) return nullptr;
    return Py_BuildValue("(kkkk)", static_cast<unsigned long>(d.lo), static_cast<unsigned long>(d.mid),
                         static_cast<unsigned long>(d.hi), static_cast<unsigned long>(d.flags));
  }
  if (n == "variant") {
    // Kind starts at -1 so that a record left unwritten can be told apart.
    VariantArg v{-1, nullptr};
    if (!parse_one(value, fn_conv_py_variant_to_clr_variant, &v)) return nullptr;
    // For kinds 1 and 2 the value field is returned as a raw unsigned 64-bit number. For the
    // others it is compared with the argument by address, and True means that the record carries
    // the very object passed in.
    if (v.kind == 1 || v.kind == 2) return Py_BuildValue("(iK)", v.kind, reinterpret_cast<unsigned long long>(v.value));
    return Py_BuildValue("(iN)", v.kind, PyBool_FromLong(v.value == value));
  }
  PyErr_Format(PyExc_ValueError, "no converter '%s'", name);
  return nullptr;
}

// ---- echo(name, value): through the stand-in .NET side ----

PyObject* t_echo(PyObject*, PyObject* args) {
  const char* name;
  PyObject* value;
  PyObject* extra = nullptr;
  if (!PyArg_ParseTuple(args, "sO|O", &name, &value, &extra)) return nullptr;
  const std::string n(name);
// Passes the converted value to the delegate by value; the ECHO_REF_CASE macro further down does
// the same for records that .NET takes by pointer. Both return from t_echo, and a failed lookup
// returns null with the error from delegate().
#define ECHO_CASE(key, T, conv, member)              \
  if (n == key) {                                    \
    T v{};                                           \
    if (!parse_one(value, conv, &v)) return nullptr; \
    auto f = dlg<void* (*)(T)>(member);              \
    return f ? result(f(v)) : nullptr;               \
  }
  ECHO_CASE("int8", int8_t, fn_conv_py_long_to_clr_int8, "EchoInt8")
  ECHO_CASE("int16", int16_t, fn_conv_py_long_to_clr_int16, "EchoInt16")
  ECHO_CASE("int32", int32_t, fn_conv_py_long_to_clr_int32, "EchoInt32")
  ECHO_CASE("int64", int64_t, fn_conv_py_long_to_clr_int64, "EchoInt64")
  ECHO_CASE("uint8", uint8_t, fn_conv_py_ulong_to_clr_uint8, "EchoUInt8")
  ECHO_CASE("uint16", uint16_t, fn_conv_py_ulong_to_clr_uint16, "EchoUInt16")
  ECHO_CASE("uint32", uint32_t, fn_conv_py_ulong_to_clr_uint32, "EchoUInt32")
  ECHO_CASE("uint64", uint64_t, fn_conv_py_ulong_to_clr_uint64, "EchoUInt64")
  ECHO_CASE("bool", bool, fn_conv_py_bool_to_clr_bool, "EchoBool")
  ECHO_CASE("double", double, fn_conv_py_float_to_clr_double, "EchoDouble")
  ECHO_CASE("float", float, fn_conv_py_float_to_clr_float, "EchoSingle")
  ECHO_CASE("char", uint16_t, fn_conv_py_string_to_clr_char, "EchoChar")
  ECHO_CASE("timespan", int64_t, fn_conv_py_datetimedelta_to_clr_timespan, "EchoTimeSpan")
#undef ECHO_CASE
#define ECHO_REF_CASE(key, T, conv, member)          \
  if (n == key) {                                    \
    T v{};                                           \
    if (!parse_one(value, conv, &v)) return nullptr; \
    auto f = dlg<void* (*)(const T*)>(member);       \
    return f ? result(f(&v)) : nullptr;              \
  }
  ECHO_REF_CASE("string", PyStringArg, fn_conv_py_string_to_clr_string, "EchoString")
  ECHO_REF_CASE("guid", ClrGuid, fn_conv_py_uuid_to_clr_guid, "EchoGuid")
  ECHO_REF_CASE("datetimeoffset", ClrDateTimePair, fn_conv_py_datetime_to_clr_datetimeoffset, "EchoDateTimeOffset")
  ECHO_REF_CASE("decimal", ClrDecimal, fn_conv_py_decimal_to_clr_decimal, "EchoDecimal")
  ECHO_REF_CASE("object", VariantArg, fn_conv_py_variant_to_clr_variant, "EchoObject")
#undef ECHO_REF_CASE
  if (n == "path") {
    // The builder is a local of this block, so it outlives the delegate call: the return value is
    // computed, with .NET already done with the record, before b is destroyed.
    PyEphStrArgBuilder b;
    if (!parse_one(value, fn_conv_py_strorpath_to_clr_string, b.get_info())) return nullptr;
    auto f = dlg<void* (*)(const PyEphStrArg*)>("EchoPath");
    return f ? result(f(b.get_info())) : nullptr;
  }
  if (n == "bytes") {
    PyBytesArgBuilder b;
    if (!parse_one(value, fn_conv_py_bytes_to_clr_bytes, &b)) return nullptr;
    auto f = dlg<void* (*)(const PyBytesArg*)>("EchoBytes");
    return f ? result(f(b.get_info())) : nullptr;
  }
  if (n == "datetime") {  // extra: the UTC offset .NET reports for a local value
    int64_t word = 0;
    if (!parse_one(value, fn_conv_py_datetime_to_clr_datetime, &word)) return nullptr;
    long long offset = extra ? PyLong_AsLongLong(extra) : 0;
    // -1 is a valid offset as well as the error value of PyLong_AsLongLong, so only the pending
    // exception tells the two apart.
    if (offset == -1 && PyErr_Occurred()) return nullptr;
    auto f = dlg<void* (*)(int64_t, int64_t)>("EchoDateTime");
    return f ? result(f(word, offset)) : nullptr;
  }
  PyErr_Format(PyExc_ValueError, "no echo '%s'", name);
  return nullptr;
}

// echo_ticks(kind, *words): .NET values made on the .NET side, built for Python by .NET.
PyObject* t_echo_ticks(PyObject*, PyObject* args) {
  const char* kind;
  // Words that are not given stay 0, so a kind that needs one word can be called with one. For
  // "datetime" the second word is the offset, as in t_echo.
  long long a = 0, b = 0, c = 0, d = 0;
  if (!PyArg_ParseTuple(args, "sL|LLL", &kind, &a, &b, &c, &d)) return nullptr;
  const std::string k(kind);
  if (k == "datetime") {
    auto f = dlg<void* (*)(int64_t, int64_t)>("EchoDateTime");
    return f ? result(f(a, b)) : nullptr;
  }
  if (k == "datetimeoffset") {
    ClrDateTimePair p{a, b};
    auto f = dlg<void* (*)(const ClrDateTimePair*)>("EchoDateTimeOffset");
    return f ? result(f(&p)) : nullptr;
  }
  if (k == "timespan") {
    auto f = dlg<void* (*)(int64_t)>("EchoTimeSpan");
    return f ? result(f(a)) : nullptr;
  }
  if (k == "decimal") {
    // The words arrive as signed 64-bit numbers and keep their low 32 bits, so a full word can be
    // given as 4294967295 or as -1 with the same result.
    ClrDecimal w{static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c),
                 static_cast<uint32_t>(d)};
    auto f = dlg<void* (*)(const ClrDecimal*)>("EchoDecimal");
    return f ? result(f(&w)) : nullptr;
  }
  if (k == "char") {
    auto f = dlg<void* (*)(uint16_t)>("EchoChar");
    // Keeps the low 16 bits, one UTF-16 code unit. Lone surrogates can be sent this way too,
    // without going through the str converter.
    return f ? result(f(static_cast<uint16_t>(a))) : nullptr;
  }
  PyErr_Format(PyExc_ValueError, "no kind '%s'", kind);
  return nullptr;
}

// by_ref(list): a ref int32 parameter; .NET adds one and the output goes back into the list.
PyObject* t_by_ref(PyObject*, PyObject* args) {
  int32_t value = 0;
  // The record ties three things together: the list, which the converter fills in, the converter
  // for the element, and the place for the converted number. The delegate then works on that same
  // value variable.
  PyParamByRef ref{nullptr, fn_conv_py_long_to_clr_int32, &value};
  if (!PyArg_ParseTuple(args, "O&", fn_conv_py_parbyref_to_clr_parbyref, &ref)) return nullptr;
  auto f = dlg<int32_t (*)(int32_t*)>("AddOneByRef");
  if (!f) return nullptr;
  f(&value);
  // The delegate's own return value is not used; a failure is seen through the pending exception,
  // before anything is written to the list.
  if (PyErr_Occurred()) return nullptr;
  // With [4] as the argument, value is 4 after parsing and 5 after the call, and the new int goes
  // back through the list that the converter stored in ref.
  if (fn_push_parbyref_outvalue(static_cast<PyObject*>(ref.list), fn_write_py_long(value)) < 0) return nullptr;
  Py_RETURN_NONE;
}

PyObject* t_nullable(PyObject*, PyObject* args) {
  int32_t value = 0;
  // The inner converter writes to value, while has_value tells .NET whether that number counts.
  // For None, value keeps its initial 0.
  PyNullableArg arg{0, fn_conv_py_long_to_clr_int32, &value};
  if (!PyArg_ParseTuple(args, "O&", fn_conv_py_nullable_to_clr_nullable, &arg)) return nullptr;
  auto f = dlg<void* (*)(int32_t, int32_t)>("EchoNullableInt32");
  return f ? result(f(arg.has_value, value)) : nullptr;
}

PyObject* t_version(PyObject*, PyObject* args) {
  // Unlike the echo functions, .NET fills a second record here and the Python tuple is built from
  // it on this side, which covers both directions of the record.
  PySysVersionArg in{0, {0, 0, 0, 0}}, out{0, {0, 0, 0, 0}};
  if (!PyArg_ParseTuple(args, "O&", fn_conv_py_tuple_to_clr_version, &in)) return nullptr;
  auto f = dlg<int32_t (*)(const PySysVersionArg*, PySysVersionArg*)>("EchoVersion");
  if (!f) return nullptr;
  f(&in, &out);
  if (PyErr_Occurred()) return nullptr;
  return fn_conv_clr_version_to_py_tuple(&out);
}

PyObject* t_timezone(PyObject*, PyObject* args) {
  PyStringArg name{0, 0, nullptr};
  long long offset = 0;
  // "O&" takes two of the C arguments, the converter and its target, so offset belongs to the "L"
  // that follows.
  if (!PyArg_ParseTuple(args, "O&L", fn_conv_py_string_to_clr_string, &name, &offset)) return nullptr;
  auto f = dlg<void* (*)(const PyStringArg*, int64_t)>("MakeTimeZone");
  return f ? result(f(&name, offset)) : nullptr;
}

// fill_bytes(b): .NET adds one to every byte of the caller's buffer; returns the count.
PyObject* t_fill_bytes(PyObject*, PyObject* args) {
  PyBytesArgBuilder b;
  if (!PyArg_ParseTuple(args, "O&", fn_conv_py_bytes_to_clr_bytes, &b)) return nullptr;
  auto f = dlg<int32_t (*)(const PyBytesArg*)>("FillBytes");
  if (!f) return nullptr;
  // .NET writes through the record into the caller's own memory, so b has to stay alive until the
  // call has returned.
  int32_t n = f(b.get_info());
  if (PyErr_Occurred()) return nullptr;
  return PyLong_FromLong(n);
}

// ---- callback tables, driven by the stand-in .NET side ----

int entry_index(const char* name, const char* const* names, int count) {
  // The position of a name in the array is the entry number that the .NET dispatcher receives, so
  // the order of the name arrays is part of the contract. Null positions are skipped and cannot be
  // called by name.
  for (int i = 0; i < count; ++i)
    if (names[i] && std::strcmp(name, names[i]) == 0) return i;
  PyErr_Format(PyExc_ValueError, "no entry '%s'", name);
  return -1;
}

// Values handed to consuming callbacks are new references.
void* consumed(PyObject* value) {
  // Accepts null and passes it on, for entries that take no value.
  Py_XINCREF(value);
  return value;
}

// (status, what .NET built or None, the exception left pending or None); `pending`, when given,
// is the current exception during the call.
using Dispatcher = int64_t (*)(int32_t which, void* target, int64_t a, int64_t b, void* value, void** out);

PyObject* dispatch(const char* member, int which, PyObject* target, long long a, long long b, void* value,
                   PyObject* pending) {
  auto f = dlg<Dispatcher>(member);
  if (!f) {
    Py_XDECREF(static_cast<PyObject*>(value));
    return nullptr;
  }
  // Raised just before the call, after the delegate lookup, so the callback is the first code to
  // meet it. None counts as no exception.
  if (pending && pending != Py_None) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(pending)), pending);
  void* out = nullptr;
  int64_t status = f(which, target, a, b, value, &out);
  PyObject *type, *exc, *tb;
  // Takes the exception off the thread state, because building the result with an error pending
  // would break the rules of the C API. Normalizing makes sure that exc is an exception instance,
  // as a fetched value may be null or a bare argument.
  PyErr_Fetch(&type, &exc, &tb);
  PyErr_NormalizeException(&type, &exc, &tb);
  // The fetched traceback is separate from the instance and would be lost without this, since tb
  // is released below.
  if (exc && tb) PyException_SetTraceback(exc, tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  PyObject* built = out ? static_cast<PyObject*>(out) : new_ref(Py_None);
  // "N" takes over the references to built and exc, so both None fallbacks have to be new
  // references.
  return Py_BuildValue("(LNN)", static_cast<long long>(status), built, exc ? exc : new_ref(Py_None));
}

// The null holds position 7, so that the three write_clr entries keep the numbers 8, 9 and 10, the
// same ones t_with_pending uses for them in its table 6.
const char* const kOListEntries[] = {"get_item",       "set_item", "add",   "insert",          "remove",
                                     "contains",       "index_of", nullptr, "write_clr_ilist", "write_clr_arrlist",
                                     "write_clr_array"};

PyObject* t_olist(PyObject*, PyObject* args) {
  const char* name;
  PyObject *list, *value = nullptr;
  long long index = 0;
  if (!PyArg_ParseTuple(args, "sO|LO", &name, &list, &index, &value)) return nullptr;
  // The 11 counts the null position too; it has to follow the array when an entry is added.
  int e = entry_index(name, kOListEntries, 11);
  if (e < 0) return nullptr;
  // Entries 1 to 6, set_item to index_of, take a value, and None stands in for one that was not
  // given. get_item and the write_clr entries get null.
  void* v = (e >= 1 && e <= 6) ? consumed(value ? value : Py_None) : nullptr;
  return dispatch("CallOList", e, list, index, 0, v, nullptr);
}

const char* const kOSeqEntries[] = {"get_item", "contains", "index_of"};

PyObject* t_oseq(PyObject*, PyObject* args) {
  const char* name;
  PyObject *seq, *value = nullptr;
  long long index = 0;
  if (!PyArg_ParseTuple(args, "sO|LO", &name, &seq, &index, &value)) return nullptr;
  int e = entry_index(name, kOSeqEntries, 3);
  if (e < 0) return nullptr;
  // get_item, entry 0, takes no value; contains and index_of get a new reference to the value, or
  // to None.
  return dispatch("CallOSeq", e, seq, index, 0, e > 0 ? consumed(value ? value : Py_None) : nullptr, nullptr);
}

// Indexes follow the table as in the other arrays: create_fast_list is number 8 here and is also
// taken from position 8 in t_with_pending.
const char* const kUColEntries[] = {"list_length",      "list_longlength",      "remove_at",        "clear",
                                    "sequence_length",  "sequence_longlength",  "get_enumerator",   "object_length",
                                    "create_fast_list", "create_fast_longlist", "get_unicode_bytes"};

PyObject* t_ucol(PyObject*, PyObject* args) {
  const char* name;
  PyObject* obj;
  long long number = 0;
  if (!PyArg_ParseTuple(args, "sO|L", &name, &obj, &number)) return nullptr;
  int e = entry_index(name, kUColEntries, 11);
  if (e < 0) return nullptr;
  // The single optional number serves whichever entry needs one, such as a position or a count;
  // the second number and the value are not used by this group.
  return dispatch("CallUCol", e, obj, number, 0, nullptr, nullptr);
}

PyObject* t_iter_step(PyObject*, PyObject* it) { return dispatch("IterStep", 0, it, 0, 0, nullptr, nullptr); }

// The object is lent for the length of the call: no reference is taken here, and the caller's
// argument keeps it alive. This differs from the values that go through consumed().
PyObject* t_object_call(PyObject* obj, const char* member) {
  auto f = dlg<void* (*)(void*)>(member);
  return f ? result(f(obj)) : nullptr;
}

PyObject* t_enumerate(PyObject*, PyObject* obj) { return t_object_call(obj, "Enumerate"); }
PyObject* t_read_sequence(PyObject*, PyObject* obj) { return t_object_call(obj, "ReadSequence"); }
PyObject* t_read_buffer(PyObject*, PyObject* obj) { return t_object_call(obj, "ReadBuffer"); }

// As above, the position is the entry number; the 13 in t_rawio must match the length.
const char* const kRawIoEntries[] = {"write", "write_byte", "read",     "readbyte", "seek", "truncate", "flush",
                                     "close", "readable",   "writable", "seekable", "tell", "length"};

// rawio(entry, file, a=0, b=0, data=None, pending=None)
PyObject* t_rawio(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"entry", "file", "a", "b", "data", "pending", nullptr};
  const char* name;
  PyObject* file;
  long long a = 0, b = 0;
  PyObject* data = Py_None;
  PyObject* pending = Py_None;
  // The format requires entry and file; the rest keep the defaults set above, so an entry that
  // needs neither numbers nor data can be called with two arguments.
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "sO|LLOO", const_cast<char**>(kw), &name, &file, &a, &b, &data,
                                   &pending))
    return nullptr;
  int e = entry_index(name, kRawIoEntries, 13);
  if (e < 0) return nullptr;
  PyBytesArgBuilder bytes;
  // The converter is called directly and not through "O&", and returns 0 on failure with the
  // exception set. It also runs for the default None, so the dispatcher gets a record either way.
  if (!fn_conv_py_bytes_to_clr_bytes(data, &bytes)) return nullptr;
  // bytes is a local, so the record stays in place until dispatch has returned.
  return dispatch("CallRawIO", e, file, a, b, bytes.get_info(), pending);
}

PyObject* t_copy_stream(PyObject*, PyObject* args) {
  PyObject* file;
  int chunk;
  if (!PyArg_ParseTuple(args, "Oi", &file, &chunk)) return nullptr;
  // The stream object is lent to .NET for the call, and chunk is passed on unchanged.
  auto f = dlg<void* (*)(void*, int32_t)>("CopyStream");
  return f ? result(f(file, chunk)) : nullptr;
}

// ---- callbacks called while an error is pending ----

// with_pending(exc, entry, *args) -> (what the callback gave, the exception pending afterwards):
// `exc` is raised, then the callback is called as .NET calls it after a failed callback. Builders
// give the object built or None; read entries give their status (the GUID read: None).
//   write_tpo / try_write_tpo (handle, type_key), write_clr_ilist / _arrlist / _array (handle),
//   write_<bool|long|ulong|longlong|ulonglong|double|char|datetimedelta> (number),
//   write_date_time / write_date_time_offset / write_timezone (ticks, offset), write_decimal,
//   write_guid, str, unraisable_str, bytes, create_fast_list (count),
//   read_<bool|long|double|decimal|decimal_tuple|datetime|date|time|timedelta|guid|buffer> (obj)
PyObject* t_with_pending(PyObject*, PyObject* args) {
  PyObject* exc;
  const char* name;
  PyObject* a = Py_None;
  PyObject* b = Py_None;
  if (!PyArg_ParseTuple(args, "Os|OO", &exc, &name, &a, &b)) return nullptr;
  // The type given to PyErr_SetObject below is taken from the object, so anything but an exception
  // instance would set an invalid error.
  if (!PyExceptionInstance_Check(exc)) {
    PyErr_SetString(PyExc_TypeError, "an exception instance is required");
    return nullptr;
  }
  const std::string n(name);
  CallbackTableSet tables = get_all_py_wrapper_callbacks();
  // Table 0 holds the read callbacks and table 1 the write callbacks. Entries of other tables are
  // addressed directly in their branch.
  auto read = [&](int index) { return tables[0][index]; };
  auto write = [&](int index) { return tables[1][index]; };
  // Names that begin with "read_" return a status number; the others return a built object. The
  // read_guid branch switches this off again, as its callback returns nothing.
  bool is_status = n.rfind("read_", 0) == 0;
  long long number = 0, second = 0;  // the numbers of the write entries
  void* handle = nullptr;
  if (!is_status) {
    // Matches write_tpo, try_write_tpo and the three write_clr entries, where `a` is an address
    // given as an int. For the other non-read entries an int `a` is a number, and a non-int leaves
    // the number at 0.
    const bool takes_handle = n.find("tpo") != std::string::npos || n.rfind("write_clr_", 0) == 0;
    if (takes_handle)
      handle = PyLong_AsVoidPtr(a);
    else if (PyLong_Check(a))
      number = PyLong_AsLongLong(a);
    // Masking lets a 64-bit type key above the signed range through: 2**64 - 1 is stored as -1,
    // and the cast to uint64_t in the tpo branches gives 2**64 - 1 back.
    if (PyLong_Check(b)) second = static_cast<long long>(PyLong_AsUnsignedLongLongMask(b));
    // Has to come before exc is raised: from then on an error is pending anyway, and a failed
    // argument conversion could no longer be recognized.
    if (PyErr_Occurred()) return nullptr;
  }

  // From here to the PyErr_Fetch below the exception is current, so this stretch should hold
  // nothing but the callback call and plain C work.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc)), exc);
  PyObject* built = nullptr;
  int64_t status = 0;
  // Fixed input for the builders, two units and two bytes long, which is where the length 2 in the
  // calls comes from.
  static const char16_t units[] = u"ab";
  static const uint8_t bytes[] = {1, 2};
  ClrDecimal decimal{0, 0, 0, 0};
  ClrGuid guid{};
  // The table slots carry no signature, so each branch casts its slot to the exact function type.
  // A slot number and its cast belong together; when a table changes, both have to be adapted
  // here.
  if (n == "write_tpo") {
    built = reinterpret_cast<PyObject* (*)(void*, uint64_t)>(write(0))(handle, static_cast<uint64_t>(second));
  } else if (n == "try_write_tpo") {
    // Starts as Ellipsis, so a callback that reports 1 without writing its output gives Ellipsis
    // and not a plausible result.
    PyObject* out = Py_Ellipsis;
    const int r = reinterpret_cast<int (*)(void*, uint64_t, PyObject**)>(tables[3][0])(
        handle, static_cast<uint64_t>(second), &out);
    // The output counts only when the callback returns 1; with another code the result becomes
    // None.
    built = r == 1 ? out : nullptr;
  } else if (n == "write_clr_ilist" || n == "write_clr_arrlist" || n == "write_clr_array") {
    // The numbers are the positions of these names in kOListEntries.
    const int index = n == "write_clr_ilist" ? 8 : n == "write_clr_arrlist" ? 9 : 10;
    built = reinterpret_cast<PyObject* (*)(void*)>(tables[6][index])(handle);
  } else if (n == "write_bool") {
    built = reinterpret_cast<PyObject* (*)(uint8_t)>(write(1))(static_cast<uint8_t>(number));
  } else if (n == "write_long") {
    built = reinterpret_cast<PyObject* (*)(int32_t)>(write(2))(static_cast<int32_t>(number));
  } else if (n == "write_ulong") {
    built = reinterpret_cast<PyObject* (*)(uint32_t)>(write(3))(static_cast<uint32_t>(number));
  } else if (n == "write_longlong") {
    built = reinterpret_cast<PyObject* (*)(int64_t)>(write(4))(number);
  } else if (n == "write_ulonglong") {
    built = reinterpret_cast<PyObject* (*)(uint64_t)>(write(5))(static_cast<uint64_t>(number));
  } else if (n == "write_double") {
    built = reinterpret_cast<PyObject* (*)(double)>(write(6))(static_cast<double>(number));
  } else if (n == "write_decimal") {
    built = reinterpret_cast<PyObject* (*)(const ClrDecimal*)>(write(7))(&decimal);
  } else if (n == "write_date_time" || n == "write_date_time_offset") {
    // Both builders take ticks and offset and differ only in the slot.
    built = reinterpret_cast<PyObject* (*)(int64_t, int64_t)>(write(n == "write_date_time" ? 8 : 9))(number, second);
  } else if (n == "write_datetimedelta") {
    built = reinterpret_cast<PyObject* (*)(int64_t)>(write(10))(number);
  } else if (n == "write_timezone") {
    // This entry takes a name, its length and an offset, so the offset comes from the second
    // number and the ticks in the first are left out.
    built = reinterpret_cast<PyObject* (*)(const char16_t*, int32_t, int64_t)>(write(11))(units, 2, second);
  } else if (n == "write_guid") {
    built = reinterpret_cast<PyObject* (*)(const ClrGuid*)>(write(12))(&guid);
  } else if (n == "write_char") {
    built = reinterpret_cast<PyObject* (*)(uint16_t)>(write(13))(static_cast<uint16_t>(number));
  } else if (n == "str") {
    // This and the next two builders are called by their C++ names and not through a table.
    built = fn_conv_clr_string_to_py_string(units, 2);
  } else if (n == "unraisable_str") {
    built = fn_conv_clr_string_to_py_unraisable(units, 2);
  } else if (n == "bytes") {
    built = fn_conv_clr_bytes_to_py_bytes(bytes, 2);
  } else if (n == "create_fast_list") {
    PyObject* list = Py_Ellipsis;
    // The list comes back through the second parameter. The returned pointer is not needed, as no
    // elements are filled in here.
    reinterpret_cast<PyObject** (*)(int32_t, PyObject**)>(tables[5][8])(static_cast<int32_t>(number), &list);
    built = list;
  } else if (n == "read_bool") {
    // Read callbacks get the Python object itself; their status is what the test sees, while the
    // value read goes into a local and is dropped.
    status = reinterpret_cast<int32_t (*)(PyObject*)>(read(1))(a);
  } else if (n == "read_long") {
    int64_t v = 0;
    status = reinterpret_cast<int32_t (*)(PyObject*, int64_t*)>(read(2))(a, &v);
  } else if (n == "read_double") {
    double v = 0;
    status = reinterpret_cast<int32_t (*)(PyObject*, double*)>(read(3))(a, &v);
  } else if (n == "read_decimal" || n == "read_decimal_tuple") {
    // The two decimal readers share one signature and output record, so the name only selects slot
    // 4 or 5.
    status = reinterpret_cast<int32_t (*)(PyObject*, ClrDecimal*)>(read(n == "read_decimal" ? 4 : 5))(a, &decimal);
  } else if (n == "read_datetime" || n == "read_time") {
    ClrDateTimePair p{0, 0};
    // A time is read into the same pair of numbers as a datetime, whereas the date and timedelta
    // readers below fill a single one.
    status = reinterpret_cast<int32_t (*)(PyObject*, ClrDateTimePair*)>(read(n == "read_datetime" ? 6 : 8))(a, &p);
  } else if (n == "read_date" || n == "read_timedelta") {
    int64_t v = 0;
    status = reinterpret_cast<int32_t (*)(PyObject*, int64_t*)>(read(n == "read_date" ? 7 : 9))(a, &v);
  } else if (n == "read_guid") {
    reinterpret_cast<void (*)(PyObject*, ClrGuid*)>(read(10))(a, &guid);
    // With no status and nothing built, the result falls through to None.
    is_status = false;
  } else if (n == "read_buffer") {
    Py_buffer view;
    std::memset(&view, 0, sizeof view);
    PyBytesArg record{0, -1, nullptr};
    status = reinterpret_cast<int32_t (*)(PyObject*, Py_buffer*, PyBytesArg*)>(tables[2][2])(a, &view, &record);
    // The callback reports through view_held whether it left a buffer view open, and such a view
    // has to be released here or the exporting object would stay locked.
    if (record.view_held) PyBuffer_Release(&view);
  } else {
    // exc is already current at this point and is dropped, so that the caller gets the ValueError
    // about the name.
    PyErr_Clear();
    PyErr_Format(PyExc_ValueError, "no entry '%s'", name);
    return nullptr;
  }
  PyObject *type, *value, *tb;
  // If the callback cleared the exception, value is null and None is returned for it; if it
  // replaced it, the new one is returned.
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  // Three cases in order: a status as an int, the object built, or None when the builder gave
  // null.
  PyObject* given = is_status ? PyLong_FromLongLong(status) : built ? built : new_ref(Py_None);
  if (!given) {
    // Reached when the int for the status could not be created; value is still owned here and has
    // to be released.
    Py_XDECREF(value);
    return nullptr;
  }
  return Py_BuildValue("(NN)", given, value ? value : new_ref(Py_None));
}

// ---- benchmark pair: a str through .NET and back, and a plain function returning its argument ----

PyObject* t_echo_string(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"value", nullptr};
  // Resolved on the first call and kept in a static, so the timed calls do not pay for the map
  // lookup in delegate().
  static auto fn = dlg<void* (*)(const PyStringArg*)>("EchoString");
  if (!fn) return nullptr;
  PyStringArg arg{0, 0, nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&", const_cast<char**>(kw), fn_conv_py_string_to_clr_string, &arg))
    return nullptr;
  return result(fn(&arg));
}

// Takes its argument directly through METH_O, so it measures little more than the bare call.
// t_identity_parsed does the same work with keyword parsing, and the difference between the two is
// the cost of parsing.
PyObject* t_identity(PyObject*, PyObject* obj) { return new_ref(obj); }

PyObject* t_identity_parsed(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"value", nullptr};
  PyObject* obj;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O", const_cast<char**>(kw), &obj)) return nullptr;
  // "O" yields a borrowed reference, while a function result has to be a new one.
  return new_ref(obj);
}

// ---- shared helpers ----

PyObject* t_args_count(PyObject*, PyObject* args) {
  Py_ssize_t count;
  PyObject* name;
  int min, max;
  if (!PyArg_ParseTuple(args, "nOii", &count, &name, &min, &max)) return nullptr;
  // The text belongs to the str object, which the argument tuple keeps alive, so it is not freed
  // here. None stands for a check without a function name.
  const char* n = name == Py_None ? nullptr : PyUnicode_AsUTF8(name);
  if (name != Py_None && !n) return nullptr;
  // The helper returns true when the count is out of range and has then set the exception, so a
  // false result is the good case.
  if (!fn_check_args_count_out_of_range(count, n, min, max)) Py_RETURN_NONE;
  return nullptr;
}

PyObject* t_optional_ssize(PyObject*, PyObject* args) {
  PyObject* tuple;
  long long fallback;
  if (!PyArg_ParseTuple(args, "O!L", &PyTuple_Type, &tuple, &fallback)) return nullptr;
  // Holds the fallback from the start; with an empty tuple the converter is not called and the
  // fallback is returned.
  int64_t value = fallback;
  // After this check the tuple has 0 or 1 elements, which is what the size test in the next line
  // relies on.
  if (fn_check_args_count_out_of_range(PyTuple_GET_SIZE(tuple), "pop", 0, 1)) return nullptr;
  if (PyTuple_GET_SIZE(tuple) == 1 && !fn_conv_py_optional_to_ssize_t(tuple, &value)) return nullptr;
  return PyLong_FromLongLong(value);
}

// A writable buffer request, with the exporter's own error.
PyObject* t_writable_buffer(PyObject*, PyObject* obj) {
  Py_buffer view;
  // A read-only exporter such as bytes refuses the request with a BufferError, which is passed on
  // unchanged.
  if (PyObject_GetBuffer(obj, &view, PyBUF_WRITABLE) < 0) return nullptr;
  PyBuffer_Release(&view);
  Py_RETURN_NONE;
}

PyObject* t_long_check(PyObject*, PyObject* obj) {
  // Three results: negative means an error with the exception set, while 0 and positive values are
  // returned as an int, so a test can tell different positive answers apart.
  int r = PyShLong_Check(obj);
  return r < 0 ? nullptr : PyLong_FromLong(r);
}
PyObject* t_has_length(PyObject*, PyObject* obj) { return PyBool_FromLong(PyShlObject_HasLength(obj)); }
PyObject* t_has_iter(PyObject*, PyObject* obj) { return PyBool_FromLong(PyShlObject_HasIter(obj)); }

// ---- descriptor types ----

struct DescrOwnerObject {
  PyObject_HEAD long tag;
};

// Shared by both static fields, since they use the same getter: reading counter gives [1,
// "closure"], and reading undocumented next gives [2, "closure"].
long counter_reads = 0;

PyObject* counter_get(PyObject* self, void* closure) {
  // a static getter: no object, the definition's closure
  if (self != nullptr) {
    PyErr_SetString(PyExc_SystemError, "static getter called with an object");
    return nullptr;
  }
  ++counter_reads;
  // "O" adds a reference of its own, so the closure object stays owned by counter_closure.
  return Py_BuildValue("[lO]", counter_reads, static_cast<PyObject*>(closure));
}

// A static call passes a null self, which shows up as None in the results of the functions below;
// an instance call shows the object.
PyObject* self_or_none(PyObject* self) { return self ? new_ref(self) : new_ref(Py_None); }

// This and the next functions put their own name first in the result, so a test can see which C
// function a descriptor reached and with what self.
PyObject* m_type_of(PyObject* self, PyObject*) { return Py_BuildValue("(sN)", "type_of", self_or_none(self)); }
PyObject* m_cast_to(PyObject* self, PyObject* arg) {
  return Py_BuildValue("(sNO)", "cast_to", self_or_none(self), arg);
}
PyObject* m_get_type(PyObject* self, PyObject* unused) {
  // Python passes null as the second parameter of a METH_NOARGS function; True in the result
  // confirms that the descriptor does the same.
  return Py_BuildValue("(sNN)", "get_type", self_or_none(self), PyBool_FromLong(unused == nullptr));
}
PyObject* m_cast_from(PyObject* self, PyObject* arg) {
  return Py_BuildValue("(sNO)", "cast_from", self_or_none(self), arg);
}
PyObject* m_static_equiv(PyObject* self, PyObject* args, PyObject* kwargs) {
  // kwargs is null when no keywords were given; an empty dict replaces it so that the result has
  // the same shape in both cases.
  return Py_BuildValue("(sNON)", "static", self_or_none(self), args, kwargs ? new_ref(kwargs) : PyDict_New());
}
PyObject* m_instance_equiv(PyObject* self, PyObject* args, PyObject* kwargs) {
  return Py_BuildValue("(sNON)", "instance", self_or_none(self), args, kwargs ? new_ref(kwargs) : PyDict_New());
}

// Created in init_descriptors and stored in both getter definitions there, since a Python object
// cannot be made during static initialization.
PyObject* counter_closure = nullptr;
PyGetSetDef counter_def = {const_cast<char*>("counter"), counter_get, nullptr, const_cast<char*>("Number of reads."),
                           nullptr};
PyGetSetDef undocumented_def = {const_cast<char*>("undocumented"), counter_get, nullptr, const_cast<char*>(""),
                                nullptr};
PyMethodDef type_of_def = {"_type_of", m_type_of, METH_NOARGS | METH_STATIC, "The type."};
PyMethodDef cast_to_def = {"_cast_to", m_cast_to, METH_O | METH_STATIC, nullptr};
PyMethodDef get_type_def = {"get_type", m_get_type, METH_NOARGS, "Instance type."};
PyMethodDef cast_from_def = {"_cast_from", m_cast_from, METH_O, nullptr};
// This definition and instance_equiv_def share a name and are joined in one mixed descriptor. The
// first element of the result, "static" or "instance", tells which of them ran.
PyMethodDef static_equiv_def = {"is_equivalent",
                                reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(m_static_equiv)),
                                METH_VARARGS | METH_KEYWORDS | METH_STATIC, "static form"};
PyMethodDef instance_equiv_def = {"is_equivalent",
                                  reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(m_instance_equiv)),
                                  METH_VARARGS | METH_KEYWORDS, "Equivalence."};
// Reuses m_instance_equiv, so calls to combine report "instance" as their first element.
PyMethodDef varargs_def = {"combine", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(m_instance_equiv)),
                           METH_VARARGS | METH_KEYWORDS, nullptr};

// Returns a copy of a type that has not been readied yet; PyType_Ready must run later on the final
// static object, whose address the base link and the module use.
PyTypeObject make_owner_type(const char* name, PyTypeObject* base) {
  PyTypeObject t = {PyVarObject_HEAD_INIT(nullptr, 0)};
  t.tp_name = name;
  t.tp_basicsize = sizeof(DescrOwnerObject);
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
  // Set by hand because a static type whose base is object does not inherit tp_new and could not
  // be instantiated from Python.
  t.tp_new = PyType_GenericNew;
  t.tp_base = base;
  return t;
}

PyTypeObject DescrOwner_Type = make_owner_type("zorvik.gis._testtypes.DescrOwner", nullptr);
PyTypeObject DescrDerived_Type = make_owner_type("zorvik.gis._testtypes.DescrDerived", &DescrOwner_Type);
PyTypeObject DescrOther_Type = make_owner_type("zorvik.gis._testtypes.DescrOther", nullptr);

// Takes over the reference to descr, so a factory call can be nested in the argument list. A null
// descr means that the factory failed, and its error is left in place; the dict takes a reference
// of its own.
int set_descr(PyTypeObject* type, const char* name, PyObject* descr) {
  if (!descr) return -1;
  int r = PyDict_SetItemString(type->tp_dict, name, descr);
  Py_DECREF(descr);
  return r;
}

// The order matters: the descriptor types are readied first, then the owner types, whose dicts
// exist only after PyType_Ready, and the closure is stored before the field descriptors are
// created.
int init_descriptors(PyObject* module) {
  if (PyShDescr_ReadyTypes() < 0) return -1;
  // DescrOwner comes before DescrDerived, which has it as its base.
  for (PyTypeObject* t : {&DescrOwner_Type, &DescrDerived_Type, &DescrOther_Type})
    if (PyType_Ready(t) < 0) return -1;
  counter_closure = PyUnicode_FromString("closure");
  if (!counter_closure) return -1;
  counter_def.closure = counter_closure;
  undocumented_def.closure = counter_closure;
  PyTypeObject* o = &DescrOwner_Type;
  // The chain stops at the first failure with that error set, so no later descriptor is created
  // while an exception is pending.
  if (set_descr(o, "counter", PyShDescr_NewStaticField(o, &counter_def)) < 0 ||
      set_descr(o, "undocumented", PyShDescr_NewStaticField(o, &undocumented_def)) < 0 ||
      set_descr(o, "_type_of", PyShDescr_NewStaticMethod(o, &type_of_def)) < 0 ||
      set_descr(o, "_cast_to", PyShDescr_NewStaticMethod(o, &cast_to_def)) < 0 ||
      set_descr(o, "get_type", PyShDescr_NewInstanceMethod(o, &get_type_def)) < 0 ||
      set_descr(o, "_cast_from", PyShDescr_NewInstanceMethod(o, &cast_from_def)) < 0 ||
      set_descr(o, "combine", PyShDescr_NewInstanceMethod(o, &varargs_def)) < 0 ||
      set_descr(o, "is_equivalent", PyShDescr_NewMixedMethod(o, &static_equiv_def, &instance_equiv_def)) < 0)
    return -1;
  // The entries were written straight into tp_dict, past the normal attribute assignment, so the
  // cached lookups of the types have to be invalidated by hand.
  PyType_Modified(o);
  PyType_Modified(&DescrDerived_Type);
  const struct {
    const char* name;
    PyObject* obj;
  } added[] = {
      {"DescrOwner", reinterpret_cast<PyObject*>(&DescrOwner_Type)},
      {"DescrDerived", reinterpret_cast<PyObject*>(&DescrDerived_Type)},
      {"DescrOther", reinterpret_cast<PyObject*>(&DescrOther_Type)},
      {"FieldDescrType", reinterpret_cast<PyObject*>(&wrpPye_tyds_FFFFFFFF_FieldDescr)},
      {"MixMethodDescrType", reinterpret_cast<PyObject*>(&wrpPye_tyds_FFFFFFFF_MixMethodDescr)},
      {"InstanceMethodDescrType", reinterpret_cast<PyObject*>(&wrpPye_tyds_FFFFFFFF_InstanceMethodDescr)},
      {"StaticMethodDescrType", reinterpret_cast<PyObject*>(&wrpPye_tyds_FFFFFFFF_StaticMethodDescr)},
      {"MethodObjectType", reinterpret_cast<PyObject*>(&wrpPye_tyds_FFFFFFFF_MethodObject)},
  };
  for (const auto& a : added) {
    // PyModule_AddObject takes over a reference on success only. The extra one taken here is for
    // the module, and on failure it is given back below.
    Py_INCREF(a.obj);
    if (PyModule_AddObject(module, a.name, a.obj) < 0) {
      Py_DECREF(a.obj);
      return -1;
    }
  }
  return 0;
}

using zorvik::testing::InitRegistrar;
using zorvik::testing::MethodRegistrar;

// Casts functions with a kwargs parameter to the two-parameter PyCFunction type, going through a
// neutral function type. METH_KEYWORDS in the entry makes Python call them with all three
// arguments, so the flag must not be left out.
#define FN(f) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f))
// Constructing the array registers the functions during static initialization, before the module
// is built. The flags have to fit the C signature: METH_O functions get the object itself,
// METH_VARARGS functions a tuple. Python names may differ from the C ones, as with sys_version for
// t_version.
MethodRegistrar conv_methods[] = {
    MethodRegistrar({"conv", t_conv, METH_VARARGS, "conv(name, value): the converter's record"}),
    MethodRegistrar({"echo", t_echo, METH_VARARGS, "echo(name, value[, extra]): through .NET and back"}),
    MethodRegistrar({"echo_ticks", t_echo_ticks, METH_VARARGS, "echo_ticks(kind, *words)"}),
    MethodRegistrar({"by_ref", t_by_ref, METH_VARARGS, "by_ref(list)"}),
    MethodRegistrar({"nullable", t_nullable, METH_VARARGS, "nullable(value)"}),
    MethodRegistrar({"sys_version", t_version, METH_VARARGS, "sys_version(value)"}),
    MethodRegistrar({"timezone", t_timezone, METH_VARARGS, "timezone(name, offset_ticks)"}),
    MethodRegistrar({"fill_bytes", t_fill_bytes, METH_VARARGS, "fill_bytes(buffer)"}),
    MethodRegistrar({"olist", t_olist, METH_VARARGS, "olist(entry, list, index=0, value=None)"}),
    MethodRegistrar({"oseq", t_oseq, METH_VARARGS, "oseq(entry, seq, index=0, value=None)"}),
    MethodRegistrar({"ucol", t_ucol, METH_VARARGS, "ucol(entry, obj, number=0)"}),
    MethodRegistrar({"iter_step", t_iter_step, METH_O, "iter_step(iterator)"}),
    MethodRegistrar({"enumerate", t_enumerate, METH_O, "enumerate(iterable)"}),
    MethodRegistrar({"read_sequence", t_read_sequence, METH_O, "read_sequence(seq)"}),
    MethodRegistrar({"read_buffer", t_read_buffer, METH_O, "read_buffer(obj)"}),
    MethodRegistrar(
        {"rawio", FN(t_rawio), METH_VARARGS | METH_KEYWORDS, "rawio(entry, file, a=0, b=0, data=None, pending=None)"}),
    MethodRegistrar({"copy_stream", t_copy_stream, METH_VARARGS, "copy_stream(file, chunk)"}),
    MethodRegistrar({"with_pending", t_with_pending, METH_VARARGS, "with_pending(exc, entry, *args)"}),
    MethodRegistrar({"echo_string", FN(t_echo_string), METH_VARARGS | METH_KEYWORDS, "echo_string(value)"}),
    MethodRegistrar({"identity", t_identity, METH_O, "identity(value): the value itself"}),
    MethodRegistrar({"identity_parsed", FN(t_identity_parsed), METH_VARARGS | METH_KEYWORDS,
                     "identity_parsed(value): the value itself, through keyword parsing"}),
    MethodRegistrar({"args_count", t_args_count, METH_VARARGS, "args_count(count, name, min, max)"}),
    MethodRegistrar({"optional_ssize", t_optional_ssize, METH_VARARGS, "optional_ssize(args, default)"}),
    MethodRegistrar({"long_check", t_long_check, METH_O, "long_check(obj)"}),
    MethodRegistrar({"writable_buffer", t_writable_buffer, METH_O, "writable_buffer(obj)"}),
    MethodRegistrar({"has_length", t_has_length, METH_O, "has_length(obj)"}),
    MethodRegistrar({"has_iter", t_has_iter, METH_O, "has_iter(obj)"}),
};
#undef FN
// Registers the type setup, which runs on the new module once it has its functions; a -1 from it
// makes the creation of the module fail.
InitRegistrar conv_init(init_descriptors);

}  // namespace
