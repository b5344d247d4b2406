"""C++ of generated/generic/: one source per element hash (its hosts, validity queries, aggregate
host states, generic types with their method, sequence, mapping and getset tables over the
collection Ops, the functions other namespaces place, argument converters, and the callbacks
through which .NET reads Python iterators, lists and sequences), the shared header and the module
init of zorvik.gis._wrpgen._generic. The text is in tools/templates/generic*.in; this module
supplies the names and lists."""

import emit_util as U

HEADER = "generic.h.in"
ELEMENT = "generic_element.cpp.in"
MODULE = "generic_module.cpp.in"
SOURCE = "model/generic.json"
MODULE_DEF = "wrpPygn_mlds_FFFFFFFF_generic_wrappers"
MODULE_INIT = "wrpPygn_mlit_FFFFFFFF_generic_wrappers"
ALL_CALLBACKS = "wrpPygn_all_generic_callbacks"
CONVERTER_KINDS = {"iterable": "Iterable", "list": "List", "icol": "ICol", "array": "Array", "irolist": "IRoList"}
# The collection kinds and their constants (core/families/generic_collections.h); IList takes its
# length and its adding and removing from the ICol host, IRoList its length from the IRoCol host;
# IRoCol reads itself by enumeration as ICol does.
COLLECTION_KINDS = {"List": "GnKindList", "IList": "GnKindIList", "ICol": "GnKindICol", "Array": "GnKindArray",
                    "IRoList": "GnKindIRoList", "IRoCol": "GnKindICol"}
COLLECTION_HOST_OF = {"IList": "ICol", "IRoList": "IRoCol"}
# Element arguments by category; the wrapped and nested categories take the element's converter.
ARG_TRAITS = {"string": "GnArgString", "object": "GnArgObject", "int32": "GnArgInt32", "int64": "GnArgInt64",
              "double": "GnArgDouble"}
ARG_OF = {"class": ("GnArgByValue", "void*"), "struct": ("GnArgByRecord", "VariantArg"),
          "interface": ("GnArgByRecord", "VariantArg"), "nested": ("GnArgByRecord", "VariantArg")}
METHOD_FLAGS = {"O": "METH_O", "V": "METH_VARARGS", "VK": "METH_VARARGS | METH_KEYWORDS", "N": "METH_NOARGS"}
# The sequence algorithm (core/families/sequence_algorithms.h) of each slot; a method's is its name.
SLOT_ALGORITHMS = {"mp_length": "sq_length", "length": "length_attr"}
# C signatures (result, parameters, arguments) of the exported functions, by slot or method.
EXPORT_SIGNATURES = {
    "sq_length": ("Py_ssize_t", "PyObject* self", "self"),
    "length": ("PyObject*", "PyObject* self, void* closure", "self, closure"),
    "sq_item": ("PyObject*", "PyObject* self, Py_ssize_t i", "self, i"),
    "mp_subscript": ("PyObject*", "PyObject* self, PyObject* key", "self, key"),
    "sq_contains": ("int", "PyObject* self, PyObject* value", "self, value"),
    "sq_concat": ("PyObject*", "PyObject* self, PyObject* other", "self, other"),
    "sq_repeat": ("PyObject*", "PyObject* self, Py_ssize_t n", "self, n"),
    "contains": ("PyObject*", "PyObject* self, PyObject* value", "self, value"),
    "count": ("PyObject*", "PyObject* self, PyObject* value", "self, value"),
    "index": ("PyObject*", "PyObject* self, PyObject* args", "self, args"),
    "copy": ("PyObject*", "PyObject* self, PyObject* unused", "self, unused"),
}
IROLIST_EXPORTS = ("sq_item", "mp_subscript", "sq_contains", "contains", "index", "count", "copy", "sq_concat",
                   "sq_repeat")
