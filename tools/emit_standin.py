"""C++ of generated/standin/: the stand-in .NET side of every generated host, registering each
delegate that a host binds (standin/platform/generic_standin.h gives their behaviour). The text
is in tools/templates/standin_delegates.cpp.in, one block per kind of stand-in function."""

import emit_util as U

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


def emit_generic(m):
    out = Delegates()
    for host in m.hosts:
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
        e = m.elements[h]
        s = out.constant("kS_" + h, "Zorvik.WrpGen.Generic.StandinSupport_" + h, once=True)
        out.register(s, "ReadEnumerable", "read_enumerable", index=index, form=PYITER_FORMS[e.category])
    for index, (kind, h) in enumerate(m.callback_table):
        if kind not in READERS or h == NO_READER:
            continue
        s = out.constant("kS_" + h, "Zorvik.WrpGen.Generic.StandinSupport_" + h, once=True)
        out.register(s, READERS[kind], "read_" + kind[2:], index=index, form=READ_FORMS[m.elements[h].category])
    return out.document("model/generic.json", "Stand-in delegates of the generic interop types")


def emit_elements(m):
    out = Delegates()
    for t in m.wrapped.values():
        if t.kind not in ("class", "value_type", "interface"):
            continue
        ty = out.constant("kT_" + t.cid, t.interop_type)
        i = out.constant("kI_" + t.cid, t.full_name)
        for d in t.binding_order():
            if not out.register_cast(ty, d, i, t.kind == "class"):
                raise ValueError("%s: no stand-in for %s" % (t.full_name, d))
    return out.document("model/*.json", "Stand-in built-ins of the wrapped element types")


def outputs(m):
    return [("generated/standin/delegates_generic.cpp", lambda: emit_generic(m)),
            ("generated/standin/delegates_elements.cpp", lambda: emit_elements(m))]
