"""C++ of generated/standin/: the stand-in .NET side of every generated host, registering each
delegate that a host binds (standin/platform/generic_standin.h gives the behaviour of the generic
hosts and the cast built-ins, standin/platform/member_standin.h that of the member delegates, the
indexers and the enumeration built-ins). The text is in tools/templates/standin_delegates.cpp.in,
one block per kind of stand-in function."""

import emit_util as U
import naming

STANDIN = "standin_delegates.cpp.in"
BUILTIN_NAMES = {"string": "System.String", "int32": "System.Int32", "int64": "System.Int64",
                 "double": "System.Double", "float32": "System.Single", "object": "System.Object",
                 "stream": "System.IO.Stream"}
KIND_NAMES = {"List": "System.Collections.Generic.List`1[%s]", "IList": "System.Collections.Generic.IList`1[%s]",
              "ICol": "System.Collections.Generic.ICollection`1[%s]", "Array": "%s[]",
              "IRoList": "System.Collections.Generic.IReadOnlyList`1[%s]",
              "IRoCol": "System.Collections.Generic.IReadOnlyCollection`1[%s]",
              "Iterable": "System.Collections.Generic.IEnumerable`1[%s]",
              "Iter": "System.Collections.Generic.IEnumerator`1[%s]"}
MOVE_NEXT_FORMS = {"class": "Handle", "struct": "Handle", "interface": "Interface", "nested": "Collection",
                   "string": "PyStr", "object": "PyObject", "int32": "Int32", "int64": "Int64", "double": "Double"}
PYITER_FORMS = {"class": "Handle", "struct": "Variant", "interface": "Variant", "nested": "Variant",
                "double": "Double"}
# Record form of the list and sequence item callbacks, by element category.
READ_FORMS = {"class": "Handle", "struct": "Variant", "interface": "Variant", "nested": "Variant", "object": "Variant",
              "stream": "Variant", "string": "String", "int32": "Int32", "double": "Double", "float32": "Float32"}
READERS = {"pylist": "ReadList", "pyseq": "ReadSequence"}
# Element hash whose list and sequence tables hold other callbacks than one item reader.
NO_READER = "5AAC0041"

# Data delegates of the collection kinds: the stand-in function of each (generic_standin_data.h).
DATA_FUNCTIONS = {
    "SqLength": "sq_length", "Add": "add", "Remove": "remove", "Clear": "clear", "SqContains": "sq_contains",
    "SqGetItem": "sq_get_item", "SqGetItemNoCheck": "sq_get_item_no_check", "SqSetItem": "sq_set_item",
    "SqSetItemNoChek": "sq_set_item_no_check", "Insert": "insert", "RemoveAt": "remove_at", "Pop": "pop",
    "SqInplaceConcat": "sq_inplace_concat", "SqInplaceRepeat": "sq_inplace_repeat", "MpSetItems": "mp_set_items",
    "MpRemoveItems": "mp_remove_items", "Reverse": "reverse", "Sort": "sort", "IndexBy": "index_by",
    "CountOf": "count_of", "EnsureCapacity": "ensure_capacity"}
# Element form of the data delegates, by element category (nested forms take parameters).
ELEMENT_FORMS = {"class": "ElClass", "struct": "ElStruct", "interface": "ElInterface", "object": "ElObject",
                 "string": "ElString", "int32": "ElInt32", "int64": "ElInt64", "double": "ElDouble"}
# Categories whose "SqGetItemNoCheck" fills an out record instead of returning the element.
FILLING = ("interface", "nested")
NESTED_INNER = {"class": "Handle", "struct": "Variant", "interface": "Variant"}


def element_name(m, e):
    if e.builtin:
        return BUILTIN_NAMES[e.builtin]
    if e.nested:
        inner = m.elements[e.nested["hash"]]
        return KIND_NAMES[e.nested["kind"]] % element_name(m, inner)
    return e.type_ref


