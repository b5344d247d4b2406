"""C++ of generated/generic/: one source per element hash (its hosts, validity queries, aggregate
host states, generic types, enumerable and enumerator slots, argument converters and Python-
iterator callback), the shared header and the module init of zorvik.gis._wrpgen._generic."""

import emit_util as U


def element_traits(m, e):
    """The MoveNext result traits of element `e` (core/families/generic_enumerable.h)."""
    cat = e.category
    if cat in ("class", "struct"):
        return "GnElHandle<&%s>" % e.wrapped.result_converter
    if cat == "interface":
        return "GnElInterface<&%s>" % e.wrapped.result_converter
    if cat in ("string", "object"):
        return "GnElObject"
    if cat == "double":
        return "GnElDouble"
    if cat == "int32":
        return "GnElInt32"
    if cat == "int64":
        return "GnElInt64"
    if cat == "nested":
        inner = m.generic_type(e.nested["kind"], e.nested["hash"])
        template = "GnElNestedClass" if inner.kind.class_kind else "GnElNestedInterface"
        return "%s<&%s>" % (template, inner.type_object)
    raise ValueError("element %s of category %s has no enumerator" % (e.hash, cat))


def descriptor_name(host):
    return "gn_dsc_%s_%s" % (host.kind.name, host.hash)


def own_query(host):
    """The first link of a state: the own host itself for the class kinds (whose exported query
    reports the whole state), the own query for the interface kinds."""
    if host.kind.class_kind:
        return "&fn_host_is_not_valid<%s>" % host.name
    return "&" + host.query


def type_comment(m, e):
    return e.display


def emit_header(m):
    out = [U.header("model/generic.json"),
           "// Generic wrapper functions and types that other generated sources and the binding core use.",
           "#pragma once", "", "#include <Python.h>", "", "#include <cstdint>", "#include <string>", "",
           "#include \"core/object/host_state.h\"", "", "namespace zorvik {", ""]
    out.append("// Type objects (creation order).")
    for t in m.types:
        out.append("extern PyTypeObject %s;" % t.type_object)
    out.append("")
    out.append("// Validity queries: true, with the message assigned, when not valid.")
    for host in m.hosts:
        out.append("bool %s(std::string& message);" % host.query)
    out.append("")
    out.append("// Aggregate host states.")
    for s in m.states:
        out.append("const PyHostState& %s();" % s.function)
    out.append("")
    out.append("// __iter__ of the enumerables of each element hash.")
    for h in m.iter_hashes():
        out.append("PyObject* wrpPygn_bltp_%s_iterable_iter(PyObject* self);" % h)
    out.append("")
    out.append("// \"O&\" argument converters (VariantArg target).")
    for kind_key, hashes in m.converters.items():
        for h in hashes:
            out.append("int wrpPygn_conv_py_to_clr_%s_%s(PyObject* obj, void* target);" % (kind_key, h))
    out.append("")
    out.append("// Python-iterator callback tables (one entry each).")
    for _, h in m.pyiter_tables():
        out.append("extern void* const m_pygn_pyiter_%s_callbacks[1];" % h)
    out.append("")
    out.append("// The 56 per-element tables handed to .NET, in their fixed order.")
    out.append("extern void* const* const wrpPygn_all_generic_callbacks[%d];" % len(m.callback_table))
    out.append("")
    out.append("}  // namespace zorvik")
    return "\n".join(out) + "\n"


