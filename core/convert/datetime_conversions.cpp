// datetime, date, time, timedelta and timezone <-> .NET DateTime, DateTimeOffset and TimeSpan.
#include <Python.h>
#include <datetime.h>

#include "core/convert/conversions.h"
#include "core/convert/datetime_arg_builder.h"
#include "core/convert/string_builders.h"
#include "core/convert/timespan_arg_builder.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"

namespace zorvik {
namespace {

// The capsule is imported again for every public conversion; the pointer is overwritten with the
// same value each time.
bool import_capi() {
  // The type checks and the PyDelta_FromDSU and PyDateTime_FromDateAndTime macros below go through
  // this pointer, so it must be set before they run. On failure PyCapsule_Import has set the
  // Python error and callers just return their failure value.
  PyDateTimeAPI = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
  return PyDateTimeAPI != nullptr;
}

// The macros read the object's memory without checking its type, so obj must be a date or a
// subclass such as datetime. The time fields of b are left alone, which makes a plain date
// midnight.
void copy_py_date(PyObject* obj, DateTimeArgBuilder& b) {
  b.year = PyDateTime_GET_YEAR(obj);
  b.month = PyDateTime_GET_MONTH(obj);
  b.day = PyDateTime_GET_DAY(obj);
}

// time and datetime objects have different layouts, so the macros here can't be swapped with those
// in copy_py_datetime. The date fields of b keep their default, which puts a bare time on
// 0001-01-01.
void copy_py_time(PyObject* obj, DateTimeArgBuilder& b) {
  b.hour = PyDateTime_TIME_GET_HOUR(obj);
  b.minute = PyDateTime_TIME_GET_MINUTE(obj);
  b.second = PyDateTime_TIME_GET_SECOND(obj);
  b.microsecond = PyDateTime_TIME_GET_MICROSECOND(obj);
}

void copy_py_datetime(PyObject* obj, DateTimeArgBuilder& b) {
  copy_py_date(obj, b);
  b.hour = PyDateTime_DATE_GET_HOUR(obj);
  b.minute = PyDateTime_DATE_GET_MINUTE(obj);
  b.second = PyDateTime_DATE_GET_SECOND(obj);
  b.microsecond = PyDateTime_DATE_GET_MICROSECOND(obj);
}

// Python normalizes a timedelta so that only the days can be negative: minus one hour arrives as
// days -1, seconds 82800. The three parts must therefore be summed with their signs, not read as
// separate magnitudes.
void copy_py_datetimedelta(PyObject* obj, TimeSpanArgBuilder& b) {
  b.days = PyDateTime_DELTA_GET_DAYS(obj);
  b.seconds = PyDateTime_DELTA_GET_SECONDS(obj);
  b.microseconds = PyDateTime_DELTA_GET_MICROSECONDS(obj);
}

// Three outcomes: failed means a Python error is set, has_offset means offset holds ticks, and
// neither means the object is naive. Test failed first, since has_offset is false in that case
// too.
struct UtcOffset {
  bool failed = false;
  bool has_offset = false;
  int64_t offset = 0;
};

UtcOffset get_utc_offset(PyObject* obj) {
  UtcOffset r;
  PyRef tzinfo = PyRef::steal(PyObject_GetAttr(obj, PyWrpIdDateTime_Tzinfo));
  if (!tzinfo) {
    r.failed = true;
    return r;
  }
  if (tzinfo.get() == Py_None) return r;
  PyRef delta = PyRef::steal(PyObject_CallMethodObjArgs(obj, PyWrpIdDateTime_UtcOffset, nullptr));
  if (!delta) {
    r.failed = true;
    return r;
  }
  // A zone may decline to give an offset, for example for a time object when the offset depends on
  // the date. Such an object is treated as naive.
  if (delta.get() == Py_None) return r;
  if (PyDelta_Check(delta.get())) {
    TimeSpanArgBuilder span;
    copy_py_datetimedelta(delta.get(), span);
    if (span.to_ticks(r.offset)) {
      r.has_offset = true;
    } else {
      PyErr_SetString(PyExc_OverflowError, "value too large or too small utc offset");
      r.failed = true;
    }
  } else {
    PyErr_SetString(PyExc_TypeError, "instance utcoffset() return wrong value");
    r.failed = true;
  }
  return r;
}

int datetime_overflow() {
  PyErr_SetString(PyExc_OverflowError, "value too large or too small for .Net DateTime");
  return 0;
}

// An aware datetime is moved to UTC and marked with the utc kind, so 12:00 at +02:00 is stored as
// 10:00. A naive one keeps its clock time and the unspecified kind.
int fn_conv_py_datetime_ex_to_clr_datetime(PyObject* obj, int64_t* out) {
  UtcOffset off = get_utc_offset(obj);
  if (off.failed) return 0;
  DateTimeArgBuilder b;
  copy_py_datetime(obj, b);
  bool valid;
  if (off.has_offset) {
    b.kind = DateTimeArgBuilder::utc;
    valid = b.to_utc_ticks(off.offset, *out);
  } else {
    valid = b.to_ticks(*out);
  }
  // Python's own years 1 to 9999 fit .NET, so it is the move to UTC that can fail: 9999-12-31
  // 23:30 at -01:00 would fall in year 10000.
  return valid ? 1 : datetime_overflow();
}

int fn_conv_py_date_to_clr_datetime(PyObject* obj, int64_t* out) {
  DateTimeArgBuilder b;
  copy_py_date(obj, b);
  return b.to_ticks(*out) ? 1 : datetime_overflow();
}

int fn_conv_py_time_to_clr_datetime(PyObject* obj, int64_t* out) {
  UtcOffset off = get_utc_offset(obj);
  if (off.failed) return 0;
  DateTimeArgBuilder b;
  copy_py_time(obj, b);
  if (off.has_offset) {
    b.kind = DateTimeArgBuilder::utc;
    // The result wraps within 0001-01-01 instead of moving to a neighbouring day, so unlike the
    // datetime case there is no range failure to report.
    b.to_time_ticks(off.offset, *out);
    return 1;
  }
  return b.to_ticks(*out) ? 1 : datetime_overflow();
}

// An aware datetime or time, its fields read by `copy`, as a DateTimeOffset; ValueError
// `naive_message` for a naive one.
int to_clr_datetimeoffset(PyObject* obj, ClrDateTimePair* out, void (*copy)(PyObject*, DateTimeArgBuilder&),
                          const char* naive_message) {
  UtcOffset off = get_utc_offset(obj);
  if (off.failed) return 0;
  if (!off.has_offset) {
    PyErr_SetString(PyExc_ValueError, naive_message);
    return 0;
  }
  DateTimeArgBuilder b;
  copy(obj, b);
  // The ticks stay the local clock time and the offset travels beside them; nothing is subtracted
  // here. The kind is left unspecified, so the top two bits of the ticks are zero.
  out->offset = off.offset;
  return b.to_ticks(out->ticks) ? 1 : datetime_overflow();
}

int fn_conv_py_datetime_ex_to_clr_datetimeoffset(PyObject* obj, ClrDateTimePair* out) {
  return to_clr_datetimeoffset(obj, out, &copy_py_datetime,
                               "The tzinfo property of a given datetime should not be None");
}

int fn_conv_py_time_to_clr_datetimeoffset(PyObject* obj, ClrDateTimePair* out) {
  return to_clr_datetimeoffset(obj, out, &copy_py_time, "The tzinfo property of a given time should not be None");
}

// Does no type check of its own: the argument converter tests for a timedelta first, and callers
// of fn_read_py_datetimedelta must pass one.
int fn_conv_py_datetimedelta_to_clr_timespan_value(PyObject* obj, int64_t* out) {
  TimeSpanArgBuilder span;
  copy_py_datetimedelta(obj, span);
  if (span.to_ticks(*out)) return 1;
  PyErr_SetString(PyExc_OverflowError, "value too large or too small for .Net TimeSpan");
  return 0;
}

PyObject* delta_from_ticks(int64_t ticks) {
  TimeSpanArgBuilder span(ticks);
  return PyDelta_FromDSU(span.days, span.seconds, span.microseconds);
}

// datetime.timezone(offset) or datetime.timezone(offset, name); `name` may be null.
PyObject* make_timezone(int64_t offset, PyObject* name) {
  PyRef delta = PyRef::steal(delta_from_ticks(offset));
  if (!delta) return nullptr;
  PyRef timezone = PyRef::steal(PyShImport_ImportType("datetime", PyWrpIdTypeName_TimeZone));
  if (!timezone) return nullptr;
  // The argument list ends at the first null, so a null name turns this into the one-argument
  // call. timezone itself raises ValueError unless the offset lies strictly between -24 and 24
  // hours.
  return PyObject_CallFunctionObjArgs(timezone.get(), delta.get(), name, nullptr);
}

// datetime.datetime(year, month, day, hour, minute, second, microsecond, zone)
PyObject* make_aware_datetime(const DateTimeArgBuilder& b, PyObject* zone) {
  // The type is called directly because PyDateTime_FromDateAndTime has no zone parameter and would
  // give a naive datetime. zone stays owned by the caller; the new object takes its own reference.
  PyRef datetime = PyRef::steal(PyShImport_ImportType("datetime", PyWrpIdTypeName_DateTime));
  if (!datetime) return nullptr;
  return PyObject_CallFunction(datetime.get(), "iiiiiiiO", b.year, b.month, b.day, b.hour, b.minute, b.second,
                               b.microsecond, zone);
}

PyObject* make_datetime_with_offset(const DateTimeArgBuilder& b, int64_t offset) {
  PyRef zone = PyRef::steal(make_timezone(offset, nullptr));
  if (!zone) return nullptr;
  return make_aware_datetime(b, zone.get());
}

}  // namespace

int fn_classify_py_datetime(PyObject* obj) {
  if (!import_capi()) return -1;
  if (PyDelta_Check(obj)) return 13;
  // datetime derives from date, so this test must come before PyDate_Check; otherwise a datetime
  // would be classified as 11.
  if (PyDateTime_Check(obj)) return 10;
  if (PyDate_Check(obj)) return 11;
  if (PyTime_Check(obj)) return 12;
  return 0;
}

// ---- argument converters ----

int fn_conv_py_datetime_to_clr_datetime(PyObject* obj, void* target) {
  // Argument converters return 1 on success and 0 with a Python error set. target must point to an
  // int64_t. As in fn_classify_py_datetime, datetime is tested before date, or its time of day and
  // zone would be dropped.
  if (!import_capi()) return 0;
  int64_t* out = static_cast<int64_t*>(target);
  if (PyDateTime_Check(obj)) return fn_conv_py_datetime_ex_to_clr_datetime(obj, out);
  if (PyDate_Check(obj)) return fn_conv_py_date_to_clr_datetime(obj, out);
  if (PyTime_Check(obj)) return fn_conv_py_time_to_clr_datetime(obj, out);
  PyErr_Format(PyExc_TypeError, "can't build DateTime from '%s'", Py_TYPE(obj)->tp_name);
  return 0;
}

// A plain date is refused with TypeError, since it has no offset to store. A naive datetime or
// time passes the type test but then raises ValueError.
int fn_conv_py_datetime_to_clr_datetimeoffset(PyObject* obj, void* target) {
  if (!import_capi()) return 0;
  ClrDateTimePair* out = static_cast<ClrDateTimePair*>(target);
  if (PyDateTime_Check(obj)) return fn_conv_py_datetime_ex_to_clr_datetimeoffset(obj, out);
  if (PyTime_Check(obj)) return fn_conv_py_time_to_clr_datetimeoffset(obj, out);
  PyErr_Format(PyExc_TypeError, "can't build DateTime from '%s'", Py_TYPE(obj)->tp_name);
  return 0;
}

int fn_conv_py_datetimedelta_to_clr_timespan(PyObject* obj, void* target) {
  if (!import_capi()) return 0;
  if (!PyDelta_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "can't build TimeSpan from '%s'", Py_TYPE(obj)->tp_name);
    return 0;
  }
  return fn_conv_py_datetimedelta_to_clr_timespan_value(obj, static_cast<int64_t*>(target));
}

