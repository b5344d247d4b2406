"""Loads the type model (model/*.json) and derives what the stated rules give.

generic.json holds the generic instantiations; every other file holds the wrapped types of one
.NET namespace. Nothing here checks counts or cross references: validate_model.py does."""

import collections
import glob
import json
import os

import naming

ROOT_NAMESPACE = "Zorvik.Gis"
GENERIC_FILE = "generic.json"
COUNTS_FILE = "counts.json"  # the validator's expected counts, no namespace


class ModelError(Exception):
    pass


def load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f, object_pairs_hook=collections.OrderedDict)
    except (OSError, ValueError) as e:
        raise ModelError("%s: %s" % (os.path.basename(path), e))


def _require(entry, key, where):
    if key not in entry:
        raise ModelError("%s: missing '%s'" % (where, key))
    return entry[key]


# ---- wrapped types of the namespaces ---------------------------------------------------------

# Built-in delegates that every class host binds last, by type kind.
BUILTINS = {
    "class": ["btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"],
    "value_type": ["btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"],
    "interface": ["btp_TypeOf", "btp_CastTo", "btp_CastAs", "btp_IsAssignable"],
    "static_class": ["btp_TypeOf"],
    "enum": ["btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_AsUniEnum", "btp_CastAs", "btp_IsAssignable",
             "btp_GetType"],
}

IDENTITY_KEYS = {"name", "kind", "wrapper_hash", "interop_hash", "minimal"}
# Keys of full entries (model/README.md); a minimal entry holds none of them but base and marks.
MEMBER_KEYS = {"python_name", "base", "marks", "state_chain", "converters", "constructors", "methods", "properties",
               "static_fields", "indexer", "enum_members", "flags", "underlying", "binding_order", "iterable",
               "disposable", "read_only_list", "read_only_collection"}
MINIMAL_MEMBER_KEYS = {"base", "marks"}
TYPE_KEYS = IDENTITY_KEYS | MEMBER_KEYS
WRAPPER_KINDS = ("class", "value_type", "interface", "static_class")
CONVERTERS = ("arg", "result")
STREAM_BASE = "_StreamWrapper"

# Member types: scalars with their C parameter and result types (a float32 crosses as a single).
SCALARS = collections.OrderedDict([
    ("bool", ("uint8_t", "uint8_t")), ("char", ("uint16_t", "uint16_t")),
    ("int8", ("int8_t", "int8_t")), ("int16", ("int16_t", "int16_t")), ("int32", ("int32_t", "int32_t")),
    ("int64", ("int64_t", "int64_t")), ("uint8", ("uint8_t", "uint8_t")), ("uint16", ("uint16_t", "uint16_t")),
    ("uint32", ("uint32_t", "uint32_t")), ("uint64", ("uint64_t", "uint64_t")),
    ("float32", ("float", "float")), ("double", ("double", "double"))])
OBJECT_TYPES = ("string", "object", "bytes", "stream")
RECORD_TYPES = ("datetime", "timespan", "decimal", "guid", "version")
# The value records with a delegate form: the C type a parameter passes, and the out record a
# result or by-reference output fills (a date/time goes in as one ticks word and comes back as the
# ticks word and a UTC offset). The others have no delegate form yet.
RECORD_FORMS = collections.OrderedDict([("datetime", ("int64_t", "ClrDateTimePair*")),
                                        ("guid", ("const ClrGuid*", "ClrGuid*"))])
# The exceptions a property deletion may raise (a namespace file's "property_deletion").
DELETION_ERRORS = ("ValueError", "TypeError")
GENERIC_TYPE_KINDS = ("Array", "List", "IList", "Iterable", "ICol", "IRoList", "IRoCol")
# The sibling capsule types: whether a parameter (in) or a result (out) of the type converts.
CAPSULES = collections.OrderedDict([
    ("FileAccess", "in"), ("Color", "both"), ("PointF", "out"), ("Font", "both"), ("TextureBrush", "both"),
    ("Graphics", "in"), ("Brush", "out"), ("Pen", "out"), ("GraphicsPath", "out"), ("Matrix", "out"),
    ("StringFormat", "out")])
# Capsule types that cross as a value record: the record a setter passes and a getter fills.
CAPSULE_RECORDS = {"Color": "ShlColorObject", "PointF": "ShlPointFObject"}
# Capsule types that cross as a .NET handle (the drawing sibling's objects).
CAPSULE_HANDLES = ("Font", "TextureBrush", "Graphics", "Brush", "Pen", "GraphicsPath", "Matrix", "StringFormat")
# Underlying types of the enumerations: C type and value range.
UNDERLYING = collections.OrderedDict([("int32", ("int32_t", -2 ** 31, 2 ** 31 - 1)),
                                      ("uint32", ("uint32_t", 0, 2 ** 32 - 1)), ("uint8", ("uint8_t", 0, 255))])
DEFAULT_UNDERLYING = "int32"

# Method flags: 3 a function of the vectorcall convention (METH_FASTCALL | METH_KEYWORDS in the
# tables, emit_classes.METHOD_FLAGS), 4 METH_NOARGS, each also with METH_STATIC (32).
FLAGS_FASTCALL, FLAGS_NOARGS, FLAGS_STATIC = 3, 4, 32

# A delegate a class host binds: its member name, C return type and C parameter types (the
# handle of the instance first for instance members). The one signature derivation: the C++
# callers assert the types their traits give against it, the stand-in registers it.
Delegate = collections.namedtuple("Delegate", "name ret args")


def default_converters(kind):
    """The converters of an entry without "converters": both, none for a static class."""
    return [] if kind == "static_class" else list(CONVERTERS)


def _keys(entry, allowed, where):
    if not isinstance(entry, dict):
        raise ModelError("%s: expected an object" % where)
    unknown = set(entry) - set(allowed)
    if unknown:
        raise ModelError("%s: unknown keys %s" % (where, ", ".join(sorted(unknown))))


def _flag(entry, key, where):
    value = entry.get(key, False)
    if not isinstance(value, bool):
        raise ModelError("%s: '%s' is not true or false" % (where, key))
    return value


def _list(entry, key, where):
    value = entry.get(key, [])
    if not isinstance(value, list):
        raise ModelError("%s: '%s' is not a list" % (where, key))
    return value


def _name(entry, where):
    name = _require(entry, "name", where)
    if not isinstance(name, str) or not name.isidentifier():
        raise ModelError("%s: name %r is no identifier" % (where, name))
    return name


