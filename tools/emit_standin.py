"""C++ of generated/standin/: the stand-in .NET side of every generated host, registering each
delegate that a host binds (standin/platform/generic_standin.h gives their behaviour)."""

import emit_util as U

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


def element_name(m, e):
    if e.builtin:
        return BUILTIN_NAMES[e.builtin]
    if e.nested:
        inner = m.elements[e.nested["hash"]]
        return KIND_NAMES[e.nested["kind"]] % element_name(m, inner)
    return e.type_ref


def register(lines, type_const, member, fn):
    lines.append("STANDIN_DELEGATE(%s, %s, (%s));" % (type_const, U.cstr(member), fn))


# The stand-in cast built-ins shared by every kind; class kinds pass a bare handle, the others a record.
CAST_BUILTINS = {
    "btp_TypeOf": "&type_of<%s, %s>",
    "btp_CastTo": "&cast_to<%s, %s>",
    "btp_CastAs": "&cast_as_%s<%s, %s>",
    "btp_IsAssignable": "&is_assignable_%s<%s, %s>",
    "btp_ReInterpretObj": "&reinterpret_obj<%s, %s>",
}


def register_cast(lines, type_const, member, clr_name_const, by_handle):
    """Registers the stand-in of a cast built-in; False when `member` is none."""
    pattern = CAST_BUILTINS.get(member)
    if pattern is None:
        return False
    if pattern.count("%s") == 3:
        fn = pattern % ("handle" if by_handle else "variant", type_const, clr_name_const)
    else:
        fn = pattern % (type_const, clr_name_const)
    register(lines, type_const, member, fn)
    return True


def emit_generic(m):
    lines = [U.header("model/generic.json", "stand-in delegates of the generic interop types"), "",
             '#include "standin/platform/generic_standin.h"', "", "namespace {", "",
             "using namespace standin::generic;", ""]
    body = []
    members = set()
    for host in m.hosts:
        e = m.elements[host.hash]
        tag = "%s_%s" % (host.kind.name, host.hash)
        elem = element_name(m, e)
        lines.append("constexpr char kT_%s[] = %s;" % (tag, U.cstr(host.interop_type)))
        lines.append("constexpr char kI_%s[] = %s;" % (tag, U.cstr(KIND_NAMES[host.kind.name] % elem)))
        if "GetEnumerator" in host.binds:
            lines.append("constexpr char kE_%s[] = %s;" % (tag, U.cstr(elem)))
        t, i = "kT_" + tag, "kI_" + tag
        class_kind = host.kind.class_kind
        for d in host.binds:
            if register_cast(body, t, d, i, class_kind):
                continue
            if d == "GetEnumerator":
                register(body, t, d, "&get_enumerator<%s, kE_%s>" % (t, tag))
            elif d == "MoveNext":
                register(body, t, d, "&move_next<%s, Out::%s>" % (t, MOVE_NEXT_FORMS[e.category]))
            else:
                members.add(d)
                register(body, t, d, "&not_built<%s, kM_%s>" % (t, d))
    for d in sorted(members):
        lines.append("constexpr char kM_%s[] = %s;" % (d, U.cstr(d)))
    for index, h in m.pyiter_tables():
        e = m.elements[h]
        lines.append("constexpr char kS_%s[] = %s;" % (h, U.cstr("Zorvik.WrpGen.Generic.StandinSupport_" + h)))
        register(body, "kS_" + h, "ReadEnumerable", "&read_enumerable<kS_%s, %d, In::%s>" % (h, index, PYITER_FORMS[e.category]))
    lines += ["", "}  // namespace", ""] + body
    return "\n".join(lines) + "\n"


def emit_elements(m):
    lines = [U.header("model/*.json", "stand-in built-ins of the wrapped element types"), "",
             '#include "standin/platform/generic_standin.h"', "", "namespace {", "",
             "using namespace standin::generic;", ""]
    body = []
    for t in m.wrapped.values():
        if t.kind not in ("class", "value_type", "interface"):
            continue
        tag = t.cid
        lines.append("constexpr char kT_%s[] = %s;" % (tag, U.cstr(t.interop_type)))
        lines.append("constexpr char kI_%s[] = %s;" % (tag, U.cstr(t.full_name)))
        ty, i = "kT_" + tag, "kI_" + tag
        by_handle = t.kind == "class"
        for d in t.binding_order():
            if not register_cast(body, ty, d, i, by_handle):
                raise ValueError("%s: no stand-in for %s" % (t.full_name, d))
    lines += ["", "}  // namespace", ""] + body
    return "\n".join(lines) + "\n"


def outputs(m):
    return [("generated/standin/delegates_generic.cpp", lambda: emit_generic(m)),
            ("generated/standin/delegates_elements.cpp", lambda: emit_elements(m))]
