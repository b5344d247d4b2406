// Sibling modules: version check on import, and the converters taken from their capsules
// (core/object/sibling_converters.h) filled in.
#pragma once

#include <Python.h>

#include <cstdint>

#include "core/object/sibling_converters.h"

namespace zorvik {

// Referenced versions of the siblings (major, minor, patch, sub).
extern const int32_t RefVer_quenby_09723943[4];
extern const int32_t RefVer_sendor_C6067AD5[4];
extern const int32_t RefVer_ravlo_37FB89B0[4];
extern const int32_t RefVer_mossik_15FC0AB4[4];

// Imports `name` and checks threshold <= referenced <= VERSION. New reference, or null with ImportError.
PyObject* PyShImport_ImportRefModule(const char* importer, const char* name, const int32_t* referenced);

// zorvik.quenby, zorvik.sendor, zorvik.ravlo and their 14 capsules. 0, or -1 with an exception set.
int wrpPyl_ciap_45DC25F3_gis();

// zorvik.mossik and "zorvik.mossik._C_APIF". 0, or -1 with an exception set.
int fn_import_mossik_cast_result();

}  // namespace zorvik
