"""C++ of generated/generic/: one source per element hash (its hosts, validity queries, aggregate
host states, generic types, enumerable and enumerator slots, argument converters and Python-
iterator callback), the shared header and the module init of zorvik.gis._wrpgen._generic. The
text is in tools/templates/generic*.in; this module supplies the names and lists."""

import emit_util as U

HEADER = "generic.h.in"
ELEMENT = "generic_element.cpp.in"
MODULE = "generic_module.cpp.in"
SOURCE = "model/generic.json"
MODULE_DEF = "wrpPygn_mlds_FFFFFFFF_generic_wrappers"
MODULE_INIT = "wrpPygn_mlit_FFFFFFFF_generic_wrappers"
ALL_CALLBACKS = "wrpPygn_all_generic_callbacks"
CONVERTER_KINDS = {"iterable": "Iterable", "list": "List", "icol": "ICol"}
# MoveNext result traits by element category (core/families/generic_enumerable.h); the handle
# and interface traits take the element's result converter.
ELEMENT_TRAITS = {"class": "GnElHandle", "struct": "GnElHandle", "interface": "GnElInterface",
                  "string": "GnElObject", "object": "GnElObject", "double": "GnElDouble", "int32": "GnElInt32",
                  "int64": "GnElInt64"}
# Categories whose Python-iterator converter is one of core/convert/conversions.h.
CONVERSION_CATEGORIES = ("string", "object", "int32", "int64", "double", "float32")


# ---- names shared by the header, the element sources and the module ----------------------------

def iterable_iter_name(h):
    return "wrpPygn_bltp_%s_iterable_iter" % h


def converter_name(kind_key, h):
    return "wrpPygn_conv_py_to_clr_%s_%s" % (kind_key, h)


def pyiter_table_name(h):
    return "m_pygn_pyiter_%s_callbacks" % h


def descriptor_name(host):
    return "gn_dsc_%s_%s" % (host.kind.name, host.hash)


def traits_name(h):
    return "gn_el_" + h


def methods_name(t):
    return "wrpPygn_tymd_%s_%sWrapper" % (t.hash, t.kind.python)


# ---- generated/generic/generic.h ---------------------------------------------------------------

def emit_header(m):
    def rows(block, names):
        return U.fill_all(HEADER, block, [{"name": n} for n in names])
    return U.document(
        HEADER, header=U.header(SOURCE),
        type_objects=rows("type_object", [t.type_object for t in m.types]),
        queries=rows("query", [host.query for host in m.hosts]),
        states=rows("state", [s.function for s in m.states]),
        iterable_iters=rows("iterable_iter", [iterable_iter_name(h) for h in m.iter_hashes()]),
        converters=rows("converter", [converter_name(k, h) for k, hashes in m.converters.items() for h in hashes]),
        pyiter_tables=rows("pyiter_table", [pyiter_table_name(h) for _, h in m.pyiter_tables()]),
        all_callbacks=ALL_CALLBACKS, callback_count=len(m.callback_table))


# ---- generated/generic/gn_<hash>.cpp -----------------------------------------------------------

def emit_traits(m, e):
    """The MoveNext result traits of element `e`."""
    name = traits_name(e.hash)
    cat = e.category
    if cat == "nested":
        inner = m.generic_type(e.nested["kind"], e.nested["hash"])
        traits = "GnElNestedClass" if inner.kind.class_kind else "GnElNestedInterface"
        return U.fill(ELEMENT, "traits_of", name=name, traits=traits, target=inner.type_object)
    if cat not in ELEMENT_TRAITS:
        raise ValueError("element %s of category %s has no enumerator" % (e.hash, cat))
    if cat in ("class", "struct", "interface"):
        return U.fill(ELEMENT, "traits_of", name=name, traits=ELEMENT_TRAITS[cat], target=e.wrapped.result_converter)
    return U.fill(ELEMENT, "traits", name=name, traits=ELEMENT_TRAITS[cat])