class MemberType:
    """A parameter, result, property or element type of the model (model/README.md)."""

    def __init__(self, text, where):
        if not isinstance(text, str) or not text:
            raise ModelError("%s: type %r is no type name" % (where, text))
        self.text = text
        self.inner = self.generic_kind = self.hash = self.full_name = self.capsule = None
        head, sep, rest = text.partition(":")
        if text in SCALARS:
            self.form = "scalar"
        elif text in OBJECT_TYPES:
            self.form = text
        elif text in RECORD_TYPES:
            self.form = "record"
        elif sep and head in ("nullable", "ref"):
            self.form = head
            self.inner = MemberType(rest, where)
            if self.inner.form in ("nullable", "ref"):
                raise ModelError("%s: type %r nests %s in %s" % (where, text, self.inner.form, head))
        elif sep and head == "filled":
            # a List<T> parameter .NET fills: a Python list (or a wrapper, or None), no other sequence
            self.form = "filled"
            self.inner = MemberType(rest, where)
            if self.inner.form != "generic" or self.inner.generic_kind != "List":
                raise ModelError("%s: type %r: only a List is filled" % (where, text))
        elif sep and head == "capsule":
            if rest not in CAPSULES:
                raise ModelError("%s: unknown capsule type %r" % (where, text))
            self.form = "capsule"
            self.capsule = rest
        elif sep and head in GENERIC_TYPE_KINDS and naming.is_hash(rest):
            self.form = "generic"
            self.generic_kind = head
            self.hash = rest
        elif not sep and "." in text and all(p.isidentifier() for p in text.split(".")):
            self.form = "wrapped"
            self.full_name = text
        else:
            raise ModelError("%s: unknown type %r" % (where, text))

    def __repr__(self):
        return self.text

    def wrapped(self, m):
        """The wrapped type named (None for every other form and for a name the model lacks)."""
        return m.wrapped.get(self.full_name) if self.form == "wrapped" else None

    def _wrapped_kind(self, m):
        w = self.wrapped(m)
        if w is None:
            raise ModelError("type %s is not in the model" % self.text)
        return w

    def c_param(self, m):
        """The C types the delegate gets for a parameter of this type, in order."""
        f = self.form
        if f == "scalar":
            return [SCALARS[self.text][0]]
        if f == "string":
            return ["const PyStringArg*"]
        if f == "bytes":
            return ["PyBytesArg*"]
        if f in ("object", "stream", "generic"):
            return ["VariantArg*"]
        if f == "capsule":
            if self.capsule in CAPSULE_RECORDS:
                return ["const %s*" % CAPSULE_RECORDS[self.capsule]]
            if self.capsule in CAPSULE_HANDLES:
                return ["void*"]
            return ["int32_t"]
        if f == "record" and self.text in RECORD_FORMS:
            return [RECORD_FORMS[self.text][0]]
        if f == "nullable":
            return ["int32_t"] + self.inner.c_param(m)
        if f == "filled":
            return self.inner.c_param(m)
        if f == "ref":
            return self.inner.c_param(m) + self.inner.c_ref_outs(m)
        if f == "wrapped":
            w = self._wrapped_kind(m)
            if w.kind == "class":
                return ["void*"]
            if w.kind in ("value_type", "interface"):
                return ["VariantArg*"]
            if w.kind == "enum":
                return [w.underlying_c]
            raise ModelError("type %s: a %s is no parameter" % (self.text, w.kind))
        raise ModelError("type %s: no parameter form yet" % self.text)

    def c_result(self, m):
        """(C return type, appended out records) of a result of this type."""
        f = self.form
        if f == "scalar":
            return SCALARS[self.text][1], []
        if f in ("string", "object", "bytes"):
            return "PyObject*", []
        if f == "stream":
            return "void", ["PyCollectionArg*"]
        if f == "capsule" and self.capsule in CAPSULE_RECORDS:
            return "void", [CAPSULE_RECORDS[self.capsule] + "*"]
        if f == "capsule" and self.capsule in CAPSULE_HANDLES:
            return "void*", []
        if f == "generic":
            return ("void*", []) if self.generic_kind == "Array" else ("void", ["PyCollectionArg*"])
        if f == "record" and self.text in RECORD_FORMS:
            return "void", [RECORD_FORMS[self.text][1]]
        if f == "nullable":
            ret, outs = self.inner.c_result(m)
            return ret, outs + ["int32_t*"]
        if f == "wrapped":
            w = self._wrapped_kind(m)
            if w.kind in ("class", "value_type"):
                return "void*", []
            if w.kind == "interface":
                return "void", ["PyObjectOutArg*"]
            if w.kind == "enum":
                return w.underlying_c, []
            raise ModelError("type %s: a %s is no result" % (self.text, w.kind))
        raise ModelError("type %s: no result form yet" % self.text)

    def c_ref_outs(self, m):
        """The out slots of a by-reference parameter of this type, after its input value (the
        release slot of a handle comes after all parameters, c_ref_release)."""
        f = self.form
        if f in ("string", "object"):
            return ["PyObject**"]
        if f == "scalar":
            return [SCALARS[self.text][0] + "*"]
        if f == "record" and self.text in RECORD_FORMS:
            return [RECORD_FORMS[self.text][1]]
        if f == "wrapped":
            w = self._wrapped_kind(m)
            if w.kind in ("class", "value_type"):
                return ["void**"]
            if w.kind == "interface":
                return ["PyObjectOutArg*"]
            if w.kind == "enum":
                return [w.underlying_c + "*"]
        raise ModelError("type %s: no by-reference form yet" % self.text)

    def c_ref_release(self, m):
        """The release slot of a by-reference parameter of this type: one for a class, value type
        or interface value (the handle .NET hands over), none for the others."""
        w = self.inner.wrapped(m) if self.form == "ref" else None
        return ["void**"] if w is not None and w.kind in ("class", "value_type", "interface") else []


class Param:
    def __init__(self, entry, where):
        if not (isinstance(entry, list) and len(entry) == 2 and isinstance(entry[0], str)):
            raise ModelError("%s: parameter %r is not [keyword, type]" % (where, entry))
        self.keyword = entry[0]
        if not self.keyword.isidentifier():
            raise ModelError("%s: keyword %r is no identifier" % (where, self.keyword))
        self.type = MemberType(entry[1], "%s: parameter %s" % (where, self.keyword))


class Overload:
    """One overload of a constructor or method; `index` is its NNN among the member's own overloads."""

    CTOR_KEYS = ("params",)
    KEYS = ("params", "result", "static", "shared")

    def __init__(self, index, entry, where, ctor=False):
        where = "%s: overload %03d" % (where, index)
        _keys(entry, self.CTOR_KEYS if ctor else self.KEYS, where)
        self.index = index
        # The parameter list is always stated, [] for none.
        _require(entry, "params", where)
        self.params = [Param(p, where) for p in _list(entry, "params", where)]
        self.result = MemberType(entry["result"], where + ": result") if entry.get("result") is not None else None
        self.static = _flag(entry, "static", where)
        self.shared = _flag(entry, "shared", where)
        self.shared_index = None  # NNN among the member's shared overloads

    @property
    def keywords(self):
        return [p.keyword for p in self.params]

    def c_args(self, m):
        """The C arguments of the parameters: each parameter's own, then the release slots of the
        by-reference handles, in parameter order."""
        return [a for p in self.params for a in p.type.c_param(m)] + [a for p in self.params
                                                                      for a in p.type.c_ref_release(m)]


