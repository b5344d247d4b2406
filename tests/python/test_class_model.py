"""Full entries of the class-wrapper families in the model: the one signature derivation
(WrappedType.delegates), the binding order, the validator's rules for full entries and what the
generator writes and refuses for them."""

import copy
import json
import os
import re
import shutil
import subprocess
import sys

import pytest

from support import MODEL, ROOT, VALIDATE

GENERATE = os.path.join(ROOT, "tools", "generate.py")

sys.path.insert(0, os.path.join(ROOT, "tools"))
import model as model_mod  # noqa: E402

S, O, A = "string", "object", "Array:F372CE9B"
IGEOMETRY = "Zorvik.Gis.Geometries.IGeometry"


def ov(params, result=None, **flags):
    entry = {"params": params}
    if result is not None:
        entry["result"] = result
    entry.update(flags)
    return entry


def meth(name, *overloads, **more):
    entry = {"name": name, "overloads": list(overloads)}
    entry.update(more)
    return entry


FEATURE_METHODS = [
    meth("GetValues", ov([["values_count", "int32"], ["default_value", O]], A, shared=True),
         ov([["values", A], ["default_value", O]], "int32")),
    meth("GetValue", ov([["attribute_name", S]], O)),
    meth("GetValuesList", ov([["attribute_name", S], ["separator", S], ["count", "int32"]], A)),
    meth("GetValueOrDefault", ov([["attribute_name", S], ["default_value", O]], O)),
    meth("SetValue", ov([["attribute_name", S], ["value", O]])),
    meth("IsValueNull", ov([["attribute_name", S]], "bool")),
    meth("SetValueNull", ov([["attribute_name", S]])),
    meth("UnsetValue", ov([["attribute_name", S]])),
    meth("IsValueSet", ov([["attribute_name", S]], "bool")),
    meth("CopyValues", ov([["input_feature", "Zorvik.Gis.Feature"]])),
    meth("GetValuesDump", ov([["default_value", O]], A)),
    meth("SetValues", ov([["values", A]], "int32")),
]
GEOMETRY = {"name": "Geometry", "type": IGEOMETRY, "set": True}

# Root entries in full, as the root types have them; merged over the model's gis.json.
ENTRIES = [
    {"name": "AttributeDataType", "kind": "enum", "wrapper_hash": "9FA08BCF", "interop_hash": "9FEAD1D0",
     "enum_members": [["INTEGER", 0], ["LONG", 1], ["GUID", 2], ["BOOLEAN", 3], ["DOUBLE", 4], ["DATE", 5],
                      ["TIME", 6], ["DATE_TIME", 7], ["STRING", 8]]},
    {"name": "AutoIds", "kind": "enum", "wrapper_hash": "92C1A108", "interop_hash": "92EB98DC",
     "enum_members": [["NONE", 0], ["NUMBER", 1], ["GUID", 2]]},
    {"name": "DynamicFeature", "kind": "class", "wrapper_hash": "0212C233", "interop_hash": "022C5186",
     "base": "Zorvik.Gis.Feature", "converters": [],
     "methods": [meth("GetValues", ov([["values", A], ["default_value", O]], "int32"),
                      inherited=[["Zorvik.Gis.Feature", 0]]),
                 meth("GetAsNode", ov([], "Zorvik.Gis.NodeLink"))]
     + [x for x in FEATURE_METHODS[1:] if x["name"] not in ("GetValuesList", "SetValue")],
     "properties": [GEOMETRY]},
    {"name": "Feature", "kind": "class", "wrapper_hash": "77C7B26D", "interop_hash": "77F1A941",
     "methods": FEATURE_METHODS, "properties": [GEOMETRY]},
    {"name": "FeatureAttribute", "kind": "class", "wrapper_hash": "3304A177", "interop_hash": "33BE87A2",
     "constructors": [ov([["name", S], ["data_type", "Zorvik.Gis.AttributeDataType"]]),
                      ov([["name", S], ["data_type", "Zorvik.Gis.AttributeDataType"], ["can_be_null", "bool"]])],
     "methods": [meth("Lock", ov([]))],
     "properties": [{"name": "Name", "type": S, "set": True},
                    {"name": "DataType", "type": "Zorvik.Gis.AttributeDataType", "set": True},
                    {"name": "TypeName", "type": S, "set": True}, {"name": "CanBeNull", "type": "bool", "set": True},
                    {"name": "CanBeUnset", "type": "bool", "set": True},
                    {"name": "DefaultValue", "type": O, "set": True},
                    {"name": "HasCustomDefaultValue", "type": "bool"},
                    {"name": "Width", "type": "nullable:int32", "set": True},
                    {"name": "Precision", "type": "nullable:int32", "set": True},
                    {"name": "IsLocked", "type": "bool"}]},
    {"name": "FeatureStyle", "kind": "class", "wrapper_hash": "0016C0D3", "interop_hash": "009031DA",
     "marks": {"both": ["Zorvik.Gis.IFeatureStyle"]}, "converters": [],
     "static_fields": [{"name": "Null", "type": "Zorvik.Gis.IFeatureStyle"}]},
    {"name": "GeoConvert", "kind": "static_class", "wrapper_hash": "B17869BA", "interop_hash": "B1525751",
     "methods": [meth("AsPointText",
                      ov([["latitude", "double"], ["longitude", "double"], ["format", "Zorvik.Gis.PointFormats"]], S,
                         static=True),
                      ov([["point", "Zorvik.Gis.Geometries.IPoint"], ["format", "Zorvik.Gis.PointFormats"]], S,
                         static=True)),
                 meth("ParsePointText", ov([["text", S]], "Zorvik.Gis.Geometries.IPoint", static=True)),
                 meth("TryParsePointText", ov([["text", S], ["point", "ref:Zorvik.Gis.Geometries.IPoint"]], "bool",
                                              static=True))]},
    {"name": "IFeatureStyle", "kind": "interface", "wrapper_hash": "E94B8070", "interop_hash": "E9552F1D"},
    {"name": "PointFormats", "kind": "enum", "wrapper_hash": "A774C4D5", "interop_hash": "A7EE35DC",
     "converters": ["arg"], "enum_members": [["DECIMAL_DEGREES", 0], ["MGRS", 4]]},
]