IROCOL_LENGTH = ("length", "sq_length")
IROCOL_EXPORTS = ("length", "sq_length", "sq_concat", "sq_repeat", "sq_contains", "contains", "count", "copy")
EDIT_CALLBACKS = {"pylist": 4, "pyseq": 1}  # entries of the tables of an element with edit callbacks
# MoveNext result traits by element category (core/families/generic_enumerable.h); the handle
# and interface traits take the element's result converter.
ELEMENT_TRAITS = {"class": "GnElHandle", "struct": "GnElHandle", "interface": "GnElInterface",
                  "string": "GnElObject", "object": "GnElObject", "double": "GnElDouble", "int32": "GnElInt32",
                  "int64": "GnElInt64"}
# Element categories of which a str or bytes may be a sequence; the argument converters of every
# other category refuse them.
TEXT_SEQUENCE_CATEGORIES = {"object"}
# The header of the element converter of the built-in categories.
CONVERTER_HEADERS = {"string": "core/convert/conversions.h", "object": "core/convert/conversions.h",
                     "int32": "core/convert/conversions.h", "int64": "core/convert/conversions.h",
                     "double": "core/convert/conversions.h", "float32": "core/convert/conversions.h",
                     "stream": "core/object/interop_types.h"}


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


def table_name(prefix, t):
    return "wrpPygn_%s_%s_%sWrapper" % (prefix, t.hash, t.kind.python)


def callback_table_name(kind, h):
    return "m_pygn_%s_%s_callbacks" % (kind, h)


def ops_name(kind_name):
    return "gn_ops_" + kind_name


def arg_name(h):
    return "gn_arg_" + h


def export_name(h, fragment, member):
    return "wrpPygn_bltp_%s_%s_%s" % (h, fragment, member)


def collection_hosts(m, h):
    """The hosts of the collection kinds at `h` that bind data delegates."""
    return [x for x in m.hosts if x.hash == h and x.kind.name in COLLECTION_KINDS and x.variant in ("full", "data")]


def exports(m, h):
    """(fragment, member) of every function of `h` that other namespaces place: the read-only list
    functions of the listed hashes, and the read-only collection functions of every hash but those
    whose full set stays private."""
    out = []
    if h in m.exports["irolist"]:
        out += [("irolist", x) for x in IROLIST_EXPORTS]
    private = set(m.exports["irocol_members"]) - set(m.exports["irocol"])
    if m.host("IRoCol", h) is not None and h not in private:
        members = IROCOL_EXPORTS if h in m.exports["irocol"] else IROCOL_LENGTH
        out += [("irocol", x) for x in members]
    return out


def edit_element(m, h):
    """True for the element whose list and sequence tables hold edit callbacks (an ICollection element)."""
    return h in m.converters.get("icol", [])


def callback_tables(m):
    """(kind, hash, size) of every list and sequence table, in table order."""
    return [(kind, h, EDIT_CALLBACKS[kind] if edit_element(m, h) else 1)
            for kind, h in m.callback_table if kind in EDIT_CALLBACKS]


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
        list_tables=U.fill_all(HEADER, "callback_table", [dict(name=callback_table_name(k, h), size=n)
                                                          for k, h, n in callback_tables(m) if k == "pylist"]),
        seq_tables=U.fill_all(HEADER, "callback_table", [dict(name=callback_table_name(k, h), size=n)
                                                         for k, h, n in callback_tables(m) if k == "pyseq"]),
        exports=U.fill_all(HEADER, "export", [export_row(h, f, x) for h in m.hashes() for f, x in exports(m, h)]),
        all_callbacks=ALL_CALLBACKS, callback_count=len(m.callback_table))


def export_row(h, fragment, member, function=""):
    result, params, args = EXPORT_SIGNATURES[member]
    return dict(result=result, name=export_name(h, fragment, member), params=params, args=args, function=function)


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