// ---- read callbacks ----

int32_t fn_read_py_vers_datetime(PyObject* obj, ClrDateTimePair* out) {
  // An error that is already pending is left as it is and reported as 0, because running more
  // Python calls on top of it could replace it.
  if (PyErr_Occurred() || !import_capi()) return 0;
  UtcOffset off = get_utc_offset(obj);
  if (off.failed) return 0;
  DateTimeArgBuilder b;
  copy_py_datetime(obj, b);
  // Unlike the DateTime argument converter, this keeps the local clock time of an aware value. The
  // return value tells the caller what was filled in: 2 for ticks and offset, 1 for ticks alone
  // with out->offset untouched.
  if (off.has_offset) {
    if (!b.to_ticks(out->ticks)) {
      PyErr_SetString(PyExc_OverflowError, "value too large or too small for .Net DateTimeOffSet");
      return 0;
    }
    out->offset = off.offset;
    return 2;
  }
  return b.to_ticks(out->ticks) ? 1 : datetime_overflow();
}

int32_t fn_read_py_vers_date(PyObject* obj, int64_t* out) {
  if (PyErr_Occurred() || !import_capi()) return 0;
  return fn_conv_py_date_to_clr_datetime(obj, out);
}

// Uses the same 0, 1 and 2 results as fn_read_py_vers_datetime, with the time placed on
// 0001-01-01. The offset is neither subtracted nor wrapped, so 01:00 at +02:00 stays 01:00.
int32_t fn_read_py_vers_time(PyObject* obj, ClrDateTimePair* out) {
  if (PyErr_Occurred() || !import_capi()) return 0;
  UtcOffset off = get_utc_offset(obj);
  if (off.failed) return 0;
  DateTimeArgBuilder b;
  copy_py_time(obj, b);
  if (!b.to_ticks(out->ticks)) return datetime_overflow();
  if (!off.has_offset) return 1;
  out->offset = off.offset;
  return 2;
}