def run(*args):
    return subprocess.run([sys.executable] + list(args), capture_output=True, text=True)


def write_root(path, entries):
    """gis.json of the model copy at `path` with `entries` in place of (or beside) its own."""
    f = path / "gis.json"
    data = json.loads(f.read_text())
    by_name = {t["name"]: t for t in data["types"]}
    for entry in entries:
        by_name[entry["name"]] = entry
    data["types"] = sorted(by_name.values(), key=lambda t: t["name"].encode("utf-16-be"))
    data["ready_first"] = ["_IterableWrapper", "_IDisposableWrapper"]
    f.write_text(json.dumps(data, indent=1))


def entry(name, entries=ENTRIES):
    return next(e for e in entries if e["name"] == name)


@pytest.fixture
def full_model(tmp_path):
    path = tmp_path / "model"
    shutil.copytree(MODEL, path)
    write_root(path, ENTRIES)
    return path


def load(path):
    return model_mod.Model(str(path))


def test_full_entries_are_valid(full_model):
    r = run(VALIDATE, "--model", str(full_model))
    assert r.returncode == 0, r.stderr


@pytest.mark.parametrize("full_name, delegate, ret, args", [
    # a shared overload with an Array result, its group sibling with an int32 result
    ("Zorvik.Gis.Feature", "call_000_GetValues", "void*", ["void*", "int32_t", "VariantArg*"]),
    ("Zorvik.Gis.Feature", "call_001_GetValues", "int32_t", ["void*", "VariantArg*", "VariantArg*"]),
    ("Zorvik.Gis.Feature", "call_000_GetValue", "PyObject*", ["void*", "const PyStringArg*"]),
    ("Zorvik.Gis.Feature", "call_000_CopyValues", "void", ["void*", "void*"]),
    # interface property: an out record to read, a record to write
    ("Zorvik.Gis.Feature", "get_Geometry", "void", ["void*", "PyObjectOutArg*"]),
    ("Zorvik.Gis.Feature", "set_Geometry", "void", ["void*", "VariantArg*"]),
    # constructors: an enumeration by its underlying type, bool as a byte
    ("Zorvik.Gis.FeatureAttribute", "ctor_001_FeatureAttribute", "void*",
     ["const PyStringArg*", "int32_t", "uint8_t"]),
    ("Zorvik.Gis.FeatureAttribute", "get_DataType", "int32_t", ["void*"]),
    ("Zorvik.Gis.FeatureAttribute", "get_Width", "int32_t", ["void*", "int32_t*"]),
    ("Zorvik.Gis.FeatureAttribute", "set_Width", "void", ["void*", "int32_t", "int32_t"]),
    ("Zorvik.Gis.FeatureAttribute", "call_000_Lock", "void", ["void*"]),
    # static members: no handle
    ("Zorvik.Gis.FeatureStyle", "getsa_Null", "void", ["PyObjectOutArg*"]),
    ("Zorvik.Gis.GeoConvert", "call_000_AsPointText", "PyObject*", ["double", "double", "int32_t"]),
    ("Zorvik.Gis.GeoConvert", "call_001_AsPointText", "PyObject*", ["VariantArg*", "int32_t"]),
    ("Zorvik.Gis.GeoConvert", "call_000_ParsePointText", "void", ["const PyStringArg*", "PyObjectOutArg*"]),
    ("Zorvik.Gis.DynamicFeature", "call_000_GetAsNode", "void*", ["void*"]),
    # built-ins of the kinds
    ("Zorvik.Gis.Feature", "btp_CastAs", "int32_t", ["void*", "void**"]),
    ("Zorvik.Gis.IFeatureStyle", "btp_IsAssignable", "int32_t", ["const VariantArg*"]),
    ("Zorvik.Gis.AutoIds", "btp_AsUniEnum", "int32_t", ["int32_t", "void**"]),
    ("Zorvik.Gis.AutoIds", "btp_CastTo", "int32_t", ["const VariantArg*", "int32_t*"]),
])
def test_delegate_signatures(full_model, full_name, delegate, ret, args):
    t = load(full_model).wrapped[full_name]
    found = {d.name: d for d in t.delegates()}
    assert found[delegate] == model_mod.Delegate(delegate, ret, args)