def algorithm(m, h, fragment, member):
    """The function of a slot or method: the exported one where there is one, else the algorithm
    instantiated with the Ops of the fragment's kind."""
    if (fragment, member) in exports(m, h):
        return export_name(h, fragment, member)
    kind = m.kinds_by_fragment()[fragment]
    return "seqalg::%s<%s>" % (SLOT_ALGORITHMS.get(member, member), ops_name(kind.name))


def emit_methods(m, t):
    names = dict(host=t.host.name, state=m.state(t.kind.name, t.hash).function, type_object=t.type_object)
    casts = "PyWrpGnClassCasts" if t.kind.class_kind else "PyWrpGnInterfaceCasts"
    extra, constant = "", True
    if t.kind.name == "Iter":
        extra = U.fill(ELEMENT, "iter_methods")
    elif t.kind.name in COLLECTION_KINDS:
        rows = []
        for name, flags, fragment in t.kind.methods:
            function = algorithm(m, t.hash, fragment, name)
            if flags == "VK":
                function, constant = "fn_kw_method(%s)" % function, False
            rows.append(dict(name=U.cstr(name), function=function, flags=METHOD_FLAGS[flags]))
        extra = U.fill(ELEMENT, "collection_methods", rows=U.fill_all(ELEMENT, "method_row", rows))
    return U.fill(ELEMENT, "methods", name=methods_name(t), casts=casts, extra_methods=extra,
                  constinit="constinit " if constant else "", **names)


def emit_tables(m, t):
    """The sequence, mapping and getset tables of a collection type."""
    if t.kind.name not in COLLECTION_KINDS:
        return ""

    def slots(table):
        return U.fill_all(ELEMENT, "slot", [dict(slot=slot, function=algorithm(m, t.hash, fragment, slot))
                                            for slot, fragment in table.items()])
    out = [U.fill(ELEMENT, "sequence", name=table_name("tysd", t), slots=slots(t.kind.sequence))]
    if t.kind.mapping:
        out.append(U.fill(ELEMENT, "mapping", name=table_name("tygd", t), slots=slots(t.kind.mapping)))
    out.append(U.fill(ELEMENT, "getset", name=table_name("typd", t),
                      function=algorithm(m, t.hash, t.kind.length, "length")))
    return "\n\n".join(out)


def emit_type_object(m, t):
    if t.kind.name == "Iter":
        iteration = U.fill(ELEMENT, "iteration_of_iter", host=m.host("Iter", t.hash).name, traits=traits_name(t.hash))
    else:
        iteration = U.fill(ELEMENT, "iteration_of_iterable", iterable_iter=iterable_iter_name(t.hash))
    base = U.fill(ELEMENT, "base", base=m.common_types[t.kind.tp_base]) if t.kind.tp_base else ""
    tables, getset = [], ""
    if t.kind.name in COLLECTION_KINDS:
        tables.append(U.fill(ELEMENT, "sequence_field", name=table_name("tysd", t)))
        if t.kind.mapping:
            tables.append(U.fill(ELEMENT, "mapping_field", name=table_name("tygd", t)))
        getset = U.fill(ELEMENT, "getset_field", name=table_name("typd", t))
    return U.fill(ELEMENT, "type_object", type_object=t.type_object, tp_name=U.cstr(t.tp_name), iteration=iteration,
                  tables="\n".join(tables), methods=methods_name(t), getset=getset, base=base,
                  state=m.state(t.kind.name, t.hash).function)


def emit_arg(e):
    cat = e.category
    if cat in ARG_TRAITS:
        return U.fill(ELEMENT, "arg", name=arg_name(e.hash), arg=ARG_TRAITS[cat])
    if cat not in ARG_OF:
        raise ValueError("element %s of category %s has no collection argument" % (e.hash, cat))
    traits, record = ARG_OF[cat]
    return U.fill(ELEMENT, "arg_of", name=arg_name(e.hash), arg=traits, record=record, converter=e.arg_converter)


