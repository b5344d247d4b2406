"""C++ of the namespace modules: for every namespace, types or not, generated/<folders>/<last
folder>_module.cpp with its module definition, its child table, its foreign types readied
first, its own wrapper types and enumerations, and its init over fn_namespace_module_init
(tools/templates/namespace_module.cpp.in). The root keeps its hand-written definition and
prelude (core/startup/)."""

import emit_util as U
import naming

TEMPLATE = "namespace_module.cpp.in"
INCLUDES = ["core/families/namespace_module.h"]
ROOT_INCLUDES = INCLUDES + ["core/startup/module_init.h"]
ROOT_PRELUDE = "fn_root_module_prelude"
INTEROP = "core/object/interop_types.h"
GENERIC = "generated/generic/generic.h"


def module_source(ns):
    folder = naming.namespace_folder(ns.name)
    return "generated/%s/%s_module.cpp" % (folder, folder.rsplit("/", 1)[-1])


def type_ref(m, name, includes):
    """The type object of a mark or ready_first entry, with the header that declares it."""
    if name in m.common_types:
        includes.add(INTEROP)
    elif m.type_by_name(name) is not None:
        includes.add(GENERIC)
    else:
        includes.add(U.ns_header(m.wrapped[name].namespace))
    return "&" + m.type_object_of(name)


def type_rows(m, ns, includes):
    """The mark arrays and the rows of the own wrapper types, in ordinal order."""
    arrays, rows = [], []
    for t in ns.wrapper_types:
        fields = [t.type_object, "u" + U.cstr(t.full_name), U.cstr(t.name)]
        marks = []
        if t.additional or t.implicit:
            if t.additional == t.implicit:
                name = "kIfcs_" + t.name
                arrays.append((name, t.additional))
                marks = [name, len(t.additional), name, len(t.implicit)]
            else:
                add, imp = ("kAdd_" + t.name, t.additional), ("kImpl_" + t.name, t.implicit)
                marks = []
                for name, members in (add, imp):
                    if members:
                        arrays.append((name, members))
                        marks += [name, len(members)]
                    else:
                        marks += ["nullptr", 0]
        extra = t.extra_init if not t.minimal and t.has_extra_init else None
        value_type = t.kind == "value_type"
        if marks or extra or value_type:
            fields.append("true" if value_type else "false")
        if marks or extra:
            fields += [str(x) for x in (marks or ["nullptr", 0, "nullptr", 0])]
        if extra:
            fields.append(extra)
        rows.append(U.fill(TEMPLATE, "type_row", fields=", ".join(["&" + fields[0]] + fields[1:])))
    texts = [U.fill(TEMPLATE, "type_array", name=name, members=", ".join(type_ref(m, x, includes) for x in members))
             for name, members in arrays]
    return texts, rows


def emit_module(m, ns):
    root = m.parent(ns) is None
    kids = m.children(ns)
    package = m.is_package(ns)
    includes = set(ROOT_INCLUDES if root else INCLUDES)
    rows = [U.fill(TEMPLATE, "child_row", module_init=k.module_init, attr=U.cstr(k.attribute),
                   full_name=U.cstr(k.module)) for k in kids]
    declarations = "".join(U.fill(TEMPLATE, "child_declaration", module_init=k.module_init) + "\n" for k in kids)
    children = U.fill(TEMPLATE, "children", child_count=len(kids), child_rows="\n".join(rows)) + "\n" if kids else ""
    definition = "" if root else U.fill(TEMPLATE, "definition", module_definition=ns.module_definition,
                                        module_name=U.cstr(ns.module)) + "\n"
    tables = []
    if ns.ready_first:
        tables.append(U.fill(TEMPLATE, "ready_first", count=len(ns.ready_first),
                             members=", ".join(type_ref(m, x, includes) for x in ns.ready_first)))
    arrays, trows = type_rows(m, ns, includes)
    tables += arrays
    if trows:
        includes.add(U.ns_header(ns.name))
        tables.append(U.fill(TEMPLATE, "types", count=len(trows), rows="\n".join(trows)))
    enums = ns.enums
    if enums:
        includes.add(U.ns_header(ns.name))
        tables.append(U.fill(TEMPLATE, "enums", count=len(enums), rows="\n".join(
            U.fill(TEMPLATE, "enum_row", builder=e.extra_init, attr=U.cstr(e.name), full_name=U.cstr(e.tp_name))
            for e in enums)))
    table_fields = [ns.module_definition and "&" + ns.module_definition, "true" if package else "false",
                    U.cstr(ns.module if package else m.parent(ns).module), ROOT_PRELUDE if root else "nullptr",
                    "kChildren" if kids else "nullptr", str(len(kids))]
    if ns.ready_first or trows or enums:
        table_fields += ["kReadyFirst" if ns.ready_first else "nullptr", str(len(ns.ready_first))]
    if trows or enums:
        table_fields += ["kTypes" if trows else "nullptr", str(len(trows))]
    if enums:
        table_fields += ["kEnums", str(len(enums))]
    return U.document(
        TEMPLATE, header=U.header("model/" + ns.file), module=ns.module,
        includes=U.includes(sorted(includes)), child_declarations=declarations,
        definition=definition, children=children, tables="".join(x + "\n\n" for x in tables),
        table_fields=", ".join(table_fields), module_init=ns.module_init)


def outputs(m):
    return [(module_source(ns), (lambda ns=ns: emit_module(m, ns))) for ns in m.module_tree()]