@pytest.mark.parametrize("text, param, result", [
    ("float32", ["float"], ("float", [])),
    ("char", ["uint16_t"], ("uint16_t", [])),
    ("uint64", ["uint64_t"], ("uint64_t", [])),
    ("bytes", ["PyBytesArg*"], ("PyObject*", [])),
    ("stream", ["VariantArg*"], ("void", ["PyCollectionArg*"])),
    ("Iterable:EED2800E", ["VariantArg*"], ("void", ["PyCollectionArg*"])),
    ("List:CBE911FC", ["VariantArg*"], ("void", ["PyCollectionArg*"])),
    ("Array:C3CCC160", ["VariantArg*"], ("void*", [])),
    ("nullable:double", ["int32_t", "double"], ("double", ["int32_t*"])),
    ("Zorvik.Gis.Common.Coordinate", ["VariantArg*"], ("void*", [])),
])
def test_member_type_forms(full_model, text, param, result):
    m = load(full_model)
    t = model_mod.MemberType(text, "test")
    assert t.c_param(m) == param
    assert t.c_result(m) == result


def test_by_reference_parameter_form(full_model):
    """Input record, then the out record of an interface; its release slot comes after all
    parameters of the overload."""
    m = load(full_model)
    point = model_mod.MemberType("ref:Zorvik.Gis.Geometries.IPoint", "test")
    assert point.c_param(m) == ["VariantArg*", "PyObjectOutArg*"] and point.c_ref_release(m) == ["void**"]
    assert model_mod.MemberType("ref:string", "test").c_param(m) == ["const PyStringArg*", "PyObject**"]
    assert model_mod.MemberType("ref:string", "test").c_ref_release(m) == []
    o = model_mod.Overload(0, {"params": [["p", "ref:Zorvik.Gis.Geometries.IPoint"], ["n", "ref:int32"]]}, "test")
    assert o.c_args(m) == ["VariantArg*", "PyObjectOutArg*", "int32_t", "int32_t*", "void**"]


def test_derived_names(full_model):
    m = load(full_model)
    feature = m.wrapped["Zorvik.Gis.Feature"]
    dynamic = m.wrapped["Zorvik.Gis.DynamicFeature"]
    get_values = feature.methods[0]
    assert (get_values.is_group, get_values.flags, get_values.symbol) == \
        (True, 3, "wrpPy_mgfn_77C7B26D_Feature_000_get_values")
    assert [get_values.shared_symbol(o) for o in get_values.overloads if o.shared] == \
        ["wrpPy_htgn_77C7B26D_Feature_000_get_values"]
    # a group of one own overload and one inherited
    assert dynamic.methods[0].is_group and dynamic.method_named("get_as_node").flags == 4
    lock = m.wrapped["Zorvik.Gis.FeatureAttribute"].methods[0]
    assert (lock.is_group, lock.flags, lock.symbol) == (False, 4, "wrpPy_mtfn_3304A177_FeatureAttribute_000_lock")
    geo = m.wrapped["Zorvik.Gis.GeoConvert"]
    assert [(x.python_name, x.flags) for x in geo.methods] == [("as_point_text", 35), ("parse_point_text", 35),
                                                              ("try_parse_point_text", 35)]
    style = m.wrapped["Zorvik.Gis.FeatureStyle"]
    field = style.static_fields[0]
    assert (field.python_name, field.definition, field.getter, style.has_extra_init) == \
        ("null", "wrpPy_sgsf_0016C0D3_FeatureStyle_000_null", "wrpPy_spvg_0016C0D3_FeatureStyle_000_get_null", True)
    assert style.method_table_names() == ["get_type", "_type_of", "_cast_to", "_cast_from", "_reinterpret_obj",
                                          "_cast_as", "_is_assignable"]
    width = m.wrapped["Zorvik.Gis.FeatureAttribute"].properties[7]
    assert (width.getter, width.setter) == ("wrpPy_pafn_3304A177_FeatureAttribute_000_get_width",
                                            "wrpPy_pafn_3304A177_FeatureAttribute_000_set_width")


def test_binding_order_of_a_derived_type(full_model):
    """Inherited overloads bind nothing; redeclared members bind on the derived host."""
    t = load(full_model).wrapped["Zorvik.Gis.DynamicFeature"]
    assert t.binding_order() == [
        "call_000_GetValues", "call_000_GetAsNode", "call_000_GetValue", "call_000_GetValueOrDefault",
        "call_000_IsValueNull", "call_000_SetValueNull", "call_000_UnsetValue", "call_000_IsValueSet",
        "call_000_CopyValues", "call_000_GetValuesDump", "call_000_SetValues", "get_Geometry", "set_Geometry",
        "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"]