class Method:
    KEYS = ("name", "python_name", "overloads", "inherited", "static_from")

    def __init__(self, owner, entry, where):
        _keys(entry, self.KEYS, where)
        self.owner = owner
        self.name = _name(entry, where)
        where = "%s: method %s" % (where, self.name)
        self.python_name = entry.get("python_name") or naming.snake_case(self.name)
        self.overloads = [Overload(i, o, where) for i, o in enumerate(_list(entry, "overloads", where))]
        self.inherited = []
        for ref in _list(entry, "inherited", where):
            if not (isinstance(ref, list) and len(ref) == 2 and isinstance(ref[0], str) and isinstance(ref[1], int)
                    and not isinstance(ref[1], bool)):
                raise ModelError("%s: inherited entry %r is not [declaring type, shared index]" % (where, ref))
            self.inherited.append((ref[0], ref[1]))
        self.static_from = entry.get("static_from")
        shared = [o for o in self.overloads if o.shared]
        for k, o in enumerate(shared):
            o.shared_index = k
        if not self.overloads and not self.inherited:
            raise ModelError("%s: neither overloads nor inherited ones" % where)
        self.carriers = []  # the other interface types whose tables carry this member

    @property
    def shared_member(self):
        """An interface member that other interface types carry: one exported entry for all."""
        return self.owner.kind == "interface" and bool(self.carriers)

    @property
    def is_group(self):
        return bool(self.inherited) or len(self.overloads) > 1

    @property
    def is_mixed(self):
        """Static and instance overloads (or instance ones and the static half of a base): placed
        by the extra type init, not the method table."""
        return len({o.static for o in self.overloads}) > 1 or self.static_from is not None

    @property
    def is_static(self):
        return bool(self.overloads) and all(o.static for o in self.overloads)

    @property
    def flags(self):
        if self.is_group:
            base = FLAGS_FASTCALL
        else:
            base = FLAGS_FASTCALL if self.overloads[0].params else FLAGS_NOARGS
        return base | (FLAGS_STATIC if self.is_static else 0)

    @property
    def symbol(self):
        """The function of the method-table entry: for a shared interface member the exported
        wrpPy_hgfn_ (group) or wrpPy_htfn_ (single method)."""
        if self.shared_member:
            return "wrpPy_%s_%s_000_%s" % ("hgfn" if self.is_group else "htfn", self.owner.cid, self.python_name)
        if self.is_group:
            return "wrpPy_mgfn_%s_000_%s" % (self.owner.cid, self.python_name)
        return "wrpPy_mtfn_%s_%03d_%s" % (self.owner.cid, self.overloads[0].index, self.python_name)

    def delegate_name(self, o):
        return "call_%03d_%s" % (o.index, self.name)

    def shared_symbol(self, o):
        """The exported shared overload wrpPy_htgn_<H>_<C>_NNN_<m> (NNN among the shared ones)."""
        return "wrpPy_htgn_%s_%03d_%s" % (self.owner.cid, o.shared_index, self.python_name)

    def shared_overload(self, index):
        for o in self.overloads:
            if o.shared and o.shared_index == index:
                return o
        return None


class Property:
    KEYS = ("name", "python_name", "type", "set")

    def __init__(self, owner, entry, where):
        _keys(entry, self.KEYS, where)
        self.owner = owner
        self.name = _name(entry, where)
        where = "%s: property %s" % (where, self.name)
        self.python_name = entry.get("python_name") or naming.snake_case(self.name)
        self.type = MemberType(_require(entry, "type", where), where)
        self.settable = _flag(entry, "set", where)
        self.carriers = []  # the other interface types whose tables carry this property

    @property
    def shared_member(self):
        return self.owner.kind == "interface" and bool(self.carriers)

    @property
    def getter(self):
        """The getter: for a property other interface types carry, the exported wrpPy_phfn_."""
        if self.shared_member:
            return "wrpPy_phfn_%s_000_get_%s" % (self.owner.cid, self.python_name)
        return "wrpPy_pafn_%s_000_get_%s" % (self.owner.cid, self.python_name)

    @property
    def setter(self):
        return "wrpPy_pafn_%s_000_set_%s" % (self.owner.cid, self.python_name) if self.settable else None


class StaticField:
    KEYS = ("name", "python_name", "type", "constant")

    def __init__(self, owner, entry, where):
        _keys(entry, self.KEYS, where)
        self.owner = owner
        self.name = _name(entry, where)
        where = "%s: static field %s" % (where, self.name)
        self.constant = _flag(entry, "constant", where)
        rule = naming.upper_snake_case if self.constant else naming.snake_case
        self.python_name = entry.get("python_name") or rule(self.name)
        self.type = MemberType(_require(entry, "type", where), where)

    @property
    def definition(self):
        return "wrpPy_sgsf_%s_000_%s" % (self.owner.cid, self.python_name)

    @property
    def getter(self):
        return "wrpPy_spvg_%s_000_get_%s" % (self.owner.cid, self.python_name)

    @property
    def delegate_name(self):
        return "getsa_" + self.name


class Indexer:
    """An unbounded indexer: own delegates over an element type, or the exported slots of another
    type (slots_of)."""

    KEYS = ("element", "reads", "assigns", "slots_of")
    ASSIGNS = {"sizable": "btp_MpSetItemsSizable", "infinite": "btp_MpSetItemsInfinite"}

    def __init__(self, entry, where):
        where = where + ": indexer"
        _keys(entry, self.KEYS, where)
        self.slots_of = entry.get("slots_of")
        self.element = None
        self.reads = False
        self.assigns = None
        if self.slots_of is not None:
            if set(entry) != {"slots_of"}:
                raise ModelError("%s: slots_of stands alone" % where)
            if not isinstance(self.slots_of, str):
                raise ModelError("%s: slots_of %r is no type name" % (where, self.slots_of))
            return
        self.element = MemberType(_require(entry, "element", where), where + " element")
        self.reads = _flag(entry, "reads", where)
        self.assigns = entry.get("assigns")
        if self.assigns is not None and self.assigns not in self.ASSIGNS:
            raise ModelError("%s: assigns %r is neither sizable nor infinite" % (where, self.assigns))
        if not self.reads and self.assigns is None:
            raise ModelError("%s: neither reads nor assigns" % where)

    def delegates(self, m):
        """Own delegates in binding order (none when the slots are another type's)."""
        if self.slots_of is not None:
            return []
        ret, outs = self.element.c_result(m)
        element = self.element.c_param(m)
        if len(element) != 1:
            raise ModelError("indexer element %s: not one value" % self.element.text)
        out = []
        if self.reads:
            read_out = outs[0] if outs else ret + "*"
            out.append(Delegate("btp_SqGetItem", "int32_t", ["void*", "int32_t", read_out]))
            if outs:
                out.append(Delegate("btp_SqGetItemNoCheck", "void", ["void*", "int32_t"] + outs))
            else:
                out.append(Delegate("btp_SqGetItemNoCheck", ret, ["void*", "int32_t"]))
        if self.assigns is not None:
            # A sizable indexer's unchecked write returns a status nobody reads, and its bulk
            # write also gets the target's current length.
            sizable = self.assigns == "sizable"
            out.append(Delegate("btp_SqSetItem", "int32_t", ["void*", "int32_t"] + element))
            out.append(Delegate("btp_SqSetItemNoChek", "int32_t" if sizable else "void", ["void*", "int32_t"] + element))
            out.append(Delegate(self.ASSIGNS[self.assigns], "int32_t",
                                ["void*", "VariantArg*"] + ["int32_t"] * (4 if sizable else 3)))
        return out