def emit_ops(m, host):
    col = m.host(COLLECTION_HOST_OF.get(host.kind.name, host.kind.name), host.hash)
    return U.fill(ELEMENT, "ops", name=ops_name(host.kind.name), kind=COLLECTION_KINDS[host.kind.name],
                  host=host.name, col_host=col.name, traits=traits_name(host.hash), arg=arg_name(host.hash))


def emit_exports(m, h):
    rows = []
    for fragment, member in exports(m, h):
        kind = m.kinds_by_fragment()[fragment]
        function = "seqalg::%s<%s>" % (SLOT_ALGORITHMS.get(member, member), ops_name(kind.name))
        rows.append(export_row(h, fragment, member, function))
    return U.fill_all(ELEMENT, "export", rows, "\n\n")


def emit_callbacks(m, e, kind):
    """The list or sequence callbacks of element `e` and their table, if it has one."""
    if (kind, e.hash) not in m.callback_table:
        return ""
    table = callback_table_name(kind, e.hash)
    if edit_element(m, e.hash):
        block = "edit_list_callbacks" if kind == "pylist" else "edit_seq_callbacks"
        return U.fill(ELEMENT, block, prefix="fn_clbk_%s_%s" % (kind, e.hash), wrap=e.wrapped.result_converter,
                      table=table)
    block = "list_callback" if kind == "pylist" else "seq_callback"
    return U.fill(ELEMENT, block, callback="fn_clbk_%s_%s_get_item" % (kind, e.hash), converter=e.arg_converter,
                  table=table)


def emit_converter(m, kind_key, h):
    kind_name = CONVERTER_KINDS[kind_key]
    names = dict(name=converter_name(kind_key, h), host=m.host(kind_name, h).name,
                 state=m.state(kind_name, h).function,
                 no_text=", true" if m.elements[h].category not in TEXT_SEQUENCE_CATEGORIES else "")
    if kind_key == "icol":
        return U.fill(ELEMENT, "converter_icol", **names)
    own = m.generic_type(kind_name, h)
    if kind_key == "irolist":
        return U.fill(ELEMENT, "converter_irolist", own=own.type_object, **names)
    own_type = U.fill(ELEMENT, "own_type", type_object=own.type_object) if own else U.fill(ELEMENT, "no_own_type")
    return U.fill(ELEMENT, "converter", kind_key=kind_key, own_type=own_type, **names)


def element_includes(m, e, types, states, conv_kinds, iter_type, pyiter, collections, callbacks):
    includes = {"core/families/delegate_host.h", "core/families/generic_host.h", "generated/generic/generic.h"}
    if types:
        includes |= {"core/families/generic_type.h", "core/families/type_object.h"}
    if any(t.kind.tp_base for t in types):
        includes.add("core/object/interop_types.h")
    if any(s.chain for s in states):
        includes.add("core/object/interop_types.h")
    if conv_kinds or (iter_type is not None):
        includes.add("core/families/generic_enumerable.h")
    if collections or {"array", "irolist"} & set(conv_kinds):
        includes |= {"core/families/generic_collections.h", "core/families/sequence_algorithms.h"}
    if callbacks:
        includes.add("core/families/generic_callbacks.h")
    if e.wrapped is not None and (iter_type is not None or pyiter or collections or callbacks):
        includes.add(U.ns_header(e.wrapped.namespace))
    if (pyiter or collections or callbacks) and e.category in CONVERTER_HEADERS:
        includes.add(CONVERTER_HEADERS[e.category])
    return includes