def edit(name, change):
    def apply(entries):
        change(entry(name, entries))
    return apply


def move_group_last(e):
    e["methods"].append(e["methods"].pop(0))


def extra_entry(e):
    return lambda entries: entries.append(e)


@pytest.mark.parametrize("change, expected", [
    (edit("Feature", move_group_last), ["gis.json: Feature: method GetValues: a group after a single method",
                                        "Zorvik.Gis.Feature: binding order ['call_000_GetValue', "]),
    (edit("DynamicFeature", lambda e: e.update(state_chain=[])),
     ["DynamicFeature: state chain lacks Zorvik.Gis.Feature (its base)"]),
    (edit("DynamicFeature", lambda e: e["methods"][0].update(inherited=[["Zorvik.Gis.Feature", 1]])),
     ["DynamicFeature: method GetValues: Zorvik.Gis.Feature has no shared overload 001 of GetValues"]),
    (edit("FeatureAttribute", lambda e: e["methods"][0].update(inherited=[["Zorvik.Gis.Feature", 0]])),
     ["FeatureAttribute: method Lock: inherited Zorvik.Gis.Feature is not an ancestor"]),
    (edit("Feature", lambda e: e["methods"][0]["overloads"][0].update(static=True)),
     ["overload 000: a shared overload of a mixed method is an instance overload",
      "DynamicFeature: method GetValues: inherited shared overload 000 of Zorvik.Gis.Feature is static"]),
    (edit("GeoConvert", lambda e: e["methods"][1]["overloads"][0].update(shared=True)), []),
    (extra_entry({"name": "Sample", "kind": "enum", "wrapper_hash": "0123ABCD", "interop_hash": "0123ABCE",
                  "minimal": True}), ["Sample: an enumeration needs a full entry (its members)"]),
    (edit("AutoIds", lambda e: e["enum_members"].append(["HUGE", 2 ** 31])),
     ["AutoIds: member HUGE = 2147483648 does not fit int32"]),
    (edit("AutoIds", lambda e: e.update(underlying="uint8", enum_members=[["NONE", -1]])),
     ["member NONE = -1 does not fit uint8"]),
    (edit("Feature", lambda e: e["properties"].append({"name": "GetValue", "type": "int32"})),
     ["Feature: Python names repeat: get_value"]),
    # "type" is no name of the method table ("get_type" is)
    (extra_entry({"name": "Sample", "kind": "class", "wrapper_hash": "0123ABCD", "interop_hash": "0123ABCE",
                  "properties": [{"name": "Type", "type": "int32"}]}), []),
    (edit("Feature", lambda e: e["methods"][1]["overloads"][0].update(result="Zorvik.Gis.Nowhere")),
     ["GetValue: overload 000: result: type Zorvik.Gis.Nowhere is not in the model"]),
    (edit("Feature", lambda e: e["methods"][1]["overloads"][0].update(result="List:77F1A941")),
     ["no generic type _ListWrapper_77F1A941"]),
    (edit("Feature", lambda e: e["methods"][1]["overloads"][0]["params"][0].__setitem__(1, "Iterable:77F1A941")),
     ["no iterable argument converter of 77F1A941"]),
    (edit("DynamicFeature", lambda e: e["methods"][1]["overloads"][0]["params"].append(
        ["node", "Zorvik.Gis.DynamicFeature"])), ["DynamicFeature has no argument converter"]),
    (edit("FeatureStyle", lambda e: e.update(marks={"both": ["Zorvik.Gis.Feature"]})),
     ["FeatureStyle: additional mark Zorvik.Gis.Feature is no interface wrapper type"]),
    (edit("FeatureStyle", lambda e: e.update(marks={"both": ["_IterableWrapper_A2577A3F"]})),
     ["mark _IterableWrapper_A2577A3F is foreign but not in gis.json's ready_first"]),
    (edit("FeatureStyle", lambda e: e.update(state_chain=["Iterable:0123ABCD"])),
     ["state chain link Iterable:0123ABCD has no validity query"]),
    (edit("FeatureStyle", lambda e: e.update(disposable=True)),
     ["a context manager without the _IDisposableWrapper mark"]),
    # the chain follows from the entry; a stored one must still hold what the rule requires, and
    # only departs from the rule's (an order, an extra link)
    (edit("FeatureStyle", lambda e: e.update(iterable="77F1A941")), []),
    (edit("FeatureStyle", lambda e: e.update(iterable="62BB5C86", state_chain=["interop:idisposable"])),
     ["state chain lacks Iterable:62BB5C86 (the host of its __iter__)"]),
    (edit("FeatureStyle", lambda e: e.update(iterable="62BB5C86", state_chain=["Iterable:62BB5C86"])),
     ["FeatureStyle: state_chain is the chain the rule gives (drop it)"]),
    (edit("DynamicFeature", lambda e: e.update(state_chain=["Zorvik.Gis.Feature", "interop:idisposable"])), []),
    (extra_entry({"name": "Sample", "kind": "class", "wrapper_hash": "0123ABCD", "interop_hash": "0123ABCE",
                  "minimal": True, "base": "Zorvik.Gis.IFeatureStyle"}),
     ["Sample: base Zorvik.Gis.IFeatureStyle of a class is a interface"]),
    (edit("GeoConvert", lambda e: e.update(converters=["arg"])), ["a static class has no converters"]),
    (edit("GeoConvert", lambda e: e["methods"][1]["overloads"][0].update(static=False)),
     ["method ParsePointText: a static class has static methods only"]),
    (edit("IFeatureStyle", lambda e: e.update(base="Zorvik.Gis.Feature")),
     ["base Zorvik.Gis.Feature of a interface is a class", "an interface holds base"]),
    (edit("FeatureAttribute", lambda e: e["properties"][0].update(type="decimal")),
     ["property Name: decimal has no delegate form yet"]),
    (extra_entry({"name": "Extent", "kind": "class", "wrapper_hash": "FD833EDD", "interop_hash": "FD1D736E",
                  "methods": [meth("Normalize", ov([]))]}),
     ["Zorvik.Gis.Extent: binding order ['call_000_Normalize', 'btp_TypeOf',"]),
])
def test_validator_rejects_full_entry_faults(tmp_path, change, expected):
    path = tmp_path / "model"
    shutil.copytree(MODEL, path)
    entries = copy.deepcopy(ENTRIES)
    change(entries)
    write_root(path, entries)
    r = run(VALIDATE, "--model", str(path))
    if not expected:
        assert r.returncode == 0, r.stderr
    for text in expected:
        assert r.returncode == 1
        assert text in r.stderr, r.stderr


