// Control API of the stand-in interop assembly, for tests, the demo and the stand-in sibling modules.
// All functions are exported from WrpInterop.Zorvik.Gis.so; strings handed to sinks are valid only
// during the sink call. Call with the GIL held (or from a single thread).
//
// Environment read when the library is loaded:
//   ZORVIK_STANDIN_MISSING   "Type:Member[=code];..."  makes delegates unknown to resolution
//                            (code defaults to STANDIN_MISSING_METHOD, -2146233069).
//   ZORVIK_STANDIN_THROW     "Type:Member=ExceptionType[:message];..."  makes delegates report a
//                            .NET exception and return their failure value.
//   ZORVIK_STANDIN_CALL_LOG  "0" turns the call log and the argument log off (for long benchmark
//                            runs).
//   ZORVIK_STANDIN_BENCH     "1" makes the reads of bench lists answer from minimal delegates
//                            (delegates_bench.cpp); other handles behave as always.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STANDIN_CONTROL_API __attribute__((visibility("default")))

// HRESULT of a missing method (0x80131513): the code for unknown assemblies, types and members.
#define STANDIN_MISSING_METHOD (-2146233069)
// HRESULT of an allocation failure (0x8007000E).
#define STANDIN_OUT_OF_MEMORY (-2147024882)

typedef void (*standin_text_sink)(void* ctx, const char* text);
typedef void (*standin_pair_sink)(void* ctx, const char* key, const char* value);
typedef void (*standin_flag_sink)(void* ctx, const char* name, int32_t set);

// Clears injected faults (missing delegates and throws), the switches of the generic collections,
// ledger faults, the call and argument logs, the disposed marks, the scripts of the member
// delegates and the values their setters stored. Objects, callbacks and the domain are kept.
STANDIN_CONTROL_API void standin_reset(void);

// Injected faults, keyed by (interop type name, member name).
STANDIN_CONTROL_API void standin_set_missing(const char* type, const char* member, int32_t code);
STANDIN_CONTROL_API void standin_clear_missing(const char* type, const char* member);
STANDIN_CONTROL_API void standin_set_throw(const char* type, const char* member, const char* exception_type,
                                           const char* message);
STANDIN_CONTROL_API void standin_clear_throw(const char* type, const char* member);
STANDIN_CONTROL_API void standin_clear_injected(void);

// Switches of the generic collection delegates, keyed by interop type name ("Zorvik.WrpGen.Generic.
// SiApi<Kind>_<H>").
// "SqInplaceConcat" / "MpSetItems" (`member`) do the work from their source collection and answer 1
// when accepted; declined (the default) they answer 0 and touch nothing. "MpSetItems" also switches
// "btp_MpSetItemsInfinite" of a class host (`type` the interop type name of the class).
STANDIN_CONTROL_API void standin_set_bulk(const char* type, const char* member, int32_t accept);
// "SqLength" answers the true count plus `delta` (0 clears).
STANDIN_CONTROL_API void standin_set_length_bias(const char* type, int32_t delta);
// "SqGetItem", "SqGetItemNoCheck" and "Pop" of element `index` write their result, then report the
// exception. One index per type; a new call replaces it.
STANDIN_CONTROL_API void standin_set_fail_index(const char* type, int64_t index, const char* exception_type,
                                                const char* message);
STANDIN_CONTROL_API void standin_clear_fail_index(const char* type);
// Argument log: one "Type.Member(args)" entry per call, in call order, "Type" the interop type name.
// Generic data delegates and indexers ("btp_Sq*", "btp_MpSetItemsInfinite"): the integers of the
// call and the element or source record in signature order (records as "kind=N", handles as
// "handle"/"null", strings as "str"/"null", numbers as values); no handle of the collection.
// Member delegates of the class hosts ("ctor_NNN_<C>", "call_NNN_<M>", "get_<P>", "set_<P>",
// "getsa_<P>"): every argument but the out records of the result and the out slots of by-reference
// parameters (which stay as the binding set them), in signature order (the object first):
//   integers (also bool, char and enumeration values)  42, -1
//   floating-point numbers                             1.5, 1e+100, nan (shortest round trip)
//   strings                                            "text" (as UTF-8, nothing escaped), null
//   byte arrays                                        bytes[3]:0a00ff (the length and the bytes
//                                                      in hex), bytes[0], null
//   handles                                            the run-time type name, null, <not live>
//   records                                            <kind>:<value>, the value a handle as above
//                                                      or, for object-typed parameters, None as
//                                                      null and str, bool (True/False), int and
//                                                      float as above; any other Python value py
//   nullable values                                    the value, or null when it has none
//   dates and GUIDs                                    the ticks word as an integer; the GUID's
//                                                      bytes as a byte array, bytes[16]:...
STANDIN_CONTROL_API void standin_arg_log(standin_text_sink sink, void* ctx);
STANDIN_CONTROL_API void standin_clear_arg_log(void);