class Delegates:
    """The constants and registrations of one stand-in source."""

    def __init__(self):
        self.constants = []
        self.registrations = []
        self.names = {}

    def constant(self, name, value, once=False):
        """Defines constant `name`; with `once`, a second definition of the same value is none."""
        if name in self.names:
            if once and self.names[name] == value:
                return name
            raise ValueError("stand-in constant %s defined twice" % name)
        self.names[name] = value
        self.constants.append(U.fill(STANDIN, "constant", name=name, value=U.cstr(value)))
        return name

    def member(self, name, type_const, member, clr_const, assignable_const, is_struct, forms):
        """Defines the member_standin.h description `name` of one member delegate."""
        if name in self.names:
            raise ValueError("stand-in constant %s defined twice" % name)
        self.names[name] = forms
        self.constants.append(U.fill(STANDIN, "member spec", name=name, type=type_const, member=U.cstr(member),
                                     clr=clr_const, assignable=assignable_const,
                                     struct="true" if is_struct else "false", forms=U.cstr(forms)))
        return name

    def register(self, type_const, member, block, **slots):
        function = U.fill(STANDIN, block, type=type_const, **slots)
        self.registrations.append(U.fill(STANDIN, "delegate", type=type_const, member=U.cstr(member),
                                         function=function))

    def register_cast(self, type_const, member, clr_name_const, by_handle):
        """Registers the stand-in of a cast built-in; False when `member` is none."""
        block = "cast " + member
        if block not in U.blocks(STANDIN):
            return False
        self.register(type_const, member, block, clr=clr_name_const, by="handle" if by_handle else "variant")
        return True

    def document(self, source, what):
        return U.document(STANDIN, header=U.header(source), what=what, constants="\n".join(self.constants),
                          registrations="\n".join(self.registrations))


def table_index(m, kind, h):
    """Position of the callback-table row (kind, h), or -1."""
    for i, row in enumerate(m.callback_table):
        if row == (kind, h):
            return i
    return -1


def element_form(m, out, e, where):
    """The element form type of the data delegates for element e."""
    cat = e.category
    if cat in ELEMENT_FORMS:
        return ELEMENT_FORMS[cat]
    if cat != "nested":
        raise ValueError("%s: no stand-in element form for category %s" % (where, cat))
    inner = m.elements[e.nested["hash"]]
    if inner.category not in NESTED_INNER:
        raise ValueError("%s: no stand-in reader for nested elements of category %s" % (where, inner.category))
    name = out.constant("kN_" + e.hash, element_name(m, e), once=True)
    return "ElNested<%s, %d, %d, %s, Inner::%s>" % (
        name, table_index(m, "pylist", inner.hash), table_index(m, "pyseq", inner.hash),
        "true" if e.nested["kind"] == "List" else "false", NESTED_INNER[inner.category])


def generic_hashes(m):
    """The element hashes of the generic stand-in, in order of first use: one source each."""
    hashes = [host.hash for host in m.hosts] + [h for _, h in m.pyiter_tables()]
    hashes += [h for kind, h in m.callback_table if kind in READERS and h != NO_READER]
    return list(dict.fromkeys(hashes))