def builtin_delegates(kind, underlying_c=None):
    """The built-in delegates of a kind, in binding order, with their C signatures."""
    if kind == "enum":
        u = underlying_c
        return [Delegate("btp_TypeOf", "int32_t", ["void**"]),
                Delegate("btp_CastTo", "int32_t", ["const VariantArg*", u + "*"]),
                Delegate("btp_ReInterpretObj", "int32_t", ["void*", u + "*"]),
                Delegate("btp_AsUniEnum", "int32_t", [u, "void**"]),
                Delegate("btp_CastAs", "int32_t", ["void*", u + "*"]),
                Delegate("btp_IsAssignable", "int32_t", ["void*"]),
                Delegate("btp_GetType", "int32_t", [u, "void**"])]
    by_record = kind in ("value_type", "interface")
    value = "const VariantArg*" if by_record else "void*"
    sigs = {"btp_TypeOf": ("int32_t", ["void**"]),
            "btp_CastTo": ("int32_t", ["const VariantArg*", "void**"]),
            "btp_ReInterpretObj": ("int32_t", ["void*", "void**"]),
            "btp_CastAs": ("int32_t", [value, "void**"]),
            "btp_IsAssignable": ("int32_t", [value])}
    return [Delegate(name, *sigs[name]) for name in BUILTINS[kind]]


