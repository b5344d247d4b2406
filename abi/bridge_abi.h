// Native signatures of the bridge delegates and of the single callbacks handed to .NET.
// Python objects cross the boundary as opaque pointers; the host never looks inside them.
#pragma once

#include <cstdint>
#include <string>

namespace zorvik {

using ClrHandle = void*;    // opaque .NET object or struct handle
using PyObjectPtr = void*;  // PyObject*, opaque on this side

struct VariantArg;  // core/clr_records.h
struct PyStringArg;

// Single callbacks (registered through ExchangeHost setters).
using ExceptionCallback = void (*)(PyObjectPtr type_name, PyObjectPtr message);
using CatchAndClearCallback = int32_t (*)(PyObjectPtr* text, PyStringArg* arg);
using U16BufferBuilder = std::u16string* (*)(const char16_t* units, int32_t count);
using PyStrBuilder = PyObjectPtr (*)(const char16_t* units, int32_t count);
using PyBytesBuilder = PyObjectPtr (*)(const uint8_t* data, int32_t count);
using CallbackTable = void* const*;             // fixed-order table of function pointers
using CallbackTableSet = CallbackTable const*;  // fixed-order table of tables

// ExchangeHost delegates ("Zorvik.WrpGen.Interop.ExchangeHost").
using DlgGetTypeName = std::u16string* (*)(ClrHandle handle);
using DlgSetExceptionCallback = void (*)(ExceptionCallback);
using DlgSetCatchAndClearErrorCallback = void (*)(CatchAndClearCallback);
using DlgSetU16StrBuilderCallback = void (*)(U16BufferBuilder);
using DlgSetPyStrBuilderCallback = void (*)(PyStrBuilder);
using DlgSetPyUnraisableStrBuilderCallback = void (*)(PyStrBuilder);
using DlgSetPyBytesBuilderCallback = void (*)(PyBytesBuilder);
using DlgSetPyObjApiCallbacks = void (*)(CallbackTable);
using DlgSetPyStaticCallbacks = void (*)(CallbackTableSet);
using DlgSetPyGenericCallbacks = void (*)(CallbackTableSet);
using DlgFreePendingArgs = void (*)(VariantArg* args, int32_t count);
using DlgFreeInstance = void (*)(ClrHandle handle);
using DlgInitServices = void (*)();
using DlgBoxStcTarget = ClrHandle (*)(ClrHandle handle);

// ObjectHost delegates ("Zorvik.WrpGen.Interop.ObjectHost").
using DlgToStringOf = int32_t (*)(ClrHandle handle, PyObjectPtr* result);
using DlgGetHashOf = int32_t (*)(ClrHandle handle);
using DlgIsEqualsOf = bool (*)(ClrHandle handle, const VariantArg* other);
using DlgIsTypeOf = bool (*)(ClrHandle handle, const VariantArg* type);
using DlgObjGetTypeName = int32_t (*)(const VariantArg* value, std::u16string** result);
using DlgGetType = int32_t (*)(ClrHandle handle, ClrHandle* result);
using DlgDispose = void (*)(ClrHandle handle);

// Runtime wrapper library exports.
extern "C" {
using CoreClrWrapLoad = int32_t (*)(const char* libcoreclr_path);
using CoreClrWrapInitialize = int32_t (*)(const char* exe_path, const char* domain_name, int32_t property_count,
                                          const char** keys, const char** values);
using CoreClrWrapCreateDelegate = int32_t (*)(const char* assembly, const char* type, const char* member,
                                              void** delegate);
using CoreClrWrapShutdown = int32_t (*)();
using CoreClrWrapIsDomainInitialized = int32_t (*)();
}

}  // namespace zorvik
