"""C++ of generated/<namespace folders>/: one source per wrapped type and the namespace header
(tools/templates/namespace*.in).

A minimal entry (namespace_type.cpp.in) gives the class host of the built-ins, the aggregate
host state (the own host, then the chain the rule derives: its base, a common query of its marks),
the validity query, the type object and the converters. A full entry of a class, value
type, interface or static class (namespace_class.cpp.in) instantiates the class-wrapper families
(core/families/class_family.h, casts.h, unbounded_indexer.h) with its host, members and tables;
an enumeration (namespace_enum.cpp.in) those of core/families/enum_family.h. Every caller asserts
that the delegate type its traits give is the one model.WrappedType.delegates() derives."""

import emit_generic
import emit_util as U
import model as model_mod

HEADER = "namespace.h.in"
SOURCE = "namespace_type.cpp.in"
CLASS = "namespace_class.cpp.in"
ENUM = "namespace_enum.cpp.in"
ARG_TEMPLATES = {"class": "fn_conv_py_to_clr_class", "value_type": "fn_conv_py_to_clr_struct",
                 "interface": "fn_conv_py_to_clr_interface"}
SOURCE_INCLUDES = ["core/families/delegate_host.h", "core/families/generic_elements.h",
                   "core/families/generic_host.h", "core/families/type_object.h"]
CLASS_INCLUDES = ["core/families/casts.h", "core/families/class_family.h", "core/families/delegate_host.h",
                  "core/families/generic_host.h", "core/families/type_object.h"]
ENUM_INCLUDES = ["core/families/delegate_host.h", "core/families/enum_family.h", "core/families/generic_host.h"]
INTEROP = "core/object/interop_types.h"
GENERIC = "generated/generic/generic.h"
CASTS = {"class": "PyWrpClassTypeCasts", "value_type": "PyWrpValueTypeCasts", "interface": "PyWrpInterfaceTypeCasts",
         "static_class": "PyWrpStaticClassCasts"}

# Parameter traits of the scalars: (C type, converter); bool and char have their own traits.
SCALAR_CONVERTERS = {
    "int8": "fn_conv_py_long_to_clr_int8", "int16": "fn_conv_py_long_to_clr_int16",
    "int32": "fn_conv_py_long_to_clr_int32", "int64": "fn_conv_py_long_to_clr_int64",
    "uint8": "fn_conv_py_ulong_to_clr_uint8", "uint16": "fn_conv_py_ulong_to_clr_uint16",
    "uint32": "fn_conv_py_ulong_to_clr_uint32", "uint64": "fn_conv_py_ulong_to_clr_uint64",
    "float32": "fn_conv_py_float_to_clr_float", "double": "fn_conv_py_float_to_clr_double"}
# Result traits of the scalars, and the builders of a nullable scalar's value.
SCALAR_RESULTS = {"bool": "PyWrpRBool", "char": "PyWrpRChar", "float32": "PyWrpRFloat", "double": "PyWrpRDouble",
                  "int64": "PyWrpRInt64", "uint64": "PyWrpRUInt64"}
SCALAR_MAKERS = {"bool": "fn_result_bool", "char": "fn_result_char", "float32": "fn_result_float",
                 "double": "fn_result_double", "int8": "fn_result_int32", "int16": "fn_result_int32",
                 "int32": "fn_result_int32", "int64": "fn_result_int64", "uint8": "fn_result_uint32",
                 "uint16": "fn_result_uint32", "uint32": "fn_result_uint32", "uint64": "fn_result_uint64"}
CAPSULE_CONVERTERS = {"FileAccess": ("int32_t", "wrpPyl_convcaps_py_to_clr_8B64AC59_FileAccess")}
# The hashes of the drawing sibling's handle converters (wrpPyl_convcaps_<dir>_<H>_<Name>).
CAPSULE_HANDLE_HASHES = {"Font": "440538F9", "TextureBrush": "8E29128D", "Graphics": "5A729016",
                         "Brush": "318BC93D", "Pen": "7C757331", "GraphicsPath": "9FD5C346",
                         "Matrix": "7C71CA59", "StringFormat": "69488E53"}
# Traits of the value records with a delegate form: parameter, result, by-reference out slots.
RECORD_TRAITS = {"datetime": ("PyWrpPDateTime", "PyWrpRDateTime",
                              "PyWrpOutValue<ClrDateTimePair, &fn_result_datetime>"),
                 "guid": ("PyWrpPGuid", "PyWrpRGuid", "PyWrpOutValue<ClrGuid, &fn_result_guid>")}
# The property deletion error of a namespace file, as the setter family names it.
DELETION_ERRORS = {"ValueError": "", "TypeError": ", PyWrpDeletion::kTypeError"}
COLLECTION_RESULTS = {"List": "fn_conv_clr_btpobj_to_py_btpobj", "Iterable": "fn_conv_clr_ifcimpl_to_py_ifcimpl_wps",
                      "IList": "fn_conv_clr_ifcimpl_to_py_ifcimpl_wps",
                      "ICol": "fn_conv_clr_ifcimpl_to_py_ifcimpl_wps",
                      "IRoList": "fn_conv_clr_ifcimpl_to_py_ifcimpl_wps",
                      "IRoCol": "fn_conv_clr_ifcimpl_to_py_ifcimpl_wps"}
