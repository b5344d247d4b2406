// Calls of the class-wrapper families, one header each: parameter traits (class_params.h), result
// traits (class_results.h), overloads, methods and groups (class_overloads.h), constructors
// (class_constructors.h), property accessors, static getters and the extra type init
// (class_accessors.h). Generated code names these templates with its host, slots, keyword lists and
// converters; it never touches a reference count. What a generated class source writes:
//
//   constexpr const char* kw_get_value_000[] = {"attribute_name", nullptr};
//   using ov_get_value_000 = PyWrpOverload<
//       PyHost_cs_77C7B26D_Feature, PyHost_cs_77C7B26D_Feature::slot_of("call_000_GetValue"), PyWrpInstance,
//       PyWrpRObject, kw_get_value_000, PyWrpPString>;
//   static_assert(std::is_same_v<ov_get_value_000::Sig, PyObject*(void*, const PyStringArg*)>);
//   constexpr auto wrpPy_mtfn_77C7B26D_Feature_000_get_value = &fn_method<ov_get_value_000>;
//   // its method-table row: {"get_value", <that function>, METH_FASTCALL | METH_KEYWORDS, nullptr}
//
//   // a group: each shared overload is exported in the tuple form and as its vectorcall twin
//   PyObject* wrpPy_htgn_77C7B26D_Feature_000_get_values(PyObject* self, PyObject* args, PyObject* kwargs,
//                                                        PyObject** error_out);
//   PyObject* wrpPy_htgn_77C7B26D_Feature_000_get_values_vc(PyObject* self, const PyWrpArgs& args,
//                                                           PyObject** error_out);
//   constexpr auto wrpPy_mgfn_77C7B26D_Feature_000_get_values = &fn_group<
//       nullptr, PyWrpCounts<2, 2>, &wrpPy_htgn_77C7B26D_Feature_000_get_values_vc, &ov_get_values_001::entry>;
//
//   // a property getter (ps_<p> over PyWrpSetter is its setter)
//   using pg_geometry = PyWrpGetter<
//       PyHost_cs_77C7B26D_Feature, PyHost_cs_77C7B26D_Feature::slot_of("get_Geometry"),
//       PyWrpRInterface<&wrpPy_conv_clr_to_py_C2BFFB20_IGeometry>>;
//   constexpr auto wrpPy_pafn_77C7B26D_Feature_000_get_geometry = &pg_geometry::get;
//
//   // constructors, then tp_init and tp_vectorcall of the type (the parameter counts, then the entries)
//   constexpr const char* kw_ct_001[] = {"srs", nullptr};
//   using ct_001 = PyWrpCtor<
//       PyHost_cs_FD833EDD_Extent, PyHost_cs_FD833EDD_Extent::slot_of("ctor_001_Extent"), kw_ct_001,
//       PyWrpPClass<&wrpPy_tyds_1DFB5993_SpatialReferenceSystem,
//                   &wrpPy_conv_py_to_clr_1DFB5993_SpatialReferenceSystem>>;
//   using wrpPy_tpsb_FD833EDD_Extent_tp_init_ctors = PyWrpInit<
//       &wrpPy_tyds_FD833EDD_Extent, PyWrpCounts<0, 1, 5>, &ct_000::entry, &ct_001::entry, &ct_002::entry>;
//
// Traits by model type (P: parameter, R: result; <conv> is the type's generated converter):
//   bool             P PyWrpPBool                        R PyWrpRBool
//   char             P PyWrpPChar                        R PyWrpRChar
//   int8..int32      P PyWrpPInt<int8_t.., &fn_conv_py_long_to_clr_int8..>
//                    R PyWrpRSigned<int8_t..>
//   uint8..uint32    P PyWrpPInt<uint8_t.., &fn_conv_py_ulong_to_clr_uint8..>
//                    R PyWrpRUnsigned<uint8_t..>
//   int64, uint64    P PyWrpPInt<int64_t, ..int64>, <uint64_t, ..uint64>
//                    R PyWrpRInt64, PyWrpRUInt64
//   float32, double  P PyWrpPFloat<float, &fn_conv_py_float_to_clr_float>, <double, .._double>
//                    R PyWrpRFloat, PyWrpRDouble
//   string, object   P PyWrpPString, PyWrpPObject          R PyWrpRObject
//   bytes            P PyWrpPBytes                       R PyWrpRObject
//   stream           P PyWrpPStream
//                    R PyWrpRCollection<&fn_conv_clr_absobj_to_py_absobj, &wrpPye_tyds_StreamWrapper>
//   class            P PyWrpPClass<&type, <conv>>        R PyWrpRHandle<<result conv>>
//                                                          (none: PyWrpRHandleAs<&type>)
//   value type       P PyWrpPRecord<<conv>>              R PyWrpRHandle<<result conv>>
//   interface        P PyWrpPRecord<<conv>>              R PyWrpRInterface<<result conv>>
//   enumeration      P PyWrpPEnum<T, <conv>> (T its underlying)
//                    R PyWrpRValue<T, &<result conv>>
//   Array:H          P PyWrpPRecord<wrpPygn_conv_py_to_clr_array_H>
//                    R PyWrpRHandleAs<&wrpPygn_tyds_H_ArrayWrapper>
//   List:H           P PyWrpPRecord<wrpPygn_conv_py_to_clr_list_H>
//   filled:List:H    P PyWrpPFilledList<wrpPygn_conv_py_to_clr_list_H> (a list, a wrapper or None)
//                    R PyWrpRCollection<&fn_conv_clr_btpobj_to_py_btpobj, &<generic type>>
//   Iterable:H etc.  P PyWrpPRecord<wrpPygn_conv_py_to_clr_iterable_H>
//                    R PyWrpRCollection<&fn_conv_clr_ifcimpl_to_py_ifcimpl_wps, &<generic type>>
//   datetime         P PyWrpPDateTime (the ticks word)   R PyWrpRDateTime (a two-word out record)
//   guid             P PyWrpPGuid (its 16-byte record)   R PyWrpRGuid (a 16-byte out record)
//   nullable:T       P PyWrpPNullable<P of T>            R PyWrpRNullable<T, &fn_result_..>
//                    (T a value type: R PyWrpRNullableHandle<<result conv>>)
//   capsule:FileAccess
//                    P PyWrpPCapsule<int32_t, &wrpPyl_convcaps_py_to_clr_8B64AC59_FileAccess>
//   capsule:Color    P PyWrpPColor                       R PyWrpRColor
//   capsule:PointF                                       R PyWrpRPointF
//   capsule:Font, TextureBrush, Graphics (in), Brush, Pen, GraphicsPath, Matrix, StringFormat (out)
//                    P PyWrpPCapsule<void*, &wrpPyl_convcaps_py_to_clr_<H>_<Name>>
//                    R PyWrpRCapsuleHandle<&wrpPyl_convcaps_clr_to_py_<H>_<Name>>
//   ref:T            P PyWrpPByRef<P of T, Out>, Out one of (a release slot comes after all parameters)
//                      PyWrpOutHandle<<result conv>>      class, value type (void** out; void** release)
//                      PyWrpOutInterface<<result conv>>   interface (PyObjectOutArg* out; void** release)
//                      PyWrpOutObject                     string, object (PyObject** out)
//                      PyWrpOutValue<T, &fn_result_..>    numbers, date/time, GUID (T* out)
// Mixed methods: the instance half is fn_method<Ov> (flags 3), the static half
// fn_static_method<State of its declaring type, Ov> (flags 35); both PyMethodDefs go to the extra
// type init as a PyWrpStaticMember. Static fields: a PyGetSetDef {name, &PyWrpStaticGetter<...>::get}.
#pragma once

#include "core/families/class_accessors.h"
#include "core/families/class_constructors.h"
#include "core/families/class_overloads.h"
#include "core/families/class_params.h"
#include "core/families/class_results.h"