class WrappedType:
    def __init__(self, namespace, entry, source):
        where = "%s: type %s" % (source, entry.get("name", "?"))
        unknown = set(entry) - TYPE_KEYS
        if unknown:
            raise ModelError("%s: unknown keys %s" % (where, ", ".join(sorted(unknown))))
        self.source = source
        self.namespace = namespace
        self.name = _require(entry, "name", where)
        self.kind = _require(entry, "kind", where)
        self.wrapper_hash = _require(entry, "wrapper_hash", where)
        self.interop_hash = _require(entry, "interop_hash", where)
        self.minimal = bool(entry.get("minimal", False))
        self.entry = entry
        self.model = None  # set by Model
        self.where = where
        self.base = entry.get("base")
        if self.base is not None and not isinstance(self.base, str):
            raise ModelError("%s: base %r is no type name" % (where, self.base))
        self._load_marks(entry.get("marks"), where)
        # A stored chain replaces the derived one (state_chain below) where the order departs from
        # the rule or a link is added; None: the rule's chain.
        self.stored_chain = _list(entry, "state_chain", where) if "state_chain" in entry else None
        self.converters = entry.get("converters", default_converters(self.kind))
        if not isinstance(self.converters, list) or set(self.converters) - set(CONVERTERS):
            raise ModelError("%s: converters %r are not among %s" % (where, self.converters, ", ".join(CONVERTERS)))
        self.disposable = _flag(entry, "disposable", where)
        self.read_only_list = entry.get("read_only_list")
        self.read_only_collection = entry.get("read_only_collection")
        # A read-only list or collection iterates its elements: its hash is the default of the
        # __iter__ element.
        self.iterable = entry.get("iterable", self.read_only_list or self.read_only_collection)
        self.constructors = [Overload(i, c, where + ": constructor", ctor=True)
                             for i, c in enumerate(_list(entry, "constructors", where))]
        self.methods = [Method(self, e, where) for e in _list(entry, "methods", where)]
        self.properties = [Property(self, e, where) for e in _list(entry, "properties", where)]
        self.static_fields = [StaticField(self, e, where) for e in _list(entry, "static_fields", where)]
        self.indexer = Indexer(entry["indexer"], where) if entry.get("indexer") is not None else None
        if self.read_only_list is not None and not naming.is_hash(self.read_only_list):
            raise ModelError("%s: read_only_list %r is no element hash" % (where, self.read_only_list))
        if self.read_only_collection is not None and not naming.is_hash(self.read_only_collection):
            raise ModelError("%s: read_only_collection %r is no element hash" % (where, self.read_only_collection))
        if self.read_only_list is not None and self.read_only_collection is not None:
            raise ModelError("%s: a read-only list and a read-only collection at once" % where)
        self.enum_members = []
        for row in _list(entry, "enum_members", where):
            if not (isinstance(row, list) and len(row) == 2 and isinstance(row[0], str) and isinstance(row[1], int)
                    and not isinstance(row[1], bool)):
                raise ModelError("%s: enum member %r is not [name, value]" % (where, row))
            self.enum_members.append((naming.upper_snake_case(row[0]), row[1]))
        self.flags = _flag(entry, "flags", where)
        self.underlying = entry.get("underlying", DEFAULT_UNDERLYING)
        if self.underlying not in UNDERLYING:
            raise ModelError("%s: underlying type %r is none of %s" % (where, self.underlying, ", ".join(UNDERLYING)))

    def _load_marks(self, marks, where):
        self.additional, self.implicit = [], []
        if marks is None:
            return
        _keys(marks, ("both", "additional", "implicit"), where + ": marks")
        if "both" in marks and len(marks) > 1:
            raise ModelError("%s: marks hold both or additional and implicit" % where)
        for key in marks:
            if not isinstance(marks[key], list) or not all(isinstance(x, str) for x in marks[key]):
                raise ModelError("%s: marks %s is not a list of type names" % (where, key))
        self.additional = list(marks.get("both", marks.get("additional", [])))
        self.implicit = list(marks.get("both", marks.get("implicit", [])))

    @property
    def full_name(self):
        return "%s.%s" % (self.namespace, self.name)

    @property
    def module(self):
        return naming.module_of_namespace(self.namespace)

    @property
    def tp_name(self):
        return "%s.%s" % (self.module, self.name)

    @property
    def interop_type(self):
        return naming.class_interop_type(self.namespace, self.name, self.interop_hash)

    @property
    def cid(self):
        return "%s_%s" % (self.wrapper_hash, self.name)

    @property
    def category(self):
        return {"class": "class", "value_type": "struct", "interface": "interface"}.get(self.kind)

    @property
    def underlying_c(self):
        return UNDERLYING[self.underlying][0]

    # ---- symbols ----

    @property
    def host(self):
        return "PyHost_cs_" + self.cid

    @property
    def descriptor(self):
        return "cs_dsc_" + self.cid

    @property
    def type_object(self):
        return "wrpPy_tyds_" + self.cid

    @property
    def arg_converter(self):
        return "wrpPy_conv_py_to_clr_" + self.cid

    @property
    def result_converter(self):
        return "wrpPy_conv_clr_to_py_" + self.cid

    @property
    def has_arg_converter(self):
        return "arg" in self.converters

    @property
    def has_result_converter(self):
        return "result" in self.converters

    @property
    def validity_query(self):
        return "wrpPy_bltp_%s_is_not_valid" % self.cid

    @property
    def state_function(self):
        return "wrpPy_uafn_%s_get_aggregate_host_state" % self.cid

    @property
    def tp_new(self):
        return "wrpPy_tpsb_%s_tp_new" % self.cid

    @property
    def tp_init(self):
        return "wrpPy_tpsb_%s_tp_init" % self.cid

    @property
    def method_table(self):
        return "wrpPy_tymd_" + self.cid

    @property
    def getset_table(self):
        return "wrpPy_typd_" + self.cid

    @property
    def sequence_table(self):
        return "wrpPy_tysd_" + self.cid

    @property
    def mapping_table(self):
        return "wrpPy_tygd_" + self.cid

    @property
    def extra_init(self):
        """wrpPy_eypi_<H>_<C>: the extra type init of a type, the builder of an enumeration."""
        return "wrpPy_eypi_" + self.cid

    @property
    def has_extra_init(self):
        return bool(self.static_fields) or any(mt.is_mixed for mt in self.methods)

    def indexer_slot(self, member, exported):
        """An indexer slot function: sq_item, mp_subscript_infinite, sq_ssitem, mp_ssubscript_infinite,
        mp_ssubscript_sizable."""
        return "wrpPy_%s_%s_%s" % ("blts" if exported else "bltp", self.cid, member)

    def indexer_slots(self):
        """(CPython slot, function member) of the slot functions of the type's own indexer."""
        ix = self.indexer
        if ix is None or ix.slots_of is not None:
            return []
        return (INDEXER_SLOTS["reads"] if ix.reads else []) + INDEXER_SLOTS.get(ix.assigns, [])

    def enum_builtin(self, name):
        return "wrpPy_amml_%s_000_%s" % (self.cid, name)

    # ---- the aggregate host state ----

    def required_links(self):
        """The links the state chain must hold, in the rule's order, each once: the wrapped base
        (interop:stream for a stream class), the declaring types of inherited overloads (in method
        order), the three hosts of a read-only list (IRoList, IRoCol, Iterable), the host of
        __iter__, interop:idisposable for a type marked _IDisposableWrapper (a context manager that
        is no stream class), for an interface the declaring
        interfaces of the members it carries in the order of its list, and the type whose indexer
        slots it reuses. The same rule for minimal and full entries."""
        m = self.model
        out = []

        def add(link):
            if link not in out:
                out.append(link)

        if self.base is not None and self.base in m.wrapped:
            add(self.base)
        if self.base == STREAM_BASE:
            add(STREAM_LINK)
        for mt in self.methods:
            for decl, _ in mt.inherited:
                if decl != self.full_name:
                    add(decl)
        surface = self.surface_kind()
        if surface is not None:
            for kind in READ_ONLY_HOSTS[surface]:
                add("%s:%s" % (kind, self.surface_hash()))
        if self.iterable:
            add("Iterable:" + self.iterable)
        # A stream class is disposed through the stream host (its __exit__ is the stream's).
        if (self.disposable or DISPOSABLE_MARK in self.additional + self.implicit) and self.base != STREAM_BASE:
            add(DISPOSABLE_LINK)
        if self.kind == "interface" and not self.minimal:
            methods, props = self.table_members()
            carried = {id(o) for o, _ in methods + props if o is not self}
            for owner in self.interface_owners()[1:]:
                if id(owner) in carried:
                    add(owner.full_name)
        if self.indexer is not None and self.indexer.slots_of is not None:
            add(self.indexer.slots_of)
        return out

    @property
    def state_chain(self):
        """The validity queries the aggregate host state consults after the own host, in order:
        the stored chain where the entry has one, else the required links."""
        return list(self.stored_chain) if self.stored_chain is not None else self.required_links()

    @property
    def tp_iter(self):
        return "wrpPygn_bltp_%s_iterable_iter" % self.iterable if self.iterable else None

    # ---- members ----

    @property
    def groups(self):
        return [mt for mt in self.methods if mt.is_group]

    @property
    def singles(self):
        return [mt for mt in self.methods if not mt.is_group]

    def shared_overloads(self):
        """(method, overload) of every shared overload, in method order."""
        return [(mt, o) for mt in self.methods for o in mt.overloads if o.shared]

    def method_named(self, python_name):
        for mt in self.methods:
            if mt.python_name == python_name:
                return mt
        return None

    def ctor_delegate_name(self, o):
        return "ctor_%03d_%s" % (o.index, self.name)

    def _member_delegates(self):
        m = self.model
        out = []
        for o in self.constructors:
            out.append(Delegate(self.ctor_delegate_name(o), "void*", o.c_args(m)))
        for mt in sorted(self.methods, key=lambda x: not x.is_mixed):
            for o in mt.overloads:
                ret, outs = o.result.c_result(m) if o.result is not None else ("void", [])
                args = o.c_args(m) + outs
                out.append(Delegate(mt.delegate_name(o), ret, args if o.static else ["void*"] + args))
        for p in self.properties:
            ret, outs = p.type.c_result(m)
            out.append(Delegate("get_" + p.name, ret, ["void*"] + outs))
            if p.settable:
                out.append(Delegate("set_" + p.name, "void", ["void*"] + p.type.c_param(m)))
        for f in self.static_fields:
            ret, outs = f.type.c_result(m)
            out.append(Delegate(f.delegate_name, ret, outs))
        if self.indexer is not None:
            out += self.indexer.delegates(m)
        return out

    def rule_delegates(self):
        """The delegates in the order the rule gives, before a stored binding_order."""
        return self._member_delegates() + builtin_delegates(self.kind, self.underlying_c)

    def delegates(self):
        """Every delegate of the class host in binding order: constructors, methods (mixed ones
        first, then in method-table order, each method's own overloads together), property getters
        and setters, static fields, the indexer, the built-ins of the kind. ModelError for a type
        the derivation does not cover."""
        out = self.rule_delegates()
        if "binding_order" not in self.entry:
            return out
        by_name = {d.name: d for d in out}
        order = list(self.entry["binding_order"])
        missing = [n for n in order if n not in by_name]
        if missing or len(order) != len(out):
            raise ModelError("%s: binding_order names %s, the members give %s"
                             % (self.full_name, ", ".join(order), ", ".join(d.name for d in out)))
        return [by_name[n] for n in order]

    def binding_order(self):
        """The delegate names of the class host in binding order."""
        if "binding_order" in self.entry:
            return list(self.entry["binding_order"])
        return [d.name for d in self.delegates()]

    def interface_owners(self):
        """An interface type's own type, then the interface types of its list (marks), in order."""
        owners = [self]
        if self.kind == "interface":
            for name in self.additional:
                w = self.model.wrapped.get(name)
                if w is not None and w.kind == "interface" and w is not self:
                    owners.append(w)
        return owners

    def table_members(self):
        """(methods, properties) of the type's tables after the read-only list entries, each a list
        of (declaring type, member): a class its own members; an interface its own, then those of
        the interfaces of its list in order, each name once (a redeclaration hides what it
        redeclares), methods as groups first, then single methods. Mixed methods are left out."""
        taken = {x.python_name for x in self.methods + self.properties}
        groups, singles, props = [], [], []
        for owner in self.interface_owners():
            own = owner is self
            for mt in owner.methods:
                if (own or mt.python_name not in taken) and not mt.is_mixed:
                    taken.add(mt.python_name)
                    (groups if mt.is_group else singles).append((owner, mt))
            for p in owner.properties:
                if own or p.python_name not in taken:
                    taken.add(p.python_name)
                    props.append((owner, p))
        return groups + singles, props

    def surface_kind(self):
        """The generic kind whose surface the type carries ("IRoList", "IRoCol"), or None."""
        if self.read_only_list is not None:
            return "IRoList"
        return "IRoCol" if self.read_only_collection is not None else None

    def surface_hash(self):
        """The element hash of the read-only list or collection the type carries, or None."""
        return self.read_only_list or self.read_only_collection

    def read_only_list_methods(self):
        """Python names of the read-only list (or collection) methods that open the method table."""
        surface = self.surface_kind()
        if surface is None:
            return []
        return [name for name, _, _ in self.model.kinds[surface].methods]

    def get_type_method(self):
        """The wrapped method named get_type, which takes the built-in's place; None without one."""
        return next((mt for mt in self.methods if mt.python_name == "get_type" and not mt.is_mixed), None)

    def method_table_names(self):
        """Python names of the method table in order: the read-only list methods, __enter__ and
        __exit__ of a context manager, the groups, the single methods, get_type (the built-in, or
        the wrapped method of that name in its place) and the six casts."""
        names = self.read_only_list_methods()
        names += ["__enter__", "__exit__"] if self.disposable else []
        get_type = self.get_type_method()
        names += [mt.python_name for _, mt in self.table_members()[0] if mt is not get_type]
        return names + ["get_type"] + list(CAST_METHODS)

    def getset_names(self):
        """Python names of the getset table in order (`length` first for a read-only list)."""
        names = ["length"] if self.surface_kind() is not None else []
        return names + [p.python_name for _, p in self.table_members()[1]]