GENERIC_METHOD_FLAGS = emit_generic.METHOD_FLAGS
# PySequenceMethods and PyMappingMethods fields in declaration order (designated initialisers).
SEQUENCE_FIELDS = ("sq_length", "sq_concat", "sq_repeat", "sq_item", "sq_ass_item", "sq_contains",
                   "sq_inplace_concat", "sq_inplace_repeat")
MAPPING_FIELDS = ("mp_length", "mp_subscript", "mp_ass_subscript")
# The model's flags 3 and 35 (arguments and keywords) enter the tables as the vectorcall convention.
METHOD_FLAGS = {3: "METH_FASTCALL | METH_KEYWORDS", 4: "METH_NOARGS", 35: "METH_FASTCALL | METH_KEYWORDS | METH_STATIC",
                36: "METH_NOARGS | METH_STATIC"}


# The cast members every namespace type lists after get_type (kPyWrpGenericCastOrder).
CAST_COUNT = 6


def kw_function(function):
    """A METH_FASTCALL | METH_KEYWORDS function as the PyCFunction of a table row: a cast of an address
    constant, so that the table is initialised at compile time."""
    return "reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(%s))" % function


def row(entry, o):
    """A group's row: an overload's entry and its parameter count."""
    return entry, len(o.params)


def rows_of(rows):
    """The template arguments of a group's rows: their parameter counts, then their entries."""
    return "PyWrpCounts<%s>, %s" % (", ".join(str(c) for _, c in rows), ", ".join(e for e, _ in rows))


def refuse(t, what):
    raise model_mod.ModelError("%s: %s cannot be generated yet" % (t.full_name, what))


def sig(d):
    """The C function type of a derived delegate."""
    return "%s(%s)" % (d.ret, ", ".join(d.args))


# ---- minimal entries ---------------------------------------------------------------------------

def result_block(t):
    return "result_of_interface" if t.kind == "interface" else "result_of_handle"


def names_of(t):
    """The slots that name the symbols of type `t`."""
    return dict(full_name=t.full_name, kind=t.kind, type_object=t.type_object, validity_query=t.validity_query,
                state_function=t.state_function, arg_converter=t.arg_converter,
                result_converter=t.result_converter, host=t.host)


def base_of(m, t, refs=None):
    """(basicsize field, tp_base pointer) of a type spec; ("", "") without a base."""
    if t.base is None:
        return "", ""
    if t.base == model_mod.STREAM_BASE:
        if refs is not None:
            refs.add(INTEROP)
        return ".tp_basicsize = sizeof(PyShStreamObject),", "&wrpPye_tyds_StreamWrapper"
    base = m.wrapped[t.base]
    if refs is not None:
        refs.add(U.ns_header(base.namespace))
    return "", "&" + base.type_object


def tp_new_of(t, refs):
    """The tp_new of a type spec: a stream class's also initialises the stream fields."""
    if t.base == model_mod.STREAM_BASE:
        refs.add("core/families/stream_family.h")
        return "fn_gated_stream_tp_new"
    return "fn_gated_tp_new"


def state_chain(m, t, refs, template):
    """The validity queries of the aggregate host state: the own host, then the chain's links (the
    headers that declare them go to `refs`)."""
    links = [U.fill(template, "own_host_link", host=t.host)]
    for link in t.state_chain:
        head = link.partition(":")[0]
        if head == "interop":
            refs.add(INTEROP)
        elif head in m.kinds:
            refs.add(GENERIC)
        else:
            refs.add(U.ns_header(m.wrapped[link].namespace))
        links.append("&" + m.chain_query(link))
    return ", ".join(links)


def emit_type_source(m, ns, t):
    names = names_of(t)
    includes = SOURCE_INCLUDES + [U.ns_header(ns.name)]
    refs = set()
    size, pointer = base_of(m, t, refs)
    tp_new = tp_new_of(t, refs)
    chain = state_chain(m, t, refs, SOURCE)
    includes += sorted(refs)
    basicsize = U.fill(SOURCE, "basicsize") if size else ""
    base = U.fill(SOURCE, "base", base=pointer) if pointer else ""
    return U.document(
        SOURCE, header=U.header("model/" + ns.file), includes=U.includes(includes),
        descriptor=t.descriptor, interop=U.cstr(t.interop_type),
        names=", ".join(U.cstr(n) for n in t.binding_order()), name=U.cstr(t.name), methods=t.method_table,
        slots="kPyWrpStructSlots" if t.kind == "value_type" else "kPyWrpObjectSlots", tp_name=U.cstr(t.tp_name),
        basicsize=basicsize, base=base, chain=chain, tp_new=tp_new,
        get_type="kPyWrpStructGetTypeMethod" if t.kind == "value_type" else "kPyWrpGetTypeMethod",
        arg_template=ARG_TEMPLATES[t.kind], result_definition=U.fill(SOURCE, result_block(t), **names), **names)


# ---- traits of member types ---------------------------------------------------------------------