def emit_element_source(m, h):
    e = m.elements[h]
    hosts = [x for x in m.hosts if x.hash == h]
    states = [s for s in m.states if s.hash == h]
    types = [t for t in m.types if t.hash == h]
    iter_type = m.generic_type("Iter", h)
    iterable_host = m.host("Iterable", h)
    lines = [U.header("model/generic.json", "element hash %s (%s)" % (h, type_comment(m, e))), ""]
    includes = {"core/families/delegate_host.h", "core/families/generic_host.h", "generated/generic/generic.h"}
    if types:
        includes |= {"core/families/generic_type.h", "core/families/generic_enumerable.h", "core/families/wrapper_common.h",
                     "core/interop/interop_types.h", "core/object/object_model.h"}
    if any(s.chain for s in states):
        includes.add("core/interop/interop_types.h")
    conv_kinds = [k for k, hs in m.converters.items() if h in hs]
    if conv_kinds or (iter_type is not None):
        includes.add("core/families/generic_enumerable.h")
    pyiter = [i for i, x in m.pyiter_tables() if x == h]
    if e.wrapped is not None and (iter_type is not None or pyiter):
        includes.add("generated/%s/%s.h" % (U.ns_key(e.wrapped), U.ns_key(e.wrapped)))
    if pyiter and e.category in ("string", "object", "int32", "int64", "double", "float32"):
        includes.add("core/convert/conversions.h")
    for inc in sorted(includes):
        lines.append('#include "%s"' % inc)
    lines += ["", "namespace zorvik {", "namespace {", ""]
    # Hosts.
    for host in hosts:
        lines.append("struct %s {" % descriptor_name(host))
        lines.append("  static constexpr const char* interop = %s;" % U.cstr(host.interop_type))
        lines.append("  static constexpr const char* names[] = {%s};" % ", ".join(U.cstr(n) for n in host.binds))
        lines.append("};")
        lines.append("using %s = PyWrpNamedHost<%s>;" % (host.name, descriptor_name(host)))
        lines.append("")
    if iter_type is not None:
        lines.append("using %s = %s;" % ("gn_el_" + h, element_traits(m, e)))
        lines.append("")
    lines += ["}  // namespace", ""]
    # Validity queries.
    for host in hosts:
        state = m.state(host.kind.name, h)
        if host.kind.class_kind and state is not None and state.host.variant == "full":
            body = "return fn_host_state_is_not_valid(%s(), message);" % state.function
        else:
            body = "return fn_host_is_not_valid<%s>(message);" % host.name
        lines.append("bool %s(std::string& message) { %s }" % (host.query, body))
    lines.append("")
    # Aggregate states.
    for s in states:
        chain = [own_query(s.host)] + ["&" + q for q in s.chain]
        lines.append("const PyHostState& %s() {" % s.function)
        lines.append("  static const PyHostState host_state = fn_build_aggregate_host_state({%s});" % ", ".join(chain))
        lines.append("  return host_state;")
        lines.append("}")
        lines.append("")
    # Enumerable __iter__ of the hash.
    if iter_type is not None:
        lines.append("PyObject* wrpPygn_bltp_%s_iterable_iter(PyObject* self) {" % h)
        lines.append("  return gn_iterable_iter<%s, &%s>(self);" % (iterable_host.name, iter_type.type_object))
        lines.append("}")
        lines.append("")
    # Generic types.
    if types:
        lines += ["namespace {", ""]
        for t in types:
            lines += emit_methods(m, t)
        lines += ["}  // namespace", ""]
        for t in types:
            lines += emit_type_object(m, t)
    # Argument converters.
    for kind_key in conv_kinds:
        lines += emit_converter(m, kind_key, h)
    # Python-iterator callback.
    if pyiter:
        lines.append("namespace {")
        lines.append("int32_t fn_clbk_pyiter_%s_iter_next(PyObject* iterator, PyObject** item, void* element) {" % h)
        lines.append("  return gn_pyiter_next<&%s>(iterator, item, element);" % e.arg_converter)
        lines.append("}")
        lines.append("}  // namespace")
        lines.append("")
        lines.append("void* const m_pygn_pyiter_%s_callbacks[1] = {reinterpret_cast<void*>(&fn_clbk_pyiter_%s_iter_next)};"
                     % (h, h))
        lines.append("")
    lines.append("}  // namespace zorvik")
    return "\n".join(lines) + "\n"


def methods_name(t):
    return "wrpPygn_tymd_%s_%sWrapper" % (t.hash, t.kind.python)


def emit_methods(m, t):
    host = t.host.name
    state = "&" + m.state(t.kind.name, t.hash).function
    if t.kind.class_kind:
        argkind = "PyWrpRefHandleArg"
        reinterpret = "fn_cast_reinterpret_obj<%s, %s, &%s>" % (host, state, t.type_object)
    else:
        argkind = "PyWrpRecordArg"
        reinterpret = "fn_cast_reinterpret_refused<&%s>" % t.type_object
    lines = ["PyMethodDef %s[] = {" % methods_name(t),
             "    ZORVIK_GN_CAST_METHODS(%s, %s, &%s, %s, (%s))," % (host, state, t.type_object, argkind, reinterpret)]
    if t.kind.name == "Iter":
        lines.append('    {"__enter__", reinterpret_cast<PyCFunction>(wrpPye_bltp_idisposable_enter), METH_NOARGS, nullptr},')
        lines.append('    {"__exit__", reinterpret_cast<PyCFunction>(wrpPye_bltp_idisposable_exit), METH_VARARGS, nullptr},')
    lines.append("    {nullptr, nullptr, 0, nullptr},")
    lines.append("};")
    lines.append("")
    return lines


def emit_type_object(m, t):
    state = "&" + m.state(t.kind.name, t.hash).function
    fields = [
        (".tp_name", U.cstr(t.tp_name)),
        (".tp_basicsize", "sizeof(PyClrObject)"),
        (".tp_itemsize", "0"),
        (".tp_dealloc", "wrapClrObject_tp_dealloc"),
        (".tp_hash", "wrapClrObject_hash"),
        (".tp_flags", "Py_TPFLAGS_DEFAULT"),
        (".tp_richcompare", "wrapClrObject_tp_richcompare"),
    ]
    if t.kind.name == "Iter":
        fields.append((".tp_iter", "gn_iter_iter"))
        fields.append((".tp_iternext", "gn_iter_iternext<%s, gn_el_%s>" % (m.host("Iter", t.hash).name, t.hash)))
    else:
        fields.append((".tp_iter", "wrpPygn_bltp_%s_iterable_iter" % t.hash))
    fields.append((".tp_methods", methods_name(t)))
    if t.kind.tp_base:
        fields.append((".tp_base", "&" + m.common_types[t.kind.tp_base]))
    fields += [
        (".tp_init", "wrapClrObject_tp_init_fault"),
        (".tp_alloc", "PyType_GenericAlloc"),
        (".tp_new", "fn_gated_tp_new<%s>" % state),
    ]
    lines = ["PyTypeObject %s = {" % t.type_object, "    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)"]
    lines += ["    %s = %s," % f for f in fields]
    lines += ["};", ""]
    return lines