# The hosts of a read-only list in its state chain, in order; the common query of a context manager.
READ_ONLY_LIST_HOSTS = ("IRoList", "IRoCol", "Iterable")
READ_ONLY_HOSTS = {"IRoList": READ_ONLY_LIST_HOSTS, "IRoCol": ("IRoCol", "Iterable")}
DISPOSABLE_MARK = "_IDisposableWrapper"
DISPOSABLE_LINK = "interop:idisposable"
STREAM_LINK = "interop:stream"  # the stream host, in the state chain of every stream class

# The slot functions of an own indexer: the reading pair, and the assigning pair of each kind.
INDEXER_SLOTS = {"reads": [("sq_item", "sq_item"), ("mp_subscript", "mp_subscript_infinite")],
                 "infinite": [("sq_ass_item", "sq_ssitem"), ("mp_ass_subscript", "mp_ssubscript_infinite")],
                 "sizable": [("sq_ass_item", "sq_ssitem"), ("mp_ass_subscript", "mp_ssubscript_sizable")]}

# Cast members at the end of every method table (kPyWrpGenericCastOrder).
CAST_METHODS = ("_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable")
# The built-in methods an enumeration type holds.
ENUM_BUILTINS = ("_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_as_uni_enum", "_cast_as",
                 "_is_assignable", "get_type")


class Namespace:
    def __init__(self, path):
        data = load_json(path)
        self.entry = data
        self.file = os.path.basename(path)
        unknown = set(data) - {"namespace", "module_hash", "ready_first", "property_deletion", "types"}
        if unknown:
            raise ModelError("%s: unknown keys %s" % (self.file, ", ".join(sorted(unknown))))
        self.name = _require(data, "namespace", self.file)
        if not isinstance(self.name, str):
            raise ModelError("%s: namespace %r is no string" % (self.file, self.name))
        # The hash of the module's symbols (wrpPy_mlds_<H>_<name>, wrpPy_mlit_<H>_<name>); the
        # validator checks its form.
        self.module_hash = _require(data, "module_hash", self.file)
        self.types = [WrappedType(self.name, t, self.file) for t in _require(data, "types", self.file)]
        # Foreign types readied before the own ones, in order: an _interop or generic type name, or
        # the .NET full name of a wrapped type of another namespace.
        self.ready_first = _list(data, "ready_first", self.file)
        if not all(isinstance(x, str) for x in self.ready_first):
            raise ModelError("%s: ready_first is not a list of type names" % self.file)
        # The exception that deleting a settable property of the namespace's types raises.
        self.property_deletion = data.get("property_deletion", DELETION_ERRORS[0])
        if self.property_deletion not in DELETION_ERRORS:
            raise ModelError("%s: property_deletion %r is none of %s"
                             % (self.file, self.property_deletion, ", ".join(DELETION_ERRORS)))

    @property
    def wrapper_types(self):
        """The classes, value types, interfaces and static classes, in ordinal order of their names."""
        return sorted((t for t in self.types if t.kind != "enum"), key=lambda t: ordinal_key(t.name))

    @property
    def enums(self):
        return sorted((t for t in self.types if t.kind == "enum"), key=lambda t: ordinal_key(t.name))

    @property
    def key(self):
        return naming.namespace_key(self.name)

    @property
    def module(self):
        return naming.module_of_namespace(self.name)

    @property
    def parent_name(self):
        """The .NET name of the enclosing namespace; None for the root Zorvik.Gis."""
        if self.name == ROOT_NAMESPACE:
            return None
        return self.name.rpartition(".")[0]

    @property
    def attribute(self):
        """The name under which the parent module holds this one: the last component in lower case."""
        return self.name.rpartition(".")[2].lower()

    @property
    def module_init(self):
        return "wrpPy_mlit_%s_%s" % (self.module_hash, self.attribute)

    @property
    def module_definition(self):
        return "wrpPy_mlds_%s_%s" % (self.module_hash, self.attribute)


def ordinal_key(name):
    """Sort key of .NET's ordinal string order (UTF-16 code units)."""
    return name.encode("utf-16-be", "surrogatepass")


# ---- generic instantiations -------------------------------------------------------------------

# Method flags of the generic surfaces: METH_O, METH_VARARGS, METH_VARARGS|METH_KEYWORDS, METH_NOARGS.
METHOD_FLAGS = ("O", "V", "VK", "N")
# Kind fragments whose functions a surface table may name.
SURFACE_FRAGMENTS = ("list", "ilist", "icol", "array", "irolist", "irocol")
# Slots of PySequenceMethods and PyMappingMethods, in struct order.
SEQUENCE_SLOTS = ("sq_length", "sq_concat", "sq_repeat", "sq_item", "sq_ass_item", "sq_contains", "sq_inplace_concat",
                  "sq_inplace_repeat")
MAPPING_SLOTS = ("mp_length", "mp_subscript", "mp_ass_subscript")
SURFACE_KEYS = ("methods", "sequence", "mapping", "length")
# Function of each slot, wrpPygn_bltp_<H>_<fragment>_<function>; the mapping length slot holds the
# sequence length function.
SLOT_FUNCTIONS = {"sq_length": "sq_length", "sq_concat": "sq_concat", "sq_repeat": "sq_repeat", "sq_item": "sq_item",
                  "sq_ass_item": "sq_ssitem", "sq_contains": "sq_contains", "sq_inplace_concat": "sq_inplace_concat",
                  "sq_inplace_repeat": "sq_inplace_repeat", "mp_length": "sq_length", "mp_subscript": "mp_subscript",
                  "mp_ass_subscript": "mp_ssubscript"}
# Argument converter families by converters key, and the kind whose host each consults.
CONVERTER_KINDS = collections.OrderedDict([("iterable", "Iterable"), ("list", "List"), ("icol", "ICol"),
                                           ("array", "Array"), ("irolist", "IRoList")])
# exports: hashes whose read-only list functions (with the read-only collection length pair) and
# whose full read-only collection functions are exported; irocol_members: hashes that have the full
# read-only collection functions at all (every other read-only collection host has the length pair).
EXPORT_KEYS = ("irolist", "irocol", "irocol_members")


def _fragment(value, where):
    if value not in SURFACE_FRAGMENTS:
        raise ModelError("%s: unknown fragment %r" % (where, value))
    return value


def _slots(table, known, where):
    if not isinstance(table, dict):
        raise ModelError("%s: expected an object of slots" % where)
    slots = collections.OrderedDict()
    for slot, fragment in table.items():
        if slot not in known:
            raise ModelError("%s: unknown slot %r" % (where, slot))
        slots[slot] = _fragment(fragment, "%s %s" % (where, slot))
    return slots


