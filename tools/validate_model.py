#!/usr/bin/python3
"""Checks the type model against the counts and tables it must reproduce and against the naming
rules. Run by the build before generating; exits 1 with one line per mismatch."""

import argparse
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import model as model_mod  # noqa: E402
import naming  # noqa: E402

KIND_ORDER = ["List", "IList", "ICol", "Array", "IRoList", "IRoCol", "Iterable", "Iter"]
HOSTS_PER_KIND = {"List": 15, "IList": 2, "ICol": 4, "Array": 16, "IRoList": 20, "IRoCol": 22, "Iterable": 55,
                  "Iter": 53}
TYPES_PER_KIND = {"List": 12, "IList": 2, "ICol": 1, "Array": 11, "IRoList": 13, "IRoCol": 3, "Iterable": 13,
                  "Iter": 53}
FULL_DELEGATES = {"List": 26, "IList": 19, "ICol": 12, "Array": 16, "IRoList": 9, "IRoCol": 7, "Iterable": 5,
                  "Iter": 5}
DATA_DELEGATES = {"ICol": 8, "IRoList": 5, "IRoCol": 3}
STATES_PER_KIND = {"Iter": 53, "Iterable": 19, "List": 15, "IList": 2, "ICol": 2, "Array": 16, "IRoList": 13,
                   "IRoCol": 3}
# Hosts by what they bind, beyond the full ones.
REDUCED_COUNTS = {("List", "subset"): 3, ("ICol", "data"): 2, ("ICol", "subset"): 1, ("Array", "subset"): 5,
                  ("IRoList", "data"): 7, ("IRoCol", "data"): 19}
ITERABLE_SUBSETS = {("GetEnumerator",): 36, ("GetEnumerator", "btp_IsAssignable"): 4, ("btp_IsAssignable",): 2}
ELEMENT_HASHES = 61
ELEMENTS_WITH_TYPES = 53
ELEMENTS_WITHOUT_TYPES = {"FCB07591", "D28651D3", "0FAA222E", "458F1F42", "5AAC0041", "7781FAA9", "89AB50BB",
                          "EF88FE1E"}
FIXED_HASHES = {"CBE911FC": "string", "A4A29720": "int32", "E7C32114": "int64", "1BA766B5": "double",
                "FCB07591": "float32", "F372CE9B": "object", "D28651D3": "stream", "9DFEBCC6": "nested",
                "6A7336E5": "nested"}
ITER_CATEGORIES = {"class+struct": 39, "interface": 7, "double": 1, "int32": 1, "int64": 1, "string": 1, "object": 1,
                   "nested": 2}
TOTAL_TYPES = 108
CALLBACK_ENTRIES = 56
CALLBACK_KINDS = {"pylist": 19, "pyiter": 15, "pyseq": 22}
PYITER_INDICES = [1, 3, 7, 8, 10, 11, 12, 13, 17, 19, 21, 22, 24, 26, 27]
ITERABLE_CONVERTERS = 10
ITERABLE_CONVERTERS_WITH_OWN_TYPE = {"A2577A3F", "62BB5C86", "1BA766B5", "D5792BD7"}
READONLY_LIST_CONVERTER_HASHES = {"62BB5C86", "049D6E78", "353B2460", "EF4B6B6A", "9DFEBCC6"}
AXIS = "5AAC0041"
EXTRA_INTERFACE_TYPES = 11
SNAKE_EXAMPLES = {"ToInt32": "to_int32", "ToWgs84Parameters": "to_wgs_84_parameters", "GDAL": "gdal",
                  "XMin": "x_min", "SpatialReferenceSystem": "spatial_reference_system", "GeoJsonSeq": "geo_json_seq",
                  "RoundTrip": "round_trip", "GetValuesList": "get_values_list", "IsValid": "is_valid"}
UPPER_EXAMPLES = {"Epsilon": "EPSILON", "DashDotMultipliers": "DASH_DOT_MULTIPLIERS",
                  "SegmentHeader450": "SEGMENT_HEADER450", "DecimalDegrees": "DECIMAL_DEGREES"}
GENERIC_INTEROP_EXAMPLES = {("Iter", "62BB5C86"): "Zorvik.WrpGen.Generic.SiApiEnumerator_62BB5C86",
                            ("List", "62BB5C86"): "Zorvik.WrpGen.Generic.SiApiList_62BB5C86",
                            ("IList", "AAA43266"): "Zorvik.WrpGen.Generic.SiApiCntList_AAA43266",
                            ("ICol", "FD95F768"): "Zorvik.WrpGen.Generic.SiApiCntCollection_FD95F768",
                            ("Array", "62BB5C86"): "Zorvik.WrpGen.Generic.SiApiArray_62BB5C86",
                            ("Iterable", "62BB5C86"): "Zorvik.WrpGen.Generic.SiApiEnumerable_62BB5C86"}