@pytest.mark.parametrize("change, expected", [
    (edit("Feature", lambda e: e["methods"][0]["overloads"][0].update(shared="yes")), "'shared' is not true or false"),
    (edit("Feature", lambda e: e["methods"][1]["overloads"][0].update(params=[["attribute_name"]])),
     "parameter ['attribute_name'] is not [keyword, type]"),
    (edit("Feature", lambda e: e["methods"][1]["overloads"][0].update(result="Array:xyz")), "unknown type 'Array:xyz'"),
    (edit("Feature", lambda e: e["methods"][1].update(inherited=[["Zorvik.Gis.Feature", "0"]])),
     "is not [declaring type, shared index]"),
    (edit("FeatureStyle", lambda e: e.update(marks={"both": ["_IterableWrapper"], "implicit": []})),
     "marks hold both or additional and implicit"),
    (edit("AutoIds", lambda e: e.update(underlying="int16")), "underlying type 'int16' is none of"),
    (edit("Feature", lambda e: e["properties"][0].update(settable=True)), "unknown keys settable"),
    (edit("FeatureAttribute", lambda e: e["constructors"][0].pop("params")),
     "type FeatureAttribute: constructor: overload 000: missing 'params'"),
])
def test_loader_refuses_malformed_full_entries(tmp_path, change, expected):
    path = tmp_path / "model"
    shutil.copytree(MODEL, path)
    entries = copy.deepcopy(ENTRIES)
    change(entries)
    write_root(path, entries)
    r = run(VALIDATE, "--model", str(path))
    assert r.returncode == 1
    assert expected in r.stderr, r.stderr


def at(name, change):
    """A change of the entry `name` of the namespace file."""
    return lambda data: change(next(t for t in data["types"] if t["name"] == name))


def sample(indexer):
    return lambda data: data["types"].append({"name": "Sample", "kind": "class", "wrapper_hash": "0123ABCD",
                                              "interop_hash": "0123ABCE", "indexer": indexer})


FEATURE_STYLE_ORDER = ["getsa_Null", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs",
                       "btp_IsAssignable"]