class Traits:
    """The parameter and result traits of one type's members, and the headers they need."""

    def __init__(self, m, t):
        self.m = m
        self.t = t
        self.refs = set()

    def wrapped(self, mt):
        w = mt.wrapped(self.m)
        if w is None:
            refuse(self.t, "type %s (not in the model)" % mt.text)
        self.refs.add(U.ns_header(w.namespace))
        return w

    def generic(self, mt):
        self.refs.add(GENERIC)
        return self.m.kinds[mt.generic_kind]

    def param(self, mt):
        f = mt.form
        if f == "scalar":
            if mt.text == "bool":
                return "PyWrpPBool"
            if mt.text == "char":
                return "PyWrpPChar"
            kind = "PyWrpPFloat" if mt.text in ("float32", "double") else "PyWrpPInt"
            return "%s<%s, &%s>" % (kind, model_mod.SCALARS[mt.text][0], SCALAR_CONVERTERS[mt.text])
        if f == "string":
            return "PyWrpPString"
        if f == "object":
            return "PyWrpPObject"
        if f == "bytes":
            return "PyWrpPBytes"
        if f == "stream":
            return "PyWrpPStream"
        if f == "capsule" and mt.capsule == "Color":
            return "PyWrpPColor"
        if f == "capsule" and mt.capsule in model_mod.CAPSULE_HANDLES:
            return "PyWrpPCapsule<void*, &wrpPyl_convcaps_py_to_clr_%s_%s>" % (CAPSULE_HANDLE_HASHES[mt.capsule],
                                                                           mt.capsule)
        if f == "capsule":
            c, conv = CAPSULE_CONVERTERS[mt.capsule]
            return "PyWrpPCapsule<%s, &%s>" % (c, conv)
        if f == "record" and mt.text in RECORD_TRAITS:
            return RECORD_TRAITS[mt.text][0]
        if f == "nullable":
            return "PyWrpPNullable<%s>" % self.param(mt.inner)
        if f == "generic":
            kind = self.generic(mt)
            return "PyWrpPRecord<&%s>" % emit_generic.converter_name(kind.fragment, mt.hash)
        if f == "filled":
            kind = self.generic(mt.inner)
            return "PyWrpPFilledList<&%s>" % emit_generic.converter_name(kind.fragment, mt.inner.hash)
        if f == "wrapped":
            w = self.wrapped(mt)
            if w.kind == "class":
                return "PyWrpPClass<&%s, &%s>" % (w.type_object, w.arg_converter)
            if w.kind in ("value_type", "interface"):
                return "PyWrpPRecord<&%s>" % w.arg_converter
            if w.kind == "enum":
                return "PyWrpPEnum<%s, &%s>" % (w.underlying_c, w.arg_converter)
        if f == "ref":
            return "PyWrpPByRef<%s, %s>" % (self.param(mt.inner), self.ref_out(mt.inner))
        refuse(self.t, "a parameter of type %s" % mt.text)

    def ref_out(self, mt):
        """The out slots of a by-reference parameter of type `mt`."""
        if mt.form == "scalar":
            return "PyWrpOutValue<%s, &%s>" % (model_mod.SCALARS[mt.text][0], SCALAR_MAKERS[mt.text])
        if mt.form in ("string", "object"):
            return "PyWrpOutObject"
        if mt.form == "record" and mt.text in RECORD_TRAITS:
            return RECORD_TRAITS[mt.text][2]
        w = self.wrapped(mt) if mt.form == "wrapped" else None
        if w is not None and w.kind in ("class", "value_type"):
            return "PyWrpOutHandle<&%s>" % self.handle_result(w)
        if w is not None and w.kind == "interface":
            return "PyWrpOutInterface<&%s>" % self.interface_result(w)
        if w is not None and w.kind == "enum":
            return "PyWrpOutValue<%s, &%s>" % (w.underlying_c, self.enum_result(w))
        refuse(self.t, "a by-reference parameter of type %s" % mt.text)

    def maker(self, mt):
        """The builder of a value returned as is (nullable values)."""
        if mt.form == "scalar":
            return model_mod.SCALARS[mt.text][1], SCALAR_MAKERS[mt.text]
        w = self.wrapped(mt) if mt.form == "wrapped" else None
        if w is not None and w.kind == "enum":
            return w.underlying_c, self.enum_result(w)
        refuse(self.t, "a nullable of %s" % mt.text)

    def enum_result(self, w):
        if w.has_result_converter:
            return w.result_converter
        return "fn_conv_clr_to_py_enum<&%s, %s>" % (w.type_object, w.underlying_c)

    def handle_result(self, w):
        """The result converter of a class or value-type handle."""
        if w.has_result_converter:
            return w.result_converter
        self.refs.add("core/families/generic_elements.h")
        return "fn_conv_clr_to_py_declared<&%s>" % w.type_object

    def interface_result(self, w):
        if w.has_result_converter:
            return w.result_converter
        self.refs.add("core/families/generic_elements.h")
        return "fn_conv_clr_to_py_interface<&%s>" % w.type_object

    def result(self, mt):
        if mt is None:
            return "PyWrpRVoid"
        f = mt.form
        if f == "scalar":
            if mt.text in SCALAR_RESULTS:
                return SCALAR_RESULTS[mt.text]
            c = model_mod.SCALARS[mt.text][1]
            return ("PyWrpRUnsigned<%s>" if mt.text.startswith("u") else "PyWrpRSigned<%s>") % c
        if f in ("string", "object", "bytes"):
            return "PyWrpRObject"
        if f == "stream":
            self.refs.add(INTEROP)
            return "PyWrpRCollection<&fn_conv_clr_absobj_to_py_absobj, &wrpPye_tyds_StreamWrapper>"
        if f == "capsule" and mt.capsule == "Color":
            return "PyWrpRColor"
        if f == "capsule" and mt.capsule == "PointF":
            return "PyWrpRPointF"
        if f == "capsule" and mt.capsule in model_mod.CAPSULE_HANDLES:
            return "PyWrpRCapsuleHandle<&wrpPyl_convcaps_clr_to_py_%s_%s>" % (CAPSULE_HANDLE_HASHES[mt.capsule],
                                                                          mt.capsule)
        if f == "record" and mt.text in RECORD_TRAITS:
            return RECORD_TRAITS[mt.text][1]
        if f == "nullable":
            w = self.wrapped(mt.inner) if mt.inner.form == "wrapped" else None
            if w is not None and w.kind == "value_type":
                return "PyWrpRNullableHandle<&%s>" % self.handle_result(w)
            c, make = self.maker(mt.inner)
            return "PyWrpRNullable<%s, &%s>" % (c, make)
        if f == "generic":
            kind = self.generic(mt)
            if mt.generic_kind == "Array":
                return "PyWrpRHandleAs<&%s>" % kind.type_object(mt.hash)
            return "PyWrpRCollection<&%s, &%s>" % (COLLECTION_RESULTS[mt.generic_kind], kind.type_object(mt.hash))
        if f == "wrapped":
            w = self.wrapped(mt)
            if w.kind in ("class", "value_type"):
                return "PyWrpRHandle<&%s>" % self.handle_result(w)
            if w.kind == "interface":
                return "PyWrpRInterface<&%s>" % self.interface_result(w)
            if w.kind == "enum":
                return "PyWrpRValue<%s, &%s>" % (w.underlying_c, self.enum_result(w))
        refuse(self.t, "a result of type %s" % mt.text)