class Kind:
    def __init__(self, entry, casts, model):
        self.name = entry["kind"]
        self.python = entry["python"]
        self.fragment = entry["fragment"]
        self.interop_stem = entry["interop_stem"]
        self.class_kind = bool(entry["class_kind"])
        self.data_delegates = list(entry["data_delegates"])
        self.tp_base = entry["tp_base"]
        self.interfaces = list(entry["interfaces"])
        self.chain = list(entry["chain"])
        self.subsystem = entry["subsystem"]
        self.joined = bool(entry["joined"])
        self.cast_delegates = list(casts["class" if self.class_kind else "interface"])
        self.model = model
        self._load_surface(entry)

    def _load_surface(self, entry):
        """The tables of a kind with a generated surface; kinds without one have none of the keys
        (methods and sequence empty, mapping and length None)."""
        where = "generic.json: kind %s" % self.name
        present = [k for k in SURFACE_KEYS if k in entry]
        self.has_surface = bool(present)
        self.methods = []
        self.sequence = collections.OrderedDict()
        self.mapping = None
        self.length = None
        if not present:
            return
        for key in SURFACE_KEYS:
            _require(entry, key, where)
        for row in entry["methods"]:
            if not isinstance(row, list) or len(row) != 3:
                raise ModelError("%s: method entry %r is not [name, flags, fragment]" % (where, row))
            name, flags, fragment = row
            if flags not in METHOD_FLAGS:
                raise ModelError("%s: method %s: unknown flags %r" % (where, name, flags))
            self.methods.append((name, flags, _fragment(fragment, "%s: method %s" % (where, name))))
        self.sequence = _slots(entry["sequence"], SEQUENCE_SLOTS, where + " sequence")
        if entry["mapping"] is not None:
            self.mapping = _slots(entry["mapping"], MAPPING_SLOTS, where + " mapping")
        self.length = _fragment(entry["length"], where + " length")

    @property
    def delegates(self):
        return self.data_delegates + self.cast_delegates

    def functions(self):
        """The surface functions the tables name, by fragment, each once: the length getter, the
        sequence slots, the mapping slots, then the methods."""
        named = []
        if self.length is not None:
            named.append((self.length, "length"))
        named += [(f, SLOT_FUNCTIONS[slot]) for slot, f in self.sequence.items()]
        named += [(f, SLOT_FUNCTIONS[slot]) for slot, f in (self.mapping or {}).items()]
        named += [(f, name) for name, _, f in self.methods]
        functions = collections.OrderedDict()
        for fragment, name in named:
            names = functions.setdefault(fragment, [])
            if name not in names:
                names.append(name)
        return functions

    def type_name(self, h):
        return "_%sWrapper_%s" % (self.python, h)

    def type_object(self, h):
        return "wrpPygn_tyds_%s_%sWrapper" % (h, self.python)

    def interop_type(self, h):
        return naming.generic_interop_type(self.model.interop_prefix, self.interop_stem, h)


class Element:
    def __init__(self, entry, model):
        self.hash = entry["hash"]
        self.builtin = entry.get("builtin")
        self.type_ref = entry.get("type")
        self.nested = entry.get("nested")
        self.model = model

    @property
    def wrapped(self):
        return self.model.wrapped.get(self.type_ref) if self.type_ref else None

    @property
    def category(self):
        if self.builtin:
            return self.builtin
        if self.nested:
            return "nested"
        w = self.wrapped
        return w.category if w else None

    @property
    def display(self):
        if self.builtin:
            return self.builtin
        if self.nested:
            return "%s of %s" % (self.nested["kind"], self.nested["hash"])
        return self.type_ref

    @property
    def arg_converter(self):
        """The "O&" converter of one element."""
        cat = self.category
        if cat is None:  # a type the namespace files lack; the validator reports it
            return None
        if cat in ("class", "struct", "interface"):
            return self.wrapped.arg_converter
        if cat == "nested":
            kind = self.model.kinds[self.nested["kind"]]
            return "wrpPygn_conv_py_to_clr_%s_%s" % (kind.fragment, self.nested["hash"])
        return self.model.categories[cat].get("arg_converter")


class Host:
    def __init__(self, kind, h, binds, variant, model):
        self.kind = kind
        self.hash = h
        self.binds = binds
        self.variant = variant  # "full", "data" or "subset"
        self.model = model

    @property
    def name(self):
        return "PyHost_gn_%s_%s" % (self.kind.name, self.hash)

    @property
    def interop_type(self):
        return self.kind.interop_type(self.hash)

    @property
    def query(self):
        return "wrpPygn_bltp_%s_%s_is_not_valid" % (self.hash, self.kind.fragment)

    @property
    def element(self):
        return self.model.elements.get(self.hash)

    @property
    def converter_only(self):
        return self.binds == ["btp_IsAssignable"]


class GenericType:
    def __init__(self, position, name, model):
        self.position = position
        self.name = name
        self.model = model
        self.kind = None
        self.hash = None
        for kind in model.kinds.values():
            prefix = "_%sWrapper_" % kind.python
            if name.startswith(prefix) and naming.is_hash(name[len(prefix):]):
                self.kind = kind
                self.hash = name[len(prefix):]
        if self.kind is None:
            raise ModelError("generic.json: type %s: no kind and element hash in its name" % name)

    @property
    def tp_name(self):
        return "%s.%s" % (self.model.module, self.name)

    @property
    def type_object(self):
        return self.kind.type_object(self.hash)

    @property
    def interfaces(self):
        return self.kind.interfaces + list(self.model.extra_interfaces.get(self.name, []))

    @property
    def joined(self):
        return self.kind.joined

    @property
    def host(self):
        return self.model.host(self.kind.name, self.hash)


class State:
    """The aggregate host state of one generic kind and element hash."""

    def __init__(self, host, chain, model):
        self.host = host
        self.chain = chain  # validity query symbols after the own host, in order
        self.model = model

    @property
    def kind(self):
        return self.host.kind

    @property
    def hash(self):
        return self.host.hash

    @property
    def function(self):
        return "wrpPygn_uafn_%s_%s_get_aggregate_host_state" % (self.hash, self.kind.fragment)