def emit_converter(m, kind_key, h):
    kind_name = {"iterable": "Iterable", "list": "List", "icol": "ICol"}[kind_key]
    host = m.host(kind_name, h)
    state = "&" + m.state(kind_name, h).function
    own = m.generic_type(kind_name, h)
    own_arg = ("&" + own.type_object) if own is not None else "nullptr"
    name = "wrpPygn_conv_py_to_clr_%s_%s" % (kind_key, h)
    if kind_key == "icol":
        call = "gn_conv_py_to_clr_icol<%s, %s>(obj, target)" % (host.name, state)
    else:
        call = "gn_conv_py_to_clr_%s<%s, %s, %s>(obj, target)" % (kind_key, host.name, state, own_arg)
    return ["int %s(PyObject* obj, void* target) { return %s; }" % (name, call), ""]


def emit_module(m):
    lines = [U.header("model/generic.json", "the module zorvik.gis._wrpgen._generic"), ""]
    element_types = [t for t in m.wrapped.values() if t.minimal]
    includes = ["core/callbacks/callback_tables.h", "core/families/generic_module.h", "core/interop/interop_types.h", "core/startup/module_init.h",
                "generated/generic/generic.h"]
    for key in sorted({U.ns_key(t) for t in element_types}):
        includes.append("generated/%s/%s.h" % (key, key))
    lines += ['#include "%s"' % i for i in includes]
    lines += ["", "namespace zorvik {", "namespace {", ""]
    lines.append("PyModuleDef wrpPygn_mlds_FFFFFFFF_generic_wrappers = {")
    lines.append("    PyModuleDef_HEAD_INIT, %s, nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr," % U.cstr(m.module))
    lines.append("};")
    lines.append("")
    for t in m.types:
        members = []
        for ifc in t.interfaces:
            if ifc in m.common_types:
                members.append("&" + m.common_types[ifc])
            else:
                members.append("&" + m.type_by_name(ifc).type_object)
        lines.append("PyTypeObject* const kIfcs_%d[] = {%s};" % (t.position, ", ".join(members)))
    lines.append("")
    lines.append("// Creation order.")
    lines.append("const GnModuleRow kTypes[%d] = {" % len(m.types))
    for t in m.types:
        lines.append("    {&%s, %s, kIfcs_%d, %d, %s}," % (t.type_object, U.cstr(t.name), t.position, len(t.interfaces),
                                                        "true" if t.joined else "false"))
    lines.append("};")
    lines.append("")
    lines.append("// Element types whose namespace modules are not built yet.")
    lines.append("const GnElementTypeRow kElementTypes[%d] = {" % max(1, len(element_types)))
    for t in element_types:
        lines.append("    {&%s, %s}," % (t.type_object, "true" if t.kind == "value_type" else "false"))
    if not element_types:
        lines.append("    {nullptr, false},")
    lines.append("};")
    lines.append("")
    lines += ["}  // namespace", ""]
    lines.append("void* const* const wrpPygn_all_generic_callbacks[%d] = {" % len(m.callback_table))
    for i, (kind, h) in enumerate(m.callback_table):
        if kind == "pyiter":
            lines.append("    m_pygn_pyiter_%s_callbacks,  // %d" % (h, i))
        else:
            lines.append("    nullptr,  // %d %s %s" % (i, kind, h))
    lines.append("};")
    lines.append("")
    lines.append("PyObject* wrpPygn_mlit_FFFFFFFF_generic_wrappers() {")
    lines.append("  return fn_generic_module_init(&wrpPygn_mlds_FFFFFFFF_generic_wrappers, kTypes, %d, kElementTypes, %d);"
                 % (len(m.types), len(element_types)))
    lines.append("}")
    lines.append("")
    lines.append("}  // namespace zorvik")
    return "\n".join(lines) + "\n"


def outputs(m):
    """(relative path, text producer) of every file of generated/generic/."""
    files = [("generated/generic/generic.h", lambda: emit_header(m)),
             ("generated/generic/generic_module.cpp", lambda: emit_module(m))]
    for h in m.hashes():
        files.append(("generated/generic/gn_%s.cpp" % h, (lambda h=h: emit_element_source(m, h))))
    return files