// Scripted answers of the member delegates of the class hosts, keyed by (interop type name,
// delegate name): constructors "ctor_NNN_<C>", methods "call_NNN_<M>", property getters "get_<P>",
// static fields "getsa_<P>" (setters "set_<P>" answer nothing but take an after-write throw).
// A script stands until replaced or cleared; every call answers it anew:
//   integer, bool, char, enumeration and floating-point results: the number (INT, UINT, BOOL,
//     DOUBLE; NONE gives 0);
//   string, object and byte-array results (Python objects built through the callbacks): None,
//     int, bool, float, str, bytes (a bytearray), or OBJECT: a wrapper of a new object;
//   handle results (classes, value types, arrays; constructors) and the interface and collection
//     out records: OBJECT, a new object each call of `type_name` (with `assignable`, `is_struct`
//     and `text` as standin_new_object takes them, and as its children new copies of the
//     `items`, handles or null for a null element, copied flat when the script is set), or NONE,
//     a null handle; a collection record gets `out_kind` as its kind (0 the declared type, 1 the
//     run-time type);
//   nullable results: NONE, no value; any other form, that value ("<delegate>.flag", an INT,
//     gives the has-value flag instead, beside whatever value);
//   date/time and GUID out records (results and by-reference outputs): an INT, the ticks word of a
//     date/time (offset 0), or BYTES of the record (16: the two words of a date/time, a GUID's bytes).
// The out slots of by-reference parameters answer the script of "<delegate>.out" (same forms as
// a result; an OBJECT handle goes into the out slot or record and the release slot after it); the
// N-th by-reference parameter (N from 2) answers "<delegate>.out<N>" where that is scripted;
// unscripted, they stay as the caller set them.
// `throw_type` (non-null) reports that .NET exception after the answer is written and returned.
//
// Python objects .NET keeps beyond the call. A member delegate scripted with `keep_slot` keeps
// the Python object of its argument `keep_arg` (a collection or stream record of kind 2 or more,
// or an object-typed record with a Python value) under that name: it takes a reference with
// fn_xinc_ref of the object API table, on the object it makes (its handle result or the handle in
// its out record: constructors and factories) or else on its own object (the handle argument
// first). A member scripted with `kept_slot` answers the object kept under that name of its own
// object, as itself: a collection out record (list, stream, collection interface) gets kind 2
// and the object, borrowed; an object result a new reference to it; while nothing is kept it
// answers its scripted value. Unscripted, a setter given a Python object in a collection or stream
// record keeps it under the property's name and that property's getter answers it. Keeping under
// a name again (also a setter given another value, or a keep argument without a Python object)
// drops what was kept there with fn_xdec_ref; the release of the owner's handle drops all it kept.
// Example, from Python: a path keeps the stream it was made from, and `open` gives it back:
//   script(PATH, "call_000_FromStream", object_type="Zorvik.Gis.AbstractPath", keep="Stream")
//   script(PATH, "call_000_Open", kept="Stream")
//   p = AbstractPath.from_stream(io.BytesIO(b"x")); p.open(mode) is that BytesIO; del p drops it
// DEFAULT keeps the default answer: a constructor a new object of the type's .NET full name, a
// getter what the setter of the same property last stored for the same object (flat: without
// children), anything else 0, None or a null handle. A form that does not fit the result is a
// ledger fault. Handles the delegates return are the caller's.
#define STANDIN_SCRIPT_DEFAULT 0
#define STANDIN_SCRIPT_NONE 1
#define STANDIN_SCRIPT_INT 2
#define STANDIN_SCRIPT_UINT 3
#define STANDIN_SCRIPT_BOOL 4
#define STANDIN_SCRIPT_DOUBLE 5
#define STANDIN_SCRIPT_TEXT 6
#define STANDIN_SCRIPT_BYTES 7
#define STANDIN_SCRIPT_OBJECT 8
typedef struct standin_script {
  int32_t form;      // STANDIN_SCRIPT_*
  int64_t integer;   // INT, UINT (the bits), BOOL
  double real;       // DOUBLE
  const char* data;  // TEXT (UTF-8) and BYTES: `size` bytes
  int64_t size;
  const char* type_name;  // OBJECT
  const char* const* assignable;
  int32_t assignable_count;
  int32_t is_struct;
  const char* text;    // OBJECT: ToString(), or null
  void* const* items;  // OBJECT: handles (or null) of the children, `item_count` of them
  int32_t item_count;
  int32_t out_kind;
  const char* throw_type;  // null: no throw after the answer
  const char* throw_message;
  const char* keep_slot;  // null: keeps nothing
  int32_t keep_arg;       // the argument's position in the argument log; -1 the first holding a Python object
  const char* kept_slot;  // null: answers no kept object
} standin_script;
STANDIN_CONTROL_API void standin_set_script(const char* type, const char* member, const standin_script* script);
STANDIN_CONTROL_API void standin_clear_script(const char* type, const char* member);
// Clears every script and every value the setters stored.
STANDIN_CONTROL_API void standin_clear_scripts(void);