def emit_query(m, host):
    state = m.state(host.kind.name, host.hash)
    if host.kind.class_kind and state is not None and state.host.variant == "full":
        return U.fill(ELEMENT, "query_of_state", query=host.query, state=state.function)
    return U.fill(ELEMENT, "query_of_host", query=host.query, host=host.name)


def emit_state(s):
    if s.host.kind.class_kind:
        own = U.fill(ELEMENT, "own_host_link", host=s.host.name)
    else:
        own = U.fill(ELEMENT, "query_link", query=s.host.query)
    chain = [own] + [U.fill(ELEMENT, "query_link", query=q) for q in s.chain]
    return U.fill(ELEMENT, "state", function=s.function, chain=", ".join(chain))


def emit_methods(m, t):
    names = dict(host=t.host.name, state=m.state(t.kind.name, t.hash).function, type_object=t.type_object)
    casts = "PyWrpGnClassCasts" if t.kind.class_kind else "PyWrpGnInterfaceCasts"
    extra = U.fill(ELEMENT, "iter_methods") if t.kind.name == "Iter" else ""
    return U.fill(ELEMENT, "methods", name=methods_name(t), casts=casts, extra_methods=extra, **names)


def emit_type_object(m, t):
    if t.kind.name == "Iter":
        iteration = U.fill(ELEMENT, "iteration_of_iter", host=m.host("Iter", t.hash).name, traits=traits_name(t.hash))
    else:
        iteration = U.fill(ELEMENT, "iteration_of_iterable", iterable_iter=iterable_iter_name(t.hash))
    base = U.fill(ELEMENT, "base", base=m.common_types[t.kind.tp_base]) if t.kind.tp_base else ""
    return U.fill(ELEMENT, "type_object", type_object=t.type_object, tp_name=U.cstr(t.tp_name), iteration=iteration,
                  methods=methods_name(t), base=base, state=m.state(t.kind.name, t.hash).function)


def emit_converter(m, kind_key, h):
    kind_name = CONVERTER_KINDS[kind_key]
    names = dict(name=converter_name(kind_key, h), host=m.host(kind_name, h).name,
                 state=m.state(kind_name, h).function)
    if kind_key == "icol":
        return U.fill(ELEMENT, "converter_icol", **names)
    own = m.generic_type(kind_name, h)
    own_type = U.fill(ELEMENT, "own_type", type_object=own.type_object) if own else U.fill(ELEMENT, "no_own_type")
    return U.fill(ELEMENT, "converter", kind_key=kind_key, own_type=own_type, **names)


def element_includes(m, e, types, states, conv_kinds, iter_type, pyiter):
    includes = {"core/families/delegate_host.h", "core/families/generic_host.h", "generated/generic/generic.h"}
    if types:
        includes |= {"core/families/generic_type.h", "core/families/type_object.h"}
    if any(t.kind.tp_base for t in types):
        includes.add("core/interop/interop_types.h")
    if any(s.chain for s in states):
        includes.add("core/interop/interop_types.h")
    if conv_kinds or (iter_type is not None):
        includes.add("core/families/generic_enumerable.h")
    if e.wrapped is not None and (iter_type is not None or pyiter):
        includes.add(U.ns_header(e.wrapped.namespace))
    if pyiter and e.category in CONVERSION_CATEGORIES:
        includes.add("core/convert/conversions.h")
    return includes