CLASS_INTEROP_EXAMPLES = {"Zorvik.Gis.Feature": "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Feature_77F1A941",
                          "Zorvik.Gis.FeatureAttribute": "WrpNs_Zorvik.WrpNs_Gis.WrpCs_FeatureA_33BE87A2",
                          "Zorvik.Gis.Common.Coordinate": "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpCs_Coordina_62BB5C86"}
TYPE_KINDS = {"class", "value_type", "interface", "static_class", "enum"}


class Checker:
    def __init__(self):
        self.errors = []

    def check(self, ok, message):
        if not ok:
            self.errors.append(message)
        return ok

    def count(self, what, actual, expected):
        return self.check(actual == expected, "%s: %d, expected %d" % (what, actual, expected))


def check_naming(c):
    for name, expected in SNAKE_EXAMPLES.items():
        c.check(naming.snake_case(name) == expected,
                "snake_case(%s) gives %s, expected %s" % (name, naming.snake_case(name), expected))
    for name, expected in UPPER_EXAMPLES.items():
        c.check(naming.upper_snake_case(name) == expected,
                "upper_snake_case(%s) gives %s, expected %s" % (name, naming.upper_snake_case(name), expected))


def check_namespaces(c, m):
    seen_wrapper, seen_interop = {}, {}
    for ns in m.namespaces:
        c.check(ns.name.split(".")[:2] == ["Zorvik", "Gis"], "%s: namespace %s outside Zorvik.Gis" % (ns.file, ns.name))
        try:
            c.check(ns.file == ns.key + ".json", "%s: the file of namespace %s is %s.json" % (ns.file, ns.name, ns.key))
        except ValueError:
            pass
        names = [t.name for t in ns.types]
        c.check(len(names) == len(set(names)), "%s: type names repeat" % ns.file)
        c.check(names == sorted(names), "%s: types not in ordinal order of their names" % ns.file)
        for t in ns.types:
            where = "%s: %s" % (ns.file, t.name)
            c.check(t.kind in TYPE_KINDS, "%s: unknown kind %s" % (where, t.kind))
            c.check(naming.is_hash(t.wrapper_hash), "%s: wrapper hash %r is not 8 upper-case hex digits" % (where, t.wrapper_hash))
            c.check(naming.is_hash(t.interop_hash), "%s: interop hash %r is not 8 upper-case hex digits" % (where, t.interop_hash))
            c.check(t.name.isidentifier(), "%s: type name is no identifier" % where)
            if t.wrapper_hash in seen_wrapper:
                c.errors.append("%s: wrapper hash %s also used by %s" % (where, t.wrapper_hash, seen_wrapper[t.wrapper_hash]))
            seen_wrapper[t.wrapper_hash] = t.full_name
            if t.interop_hash in seen_interop:
                c.errors.append("%s: interop hash %s also used by %s" % (where, t.interop_hash, seen_interop[t.interop_hash]))
            seen_interop[t.interop_hash] = t.full_name
            if t.minimal:
                extra = model_mod.MEMBER_KEYS & set(t.entry)
                c.check(not extra, "%s: a minimal entry holds %s" % (where, ", ".join(sorted(extra))))
    for full_name in m.duplicate_types:
        c.errors.append("type %s is defined twice" % full_name)
    for full_name, expected in CLASS_INTEROP_EXAMPLES.items():
        t = m.wrapped.get(full_name)
        if t is not None:
            c.check(t.interop_type == expected, "%s: interop type %s, expected %s" % (full_name, t.interop_type, expected))


def check_kinds(c, m):
    c.check(list(m.kinds) == KIND_ORDER, "kinds: %s, expected %s" % (list(m.kinds), KIND_ORDER))
    fragments = {k.fragment for k in m.kinds.values()}
    for k in m.kinds.values():
        c.count("delegates of a full %s host" % k.name, len(k.delegates), FULL_DELEGATES.get(k.name, -1))
        c.check(len(set(k.delegates)) == len(k.delegates), "kind %s: a delegate repeats" % k.name)
        c.check(k.interop_stem.isidentifier(), "kind %s: interop stem %r" % (k.name, k.interop_stem))
        for link in k.chain:
            if link.startswith("interop:"):
                c.check(link[len("interop:"):] in m.common_queries, "kind %s: unknown common query %s" % (k.name, link))
            else:
                c.check(link in fragments, "kind %s: chain link %s is no kind" % (k.name, link))
        for ifc in k.interfaces:
            c.check(ifc in m.common_types, "kind %s: interface %s is no common type" % (k.name, ifc))
        if k.tp_base is not None:
            c.check(k.tp_base in m.common_types, "kind %s: base %s is no common type" % (k.name, k.tp_base))
    for (kind, h), expected in GENERIC_INTEROP_EXAMPLES.items():
        if kind in m.kinds:
            got = m.kinds[kind].interop_type(h)
            c.check(got == expected, "interop type of %s %s: %s, expected %s" % (kind, h, got, expected))


