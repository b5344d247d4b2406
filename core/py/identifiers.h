// Interned identifier strings used at run time (attribute, method and type names).
#pragma once

#include <Python.h>

namespace zorvik {

// These globals hold the Python strings the core passes when it looks up an attribute, method or
// type by name, so a lookup needs no new string. They are shared across the namespace and are
// plain pointers, not PyRef, so nothing releases them on scope exit. fn_intern_identifiers fills
// them and must succeed first: PyInit_gis calls it before the sibling version checks, which
// already read PyWrpIdOwn_Version.
extern PyObject* PyWrpIdStr_Empty;

extern PyObject* PyWrpIdRawIo_Write;
extern PyObject* PyWrpIdRawIo_ReadInto;
extern PyObject* PyWrpIdRawIo_Seek;
extern PyObject* PyWrpIdRawIo_Flush;
extern PyObject* PyWrpIdRawIo_Close;
extern PyObject* PyWrpIdRawIo_Closed;
extern PyObject* PyWrpIdRawIo_Readable;
extern PyObject* PyWrpIdRawIo_Writable;
extern PyObject* PyWrpIdRawIo_Seekable;
extern PyObject* PyWrpIdRawIo_Tell;
extern PyObject* PyWrpIdRawIo_Truncate;

extern PyObject* PyWrpIdMarkattr_ZorvikClrHost;
extern PyObject* PyWrpIdMarkattr_ZorvikClrCastableObj;
extern PyObject* PyWrpIdMarkattr_ExternalAncestor;
extern PyObject* PyWrpIdMarkattr_AdditionalInterfaces;
extern PyObject* PyWrpIdMarkattr_ImplicitInterfaces;

extern PyObject* PyWrpIdTypeName_EnumType;
extern PyObject* PyWrpIdTypeName_IntEnum;
extern PyObject* PyWrpIdTypeName_IntFlag;
extern PyObject* PyWrpIdTypeName_Uuid;
extern PyObject* PyWrpIdTypeName_Decimal;
extern PyObject* PyWrpIdTypeName_DecimalTuple;
extern PyObject* PyWrpIdTypeName_RawIOBase;
extern PyObject* PyWrpIdTypeName_BufferedIOBase;
extern PyObject* PyWrpIdTypeName_BytesAsStream;
extern PyObject* PyWrpIdTypeName_DateTime;
extern PyObject* PyWrpIdTypeName_TimeZone;

extern PyObject* PyWrpIdUuid_BytesLe;

extern PyObject* PyWrpIdDecimal_Exponent;
extern PyObject* PyWrpIdDecimal_Sign;
extern PyObject* PyWrpIdDecimal_Digits;
extern PyObject* PyWrpIdDecimal_AsTuple;

extern PyObject* PyWrpIdDateTime_Tzinfo;
extern PyObject* PyWrpIdDateTime_UtcOffset;
extern PyObject* PyWrpIdDateTime_Utc;

extern PyObject* PyWrpIdList_Extend;
extern PyObject* PyWrpIdList_Pop;
extern PyObject* PyWrpIdList_Clear;
extern PyObject* PyWrpIdList_Remove;
extern PyObject* PyWrpIdList_Index;

extern PyObject* PyWrpIdTraceBack_FormatException;
extern PyObject* PyWrpIdTraceBack_FormatExceptionOnly;
extern PyObject* PyWrpIdTraceBack_FormatExceptionWarning;
extern PyObject* PyWrpIdTraceBack_Unknown;

extern PyObject* PyWrpIdType_Qualname;

extern PyObject* PyWrpIdWeakref_Finalize;

// PyShImport_ImportRefModule reads both from a sibling module with PyObject_GetAttr, to decide
// whether the version found fits the referenced one.
extern PyObject* PyWrpIdOwn_Version;
extern PyObject* PyWrpIdOwn_BackwardCompatibilityThreshold;

extern PyObject* PyWrpIdCastMeth_TypeOf;
extern PyObject* PyWrpIdCastMeth_AsUniEnum;

extern PyObject* PyWrpIdTypeName_PurePath;

// Used by fn_get_pyinstaller_hook_dirs: the first names a method to call on os.path, the second an
// attribute fetched once and then called for one folder after another.
extern PyObject* PyWrpIdOsPath_DirName;
extern PyObject* PyWrpIdOsPath_Join;

// Interns all identifiers. Returns 0, or -1 with an exception set.
int fn_intern_identifiers();

}  // namespace zorvik