def emit_element_source(m, h):
    e = m.elements[h]
    hosts = [x for x in m.hosts if x.hash == h]
    states = [s for s in m.states if s.hash == h]
    types = [t for t in m.types if t.hash == h]
    iter_type = m.generic_type("Iter", h)
    conv_kinds = [k for k, hs in m.converters.items() if h in hs]
    pyiter = [i for i, x in m.pyiter_tables() if x == h]
    hosts_text = U.fill_all(ELEMENT, "host", [dict(descriptor=descriptor_name(host), interop=U.cstr(host.interop_type),
                                                   names=", ".join(U.cstr(n) for n in host.binds), host=host.name)
                                              for host in hosts], "\n\n")
    iterable_iter = types_text = pyiter_text = ""
    if iter_type is not None:
        iterable_iter = U.fill(ELEMENT, "iterable_iter", name=iterable_iter_name(h),
                               host=m.host("Iterable", h).name, iter_type=iter_type.type_object)
    if types:
        types_text = U.fill(ELEMENT, "types", methods="\n\n".join(emit_methods(m, t) for t in types),
                            type_objects="\n\n".join(emit_type_object(m, t) for t in types))
    if pyiter:
        pyiter_text = U.fill(ELEMENT, "pyiter", callback="fn_clbk_pyiter_%s_iter_next" % h, converter=e.arg_converter,
                             table=pyiter_table_name(h))
    return U.document(
        ELEMENT, header=U.header(SOURCE), hash=h, element=e.display,
        includes=U.includes(element_includes(m, e, types, states, conv_kinds, iter_type, pyiter)),
        hosts=hosts_text, traits=emit_traits(m, e) if iter_type is not None else "",
        queries="\n\n".join(emit_query(m, host) for host in hosts),
        states="\n\n".join(emit_state(s) for s in states), iterable_iter=iterable_iter, types=types_text,
        converters="\n\n".join(emit_converter(m, k, h) for k in conv_kinds), pyiter=pyiter_text)


# ---- generated/generic/generic_module.cpp ------------------------------------------------------

def emit_module(m):
    element_types = [t for t in m.wrapped.values() if t.minimal]
    includes = ["core/callbacks/callback_tables.h", "core/families/generic_module.h", "core/interop/interop_types.h",
                "core/startup/module_init.h", "generated/generic/generic.h"]
    includes += [U.ns_header(t.namespace) for t in element_types]
    interface_sets = []
    for t in m.types:
        members = [m.common_types[ifc] if ifc in m.common_types else m.type_by_name(ifc).type_object
                   for ifc in t.interfaces]
        interface_sets.append(dict(position=t.position, members=", ".join("&" + x for x in members)))
    type_rows = [dict(type_object=t.type_object, name=U.cstr(t.name), position=t.position,
                      interface_count=len(t.interfaces), joined="true" if t.joined else "false") for t in m.types]
    element_rows = U.fill_all(MODULE, "element_row", [dict(type_object=t.type_object,
                                                           value_type="true" if t.kind == "value_type" else "false")
                                                      for t in element_types])
    callback_rows = []
    for i, (kind, h) in enumerate(m.callback_table):
        if kind == "pyiter":
            callback_rows.append(U.fill(MODULE, "callback_row", table=pyiter_table_name(h), index=i))
        else:
            callback_rows.append(U.fill(MODULE, "no_callback_row", index=i, kind=kind, hash=h))
    return U.document(
        MODULE, header=U.header(SOURCE), module=m.module, includes=U.includes(includes), module_def=MODULE_DEF,
        module_name=U.cstr(m.module), interface_sets=U.fill_all(MODULE, "interface_set", interface_sets),
        type_count=len(m.types), type_rows=U.fill_all(MODULE, "type_row", type_rows),
        element_rows_size=max(1, len(element_types)), element_rows=element_rows or U.fill(MODULE, "no_element_row"),
        element_count=len(element_types), all_callbacks=ALL_CALLBACKS, callback_count=len(m.callback_table),
        callback_rows="\n".join(callback_rows), module_init=MODULE_INIT)


def outputs(m):
    """(relative path, text producer) of every file of generated/generic/."""
    files = [("generated/generic/generic.h", lambda: emit_header(m)),
             ("generated/generic/generic_module.cpp", lambda: emit_module(m))]
    for h in m.hashes():
        files.append(("generated/generic/gn_%s.cpp" % h, (lambda h=h: emit_element_source(m, h))))
    return files