def check_elements(c, m):
    c.count("element hashes", len(m.element_list), ELEMENT_HASHES)
    c.check(len(m.elements) == len(m.element_list), "element hashes repeat")
    c.check(m.hashes() == sorted(m.hashes()), "elements not in hash order")
    for e in m.element_list:
        where = "element %s" % e.hash
        c.check(naming.is_hash(e.hash), "%s: not 8 upper-case hex digits" % where)
        forms = [x for x in (e.builtin, e.type_ref, e.nested) if x]
        if not c.check(len(forms) == 1, "%s: needs exactly one of builtin, type, nested" % where):
            continue
        if e.builtin:
            c.check(e.builtin in m.categories and e.builtin not in ("class", "struct", "interface", "nested"),
                    "%s: unknown built-in %s" % (where, e.builtin))
        elif e.nested:
            inner = m.generic_type(e.nested.get("kind"), e.nested.get("hash"))
            c.check(inner is not None, "%s: nested %s has no generic type" % (where, e.nested))
        else:
            w = e.wrapped
            if c.check(w is not None, "%s: type %s is not in the model" % (where, e.type_ref)):
                c.check(w.interop_hash == e.hash, "%s: element hash differs from the interop hash %s of %s"
                        % (where, w.interop_hash, w.full_name))
                c.check(w.category in ("class", "struct", "interface"), "%s: %s is a %s" % (where, w.full_name, w.kind))
        fixed = FIXED_HASHES.get(e.hash)
        if fixed:
            c.check(e.category == fixed, "%s: category %s, expected %s" % (where, e.category, fixed))
        else:
            c.check(e.type_ref is not None, "%s: only the fixed hashes stand for built-in or nested types" % where)
    with_types = {t.hash for t in m.types}
    c.count("element hashes with generic types", len(with_types), ELEMENTS_WITH_TYPES)
    without = set(m.elements) - with_types
    c.check(without == ELEMENTS_WITHOUT_TYPES, "element hashes without generic types: %s" % sorted(without))
    cats = collections.Counter()
    for h in m.iter_hashes():
        e = m.elements.get(h)
        if e is None:
            continue
        cat = e.category
        cats["class+struct" if cat in ("class", "struct") else cat] += 1
    c.check(dict(cats) == ITER_CATEGORIES, "element categories of the enumerator types: %s" % dict(cats))


def check_types(c, m):
    c.count("generic types", len(m.types), TOTAL_TYPES)
    names = [t.name for t in m.types]
    c.check(len(set(names)) == len(names), "generic types repeat")
    per_kind = collections.Counter(t.kind.name for t in m.types)
    for kind, expected in TYPES_PER_KIND.items():
        c.count("%s types" % kind, per_kind.get(kind, 0), expected)
    for t in m.types:
        c.check(t.hash in m.elements, "%s: unknown element hash" % t.name)
        if t.kind.name != "Iter":
            c.check(m.generic_type("Iter", t.hash) is not None, "%s: no enumerator type for its __iter__" % t.name)
    c.count("types with extra interfaces", len(m.extra_interfaces), EXTRA_INTERFACE_TYPES)
    for name, members in m.extra_interfaces.items():
        t = m.type_by_name(name)
        if not c.check(t is not None, "extra interfaces of unknown type %s" % name):
            continue
        for member in members:
            other = m.type_by_name(member)
            c.check(other is not None and other.hash == t.hash and other is not t,
                    "%s: extra interface %s is no other generic type of its element hash" % (name, member))