# Every key whose omission means a fixed value, stored with that value.
@pytest.mark.parametrize("file, change, expected", [
    ("gis.json", lambda d: d.update(property_deletion="ValueError"),
     'gis.json: property_deletion is the default "ValueError" (drop it)'),
    ("epsg.json", lambda d: d.update(ready_first=[]), "epsg.json: ready_first is the default [] (drop it)"),
    ("gis.json", at("Feature", lambda e: e.update(converters=["arg", "result"])),
     'gis.json: Feature: converters is the default ["arg", "result"] of kind class (drop it)'),
    ("gis.json", at("IFeatureStyle", lambda e: e.update(converters=["result", "arg"])),
     'gis.json: IFeatureStyle: converters is the default ["result", "arg"] of kind interface (drop it)'),
    ("gis.json", at("AutoIds", lambda e: e.update(converters=["arg", "result"])),
     'AutoIds: converters is the default ["arg", "result"] of kind enum (drop it)'),
    ("gis.json", at("GeoConvert", lambda e: e.update(converters=[])),
     "gis.json: GeoConvert: converters is the default [] of kind static_class (drop it)"),
    ("gis.json", at("AutoIds", lambda e: e.update(flags=False)), "gis.json: AutoIds: flags is the default false"),
    ("gis.json", at("AutoIds", lambda e: e.update(underlying="int32")),
     'gis.json: AutoIds: underlying is the default "int32" (drop it)'),
    ("gis.json", at("IFeatureStyle", lambda e: e.update(minimal=False)), "IFeatureStyle: minimal is the default false"),
    ("gis.json", at("Feature", lambda e: e.update(base=None)), "gis.json: Feature: base is the default null"),
    ("gis.json", at("IFeatureStyle", lambda e: e.update(marks={})), "IFeatureStyle: marks is the default {}"),
    ("gis.json", at("FeatureStyle", lambda e: e.update(marks={"additional": ["Zorvik.Gis.IFeatureStyle"],
                                                              "implicit": []})),
     "gis.json: FeatureStyle: marks: implicit is the default [] (drop it)"),
    ("gis.json", at("Feature", lambda e: e.update(disposable=False, constructors=[], static_fields=[], indexer=None,
                                                  read_only_list=None, read_only_collection=None)),
     ["Feature: disposable is the default false", "Feature: constructors is the default []",
      "Feature: static_fields is the default []", "Feature: indexer is the default null",
      "Feature: read_only_list is the default null", "Feature: read_only_collection is the default null"]),
    ("gis.json", at("IFeatureStyle", lambda e: e.update(methods=[], properties=[])),
     ["IFeatureStyle: methods is the default []", "IFeatureStyle: properties is the default []"]),
    ("gis.json", at("AttributeDataType", lambda e: e.update(enum_members=[])),
     "AttributeDataType: enum_members is the default []"),
    ("gis.json", at("Feature", lambda e: e["methods"][1].update(inherited=[], static_from=None, python_name="get_value")),
     ["Feature: method GetValue: inherited is the default []", "Feature: method GetValue: static_from is the default null",
      'gis.json: Feature: method GetValue: python_name "get_value" is the rule\'s (drop it)']),
    ("gis.json", at("DynamicFeature", lambda e: e["methods"][0].update(overloads=[])),
     "DynamicFeature: method GetValues: overloads is the default []"),
    ("gis.json", at("Feature", lambda e: e["methods"][1]["overloads"][0].update(static=False, shared=False)),
     ["gis.json: Feature: method GetValue: overload 000: static is the default false (drop it)",
      "Feature: method GetValue: overload 000: shared is the default false"]),
    ("gis.json", at("Feature", lambda e: e["methods"][4]["overloads"][0].update(result=None)),
     "Feature: method SetValue: overload 000: result is the default null"),
    ("gis.json", at("FeatureAttribute", lambda e: e["properties"][6].update(set=False,
                                                                            python_name="has_custom_default_value")),
     ["FeatureAttribute: property HasCustomDefaultValue: set is the default false",
      'FeatureAttribute: property HasCustomDefaultValue: python_name "has_custom_default_value" is the rule\'s']),
    ("gis.json", at("FeatureStyle", lambda e: e["static_fields"][0].update(constant=False, python_name="null")),
     ["FeatureStyle: static field Null: constant is the default false",
      'FeatureStyle: static field Null: python_name "null" is the rule\'s']),
    ("gis.json", sample({"element": "double", "reads": True, "assigns": None, "slots_of": None}),
     ["gis.json: Sample: indexer: assigns is the default null", "Sample: indexer: slots_of is the default null"]),
    ("gis.json", sample({"element": "Zorvik.Gis.Feature", "reads": False, "assigns": "infinite"}),
     "Sample: indexer: reads is the default false"),
    ("gis.json", at("FeatureStyle", lambda e: e.update(binding_order=FEATURE_STYLE_ORDER)),
     "gis.json: FeatureStyle: binding_order is the order the rule gives (drop it)"),
])
def test_validator_refuses_stored_defaults(full_model, file, change, expected):
    path = full_model / file
    data = json.loads(path.read_text())
    change(data)
    path.write_text(json.dumps(data))
    r = run(VALIDATE, "--model", str(full_model))
    assert r.returncode == 1
    for text in [expected] if isinstance(expected, str) else expected:
        assert text in r.stderr, r.stderr


def test_a_binding_order_that_departs_from_the_rule_stays(full_model):
    path = full_model / "gis.json"
    data = json.loads(path.read_text())
    at("FeatureStyle", lambda e: e.update(binding_order=FEATURE_STYLE_ORDER[1:] + FEATURE_STYLE_ORDER[:1]))(data)
    path.write_text(json.dumps(data))
    r = run(VALIDATE, "--model", str(full_model))
    assert r.returncode == 0, r.stderr
    assert load(full_model).wrapped["Zorvik.Gis.FeatureStyle"].binding_order()[0] == "btp_TypeOf"


