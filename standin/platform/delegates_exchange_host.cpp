// Delegates of Zorvik.WrpGen.Interop.ExchangeHost.
#include "standin/platform/standin_api.h"

#include <type_traits>

namespace {

// Stores the callbacks that Python-side code hands over and answers a few handle requests on
// behalf of the exchange host type. Each setter writes one slot of the shared record behind
// standin::callbacks(), and a later call replaces the earlier value. init_services must come after
// the setters, since it checks the slots and switches services_initialized on or off. The handle
// functions pass their argument through standin::require or standin::release, and get_type_name
// also needs the UTF-16 builder slot. The functions are published by name at the end, after
// compile-time checks of their signatures.
constexpr const char* kType = "Zorvik.WrpGen.Interop.ExchangeHost";

// Returns the run-time type name stored in the object as a UTF-16 string, or null when require
// rejects the handle or the string cannot be made.
std::u16string* get_type_name(zorvik::ClrHandle handle) {
  STANDIN_ENTER(kType, "GetTypeName", nullptr);
  standin::Object* obj = standin::require(handle);
  if (!obj) return nullptr;
  std::u16string* name = standin::make_u16(obj->type_name);
  // A null string is recorded as a fault only when the builder slot is empty, so a missing setter
  // call can be told apart from a builder that ran and gave nothing.
  if (!name && !standin::callbacks().u16_builder) standin::record_fault("GetTypeName: no UTF-16 builder registered");
  return name;
}

// Storing null is the same as not registering: init_services tests each slot against null and
// would list this setter as missing. The same holds for the setters below.
void set_exception_callback(zorvik::ExceptionCallback cb) {
  STANDIN_ENTER(kType, "SetExceptionCallback");
  standin::callbacks().exception = cb;
}

void set_catch_and_clear_callback(zorvik::CatchAndClearCallback cb) {
  STANDIN_ENTER(kType, "SetCatchAndClearErrorCallback");
  standin::callbacks().catch_and_clear = cb;
}

void set_u16_builder(zorvik::U16BufferBuilder cb) {
  STANDIN_ENTER(kType, "SetU16StrBuilderCallback");
  standin::callbacks().u16_builder = cb;
}

void set_str_builder(zorvik::PyStrBuilder cb) {
  STANDIN_ENTER(kType, "SetPyStrBuilderCallback");
  standin::callbacks().str_builder = cb;
}

void set_unraisable_str_builder(zorvik::PyStrBuilder cb) {
  STANDIN_ENTER(kType, "SetPyUnraisableStrBuilderCallback");
  standin::callbacks().unraisable_str_builder = cb;
}

void set_bytes_builder(zorvik::PyBytesBuilder cb) {
  STANDIN_ENTER(kType, "SetPyBytesBuilderCallback");
  standin::callbacks().bytes_builder = cb;
}

void set_obj_api(zorvik::CallbackTable table) {
  STANDIN_ENTER(kType, "SetPyObjApiCallbacks");
  standin::callbacks().obj_api = table;
}

void set_statics(zorvik::CallbackTableSet tables) {
  STANDIN_ENTER(kType, "SetPyStaticCallbacks");
  standin::callbacks().statics = tables;
}

void set_generics(zorvik::CallbackTableSet tables) {
  STANDIN_ENTER(kType, "SetPyGenericCallbacks");
  standin::callbacks().generics = tables;
}

// Both arguments are ignored; nothing is released here beyond what the entry macro does.
void free_pending_args(zorvik::VariantArg*, int32_t) { STANDIN_ENTER(kType, "FreePendingArgs"); }

void free_instance(zorvik::ClrHandle handle) {
  STANDIN_ENTER(kType, "FreeInstance");
  standin::release(handle);
}

// Checks that all nine callback slots are filled before marking the services as ready. It can be
// called again: a later call after the missing setters have run turns the flag on.
void init_services() {
  STANDIN_ENTER(kType, "InitServices");
  const auto& c = standin::callbacks();
  // Each row pairs the public name of a setter with the state of its slot, so the messages name
  // the call the host left out. A new required callback needs a row here.
  const std::pair<const char*, bool> required[] = {
      {"SetExceptionCallback", c.exception != nullptr},
      {"SetCatchAndClearErrorCallback", c.catch_and_clear != nullptr},
      {"SetU16StrBuilderCallback", c.u16_builder != nullptr},
      {"SetPyStrBuilderCallback", c.str_builder != nullptr},
      {"SetPyUnraisableStrBuilderCallback", c.unraisable_str_builder != nullptr},
      {"SetPyObjApiCallbacks", c.obj_api != nullptr},
      {"SetPyStaticCallbacks", c.statics != nullptr},
      {"SetPyGenericCallbacks", c.generics != nullptr},
      {"SetPyBytesBuilderCallback", c.bytes_builder != nullptr},
  };
  std::string missing;
  // Names are joined with a comma only between entries: with two empty slots the text reads
  // "SetExceptionCallback, SetPyBytesBuilderCallback".
  for (const auto& [name, set] : required)
    if (!set) missing += (missing.empty() ? "" : ", ") + std::string(name);
  if (!missing.empty()) {
    standin::record_fault("InitServices before " + missing);
    standin::callbacks().services_initialized = false;
    // The CLR error is raised only if the exception callback itself is registered. Without it, the
    // recorded fault and the cleared flag are the only signs of failure.
    if (c.exception) standin::raise_clr("System.InvalidOperationException", "Callbacks not registered: " + missing);
    return;
  }
  standin::callbacks().services_initialized = true;
}

// Copies the object, clears is_struct on the copy and returns a new handle for it. The source
// object keeps its own flag.
zorvik::ClrHandle box_stc_target(zorvik::ClrHandle handle) {
  STANDIN_ENTER(kType, "BoxStcTarget", nullptr);
  standin::Object* obj = standin::require(handle);
  if (!obj) return nullptr;
  standin::Object boxed = *obj;
  boxed.is_struct = false;
  return standin::clone_handle(boxed);
}

// The delegates are published under plain string names, so these checks tie each function to its
// declared delegate type. A changed parameter or return type stops the build here.
static_assert(std::is_same_v<decltype(&get_type_name), zorvik::DlgGetTypeName>);
static_assert(std::is_same_v<decltype(&set_exception_callback), zorvik::DlgSetExceptionCallback>);
static_assert(std::is_same_v<decltype(&set_catch_and_clear_callback), zorvik::DlgSetCatchAndClearErrorCallback>);
static_assert(std::is_same_v<decltype(&set_u16_builder), zorvik::DlgSetU16StrBuilderCallback>);
static_assert(std::is_same_v<decltype(&set_str_builder), zorvik::DlgSetPyStrBuilderCallback>);
static_assert(std::is_same_v<decltype(&set_unraisable_str_builder), zorvik::DlgSetPyUnraisableStrBuilderCallback>);
static_assert(std::is_same_v<decltype(&set_bytes_builder), zorvik::DlgSetPyBytesBuilderCallback>);
static_assert(std::is_same_v<decltype(&set_obj_api), zorvik::DlgSetPyObjApiCallbacks>);
static_assert(std::is_same_v<decltype(&set_statics), zorvik::DlgSetPyStaticCallbacks>);
static_assert(std::is_same_v<decltype(&set_generics), zorvik::DlgSetPyGenericCallbacks>);
static_assert(std::is_same_v<decltype(&free_pending_args), zorvik::DlgFreePendingArgs>);
static_assert(std::is_same_v<decltype(&free_instance), zorvik::DlgFreeInstance>);
static_assert(std::is_same_v<decltype(&init_services), zorvik::DlgInitServices>);
static_assert(std::is_same_v<decltype(&box_stc_target), zorvik::DlgBoxStcTarget>);

}  // namespace