// Object store. `text` may be null (ToString gives the type name); `assignable` holds
// `assignable_count` base class and interface full names. Returns the new handle.
STANDIN_CONTROL_API void* standin_new_object(const char* type_name, const char* const* assignable,
                                             int32_t assignable_count, int32_t is_struct, const char* text,
                                             int32_t has_hash, int32_t hash, int64_t value);
// Releases a handle (the same as the FreeInstance delegate, without a call log entry).
STANDIN_CONTROL_API void standin_release_handle(void* handle);
// Run-time type name of a live handle, or null (and a ledger fault) when it is not live.
STANDIN_CONTROL_API const char* standin_type_name_of(void* handle);
STANDIN_CONTROL_API uint64_t standin_type_key_of(const char* type_name);
STANDIN_CONTROL_API int32_t standin_is_live(void* handle);      // no ledger fault
STANDIN_CONTROL_API int32_t standin_is_disposed(void* handle);  // Dispose was called on it
STANDIN_CONTROL_API int64_t standin_live_handles(void);

// A view of a live object: 1 and `out` filled (strings valid until the object changes or is
// released; `assignable` names go to the sink), 0 when the handle is not live (no ledger fault).
typedef struct standin_object_view {
  const char* type_name;
  uint64_t type_key;
  int32_t is_struct;
  const char* text;
  int32_t has_hash;
  int32_t hash;
  int64_t value;
  int32_t item_count;
  int64_t byte_count;
} standin_object_view;
STANDIN_CONTROL_API int32_t standin_object_info(void* handle, standin_object_view* out, standin_text_sink assignable,
                                                void* ctx);

// Ledger faults: double or unknown releases, uses of handles that are not live, misuse that
// delegates detect (such as InitServices before every callback was registered).
STANDIN_CONTROL_API void standin_ledger_faults(standin_text_sink sink, void* ctx);
STANDIN_CONTROL_API void standin_clear_ledger_faults(void);

// Call log: one "Type.Member" entry per delegate call, in call order.
STANDIN_CONTROL_API void standin_call_log(standin_text_sink sink, void* ctx);
STANDIN_CONTROL_API void standin_clear_call_log(void);
STANDIN_CONTROL_API void standin_set_call_logging(int32_t on);

// The domain as the stand-in wrapper library recorded it. standin_domain_properties gives 0 when no
// wrapper library is loaded or no domain was initialised; standin_domain_name null then.
STANDIN_CONTROL_API int32_t standin_domain_properties(standin_pair_sink sink, void* ctx);
STANDIN_CONTROL_API const char* standin_domain_name(void);

// Callbacks registered through the ExchangeHost setters, by name, and whether InitServices found
// all of them in place.
STANDIN_CONTROL_API void standin_callbacks_registered(standin_flag_sink sink, void* ctx);
STANDIN_CONTROL_API int32_t standin_services_initialized(void);

#ifdef __cplusplus
}
#endif