def check_hosts(c, m):
    for kind_name, h in m.duplicate_hosts:
        c.errors.append("%s host %s is listed twice" % (kind_name, h))
    c.count("generic hosts", len(m.hosts), sum(HOSTS_PER_KIND.values()))
    per_kind = collections.Counter(h.kind.name for h in m.hosts)
    for kind, expected in HOSTS_PER_KIND.items():
        c.count("%s hosts" % kind, per_kind.get(kind, 0), expected)
    reduced = collections.Counter()
    iterable_subsets = collections.Counter()
    for host in m.hosts:
        c.check(host.hash in m.elements, "%s: unknown element hash" % host.name)
        order = host.kind.delegates
        c.check(all(d in order for d in host.binds), "%s: binds delegates outside its kind" % host.name)
        c.check([d for d in order if d in host.binds] == host.binds, "%s: delegates not in binding order" % host.name)
        if host.variant == "data":
            c.count("delegates of the data-only host %s" % host.name, len(host.binds), DATA_DELEGATES.get(host.kind.name, -1))
        if host.variant != "full":
            if host.kind.name == "Iterable":
                iterable_subsets[tuple(host.binds)] += 1
            else:
                reduced[(host.kind.name, host.variant)] += 1
            if host.variant == "subset" and host.kind.name != "Iterable":
                c.check(host.converter_only, "%s: a reduced %s host binds btp_IsAssignable only" % (host.name, host.kind.name))
    for key, expected in REDUCED_COUNTS.items():
        c.count("reduced %s hosts (%s)" % key, reduced.get(key, 0), expected)
    for key, expected in ITERABLE_SUBSETS.items():
        c.count("Iterable hosts binding %s" % ", ".join(key), iterable_subsets.get(key, 0), expected)
    enumerating = {h.hash for h in m.hosts if h.kind.name == "Iterable" and "GetEnumerator" in h.binds}
    iters = {h.hash for h in m.hosts if h.kind.name == "Iter"}
    c.check(enumerating == iters, "enumerator hosts differ from the enumerable hosts that bind GetEnumerator: %s"
            % sorted(enumerating ^ iters))
    for t in m.types:
        for link in t.kind.chain:
            if link.startswith("interop:"):
                continue
            kind = m.kinds_by_fragment()[link]
            c.check(m.host(kind.name, t.hash) is not None, "%s: its state chains to a missing %s host" % (t.name, kind.name))


def check_states(c, m):
    c.count("aggregate host states", len(m.states), sum(STATES_PER_KIND.values()))
    per_kind = collections.Counter(s.kind.name for s in m.states)
    for kind, expected in STATES_PER_KIND.items():
        c.count("%s states" % kind, per_kind.get(kind, 0), expected)


def check_converters(c, m):
    iterable = m.converters.get("iterable", [])
    c.count("enumerable argument converters", len(iterable), ITERABLE_CONVERTERS)
    own = {h for h in iterable if m.generic_type("Iterable", h) is not None}
    c.check(own == ITERABLE_CONVERTERS_WITH_OWN_TYPE, "enumerable converters with their own type: %s" % sorted(own))
    for kind_key, kind_name in (("iterable", "Iterable"), ("list", "List"), ("icol", "ICol")):
        for h in m.converters.get(kind_key, []):
            host = m.host(kind_name, h)
            if c.check(host is not None, "%s converter %s: no %s host" % (kind_key, h, kind_name)):
                c.check("btp_IsAssignable" in host.binds, "%s converter %s: its host does not bind btp_IsAssignable"
                        % (kind_key, h))
                c.check(m.state(kind_name, h) is not None, "%s converter %s: no aggregate host state" % (kind_key, h))


def check_callbacks(c, m):
    c.count("generic callback tables", len(m.callback_table), CALLBACK_ENTRIES)
    per_kind = collections.Counter(kind for kind, _ in m.callback_table)
    for kind, expected in CALLBACK_KINDS.items():
        c.count("%s callback tables" % kind, per_kind.get(kind, 0), expected)
    c.check(len(set(m.callback_table)) == len(m.callback_table), "a callback table repeats")
    pyiter = m.pyiter_tables()
    c.check([i for i, _ in pyiter] == PYITER_INDICES, "pyiter positions: %s" % [i for i, _ in pyiter])
    hashes = {h for _, h in pyiter}
    expected = set(m.converters.get("iterable", [])) | READONLY_LIST_CONVERTER_HASHES | {AXIS}
    c.check(hashes == expected, "pyiter element hashes differ by %s" % sorted(hashes ^ expected))
    for _, h in pyiter:
        e = m.elements.get(h)
        if c.check(e is not None, "pyiter table %s: unknown element hash" % h):
            conv = e.arg_converter
            c.check(bool(conv), "pyiter table %s: element %s has no argument converter" % (h, e.display))
            if e.nested:
                kind_key = m.kinds[e.nested["kind"]].fragment
                c.check(e.nested["hash"] in m.converters.get(kind_key, []),
                        "pyiter table %s: the %s converter of %s is not in the model" % (h, kind_key, e.nested["hash"]))


def validate(m):
    c = Checker()
    check_naming(c)
    check_namespaces(c, m)
    check_kinds(c, m)
    check_elements(c, m)
    check_types(c, m)
    check_hosts(c, m)
    check_states(c, m)
    check_converters(c, m)
    check_callbacks(c, m)
    return c.errors


def load_and_validate(model_dir):
    try:
        m = model_mod.Model(model_dir)
    except (model_mod.ModelError, KeyError, TypeError) as e:
        return None, ["model: %s" % e]
    return m, validate(m)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--model", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
    args = parser.parse_args(argv)
    _, errors = load_and_validate(args.model)
    for e in errors:
        print("model error: " + e, file=sys.stderr)
    if errors:
        return 1
    print("model valid")
    return 0


if __name__ == "__main__":
    sys.exit(main())