# ---- full entries of the wrapper kinds -----------------------------------------------------------

class ClassSource:
    """The text pieces of one full class, value type, interface or static class."""

    def __init__(self, m, ns, t):
        self.m, self.ns, self.t = m, ns, t
        self.traits = Traits(m, t)
        self.refs = self.traits.refs
        self.delegates = {d.name: d for d in t.delegates()}
        self.state = "&" + t.state_function
        self.members = []  # keyword lists, trait aliases and their checks (anonymous namespace)
        self.exports = []  # exported functions (shared overloads, static halves, indexer slots)
        self.locals = []   # functions of the anonymous namespace after the members
        self.statics = []  # extra type init rows: the static fields, then the mixed methods
        self.mixed_rows = []
        self.entry = None  # the comment of the next member (named)

    def fill(self, block, **slots):
        return U.fill(CLASS, block, **slots)

    def check(self, alias, delegate_name, member="Sig"):
        return self.fill("check", alias=alias, member=member, sig=sig(self.delegates[delegate_name]))

    def keywords(self, name, o):
        return self.fill("keywords", name=name, keywords="".join(U.cstr(k) + ", " for k in o.keywords))

    def named(self, python_name, delegates):
        """The model entry of the next member, for its one-line comment: "Feature.get_value
        (call_000_GetValue)"."""
        self.entry = "// %s.%s (%s)" % (self.t.name, python_name, delegates)

    def member(self, *lines):
        """One member's comment, keyword list, trait alias and delegate check."""
        self.members.append("\n".join([self.entry] + list(lines)))
        self.entry = None

    def params(self, o):
        return "".join(", " + self.traits.param(p.type) for p in o.params)

    # ---- constructors ----

    def constructor(self, o):
        t = self.t
        alias, kw = "ct_%03d" % o.index, "kw_ct_%03d" % o.index
        delegate = t.ctor_delegate_name(o)
        self.named("__init__", delegate)
        self.member(self.keywords(kw, o),
                    self.fill("ctor", alias=alias, host=t.host, slot=U.cstr(delegate), kw=kw, params=self.params(o)),
                    self.check(alias, delegate))
        return row("&%s::entry" % alias, o)

    def tp_init(self):
        t = self.t
        if not t.constructors:
            return ""
        entries = [self.constructor(o) for o in t.constructors]
        self.locals.append(self.fill("tp_init", name=t.tp_init, type_object=t.type_object, entries=rows_of(entries)))
        return self.fill("spec_init", tp_init=t.tp_init)

    # ---- methods ----

    def overload(self, mt, o):
        """The trait alias of an own overload."""
        alias, kw = "ov_%s_%03d" % (mt.python_name, o.index), "kw_%s_%03d" % (mt.python_name, o.index)
        delegate = mt.delegate_name(o)
        self.named(mt.python_name, delegate)
        self.member(self.keywords(kw, o),
                    self.fill("overload", alias=alias, host=self.t.host, slot=U.cstr(delegate),
                              kind="PyWrpStatic" if o.static else "PyWrpInstance",
                              result=self.traits.result(o.result), kw=kw, params=self.params(o)),
                    self.check(alias, delegate))
        if o.shared:
            self.exports.append(self.fill("shared", name=mt.shared_symbol(o), alias=alias))
            return row("&%s_vc" % mt.shared_symbol(o), o)
        return row("&%s::entry" % alias, o)

    def inherited(self, mt, decl, index):
        owner = self.m.wrapped[decl]
        self.refs.add(U.ns_header(owner.namespace))
        base_method = next(x for x in owner.methods if x.name == mt.name)
        o = base_method.shared_overload(index)
        return row("&%s_vc" % base_method.shared_symbol(o), o)

    def half(self, mt, overloads, static, symbol=None, keywords_always=False):
        """A method over `overloads` (all static or all instance): a group of several, else the
        single overload's entry. (function, flags, takes keywords); with `symbol`, the function is
        that name, defined as a constant function pointer. A half of a mixed method always takes
        arguments and keywords (flags 3 and 35)."""
        state = self.state if static else "nullptr"
        entries = [self.overload(mt, o) for o in overloads]
        # A static group's inherited rows are static (called with a null self), an instance half's
        # are instance rows; a mixed method's static half takes none.
        inherited = mt.inherited if static == mt.is_static else []
        entries += [self.inherited(mt, decl, index) for decl, index in inherited]
        if len(entries) > 1 or inherited:
            function, flags, keywords = "fn_group<%s, %s>" % (state, rows_of(entries)), 35 if static else 3, True
        else:
            o = overloads[0]
            alias = "ov_%s_%03d" % (mt.python_name, o.index)
            noargs = "" if o.params or keywords_always else "_noargs"
            if static:
                if noargs:
                    refuse(self.t, "static method %s without parameters" % mt.name)
                function = "fn_static_method<%s, %s>" % (self.state, alias)
            else:
                function = "fn_method%s<%s>" % (noargs, alias)
            keywords = bool(o.params) or keywords_always
            flags = (3 if keywords else 4) | (32 if static else 0)
        if symbol is None:
            return function, flags, keywords
        if mt.shared_member:
            block = "shared_method" if keywords else "shared_method_noargs"
            self.exports.append(self.fill(block, name=symbol, function=function))
        else:
            self.locals.append(self.fill("method", name=symbol, function=function))
        return symbol, flags, keywords

    def method(self, mt):
        """The method-table row of a group or single method."""
        name, flags, keywords = self.half(mt, mt.overloads, mt.is_static, mt.symbol)
        return self.method_row(mt.python_name, name, flags, keywords)

    def method_row(self, python_name, function, flags, keywords):
        function = kw_function(function) if keywords else function
        return self.fill("method_row", name=U.cstr(python_name), function=function, flags=METHOD_FLAGS[flags])

    def mixed(self, mt):
        """The two definitions of a mixed method, placed by the extra type init."""
        t = self.t
        instance = [o for o in mt.overloads if not o.static]
        static = [o for o in mt.overloads if o.static]
        if not instance:
            refuse(t, "mixed method %s without instance overloads" % mt.name)
        inst_symbol = "wrpPy_mtfn_%s_%03d_%s" % (t.cid, instance[0].index, mt.python_name)
        inst_fn, inst_flags, inst_kw = self.half(mt, instance, False, inst_symbol, keywords_always=True)
        if mt.static_from is not None:
            owner = self.m.wrapped[mt.static_from]
            self.refs.add(U.ns_header(owner.namespace))
            static_fn = "wrpPy_htfn_%s_000_%s" % (owner.cid, mt.python_name)
            if static:
                refuse(t, "mixed method %s with own static overloads and static_from" % mt.name)
        else:
            static_fn = "wrpPy_htfn_%s_000_%s" % (t.cid, mt.python_name)
            fn = self.half(mt, static, True, keywords_always=True)[0]
            self.exports.append(self.fill("static_half", name=static_fn, call="%s(self, args, nargs, kwnames)" % fn))
        inst_def = "wrpPy_mxml_%s_000_%s" % (t.cid, mt.python_name)
        static_def = "wrpPy_mxml_%s_001_%s" % (t.cid, mt.python_name)
        self.locals.append(self.fill("mixed_def", name=inst_def, python=U.cstr(mt.python_name),
                                     function=kw_function(inst_fn) if inst_kw else inst_fn,
                                     flags=METHOD_FLAGS[inst_flags]))
        self.locals.append(self.fill("mixed_def", name=static_def, python=U.cstr(mt.python_name),
                                     function=kw_function(static_fn), flags=METHOD_FLAGS[35]))
        self.mixed_rows.append(self.fill("static_member", name=U.cstr(mt.python_name), field="nullptr",
                                         static_def="&" + static_def, instance_def="&" + inst_def))

    def carried(self, owner):
        """A member another interface declares: its entry, declared in that namespace's header."""
        self.refs.add(U.ns_header(owner.namespace))

    def read_only_list_rows(self):
        """The read-only list (or collection) methods that open the table: the generic functions of
        the element."""
        surface, h = self.t.surface_kind(), self.t.surface_hash()
        if surface is None:
            return []
        self.refs.add(GENERIC)
        return [self.fill("method_row", name=U.cstr(name), function=emit_generic.export_name(h, fragment, name),
                          flags=GENERIC_METHOD_FLAGS[flags])
                for name, flags, fragment in self.m.kinds[surface].methods]

    def method_table(self):
        t = self.t
        rows = self.read_only_list_rows()
        if t.disposable:
            self.refs.add(INTEROP)
            rows.append(self.fill("method_row", name=U.cstr("__enter__"), function="wrpPye_bltp_idisposable_enter",
                                  flags="METH_NOARGS"))
            rows.append(self.fill("method_row", name=U.cstr("__exit__"), function="wrpPye_bltp_idisposable_exit",
                                  flags="METH_VARARGS"))
        get_type = t.get_type_method()
        for owner, mt in t.table_members()[0]:
            if mt is get_type:
                continue
            if owner is t:
                rows.append(self.method(mt))
            else:
                self.carried(owner)
                rows.append(self.method_row(mt.python_name, mt.symbol, mt.flags, mt.flags & model_mod.FLAGS_ARGS != 0))
        # A wrapped method named get_type takes the built-in's place.
        if get_type is not None:
            rows.append(self.method(get_type))
        else:
            rows.append("kPyWrpStructGetTypeMethod" if t.kind == "value_type" else "kPyWrpGetTypeMethod")
        casts = "%s<%s, %s, &%s%s>" % (CASTS[t.kind], t.host, self.state, t.type_object,
                                       ", &" + t.result_converter if t.kind in ("class", "value_type")
                                       and t.has_result_converter else "")
        rows += ["kPyWrpGenericCastRows<%s_casts>[%d]" % (t.method_table, i) for i in range(CAST_COUNT)]
        return self.fill("method_table", name=t.method_table, casts=casts,
                         rows="".join(r + ",\n" for r in rows).rstrip("\n"))

    # ---- properties and static fields ----

    def getset(self):
        t = self.t
        rows = []
        if t.surface_kind() is not None:
            self.refs.add(GENERIC)
            length = emit_generic.export_name(t.surface_hash(), self.m.kinds[t.surface_kind()].length, "length")
            rows.append(self.fill("getset_row", name=U.cstr("length"), getter=length, setter="nullptr"))
        for owner, p in t.table_members()[1]:
            if owner is not t:
                self.carried(owner)
                rows.append(self.fill("getset_row", name=U.cstr(p.python_name), getter=p.getter, setter="nullptr"))
                continue
            getter_alias = "pg_" + p.python_name
            self.named(p.python_name, "get_" + p.name)
            self.member(self.fill("getter", alias=getter_alias, host=t.host, slot=U.cstr("get_" + p.name),
                                  result=self.traits.result(p.type)),
                        self.check(getter_alias, "get_" + p.name))
            if p.shared_member:
                self.exports.append(self.fill("shared_getter", name=p.getter, alias=getter_alias))
            else:
                self.locals.append(self.fill("accessor", name=p.getter, function="&%s::get" % getter_alias))
            setter = "nullptr"
            if p.settable:
                setter_alias = "ps_" + p.python_name
                self.named(p.python_name, "set_" + p.name)
                self.member(self.fill("setter", alias=setter_alias, host=t.host, slot=U.cstr("set_" + p.name),
                                      param=self.traits.param(p.type),
                                      deletion=DELETION_ERRORS[self.ns.property_deletion]),
                            self.check(setter_alias, "set_" + p.name))
                self.locals.append(self.fill("accessor", name=p.setter, function="&%s::set" % setter_alias))
                setter = p.setter
            rows.append(self.fill("getset_row", name=U.cstr(p.python_name), getter=p.getter, setter=setter))
        if not rows:
            return "", ""
        table = self.fill("getset_table", name=t.getset_table, rows="\n".join(rows))
        return table, self.fill("spec_getset", table=t.getset_table)

    def static_fields(self):
        t = self.t
        for f in t.static_fields:
            alias = "sg_" + f.python_name
            self.named(f.python_name, f.delegate_name)
            self.member(self.fill("static_getter", alias=alias, state=self.state, host=t.host,
                                  slot=U.cstr(f.delegate_name), result=self.traits.result(f.type)),
                        self.check(alias, f.delegate_name))
            self.locals.append(self.fill("accessor", name=f.getter, function="&%s::get" % alias))
            self.locals.append(self.fill("static_def", name=f.definition, python=U.cstr(f.python_name),
                                         getter=f.getter))
            self.statics.append(self.fill("static_member", name=U.cstr(f.python_name), field="&" + f.definition,
                                          static_def="nullptr", instance_def="nullptr"))

    # ---- indexer ----

    def indexer(self):
        """The sequence and mapping spec fields: the generic functions of a read-only list, then the
        slots of the type's own indexer or of the type it takes them from (empty without either)."""
        t = self.t
        ix = t.indexer
        slots = {}
        if t.surface_kind() is not None:
            self.refs.add(GENERIC)
            kind = self.m.kinds[t.surface_kind()]
            for slot, fragment in list(kind.sequence.items()) + list((kind.mapping or {}).items()):
                slots[slot] = emit_generic.export_name(t.surface_hash(), fragment, model_mod.SLOT_FUNCTIONS[slot])
        if ix is not None and ix.slots_of is not None:
            owner = self.m.wrapped[ix.slots_of]
            self.refs.add(U.ns_header(owner.namespace))
            slots.update((slot, owner.indexer_slot(member, True)) for slot, member in owner.indexer_slots())
        elif ix is not None:
            slots.update(self.own_indexer())
        if not slots:
            return ""
        for table, fields in ((t.sequence_table, SEQUENCE_FIELDS), (t.mapping_table, MAPPING_FIELDS)):
            block = "sequence_fields" if fields is SEQUENCE_FIELDS else "mapping_fields"
            self.locals.append(self.fill(block, name=table, fields=", ".join(
                ".%s = %s" % (f, slots[f]) for f in fields if f in slots)))
        return self.fill("spec_indexer", sequence=t.sequence_table, mapping=t.mapping_table)

    def element_of(self, ix):
        """(family, element kind) of an own indexer."""
        t = self.t
        e = ix.element
        w = e.wrapped(self.m)
        if w is not None:
            self.refs.add(U.ns_header(w.namespace))
        if ix.assigns == "sizable":
            if t.read_only_list is None or ix.reads or w is None or w.kind != "interface":
                refuse(t, "a sizable indexer that is not the assigning side of a read-only list of interfaces")
            return "PyWrpSizableIndexer", "PyWrpIdxRecord<&%s>" % w.arg_converter
        if not ix.reads:
            refuse(t, "an indexer that assigns without reading")
        if e.text == "double" and ix.assigns is None:
            return "PyWrpUnboundedIndexer", "PyWrpIdxDouble"
        if w is not None and w.kind == "class":
            result = self.traits.handle_result(w)
            if ix.assigns is None:
                return "PyWrpUnboundedIndexer", "PyWrpIdxClassRead<&%s>" % result
            return "PyWrpUnboundedIndexer", "PyWrpIdxClass<&%s, &%s>" % (result, w.arg_converter)
        if w is not None and w.kind == "interface" and ix.assigns is None:
            return "PyWrpUnboundedIndexer", "PyWrpIdxInterface<&%s>" % self.traits.interface_result(w)
        refuse(t, "an indexer of %s that %s" % (e.text, "assigns" if ix.assigns else "reads"))

    def own_indexer(self):
        """The trait alias of the type's own indexer with its delegate checks, and its slot functions
        (exported when another type takes them): {CPython slot: function}."""
        t = self.t
        ix = t.indexer
        family, element = self.element_of(ix)
        self.refs.add("core/families/unbounded_indexer.h")
        alias, element_alias = "idx_" + t.cid, "idx_element_" + t.cid
        lines = [self.fill("indexer_element", alias=element_alias, element=element),
                 self.fill("indexer", alias=alias, family=family, host=t.host, element=element_alias)]
        checks = []
        if ix.reads:
            checks += [("GetItemSig", "btp_SqGetItem"), ("GetItemNoCheckSig", "btp_SqGetItemNoCheck")]
        if ix.assigns is not None:
            checks += [("SetItemSig", "btp_SqSetItem"), ("SetItemNoCheckSig", "btp_SqSetItemNoChek"),
                       ("SetItemsSig", model_mod.Indexer.ASSIGNS[ix.assigns])]
        lines += [self.check(alias, delegate, member) for member, delegate in checks]
        self.named("indexer", "%s to %s" % (checks[0][1], checks[-1][1]))
        self.member(*lines)
        exported = self.m.slots_reused(t)
        slots = {}
        for slot, member in t.indexer_slots():
            slots[slot] = t.indexer_slot(member, exported)
            (self.exports if exported else self.locals).append(self.fill("slot_" + slot, name=slots[slot],
                                                                         alias=alias))
        return slots

    # ---- the whole source ----

    def document(self):
        m, ns, t = self.m, self.ns, self.t
        chain = state_chain(m, t, self.refs, CLASS)
        init = self.tp_init()
        for mt in t.methods:
            if mt.is_mixed:
                self.mixed(mt)
        table = self.method_table()
        getset_table, getset = self.getset()
        self.static_fields()
        indexer = self.indexer()
        size, base = base_of(m, t, self.refs)
        tp_new = tp_new_of(t, self.refs)
        iteration = ""
        if t.iterable:
            self.refs.add(GENERIC)
            iteration = self.fill("spec_iter", tp_iter=t.tp_iter)
        query = "query_of_interface" if t.kind == "interface" else "query_of_state"
        converters = []
        if t.has_arg_converter:
            self.refs.add("core/families/generic_elements.h")
            converters.append(self.fill("arg_converter", arg_converter=t.arg_converter,
                                        template=ARG_TEMPLATES[t.kind], type_object=t.type_object, host=t.host,
                                        state_function=t.state_function))
        if t.has_result_converter:
            self.refs.add("core/families/generic_elements.h")
            converters.append(U.fill(SOURCE, result_block(t), **names_of(t)))
        extra = ""
        self.statics += self.mixed_rows
        if self.statics:
            extra = self.fill("extra_init", name=t.extra_init, type_object=t.type_object,
                              rows="\n".join(self.statics), count=len(self.statics))
        includes = CLASS_INCLUDES + [U.ns_header(ns.name)] + sorted(self.refs)
        return U.document(
            CLASS, header=U.header("model/" + ns.file), full_name=t.full_name, kind=t.kind,
            includes=U.includes(includes), descriptor=t.descriptor, interop=U.cstr(t.interop_type),
            names=", ".join(U.cstr(n) for n in t.binding_order()), host=t.host, name=U.cstr(t.name),
            state_function=t.state_function, chain=chain,
            query=self.fill(query, validity_query=t.validity_query, state_function=t.state_function, host=t.host),
            members="\n\n".join(self.members),
            exports=self.fill("exports", functions="\n\n".join(self.exports)) + "\n" if self.exports else "",
            locals="\n\n".join(self.locals), method_table=table, getset_table=getset_table,
            type_object=t.type_object, tp_name=U.cstr(t.tp_name),
            basicsize=self.fill("spec_basicsize") if size else "",
            slots="kPyWrpStructSlots" if t.kind == "value_type" else "kPyWrpObjectSlots",
            indexer=indexer, iteration=iteration, methods=t.method_table, getset=getset,
            base=self.fill("spec_base", base=base) if base else "", init=init, tp_new=tp_new,
            converters="\n\n".join(converters), extra_init=extra)