def test_generated_sources_of_full_entries(full_model, tmp_path):
    out = tmp_path / "out"
    r = run(GENERATE, "--model", str(full_model), "--out", str(out))
    assert r.returncode == 0, r.stderr
    gis = out / "generated" / "gis"
    header = (gis / "gis.h").read_text()
    # what other sources call: the shared overload, the extra init, the enum pointer and converters
    for declaration in ["PyObject* wrpPy_htgn_77C7B26D_Feature_000_get_values(",
                        "int wrpPy_eypi_0016C0D3_FeatureStyle();", "extern PyObject* wrpPy_tyds_92C1A108_AutoIds;",
                        "PyObject* wrpPy_conv_clr_to_py_92C1A108_AutoIds(int32_t value);",
                        "int wrpPy_conv_py_to_clr_A774C4D5_PointFormats(PyObject* obj, void* target);"]:
        assert declaration in header
    assert "wrpPy_conv_clr_to_py_A774C4D5_PointFormats" not in header  # argument converter only
    assert "wrpPy_conv_py_to_clr_0212C233_DynamicFeature" not in header  # no converters
    dynamic = (gis / "DynamicFeature.cpp").read_text()
    # own overload first, then the base's shared one (its vectorcall twin); the chain after the own host
    assert "&fn_group<\n    nullptr, PyWrpCounts<2, 2>, &ov_get_values_000::entry, " \
        "&wrpPy_htgn_77C7B26D_Feature_000_get_values_vc>" in dynamic
    assert "&wrpPy_bltp_77C7B26D_Feature_is_not_valid" in dynamic
    assert ".tp_base = &wrpPy_tyds_77C7B26D_Feature," in dynamic
    assert "static_assert(std::is_same_v<ov_get_values_000::Sig, int32_t(void*, VariantArg*, VariantArg*)>);" \
        in dynamic
    table = dynamic[dynamic.index("wrpPy_tymd_0212C233_DynamicFeature[] = "):dynamic.index("kPyWrpGetTypeMethod")]
    rows = re.findall(r'\{\s*"(\w+)"', table)
    assert rows == ["get_values", "get_as_node", "get_value", "get_value_or_default", "is_value_null",
                    "set_value_null", "unset_value", "is_value_set", "copy_values", "get_values_dump", "set_values"]
    attribute = (gis / "FeatureAttribute.cpp").read_text()
    assert "PyWrpInit<\n    &wrpPy_tyds_3304A177_FeatureAttribute, PyWrpCounts<2, 3>, &ct_000::entry, &ct_001::entry>" \
        in attribute
    assert ".tp_vectorcall = wrpPy_tpsb_3304A177_FeatureAttribute_tp_init_ctors::tp_vectorcall," in attribute
    module = re.sub(r"\s+", " ", (gis / "gis_module.cpp").read_text()).replace("{ ", "{")  # rows may wrap
    assert "PyTypeObject* const kReadyFirst[2] = {&wrpPye_tyds_IterableWrapper, &wrpPye_tyds_IDisposableWrapper};" \
        in module
    assert ('{&wrpPy_tyds_0016C0D3_FeatureStyle, u"Zorvik.Gis.FeatureStyle", "FeatureStyle", false, '
            'kIfcs_FeatureStyle, 1, kIfcs_FeatureStyle, 1, wrpPy_eypi_0016C0D3_FeatureStyle},') in module
    assert '{wrpPy_eypi_92C1A108_AutoIds, "AutoIds", "zorvik.gis.AutoIds"},' in module
    # the by-reference parameter: its input record, then the out record and the out handle
    geo = re.sub(r"\s+", " ", (gis / "GeoConvert.cpp").read_text())
    assert "static_assert(std::is_same_v< ov_try_parse_point_text_000::Sig, uint8_t(const PyStringArg*, " \
           "VariantArg*, PyObjectOutArg*, void**)>);" in geo
    style = (gis / "FeatureStyle.cpp").read_text()
    assert '{"null", &wrpPy_sgsf_0016C0D3_FeatureStyle_000_null, nullptr, nullptr},' in style


def test_generator_refuses_what_the_families_lack(tmp_path):
    path = tmp_path / "model"
    shutil.copytree(MODEL, path)
    sample = {"name": "Sample", "kind": "class", "wrapper_hash": "0123ABCD", "interop_hash": "0123ABCE",
              "indexer": {"element": "double", "reads": True, "assigns": "infinite"}}
    write_root(path, ENTRIES + [sample])
    assert run(VALIDATE, "--model", str(path)).returncode == 0
    out = tmp_path / "out"
    r = run(GENERATE, "--model", str(path), "--out", str(out))
    assert r.returncode == 1
    assert "Zorvik.Gis.Sample: an indexer of double that assigns cannot be generated yet" in r.stderr
    assert not out.exists()


SRS = "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"


