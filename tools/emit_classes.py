"""C++ of generated/<namespace folders>/: for each wrapped type its class host, aggregate host
state, validity query, type object and converters (tools/templates/namespace_type.cpp.in), and
the namespace header (tools/templates/namespace.h.in)."""

import emit_util as U

HEADER = "namespace.h.in"
SOURCE = "namespace_type.cpp.in"
ARG_TEMPLATES = {"class": "fn_conv_py_to_clr_class", "value_type": "fn_conv_py_to_clr_struct",
                 "interface": "fn_conv_py_to_clr_interface"}
SOURCE_INCLUDES = ["core/families/delegate_host.h", "core/families/generic_elements.h",
                   "core/families/generic_host.h", "core/families/type_object.h"]


def result_block(t):
    return "result_of_interface" if t.kind == "interface" else "result_of_handle"


def names_of(t):
    """The slots that name the symbols of type `t`."""
    return dict(full_name=t.full_name, kind=t.kind, type_object=t.type_object, validity_query=t.validity_query,
                state_function=t.state_function, arg_converter=t.arg_converter,
                result_converter=t.result_converter, host=t.host)


def emit_header(ns):
    types = [U.fill(HEADER, "type", result_declaration=U.fill(HEADER, result_block(t), **names_of(t)), **names_of(t))
             for t in ns.types]
    return U.document(HEADER, header=U.header("model/" + ns.file), module=ns.module, types="\n\n".join(types))


def emit_type_source(ns, t):
    names = names_of(t)
    return U.document(
        SOURCE, header=U.header("model/" + ns.file), includes=U.includes(SOURCE_INCLUDES + [U.ns_header(ns.name)]),
        descriptor="cs_dsc_" + t.cid, interop=U.cstr(t.interop_type),
        names=", ".join(U.cstr(n) for n in t.binding_order()), name=U.cstr(t.name), methods="wrpPy_tymd_" + t.cid,
        slots="kPyWrpStructSlots" if t.kind == "value_type" else "kPyWrpObjectSlots", tp_name=U.cstr(t.tp_name),
        get_type="kPyWrpStructGetTypeMethod" if t.kind == "value_type" else "kPyWrpGetTypeMethod",
        arg_template=ARG_TEMPLATES[t.kind], result_definition=U.fill(SOURCE, result_block(t), **names), **names)


def outputs(m):
    files = []
    for ns in m.namespaces:
        if not ns.types:
            continue
        files.append((U.ns_header(ns.name), (lambda ns=ns: emit_header(ns))))
        for t in ns.types:
            if t.kind not in ("class", "value_type", "interface"):
                continue
            files.append((U.ns_source(ns.name, t.name), (lambda ns=ns, t=t: emit_type_source(ns, t))))
    return files