# ---- enumerations --------------------------------------------------------------------------------

def emit_enum_source(m, ns, t):
    u = t.underlying_c
    members = ", ".join("{%s, %d}" % (U.cstr(n), v) for n, v in t.enum_members)
    converters = []
    if t.has_arg_converter:
        converters.append(U.fill(ENUM, "arg_converter", arg_converter=t.arg_converter, type_object=t.type_object,
                                 underlying=u))
    if t.has_result_converter:
        converters.append(U.fill(ENUM, "result_converter", result_converter=t.result_converter,
                                 type_object=t.type_object, underlying=u))
    return U.document(
        ENUM, header=U.header("model/" + ns.file), full_name=t.full_name,
        includes=U.includes(ENUM_INCLUDES + [U.ns_header(ns.name)]), type_object=t.type_object,
        descriptor=t.descriptor, interop=U.cstr(t.interop_type),
        names=", ".join(U.cstr(n) for n in t.binding_order()), host=t.host, name=U.cstr(t.name),
        state_function=t.state_function, underlying=u, members=members, count=len(t.enum_members),
        flags="true" if t.flags else "false", module=U.cstr(t.module), builder=t.extra_init,
        converters="\n\n".join(converters))


# ---- the namespace header ------------------------------------------------------------------------

def header_rows(m, t):
    """Declarations of what other sources call of a full type, beyond the minimal set."""
    rows = []
    for mt, o in t.shared_overloads():
        rows.append(U.fill(HEADER, "shared", name=mt.shared_symbol(o)))
    for mt in t.methods:
        if mt.is_mixed and mt.static_from is None:
            rows.append(U.fill(HEADER, "static_half", name="wrpPy_htfn_%s_000_%s" % (t.cid, mt.python_name)))
    for mt in t.methods:
        if mt.shared_member:
            block = "shared_method" if mt.flags & model_mod.FLAGS_ARGS else "shared_method_noargs"
            rows.append(U.fill(HEADER, block, name=mt.symbol))
    for p in t.properties:
        if p.shared_member:
            rows.append(U.fill(HEADER, "shared_getter", name=p.getter))
    if m.slots_reused(t):
        for slot, member in t.indexer_slots():
            rows.append(U.fill(HEADER, "slot_" + slot, name=t.indexer_slot(member, True)))
    if t.has_extra_init:
        rows.append(U.fill(HEADER, "extra_init", name=t.extra_init))
    return rows


