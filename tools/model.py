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
# Keys of full entries (model/README.md); a minimal entry holds none of them.
MEMBER_KEYS = {"python_name", "base", "marks", "state_chain", "constructors", "methods", "properties", "static_fields",
               "indexer", "enum_members", "flags", "underlying", "binding_order", "iterable", "disposable"}
TYPE_KEYS = IDENTITY_KEYS | MEMBER_KEYS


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
    def host(self):
        return "PyHost_cs_" + self.cid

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
    def validity_query(self):
        return "wrpPy_bltp_%s_is_not_valid" % self.cid

    @property
    def state_function(self):
        return "wrpPy_uafn_%s_get_aggregate_host_state" % self.cid

    def binding_order(self):
        """Members first (none in a minimal entry), then the built-ins of the type kind."""
        if "binding_order" in self.entry:
            return list(self.entry["binding_order"])
        return list(BUILTINS[self.kind])


class Namespace:
    def __init__(self, path):
        data = load_json(path)
        self.file = os.path.basename(path)
        unknown = set(data) - {"namespace", "module_hash", "types"}
        if unknown:
            raise ModelError("%s: unknown keys %s" % (self.file, ", ".join(sorted(unknown))))
        self.name = _require(data, "namespace", self.file)
        if not isinstance(self.name, str):
            raise ModelError("%s: namespace %r is no string" % (self.file, self.name))
        # The hash of the module's symbols (wrpPy_mlds_<H>_<name>, wrpPy_mlit_<H>_<name>); the
        # validator checks its form.
        self.module_hash = _require(data, "module_hash", self.file)
        self.types = [WrappedType(self.name, t, self.file) for t in _require(data, "types", self.file)]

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
