"""C++ of generated/<namespace>/: for each wrapped type its class host, aggregate host state,
validity query, type object and converters. A minimal entry gives the least that generic
collections of the type need: the host binds the built-ins only, the state is the own host's,
and the type object has the shared slots and get_type."""

import emit_util as U


def emit_header(ns):
    lines = [U.header("model/%s" % ns.file, "declarations of %s" % ns.module),
             "#pragma once", "", "#include <Python.h>", "", "#include <string>", "",
             '#include "abi/clr_records.h"', '#include "core/object/host_state.h"', "", "namespace zorvik {", ""]
    for t in ns.types:
        lines.append("// %s (%s)" % (t.full_name, t.kind))
        lines.append("extern PyTypeObject %s;" % t.type_object)
        lines.append("bool %s(std::string& message);" % t.validity_query)
        lines.append("const PyHostState& %s();" % t.state_function)
        lines.append("int %s(PyObject* obj, void* target);" % t.arg_converter)
        if t.kind == "interface":
            lines.append("PyObject* %s(const PyObjectOutArg& arg);" % t.result_converter)
        else:
            lines.append("PyObject* %s(void* handle);" % t.result_converter)
        lines.append("")
    lines.append("}  // namespace zorvik")
    return "\n".join(lines) + "\n"


def emit_type_source(ns, t):
    lines = [U.header("model/%s" % ns.file, t.full_name), ""]
    for inc in ["core/families/delegate_host.h", "core/families/generic_elements.h", "core/families/generic_host.h", "core/families/wrapper_common.h",
                "core/object/object_model.h", "generated/%s/%s.h" % (ns.key, ns.key)]:
        lines.append('#include "%s"' % inc)
    lines += ["", "namespace zorvik {", "namespace {", ""]
    dsc = "cs_dsc_" + t.cid
    lines.append("struct %s {" % dsc)
    lines.append("  static constexpr const char* interop = %s;" % U.cstr(t.interop_type))
    lines.append("  static constexpr const char* names[] = {%s};" % ", ".join(U.cstr(n) for n in t.binding_order()))
    lines.append("};")
    lines.append("using %s = PyWrpNamedHost<%s>;" % (t.host, dsc))
    lines.append("")
    lines.append("constexpr char kName[] = %s;" % U.cstr(t.name))
    lines.append("")
    struct = t.kind == "value_type"
    get_type = "wrapClrStruct_get_type" if struct else "wrapClrObject_get_type"
    lines.append("PyMethodDef wrpPy_tymd_%s[] = {" % t.cid)
    lines.append('    {"get_type", reinterpret_cast<PyCFunction>(%s), METH_NOARGS, nullptr},' % get_type)
    lines.append("    {nullptr, nullptr, 0, nullptr},")
    lines.append("};")
    lines.append("")
    lines += ["}  // namespace", ""]
    lines.append("const PyHostState& %s() {" % t.state_function)
    lines.append("  static const PyHostState host_state = fn_build_aggregate_host_state({&fn_host_is_not_valid<%s>});" % t.host)
    lines.append("  return host_state;")
    lines.append("}")
    lines.append("")
    lines.append("bool %s(std::string& message) { return fn_host_state_is_not_valid(%s(), message); }"
                 % (t.validity_query, t.state_function))
    lines.append("")
    slots = "wrapClrStruct" if struct else "wrapClrObject"
    fields = [
        (".tp_name", U.cstr(t.tp_name)),
        (".tp_basicsize", "sizeof(PyClrObject)"),
        (".tp_itemsize", "0"),
        (".tp_dealloc", slots + "_tp_dealloc"),
        (".tp_repr", slots + "_str"),
        (".tp_hash", slots + "_hash"),
        (".tp_flags", "Py_TPFLAGS_DEFAULT"),
        (".tp_richcompare", slots + "_tp_richcompare"),
        (".tp_methods", "wrpPy_tymd_" + t.cid),
        (".tp_init", "wrapClrObject_tp_init_fault"),
        (".tp_alloc", "PyType_GenericAlloc"),
        (".tp_new", "fn_gated_tp_new<&%s>" % t.state_function),
    ]
    lines.append("PyTypeObject %s = {" % t.type_object)
    lines.append("    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)")
    lines += ["    %s = %s," % f for f in fields]
    lines.append("};")
    lines.append("")
    template = {"class": "fn_conv_py_to_clr_class", "value_type": "fn_conv_py_to_clr_struct",
                "interface": "fn_conv_py_to_clr_interface"}[t.kind]
    lines.append("int %s(PyObject* obj, void* target) {" % t.arg_converter)
    lines.append("  return %s<&%s, %s, &%s, kName>(obj, target);" % (template, t.type_object, t.host, t.state_function))
    lines.append("}")
    lines.append("")
    if t.kind == "interface":
        lines.append("PyObject* %s(const PyObjectOutArg& arg) { return fn_conv_clr_to_py_interface<&%s>(arg); }"
                     % (t.result_converter, t.type_object))
    else:
        lines.append("PyObject* %s(void* handle) { return fn_conv_clr_to_py_declared<&%s>(handle); }"
                     % (t.result_converter, t.type_object))
    lines.append("")
    lines.append("}  // namespace zorvik")
    return "\n".join(lines) + "\n"


def outputs(m):
    files = []
    for ns in m.namespaces:
        if not ns.types:
            continue
        files.append(("generated/%s/%s.h" % (ns.key, ns.key), (lambda ns=ns: emit_header(ns))))
        for t in ns.types:
            if t.kind not in ("class", "value_type", "interface"):
                continue
            files.append(("generated/%s/%s.cpp" % (ns.key, t.name), (lambda ns=ns, t=t: emit_type_source(ns, t))))
    return files