def header_type(m, t):
    names = names_of(t)
    if t.kind == "enum":
        rows = []
        if t.has_arg_converter:
            rows.append(U.fill(HEADER, "arg_converter", **names))
        if t.has_result_converter:
            rows.append(U.fill(HEADER, "enum_result", underlying=t.underlying_c, **names))
        return U.fill(HEADER, "enum", builder=t.extra_init, rows="\n".join(rows), **names)
    rows = []
    if t.minimal or t.has_arg_converter:
        rows.append(U.fill(HEADER, "arg_converter", **names))
    if t.minimal or t.has_result_converter:
        rows.append(U.fill(HEADER, result_block(t), **names))
    if not t.minimal:
        rows += header_rows(m, t)
    return U.fill(HEADER, "type", rows="\n".join(rows), **names)


def emit_header(m, ns):
    types = [header_type(m, t) for t in ns.types]
    return U.document(HEADER, header=U.header("model/" + ns.file), module=ns.module, types="\n\n".join(types))


def emit_source(m, ns, t):
    if t.minimal:
        return emit_type_source(m, ns, t)
    if t.kind == "enum":
        return emit_enum_source(m, ns, t)
    return ClassSource(m, ns, t).document()


def outputs(m):
    files = []
    for ns in m.namespaces:
        if not ns.types:
            continue
        files.append((U.ns_header(ns.name), (lambda ns=ns: emit_header(m, ns))))
        for t in ns.types:
            if t.minimal and t.kind not in ("class", "value_type", "interface"):
                continue
            files.append((U.ns_source(ns.name, t.name), (lambda ns=ns, t=t: emit_source(m, ns, t))))
    return files