def write_srs(path, derived_method):
    """SpatialReferenceSystem in full with a mixed method and static fields, and a derived type."""
    f = path / "spatialreferencing.json"
    data = json.loads(f.read_text())
    types = [t for t in data["types"] if t["name"] not in ("IdentifiableObject", "SpatialReferenceSystem",
                                                          "VerticalSpatialReferenceSystem")]
    types.append({"name": "IdentifiableObject", "kind": "class", "wrapper_hash": "DA5B43AD",
                  "interop_hash": "9A293719", "minimal": True})
    types.append({"name": "SpatialReferenceSystem", "kind": "class", "wrapper_hash": "1DFB5993",
                  "interop_hash": "DD21683A", "base": "Zorvik.Gis.SpatialReferencing.IdentifiableObject",
                  "methods": [meth("IsEquivalent", ov([["srs1", SRS], ["srs2", SRS]], "bool", static=True),
                                   ov([["other", SRS]], "bool"))],
                  "static_fields": [{"name": "Wgs84", "type": SRS}, {"name": "Epsilon", "type": "double",
                                                                      "constant": True}]})
    types.append({"name": "VerticalSpatialReferenceSystem", "kind": "class", "wrapper_hash": "0A1B2C3D",
                  "interop_hash": "0A1B2C3E", "base": SRS, "converters": [],
                  "methods": [derived_method]})
    data["types"] = sorted(types, key=lambda t: t["name"])
    f.write_text(json.dumps(data))


def test_mixed_methods(tmp_path):
    m = load(MODEL)
    srs = m.wrapped[SRS]
    # static and instance overloads numbered together; mixed methods bind first
    assert srs.binding_order()[:2] == ["call_000_IsEquivalent", "call_001_IsEquivalent"]
    assert "is_equivalent" not in srs.method_table_names() and srs.has_extra_init
    vertical = m.wrapped["Zorvik.Gis.SpatialReferencing.VerticalSpatialReferenceSystem"]
    assert vertical.binding_order()[0] == "call_000_IsEquivalent"  # its instance half only
    out = tmp_path / "out"
    r = run(GENERATE, "--out", str(out))
    assert r.returncode == 0, r.stderr
    folder = out / "generated" / "spatialreferencing"
    base = re.sub(r"\s+", " ", (folder / "SpatialReferenceSystem.cpp").read_text()).replace("{ ", "{")
    # the static fields, then the mixed method
    assert re.search(r'\{"osgb_36_british_national_grid", &\w+_000_osgb_36_british_national_grid, nullptr, '
                     r'nullptr\}, \{"is_equivalent", nullptr, &wrpPy_mxml_1DFB5993_SpatialReferenceSystem_001_is_'
                     r'equivalent, &wrpPy_mxml_1DFB5993_SpatialReferenceSystem_000_is_equivalent\},', base)
    assert "PyObject* wrpPy_htfn_1DFB5993_SpatialReferenceSystem_000_is_equivalent(" in \
        (folder / "spatialreferencing.h").read_text()
    derived = re.sub(r"\s+", " ", (folder / "VerticalSpatialReferenceSystem.cpp").read_text())
    assert "reinterpret_cast<void (*)()>(wrpPy_htfn_1DFB5993_SpatialReferenceSystem_000_is_equivalent)), " \
           "METH_FASTCALL | METH_KEYWORDS | METH_STATIC" in derived


def test_static_from_takes_an_ancestors_static_half(full_model):
    write_srs(full_model, meth("IsEquivalent", ov([["a", SRS], ["b", SRS]], "bool", static=True),
                               ov([["other", SRS]], "bool"), static_from=SRS))
    r = run(VALIDATE, "--model", str(full_model))
    assert r.returncode == 1
    assert "method IsEquivalent: a method with static_from has instance overloads only" in r.stderr


def test_interface_state_covers_its_chain_while_its_query_asks_its_own_host(full_model, tmp_path):
    style = dict(entry("IFeatureStyle"), state_chain=["Iterable:33BE87A2", "interop:idisposable"])
    write_root(full_model, [style])
    out = tmp_path / "out"
    r = run(GENERATE, "--model", str(full_model), "--out", str(out))
    assert r.returncode == 0, r.stderr
    source = re.sub(r"\s+", " ", (out / "generated" / "gis" / "IFeatureStyle.cpp").read_text())
    state = source[source.index("get_aggregate_host_state() {"):source.index("is_not_valid(std::string& message)")]
    # the state, which tp_new and every static entry consult, covers what the interface carries
    assert "&fn_host_is_not_valid<PyHost_cs_E94B8070_IFeatureStyle>, " \
           "&wrpPygn_bltp_33BE87A2_iterable_is_not_valid, &wrpPye_bltp_idisposable_is_not_valid" in state
    # the exported query, which derived types chain on, asks the own host alone
    query = source[source.index("bool wrpPy_bltp_E94B8070_IFeatureStyle_is_not_valid"):]
    assert query[:query.index("}")].count("is_not_valid") == 2
    assert "fn_host_is_not_valid<PyHost_cs_E94B8070_IFeatureStyle>(message)" in query