def emit_generic(m, hashes):
    """The stand-in of the generic hosts over the elements `hashes` and of their enumerable and list
    readers."""
    hashes = set(hashes)
    out = Delegates()
    for host in m.hosts:
        if host.hash not in hashes:
            continue
        e = m.elements[host.hash]
        tag = "%s_%s" % (host.kind.name, host.hash)
        elem = element_name(m, e)
        t = out.constant("kT_" + tag, host.interop_type)
        i = out.constant("kI_" + tag, KIND_NAMES[host.kind.name] % elem)
        if "GetEnumerator" in host.binds:
            out.constant("kE_" + tag, elem)
        for d in host.binds:
            if out.register_cast(t, d, i, host.kind.class_kind):
                continue
            if d == "GetEnumerator":
                out.register(t, d, "get_enumerator", element="kE_" + tag)
            elif d == "MoveNext":
                out.register(t, d, "move_next", form=MOVE_NEXT_FORMS[e.category])
            elif d in DATA_FUNCTIONS:
                function = DATA_FUNCTIONS[d]
                if d == "SqGetItemNoCheck" and e.category in FILLING:
                    function += "_into"
                out.register(t, d, "data", function=function, coll="Fixed" if host.kind.name == "Array" else "Growable",
                             element=element_form(m, out, e, "%s %s" % (host.name, d)))
            else:
                raise ValueError("%s: no stand-in for %s" % (host.name, d))
    for index, h in m.pyiter_tables():
        if h not in hashes:
            continue
        e = m.elements[h]
        s = out.constant("kS_" + h, "Zorvik.WrpGen.Generic.StandinSupport_" + h, once=True)
        out.register(s, "ReadEnumerable", "read_enumerable", index=index, form=PYITER_FORMS[e.category])
    for index, (kind, h) in enumerate(m.callback_table):
        if kind not in READERS or h == NO_READER or h not in hashes:
            continue
        s = out.constant("kS_" + h, "Zorvik.WrpGen.Generic.StandinSupport_" + h, once=True)
        out.register(s, READERS[kind], "read_" + kind[2:], index=index, form=READ_FORMS[m.elements[h].category])
    return out.document("model/generic.json", "Stand-in delegates of the generic interop types")


# Member delegates of the class hosts: a scripted stand-in of the delegate's signature.
MEMBER_PREFIXES = ("ctor_", "call_", "get_", "set_", "getsa_")
# The stand-in of each indexer delegate and of the enumeration built-ins without a cast block of
# their own, by delegate name (template blocks "indexer <name>" and "enum <name>").
INDEXER_DELEGATES = ("btp_SqGetItem", "btp_SqGetItemNoCheck", "btp_SqSetItem", "btp_SqSetItemNoChek",
                     "btp_MpSetItemsSizable", "btp_MpSetItemsInfinite")
ENUM_DELEGATES = ("btp_CastTo", "btp_CastAs", "btp_ReInterpretObj", "btp_AsUniEnum", "btp_GetType")


def signature(d):
    return "%s(%s)" % (d.ret, ", ".join(d.args))


def assignable_names(m, t):
    """The wrapped base classes of t and the wrapped interfaces that t and its bases mark, nearest
    first: what a new object of t is assignable to."""
    names, seen, chain, current = [], {t.full_name}, set(), t
    while current is not None and current.full_name not in chain:
        chain.add(current.full_name)
        for name in ([current.full_name] if current is not t else []) + current.additional:
            if name not in seen and name in m.wrapped:
                seen.add(name)
                names.append(name)
        current = m.wrapped.get(current.base) if current.base else None
    return names


def param_forms(m, params):
    """The form letters (member_standin.h) of the C arguments of the parameters, the release slots
    of by-reference handles last."""
    out = ""
    for p in params:
        count = len(p.type.c_param(m))
        if p.type.form == "object":
            out += "o"
        elif p.type.form == "nullable":
            out += "n" + ("o" if p.type.inner.form == "object" else ".") * (count - 1)
        elif p.type.form == "ref":
            slots = len(p.type.inner.c_ref_outs(m))
            out += ("o" if p.type.inner.form == "object" else ".") * (count - slots) + "b" * slots
        else:
            out += "." * count
    return out + "x" * sum(len(p.type.c_ref_release(m)) for p in params)


def result_forms(m, result):
    return "r" * len(result.c_result(m)[1]) if result is not None else ""


def member_forms(m, t):
    """Delegate name -> form letters of its C arguments, for every member delegate of t."""
    forms = {}
    for o in t.constructors:
        forms[t.ctor_delegate_name(o)] = param_forms(m, o.params)
    for mt in t.methods:
        for o in mt.overloads:
            own = "" if o.static else "."
            forms[mt.delegate_name(o)] = own + param_forms(m, o.params) + result_forms(m, o.result)
    for p in t.properties:
        forms["get_" + p.name] = "." + result_forms(m, p.type)
        if p.settable:
            forms["set_" + p.name] = "." + param_forms(m, [p])
    for f in t.static_fields:
        forms[f.delegate_name] = result_forms(m, f.type)
    return forms