STANDIN_DELEGATE(kType, "GetTypeName", &get_type_name);
STANDIN_DELEGATE(kType, "SetExceptionCallback", &set_exception_callback);
STANDIN_DELEGATE(kType, "SetCatchAndClearErrorCallback", &set_catch_and_clear_callback);
STANDIN_DELEGATE(kType, "SetU16StrBuilderCallback", &set_u16_builder);
STANDIN_DELEGATE(kType, "SetPyStrBuilderCallback", &set_str_builder);
STANDIN_DELEGATE(kType, "SetPyUnraisableStrBuilderCallback", &set_unraisable_str_builder);
STANDIN_DELEGATE(kType, "SetPyBytesBuilderCallback", &set_bytes_builder);
STANDIN_DELEGATE(kType, "SetPyObjApiCallbacks", &set_obj_api);
STANDIN_DELEGATE(kType, "SetPyStaticCallbacks", &set_statics);
STANDIN_DELEGATE(kType, "SetPyGenericCallbacks", &set_generics);
STANDIN_DELEGATE(kType, "FreePendingArgs", &free_pending_args);
STANDIN_DELEGATE(kType, "FreeInstance", &free_instance);
STANDIN_DELEGATE(kType, "InitServices", &init_services);
STANDIN_DELEGATE(kType, "BoxStcTarget", &box_stc_target);
