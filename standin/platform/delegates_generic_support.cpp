// Test support of the generic wrappers: stand-in collections made from element handles.
#include "standin/platform/generic_standin.h"

namespace {

constexpr const char* kType = "Zorvik.WrpGen.Generic.StandinSupport";

// NewCollection(type name, assignable names, count, element handles, count): a new collection
// object of that run-time type holding copies of the elements (null stays null).
void* new_collection(const char* type_name, const char* const* assignable, int32_t assignable_count, void* const* items,
                     int32_t count) {
  STANDIN_ENTER(kType, "NewCollection", nullptr);
  standin::Object obj;
  obj.type_name = type_name ? type_name : "System.Object";
  for (int32_t i = 0; i < assignable_count; ++i) obj.assignable.emplace_back(assignable[i]);
  for (int32_t i = 0; i < count; ++i) {
    standin::Object* child = items[i] ? standin::require(items[i]) : nullptr;
    if (items[i] && !child) {
      for (void* made : obj.items) standin::release(made);
      return nullptr;
    }
    obj.items.push_back(child ? standin::clone_handle(*child) : standin::generic::null_element());
  }
  return standin::new_handle(std::move(obj));
}

}  // namespace

STANDIN_DELEGATE(kType, "NewCollection", &new_collection);