STANDIN_KINDS = ("class", "value_type", "interface", "static_class", "enum")


def emit_elements(m, types, what):
    """The stand-in of the member delegates and built-ins of `types`."""
    out = Delegates()
    for t in types:
        ty = out.constant("kT_" + t.cid, t.interop_type)
        i = out.constant("kI_" + t.cid, t.full_name)
        forms = member_forms(m, t) if not t.minimal else {}
        assignable = None
        for d in t.delegates():
            where = "%s %s" % (t.full_name, d.name)
            if t.kind == "enum" and d.name in ENUM_DELEGATES:
                out.register(ty, d.name, "enum " + d.name, clr=i, signature=signature(d))
            elif out.register_cast(ty, d.name, i, t.kind in ("class", "enum")):
                continue
            elif d.name in INDEXER_DELEGATES or d.name.startswith(MEMBER_PREFIXES):
                if d.name in INDEXER_DELEGATES:
                    block, letters = "indexer " + d.name, "." * len(d.args)
                else:
                    block, letters = "member", forms.get(d.name)
                if letters is None or len(letters) != len(d.args):
                    raise ValueError("%s: the model's members give %d arguments, the signature %s has %d"
                                     % (where, len(letters or ""), signature(d), len(d.args)))
                if assignable is None:
                    assignable = out.constant("kA_" + t.cid, "".join(n + ";" for n in assignable_names(m, t)))
                spec = out.member("kM_%s_%s" % (t.wrapper_hash, d.name), ty, d.name, i, assignable, t.kind == "value_type",
                                  letters)
                out.register(ty, d.name, block, spec=spec, signature=signature(d))
            else:
                raise ValueError("%s: no stand-in" % where)
    return out.document("model/*.json", "Stand-in delegates of " + what)


# Registrations per stand-in source, about: the compile of one takes a few seconds.
PART_SIZE = 150


def parts(items, size):
    """`items` ((item, registrations) in order) packed into consecutive parts of about `size`
    registrations; an item larger than `size` makes a part of its own."""
    out, current, count = [], [], 0
    for item, n in items:
        if current and count + n > size:
            out.append(current)
            current, count = [], 0
        current.append(item)
        count += n
    return out + ([current] if current else [])


def part_name(stem, index, total):
    return "%s.cpp" % stem if total == 1 else "%s_%d.cpp" % (stem, index + 1)


def outputs(m):
    """The stand-in sources: the generic hosts, by element hash, in parts of about PART_SIZE
    registrations; the wrapped types by namespace, beside the module's own sources, a large
    namespace in parts. Adding a member recompiles only its part."""
    files = []
    counts = {}
    for host in m.hosts:
        counts[host.hash] = counts.get(host.hash, 0) + len(host.binds)
    generic = parts([(h, counts.get(h, 0) + 1) for h in generic_hashes(m)], PART_SIZE)
    for i, hashes in enumerate(generic):
        files.append(("generated/standin/generic/" + part_name("delegates", i, len(generic)),
                      (lambda hashes=hashes: emit_generic(m, hashes))))
    by_namespace = {}
    for t in m.wrapped.values():
        if t.kind in STANDIN_KINDS:
            by_namespace.setdefault(t.namespace, []).append(t)
    for ns, types in by_namespace.items():
        packed = parts([(t, len(list(t.delegates()))) for t in types], PART_SIZE)
        for i, part in enumerate(packed):
            rel = "generated/standin/%s/%s" % (naming.namespace_folder(ns), part_name("delegates", i, len(packed)))
            what = "the wrapped types of " + ns
            if len(packed) > 1:
                what += " (part %d of %d)" % (i + 1, len(packed))
            files.append((rel, (lambda part=part, what=what: emit_elements(m, part, what))))
    return files
