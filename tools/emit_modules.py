"""C++ of the namespace modules: for every namespace, types or not, generated/<folders>/<last
folder>_module.cpp with its module definition, its child table and its init
(tools/templates/namespace_module.cpp.in). The root keeps its hand-written definition and
prelude (core/startup/)."""

import emit_util as U
import naming

TEMPLATE = "namespace_module.cpp.in"
INCLUDES = ["core/families/namespace_module.h"]
ROOT_INCLUDES = INCLUDES + ["core/startup/module_init.h"]
ROOT_PRELUDE = "fn_root_module_prelude"


def module_source(ns):
    folder = naming.namespace_folder(ns.name)
    return "generated/%s/%s_module.cpp" % (folder, folder.rsplit("/", 1)[-1])


def emit_module(m, ns):
    root = m.parent(ns) is None
    kids = m.children(ns)
    package = m.is_package(ns)
    rows = [U.fill(TEMPLATE, "child_row", module_init=k.module_init, attr=U.cstr(k.attribute),
                   full_name=U.cstr(k.module)) for k in kids]
    declarations = "".join(U.fill(TEMPLATE, "child_declaration", module_init=k.module_init) + "\n" for k in kids)
    children = U.fill(TEMPLATE, "children", child_count=len(kids), child_rows="\n".join(rows)) + "\n" if kids else ""
    definition = "" if root else U.fill(TEMPLATE, "definition", module_definition=ns.module_definition,
                                        module_name=U.cstr(ns.module)) + "\n"
    return U.document(
        TEMPLATE, header=U.header("model/" + ns.file), module=ns.module,
        includes=U.includes(ROOT_INCLUDES if root else INCLUDES), child_declarations=declarations,
        definition=definition, children=children, module_definition=ns.module_definition,
        package="true" if package else "false",
        package_name=U.cstr(ns.module if package else m.parent(ns).module),
        prelude=ROOT_PRELUDE if root else "nullptr", children_pointer="kChildren" if kids else "nullptr",
        child_count=len(kids), module_init=ns.module_init)


def outputs(m):
    return [(module_source(ns), (lambda ns=ns: emit_module(m, ns))) for ns in m.module_tree()]
