/*
 * Imports the sibling modules that this one depends on and copies function pointers from their
 * capsule tables into globals. PyShImport_ImportRefModule does the import and the version check;
 * wrpPyl_ciap_45DC25F3_gis runs it over kSiblings and fn_import_mossik_cast_result runs it for
 * zorvik.mossik. The interned identifiers must exist before either is called, and the globals may
 * be used only after both have returned 0. A failure returns -1 with an exception set and leaves
 * earlier copies in place.
 */
#include "core/startup/siblings.h"

#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"
#include "core/startup/version_object.h"

namespace zorvik {

const int32_t RefVer_quenby_09723943[4] = {24, 5, 3, 0};
const int32_t RefVer_sendor_C6067AD5[4] = {24, 5, 3, 0};
const int32_t RefVer_ravlo_37FB89B0[4] = {24, 5, 3, 0};
const int32_t RefVer_mossik_15FC0AB4[4] = {24, 5, 3, 0};

namespace {

// A version attribute of the expected layout, or null without an error set.
PyRef get_version_attr(PyObject* module, PyObject* name) {
  PyRef attr = PyRef::steal(PyObject_GetAttr(module, name));
  if (!attr) {
    // Dropped so the caller can raise an ImportError that names the module.
    PyErr_Clear();
    return attr;
  }
  // A value of another layout counts as missing, so PyShVersionAttr_Compare and
  // PyShVersionAttr_GetView get only attributes that passed this check.
  if (!PyShVersionAttr_HasLayout(attr.get())) return PyRef();
  return attr;
}

// Slots copied from one capsule table into globals.
struct SlotCopy {
  int slot;
  void** target;
};

struct CapsuleSpec {
  const char* name;
  SlotCopy copies[2];
  // How many of the two copies are used. An unlisted one has a null target, so a larger count
  // would write through null.
  int count;
};

// Lets globals of different types share one table; the slot number is then the sole link to the
// right signature.
template <typename F>
void** as_slot(F& global) {
  return reinterpret_cast<void**>(&global);
}

struct SiblingSpec {
  const char* module;
  const int32_t* referenced;
  const CapsuleSpec* capsules;
  int capsule_count;
};

// The slot is the position in the sibling's own table: 1 alone, as for Brush, skips slot 0.
const CapsuleSpec kQuenbyCapsules[] = {
    {"zorvik.quenby._C_APITV1_Color",
     {{0, as_slot(wrpPyl_convcaps_py_to_clr_52DA2AC5_Color)}, {1, as_slot(wrpPyl_convcaps_clr_to_py_52DA2AC5_Color)}},
     2},
    {"zorvik.quenby._C_APIT_Brush", {{1, as_slot(wrpPyl_convcaps_clr_to_py_318BC93D_Brush)}}, 1},
    {"zorvik.quenby._C_APIT_Pen", {{1, as_slot(wrpPyl_convcaps_clr_to_py_7C757331_Pen)}}, 1},
    {"zorvik.quenby.drawing2d._C_APIT_GraphicsPath",
     {{1, as_slot(wrpPyl_convcaps_clr_to_py_9FD5C346_GraphicsPath)}},
     1},
    {"zorvik.quenby.drawing2d._C_APIT_Matrix", {{1, as_slot(wrpPyl_convcaps_clr_to_py_7C71CA59_Matrix)}}, 1},
    {"zorvik.quenby._C_APITV1_PointF", {{1, as_slot(wrpPyl_convcaps_clr_to_py_EDE1485C_PointF)}}, 1},
    {"zorvik.quenby._C_APIT_Font",
     {{0, as_slot(wrpPyl_convcaps_py_to_clr_440538F9_Font)}, {1, as_slot(wrpPyl_convcaps_clr_to_py_440538F9_Font)}},
     2},
    {"zorvik.quenby._C_APIT_Graphics", {{0, as_slot(wrpPyl_convcaps_py_to_clr_5A729016_Graphics)}}, 1},
    {"zorvik.quenby._C_APIT_StringFormat", {{1, as_slot(wrpPyl_convcaps_clr_to_py_69488E53_StringFormat)}}, 1},
    {"zorvik.quenby._C_APIT_TextureBrush",
     {{0, as_slot(wrpPyl_convcaps_py_to_clr_8E29128D_TextureBrush)},
      {1, as_slot(wrpPyl_convcaps_clr_to_py_8E29128D_TextureBrush)}},
     2},
};

const CapsuleSpec kSendorCapsules[] = {
    {"zorvik.sendor._C_APIT_Object",
     {{1, as_slot(wrpPyl_convcaps_clr_to_py_359C4ED8_Object)}, {2, as_slot(wrpPyl_trancaps_py_to_clr_359C4ED8_Object)}},
     2},
    {"zorvik.sendor._C_APIT_Type",
     {{1, as_slot(wrpPyl_convcaps_clr_to_py_C08ECFAB_Type)}, {2, as_slot(wrpPyl_trancaps_py_to_clr_C08ECFAB_Type)}},
     2},
    {"zorvik.sendor._C_APIT_Enum", {{1, as_slot(wrpPyl_convcaps_clr_to_py_738AFABA_Enum)}}, 1},
};

const CapsuleSpec kRavloCapsules[] = {
    {"zorvik.ravlo._C_APIT_FileAccess", {{0, as_slot(wrpPyl_convcaps_py_to_clr_8B64AC59_FileAccess)}}, 1},
};

const SiblingSpec kSiblings[] = {
    {"zorvik.quenby", RefVer_quenby_09723943, kQuenbyCapsules, 10},
    {"zorvik.sendor", RefVer_sendor_C6067AD5, kSendorCapsules, 3},
    {"zorvik.ravlo", RefVer_ravlo_37FB89B0, kRavloCapsules, 1},
};

// The capsule counts in kSiblings are literals; adding a capsule without raising its count must
// not pass unnoticed.
static_assert(sizeof(kQuenbyCapsules) / sizeof(kQuenbyCapsules[0]) == 10, "quenby capsules");
static_assert(sizeof(kSendorCapsules) / sizeof(kSendorCapsules[0]) == 3, "sendor capsules");

}  // namespace

PyObject* PyShImport_ImportRefModule(const char* importer, const char* name, const int32_t* referenced) {
  PyRef module = PyRef::steal(PyImport_ImportModule(name));
  if (!module) return PyShlErr_DependencyImportError(name);

  PyRef version = get_version_attr(module.get(), PyWrpIdOwn_Version);
  if (!version) {
    PyErr_Format(PyExc_ImportError,
                 "Unable to import module dependencies. Cannot import the %s module. The %s module found does not "
                 "have 'VERSION' attribute to check version compatibility.",
                 name, name);
    return nullptr;
  }
  if (PyShVersionAttr_Compare(referenced, version.get()) == 1) {
    PyErr_Format(PyExc_ImportError,
                 "Unable to import module dependencies. Cannot import the %s module. The %s module found has a "
                 "version ('%U') that is lower than the referenced version of that module ('%i.%i.%i.%i').",
                 name, name, PyShVersionAttr_GetView(version.get()), referenced[0], referenced[1], referenced[2],
                 referenced[3]);
    return nullptr;
  }
  PyRef threshold = get_version_attr(module.get(), PyWrpIdOwn_BackwardCompatibilityThreshold);
  if (!threshold) {
    PyErr_Format(PyExc_ImportError,
                 "Unable to import module dependencies. Cannot import the %s module. The %s module found does not "
                 "have 'BACKWARD_COMPATIBILITY_THRESHOLD' attribute to check version compatibility.",
                 name, name);
    return nullptr;
  }
  if (PyShVersionAttr_Compare(referenced, threshold.get()) == -1) {
    PyErr_Format(PyExc_ImportError,
                 "Unable to import module dependencies. Cannot import the %s module. The installed version of the "
                 "module ('%U') is not compatible with the referenced vesion of the module ('%i.%i.%i.%i'). The "
                 "installed version of the module is not compatible with the module versions < '%U'. Update dendend "
                 "module '%s' to a latest version.",
                 name, PyShVersionAttr_GetView(version.get()), referenced[0], referenced[1], referenced[2],
                 referenced[3], PyShVersionAttr_GetView(threshold.get()), importer);
    return nullptr;
  }
  return module.release();
}

int wrpPyl_ciap_45DC25F3_gis() {
  for (const SiblingSpec& sibling : kSiblings) {
    PyRef module = PyRef::steal(PyShImport_ImportRefModule("zorvik.gis", sibling.module, sibling.referenced));
    if (!module) return -1;
    for (int c = 0; c < sibling.capsule_count; ++c) {
      const CapsuleSpec& capsule = sibling.capsules[c];
      // PyCapsule_Import compares the full dotted name with the one stored in the capsule. The
      // table carries no length, so the slot numbers must suit the sibling's layout.
      void* const* table = static_cast<void* const*>(PyCapsule_Import(capsule.name, 0));
      if (table == nullptr) {
        PyShlErr_CapsuleImportError(capsule.name);
        return -1;
      }
      // For _C_APIT_Brush, count is 1 and copies[0].slot is 1, so table[1] goes to
      // wrpPyl_convcaps_clr_to_py_318BC93D_Brush.
      for (int i = 0; i < capsule.count; ++i) *capsule.copies[i].target = table[capsule.copies[i].slot];
    }
  }
  return 0;
}

// Same check as for the other siblings, but one pointer from slot 0 is cast to its typed global
// instead of going through as_slot.
int fn_import_mossik_cast_result() {
  PyRef module = PyRef::steal(PyShImport_ImportRefModule("zorvik.gis", "zorvik.mossik", RefVer_mossik_15FC0AB4));
  if (!module) return -1;
  void* const* table = static_cast<void* const*>(PyCapsule_Import("zorvik.mossik._C_APIF", 0));
  if (table == nullptr) {
    PyShlErr_CapsuleImportError("zorvik.mossik._C_APIF");
    return -1;
  }
  PyShCastOpResult_New = reinterpret_cast<PyShCastOpResultNewFn>(table[0]);
  return 0;
}

}  // namespace zorvik