def emit_element_source(m, h):
    e = m.elements[h]
    hosts = [x for x in m.hosts if x.hash == h]
    states = [s for s in m.states if s.hash == h]
    types = [t for t in m.types if t.hash == h]
    iter_type = m.generic_type("Iter", h)
    conv_kinds = [k for k, hs in m.converters.items() if h in hs]
    pyiter = [i for i, x in m.pyiter_tables() if x == h]
    collections = collection_hosts(m, h)
    list_callbacks = emit_callbacks(m, e, "pylist")
    seq_callbacks = emit_callbacks(m, e, "pyseq")
    hosts_text = U.fill_all(ELEMENT, "host", [dict(descriptor=descriptor_name(host), interop=U.cstr(host.interop_type),
                                                   names=", ".join(U.cstr(n) for n in host.binds), host=host.name)
                                              for host in hosts], "\n\n")
    iterable_iter = types_text = pyiter_text = ""
    if iter_type is not None:
        iterable_iter = U.fill(ELEMENT, "iterable_iter", name=iterable_iter_name(h),
                               host=m.host("Iterable", h).name, iter_type=iter_type.type_object)
    if types:
        types_text = U.fill(ELEMENT, "types",
                            methods="\n\n".join([emit_methods(m, t) for t in types] +
                                                 [x for x in (emit_tables(m, t) for t in types) if x]),
                            type_objects="\n\n".join(emit_type_object(m, t) for t in types))
    if pyiter:
        pyiter_text = U.fill(ELEMENT, "pyiter", callback="fn_clbk_pyiter_%s_iter_next" % h, converter=e.arg_converter,
                             table=pyiter_table_name(h))
    traits = emit_traits(m, e) if (iter_type is not None or collections) else ""
    return U.document(
        ELEMENT, header=U.header(SOURCE), hash=h, element=e.display,
        includes=U.includes(element_includes(m, e, types, states, conv_kinds, iter_type, pyiter, collections,
                                             list_callbacks or seq_callbacks)),
        hosts=hosts_text, traits=traits, args=emit_arg(e) if collections else "",
        ops="\n".join(emit_ops(m, host) for host in collections),
        queries="\n\n".join(emit_query(m, host) for host in hosts),
        states="\n\n".join(emit_state(s) for s in states), iterable_iter=iterable_iter, types=types_text,
        exports=emit_exports(m, h), converters="\n\n".join(emit_converter(m, k, h) for k in conv_kinds),
        pyiter=pyiter_text, list_callbacks=list_callbacks, seq_callbacks=seq_callbacks)


# ---- generated/generic/generic_module.cpp ------------------------------------------------------

def emit_module(m):
    includes = ["core/families/generic_module.h", "core/object/interop_types.h", "core/startup/module_init.h",
                "generated/generic/generic.h"]
    interface_sets = []
    for t in m.types:
        members = [m.common_types[ifc] if ifc in m.common_types else m.type_by_name(ifc).type_object
                   for ifc in t.interfaces]
        interface_sets.append(dict(position=t.position, members=", ".join("&" + x for x in members)))
    type_rows = [dict(type_object=t.type_object, name=U.cstr(t.name), position=t.position,
                      interface_count=len(t.interfaces), joined="true" if t.joined else "false") for t in m.types]
    callback_rows = []
    for i, (kind, h) in enumerate(m.callback_table):
        table = pyiter_table_name(h) if kind == "pyiter" else callback_table_name(kind, h)
        callback_rows.append(U.fill(MODULE, "callback_row", table=table, index=i))
    return U.document(
        MODULE, header=U.header(SOURCE), module=m.module, includes=U.includes(includes), module_def=MODULE_DEF,
        module_name=U.cstr(m.module), interface_sets=U.fill_all(MODULE, "interface_set", interface_sets),
        type_count=len(m.types), type_rows=U.fill_all(MODULE, "type_row", type_rows),
        all_callbacks=ALL_CALLBACKS, callback_count=len(m.callback_table),
        callback_rows="\n".join(callback_rows), module_init=MODULE_INIT)


def outputs(m):
    """(relative path, text producer) of every file of generated/generic/."""
    files = [("generated/generic/generic.h", lambda: emit_header(m)),
             ("generated/generic/generic_module.cpp", lambda: emit_module(m))]
    for h in m.hashes():
        files.append(("generated/generic/gn_%s.cpp" % h, (lambda h=h: emit_element_source(m, h))))
    return files