int32_t fn_read_py_datetimedelta(PyObject* obj, int64_t* out) {
  if (PyErr_Occurred() || !import_capi()) return 0;
  return fn_conv_py_datetimedelta_to_clr_timespan_value(obj, out);
}

// ---- result writers ----

PyObject* fn_conv_clr_datetime_to_py_datetime(int64_t ticks, int64_t offset) {
  if (!import_capi()) return nullptr;
  DateTimeArgBuilder b(ticks);
  // The kind comes from the top two bits of ticks and decides the zone: none, the shared UTC
  // object, or a fixed offset.
  switch (b.kind) {
    case DateTimeArgBuilder::unspecified:
      return PyDateTime_FromDateAndTime(b.year, b.month, b.day, b.hour, b.minute, b.second, b.microsecond);
    case DateTimeArgBuilder::utc: {
      PyRef timezone = PyRef::steal(PyShImport_ImportType("datetime", PyWrpIdTypeName_TimeZone));
      if (!timezone) return nullptr;
      PyRef utc = PyRef::steal(PyObject_GetAttr(timezone.get(), PyWrpIdDateTime_Utc));
      if (!utc) return nullptr;
      return make_aware_datetime(b, utc.get());
    }
    default:
      // Only this branch reads the offset parameter. The clock fields are used as they are, taken
      // to be local time at that offset.
      return make_datetime_with_offset(b, offset);
  }
}