class Model:
    def __init__(self, model_dir):
        self.dir = model_dir
        self.namespaces = []
        for path in sorted(glob.glob(os.path.join(model_dir, "*.json"))):
            if os.path.basename(path) not in (GENERIC_FILE, COUNTS_FILE):
                self.namespaces.append(Namespace(path))
        self.namespace_by_name = collections.OrderedDict()
        self.duplicate_namespaces = []
        for ns in self.namespaces:
            if ns.name in self.namespace_by_name:
                self.duplicate_namespaces.append(ns.name)
            self.namespace_by_name.setdefault(ns.name, ns)
        self._children = collections.OrderedDict((name, []) for name in self.namespace_by_name)
        for ns in self.namespace_by_name.values():
            if ns.parent_name in self._children:
                self._children[ns.parent_name].append(ns)
        for kids in self._children.values():
            kids.sort(key=lambda ns: ordinal_key(ns.name))
        self.wrapped = collections.OrderedDict()
        self.duplicate_types = []
        for ns in self.namespaces:
            for t in ns.types:
                if t.full_name in self.wrapped:
                    self.duplicate_types.append(t.full_name)
                self.wrapped[t.full_name] = t
                t.model = self
        for t in self.wrapped.values():
            if t.kind == "interface" and not t.minimal:
                methods, props = t.table_members()
                for owner, member in methods + props:
                    if owner is not t:
                        member.carriers.append(t)
        g = load_json(os.path.join(model_dir, GENERIC_FILE))
        self.generic = g
        self.module = g["module"]
        self.interop_prefix = g["interop_prefix"]
        self.common_types = g["common_types"]
        self.common_queries = g["common_queries"]
        self.categories = g["categories"]
        self.kinds = collections.OrderedDict((k["kind"], Kind(k, g["cast_delegates"], self)) for k in g["kinds"])
        self.element_list = [Element(e, self) for e in g["elements"]]
        self.elements = collections.OrderedDict((e.hash, e) for e in self.element_list)
        self.extra_interfaces = g["extra_interfaces"]
        self.types = [GenericType(i + 1, name, self) for i, name in enumerate(g["types"])]
        self.converters = g["converters"]
        unknown = set(self.converters) - set(CONVERTER_KINDS)
        if unknown:
            raise ModelError("generic.json: converters of unknown kind %s" % ", ".join(sorted(unknown)))
        self.exports = _require(g, "exports", "generic.json")
        if set(self.exports) != set(EXPORT_KEYS):
            raise ModelError("generic.json: exports must hold exactly %s" % ", ".join(EXPORT_KEYS))
        self.callback_table = [tuple(row) for row in g["callback_table"]]
        self.reduced = g["reduced_hosts"]
        self._build_hosts()
        self._build_states()

    # Full hosts follow from the Python types; reduced hosts are listed with their subsets.
    def _build_hosts(self):
        hosts = collections.OrderedDict()
        for t in self.types:
            hosts[(t.kind.name, t.hash)] = Host(t.kind, t.hash, t.kind.delegates, "full", self)
        self.duplicate_hosts = []
        for group in self.reduced:
            kind = self.kinds.get(group["kind"])
            if kind is None:
                raise ModelError("generic.json: reduced hosts of unknown kind %s" % group["kind"])
            binds = kind.data_delegates if group["binds"] == "data" else list(group["binds"])
            variant = "data" if group["binds"] == "data" else "subset"
            for h in group["hashes"]:
                if (kind.name, h) in hosts:
                    self.duplicate_hosts.append((kind.name, h))
                hosts[(kind.name, h)] = Host(kind, h, binds, variant, self)
        order = list(self.kinds)
        self.hosts = sorted(hosts.values(), key=lambda x: (order.index(x.kind.name), x.hash))
        self._hosts = hosts

    def host(self, kind_name, h):
        return self._hosts.get((kind_name, h))

    # One state per Python type, and one per reduced host that an argument converter consults
    # (those that bind btp_IsAssignable): those have no chain.
    def _build_states(self):
        states = collections.OrderedDict()
        for t in self.types:
            chain = []
            for link in t.kind.chain:
                if link.startswith("interop:"):
                    chain.append(self.common_queries[link[len("interop:"):]])
                else:
                    chain.append("wrpPygn_bltp_%s_%s_is_not_valid" % (t.hash, link))
            states[(t.kind.name, t.hash)] = State(t.host, chain, self)
        for host in self.hosts:
            key = (host.kind.name, host.hash)
            if key not in states and "btp_IsAssignable" in host.binds:
                states[key] = State(host, [], self)
        order = list(self.kinds)
        self.states = sorted(states.values(), key=lambda s: (order.index(s.kind.name), s.hash))
        self._states = states

    def state(self, kind_name, h):
        return self._states.get((kind_name, h))

    def element_converters(self, h):
        """The converters of the wrapped element `h` that the generic code calls: the result
        converter for the enumerator, the collection reads and the edit callbacks of an
        ICollection element; the argument converter for the collection arguments, the
        Python-iterator table and the list and sequence item readers."""
        collections = [x for x in self.hosts if x.hash == h and x.kind.has_surface and x.variant in ("full", "data")]
        readers = [kind for kind, x in self.callback_table if x == h and kind in ("pylist", "pyseq")]
        edits = h in self.converters.get("icol", [])
        used = set()
        if collections or self.generic_type("Iter", h) is not None or (readers and edits):
            used.add("result")
        if collections or any(x == h for _, x in self.pyiter_tables()) or (readers and not edits):
            used.add("arg")
        return used

    def slots_reused(self, t):
        """True when another type's indexer takes the slot functions of `t` (they are exported)."""
        return any(x.indexer is not None and x.indexer.slots_of == t.full_name for x in self.wrapped.values())

    def kinds_by_fragment(self):
        return {k.fragment: k for k in self.kinds.values()}

    def type_by_name(self, name):
        for t in self.types:
            if t.name == name:
                return t
        return None

    def generic_type(self, kind_name, h):
        return self.type_by_name(self.kinds[kind_name].type_name(h)) if kind_name in self.kinds else None

    def hashes(self):
        """Element hashes in the order of the element list."""
        return [e.hash for e in self.element_list]

    def pyiter_tables(self):
        return [(i, h) for i, (kind, h) in enumerate(self.callback_table) if kind == "pyiter"]

    def list_tables(self):
        return [(i, h) for i, (kind, h) in enumerate(self.callback_table) if kind == "pylist"]

    def seq_tables(self):
        return [(i, h) for i, (kind, h) in enumerate(self.callback_table) if kind == "pyseq"]

    def iter_hashes(self):
        return [t.hash for t in self.types if t.kind.name == "Iter"]

    # ---- names the wrapped types refer to ----

    def type_object_of(self, name):
        """The type object of a mark or ready_first entry: an _interop type ("_IterableWrapper"),
        a generic type ("_IterableWrapper_33BE87A2") or a wrapped type (.NET full name); None
        when the model has none of that name."""
        if name in self.common_types:
            return self.common_types[name]
        t = self.type_by_name(name)
        if t is not None:
            return t.type_object
        w = self.wrapped.get(name)
        return w.type_object if w is not None and w.kind != "enum" else None

    def chain_query(self, link):
        """The validity query of a state chain entry: a wrapped type (.NET full name), a generic
        host ("Iterable:33BE87A2") or a common query ("interop:idisposable"); None when unknown."""
        head, sep, rest = link.partition(":")
        if sep and head == "interop":
            return self.common_queries.get(rest)
        if sep and head in self.kinds:
            host = self.host(head, rest)
            return host.query if host is not None else None
        w = self.wrapped.get(link)
        return w.validity_query if w is not None and w.kind in WRAPPER_KINDS else None

    # ---- the namespace module tree ----

    @property
    def root(self):
        return self.namespace_by_name.get(ROOT_NAMESPACE)

    def children(self, ns):
        """The direct children of a namespace, in ordinal order of their .NET names."""
        return list(self._children.get(ns.name, []))

    def is_package(self, ns):
        return bool(self._children.get(ns.name))

    def parent(self, ns):
        return self.namespace_by_name.get(ns.parent_name) if ns.parent_name else None

    def module_tree(self):
        """The namespaces in module creation order: depth first from the root, children in ordinal
        order. A namespace whose parent is missing is not reached (the validator reports it)."""
        out = []
        if self.root is None:
            return out
        stack = [self.root]
        while stack:
            ns = stack.pop()
            out.append(ns)
            stack.extend(reversed(self._children[ns.name]))
        return out
