/*
 * Holds the Python strings that other code uses as attribute names, type names and fixed texts,
 * each created once and shared through a global. fn_intern_identifiers fills the globals by
 * walking a table that pairs each address with its text. Until it has succeeded some globals may
 * be null, so it has to run before any code that uses them. The globals own their references;
 * users borrow them and must not release them.
 */
#include "core/py/identifiers.h"

#include <cstddef>

namespace zorvik {

// Separator for the join in format_with_traceback.
PyObject* PyWrpIdStr_Empty = nullptr;

PyObject* PyWrpIdRawIo_Write = nullptr;
PyObject* PyWrpIdRawIo_ReadInto = nullptr;
PyObject* PyWrpIdRawIo_Seek = nullptr;
PyObject* PyWrpIdRawIo_Flush = nullptr;
PyObject* PyWrpIdRawIo_Close = nullptr;
PyObject* PyWrpIdRawIo_Closed = nullptr;
PyObject* PyWrpIdRawIo_Readable = nullptr;
PyObject* PyWrpIdRawIo_Writable = nullptr;
PyObject* PyWrpIdRawIo_Seekable = nullptr;
PyObject* PyWrpIdRawIo_Tell = nullptr;
PyObject* PyWrpIdRawIo_Truncate = nullptr;

PyObject* PyWrpIdMarkattr_ZorvikClrHost = nullptr;
PyObject* PyWrpIdMarkattr_ZorvikClrCastableObj = nullptr;
PyObject* PyWrpIdMarkattr_ExternalAncestor = nullptr;
PyObject* PyWrpIdMarkattr_AdditionalInterfaces = nullptr;
PyObject* PyWrpIdMarkattr_ImplicitInterfaces = nullptr;

PyObject* PyWrpIdTypeName_EnumType = nullptr;
PyObject* PyWrpIdTypeName_IntEnum = nullptr;
PyObject* PyWrpIdTypeName_IntFlag = nullptr;
PyObject* PyWrpIdTypeName_Uuid = nullptr;
PyObject* PyWrpIdTypeName_Decimal = nullptr;
PyObject* PyWrpIdTypeName_DecimalTuple = nullptr;
PyObject* PyWrpIdTypeName_RawIOBase = nullptr;
PyObject* PyWrpIdTypeName_BufferedIOBase = nullptr;
PyObject* PyWrpIdTypeName_BytesAsStream = nullptr;
PyObject* PyWrpIdTypeName_DateTime = nullptr;
PyObject* PyWrpIdTypeName_TimeZone = nullptr;

PyObject* PyWrpIdUuid_BytesLe = nullptr;

PyObject* PyWrpIdDecimal_Exponent = nullptr;
PyObject* PyWrpIdDecimal_Sign = nullptr;
PyObject* PyWrpIdDecimal_Digits = nullptr;
PyObject* PyWrpIdDecimal_AsTuple = nullptr;

PyObject* PyWrpIdDateTime_Tzinfo = nullptr;
PyObject* PyWrpIdDateTime_UtcOffset = nullptr;
PyObject* PyWrpIdDateTime_Utc = nullptr;

PyObject* PyWrpIdList_Extend = nullptr;
PyObject* PyWrpIdList_Pop = nullptr;
PyObject* PyWrpIdList_Clear = nullptr;
PyObject* PyWrpIdList_Remove = nullptr;
PyObject* PyWrpIdList_Index = nullptr;

// Chosen by format_with_traceback when the error has a traceback; the next one serves errors
// without.
PyObject* PyWrpIdTraceBack_FormatException = nullptr;
PyObject* PyWrpIdTraceBack_FormatExceptionOnly = nullptr;
// Not looked up as an attribute: it is the object PyErr_WriteUnraisable names in its report when
// an error is left over in fn_catch_and_clear_py_error.
PyObject* PyWrpIdTraceBack_FormatExceptionWarning = nullptr;
// Also plain text: exception_part hands it out, borrowed, in place of a part that is not a str.
PyObject* PyWrpIdTraceBack_Unknown = nullptr;

// Read from the exception's type by format_short.
PyObject* PyWrpIdType_Qualname = nullptr;

PyObject* PyWrpIdWeakref_Finalize = nullptr;

PyObject* PyWrpIdOwn_Version = nullptr;
PyObject* PyWrpIdOwn_BackwardCompatibilityThreshold = nullptr;

PyObject* PyWrpIdCastMeth_TypeOf = nullptr;
PyObject* PyWrpIdCastMeth_AsUniEnum = nullptr;

PyObject* PyWrpIdTypeName_PurePath = nullptr;

PyObject* PyWrpIdOsPath_DirName = nullptr;
PyObject* PyWrpIdOsPath_Join = nullptr;

namespace {

struct Identifier {
  // Address of the global and not its value, so the loop can fill the variable itself.
  PyObject** global;
  const char* text;
};

// Creation order.
const Identifier kIdentifiers[] = {
    {&PyWrpIdStr_Empty, ""},
    {&PyWrpIdRawIo_Write, "write"},
    {&PyWrpIdRawIo_ReadInto, "readinto"},
    {&PyWrpIdRawIo_Seek, "seek"},
    {&PyWrpIdRawIo_Flush, "flush"},
    {&PyWrpIdRawIo_Close, "close"},
    {&PyWrpIdRawIo_Closed, "closed"},
    {&PyWrpIdRawIo_Readable, "readable"},
    {&PyWrpIdRawIo_Writable, "writable"},
    {&PyWrpIdRawIo_Seekable, "seekable"},
    {&PyWrpIdRawIo_Tell, "tell"},
    {&PyWrpIdRawIo_Truncate, "truncate"},
    {&PyWrpIdMarkattr_ZorvikClrHost, "_zorvik_clr_host"},
    {&PyWrpIdMarkattr_ZorvikClrCastableObj, "_zorvik_clr_castable_obj"},
    {&PyWrpIdMarkattr_ExternalAncestor, "_external_ancestor"},
    {&PyWrpIdMarkattr_AdditionalInterfaces, "_additional_interfaces"},
    {&PyWrpIdMarkattr_ImplicitInterfaces, "_implicit_interfaces"},
    {&PyWrpIdTypeName_EnumType, "EnumType"},
    {&PyWrpIdTypeName_IntEnum, "IntEnum"},
    {&PyWrpIdTypeName_IntFlag, "IntFlag"},
    {&PyWrpIdTypeName_Uuid, "UUID"},
    {&PyWrpIdTypeName_Decimal, "Decimal"},
    {&PyWrpIdTypeName_DecimalTuple, "DecimalTuple"},
    {&PyWrpIdTypeName_RawIOBase, "RawIOBase"},
    {&PyWrpIdTypeName_BufferedIOBase, "BufferedIOBase"},
    {&PyWrpIdTypeName_BytesAsStream, "BytesAsStream"},
    {&PyWrpIdTypeName_DateTime, "datetime"},
    {&PyWrpIdTypeName_TimeZone, "timezone"},
    {&PyWrpIdUuid_BytesLe, "bytes_le"},
    {&PyWrpIdDecimal_Exponent, "exponent"},
    {&PyWrpIdDecimal_Sign, "sign"},
    {&PyWrpIdDecimal_Digits, "digits"},
    {&PyWrpIdDecimal_AsTuple, "as_tuple"},
    {&PyWrpIdDateTime_Tzinfo, "tzinfo"},
    {&PyWrpIdDateTime_UtcOffset, "utcoffset"},
    {&PyWrpIdDateTime_Utc, "utc"},
    {&PyWrpIdList_Extend, "extend"},
    {&PyWrpIdList_Pop, "pop"},
    {&PyWrpIdList_Clear, "clear"},
    {&PyWrpIdList_Remove, "remove"},
    {&PyWrpIdList_Index, "index"},
    {&PyWrpIdTraceBack_FormatException, "format_exception"},
    {&PyWrpIdTraceBack_FormatExceptionOnly, "format_exception_only"},
    {&PyWrpIdTraceBack_FormatExceptionWarning, "FormatCallbackException"},
    {&PyWrpIdTraceBack_Unknown, "<unknown>"},
    {&PyWrpIdType_Qualname, "__qualname__"},
    {&PyWrpIdWeakref_Finalize, "finalize"},
    {&PyWrpIdOwn_Version, "VERSION"},
    {&PyWrpIdOwn_BackwardCompatibilityThreshold, "_BACKWARD_COMPATIBILITY_THRESHOLD"},
    {&PyWrpIdCastMeth_TypeOf, "_type_of"},
    {&PyWrpIdCastMeth_AsUniEnum, "_as_uni_enum"},
    {&PyWrpIdTypeName_PurePath, "PurePath"},
    {&PyWrpIdOsPath_DirName, "dirname"},
    {&PyWrpIdOsPath_Join, "join"},
};

// Adding or removing a row stops the build until this number is changed too. It counts rows only:
// a new global without a row compiles and stays null.
static_assert(sizeof(kIdentifiers) / sizeof(kIdentifiers[0]) == 54, "54 identifiers");

}  // namespace

int fn_intern_identifiers() {
  for (const Identifier& id : kIdentifiers) {
    // A repeated import interns again: the interned object is the same, the old reference is dropped.
    PyObject* s = PyUnicode_InternFromString(id.text);
    // The MemoryError or other error of the failed call stays set. Globals filled before this
    // point keep their strings, and a later run goes through the whole table again.
    if (s == nullptr) return -1;
    // Null on the first run, which Py_XDECREF accepts. The old reference is released only after
    // the global holds the new one, so the global never points to a string it does not own.
    PyObject* old = *id.global;
    *id.global = s;
    Py_XDECREF(old);
  }
  return 0;
}

}  // namespace zorvik
