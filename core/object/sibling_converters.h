// The converters of the sibling modules: the capsule slot signatures and the pointers that
// start-up fills from the capsules (core/startup/siblings.cpp).
#pragma once

#include <Python.h>

#include <cstdint>

namespace zorvik {

// Capsule slot signatures.
using PyShCapsPyToClr = int (*)(PyObject* obj, void* out);          // slot 0: "O&" converter
using PyShCapsClrToPy = PyObject* (*)(void* handle);                // slot 1: handle to object
using PyShCapsClrValueToPy = PyObject* (*)(const void* value);      // slot 1 of Color, PointF
using PyShCapsTranPyToClr = int (*)(PyObject* obj, void** handle);  // slot 2 of Object, Type
using PyShCastOpResultNewFn = PyObject* (*)(int32_t status, PyObject* obj);

extern PyShCapsPyToClr wrpPyl_convcaps_py_to_clr_52DA2AC5_Color;
extern PyShCapsClrValueToPy wrpPyl_convcaps_clr_to_py_52DA2AC5_Color;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_318BC93D_Brush;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_7C757331_Pen;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_9FD5C346_GraphicsPath;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_7C71CA59_Matrix;
extern PyShCapsClrValueToPy wrpPyl_convcaps_clr_to_py_EDE1485C_PointF;
extern PyShCapsPyToClr wrpPyl_convcaps_py_to_clr_440538F9_Font;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_440538F9_Font;
extern PyShCapsPyToClr wrpPyl_convcaps_py_to_clr_5A729016_Graphics;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_69488E53_StringFormat;
extern PyShCapsPyToClr wrpPyl_convcaps_py_to_clr_8E29128D_TextureBrush;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_8E29128D_TextureBrush;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_359C4ED8_Object;
extern PyShCapsTranPyToClr wrpPyl_trancaps_py_to_clr_359C4ED8_Object;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_C08ECFAB_Type;
extern PyShCapsTranPyToClr wrpPyl_trancaps_py_to_clr_C08ECFAB_Type;
extern PyShCapsClrToPy wrpPyl_convcaps_clr_to_py_738AFABA_Enum;
extern PyShCapsPyToClr wrpPyl_convcaps_py_to_clr_8B64AC59_FileAccess;

// Cast-result constructor from "zorvik.mossik._C_APIF"; the object is not taken over.
extern PyShCastOpResultNewFn PyShCastOpResult_New;

}  // namespace zorvik