PyObject* fn_write_py_date_time(int64_t ticks, int64_t offset) {
  if (PyErr_Occurred()) return nullptr;
  return fn_conv_clr_datetime_to_py_datetime(ticks, offset);
}

// Ignores the kind bits and attaches the offset to the clock time without shifting it, which
// mirrors how to_clr_datetimeoffset stores the pair.
PyObject* fn_conv_clr_datetimeoffset_to_py_datetime(int64_t ticks, int64_t offset) {
  if (!import_capi()) return nullptr;
  DateTimeArgBuilder b(ticks);
  return make_datetime_with_offset(b, offset);
}

PyObject* fn_write_py_date_time_offset(int64_t ticks, int64_t offset) {
  if (PyErr_Occurred()) return nullptr;
  return fn_conv_clr_datetimeoffset_to_py_datetime(ticks, offset);
}

PyObject* fn_conv_clr_timespan_to_py_datetimedelta(int64_t ticks) {
  if (!import_capi()) return nullptr;
  return delta_from_ticks(ticks);
}

PyObject* fn_write_py_datetimedelta(int64_t ticks) {
  if (PyErr_Occurred()) return nullptr;
  return fn_conv_clr_timespan_to_py_datetimedelta(ticks);
}

PyObject* fn_write_py_timezone(const char16_t* name, int32_t length, int64_t offset) {
  if (PyErr_Occurred() || !import_capi()) return nullptr;
  // A length of -1 means no name, and timezone then derives one from the offset, such as
  // UTC+02:00. Any other length, zero included, goes through the string conversion.
  if (length == -1) return make_timezone(offset, nullptr);
  PyRef text = PyRef::steal(fn_conv_clr_string_to_py_string(name, length));
  if (!text) return nullptr;
  return make_timezone(offset, text.get());
}

}  // namespace zorvik
