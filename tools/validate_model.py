#!/usr/bin/python3
"""Checks the type model against the counts and tables it must reproduce (model/counts.json) and
against the naming rules. Run by the build before generating; exits 1 with one line per mismatch."""

import argparse
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import model as model_mod  # noqa: E402
import naming  # noqa: E402

TYPE_KINDS = {"class", "value_type", "interface", "static_class", "enum"}


class Counts:
    """The expected counts and fixed tables of model/counts.json."""

    def __init__(self, model_dir):
        self.data = model_mod.load_json(os.path.join(model_dir, model_mod.COUNTS_FILE))

    def __getitem__(self, key):
        if key not in self.data:
            raise model_mod.ModelError("%s: missing '%s'" % (model_mod.COUNTS_FILE, key))
        return self.data[key]


class Checker:
    def __init__(self, counts):
        self.errors = []
        self.counts = counts

    def check(self, ok, message):
        if not ok:
            self.errors.append(message)
        return ok

    def count(self, what, actual, expected):
        return self.check(actual == expected, "%s: %d, expected %d" % (what, actual, expected))


def check_naming(c):
    for name, expected in c.counts["examples"]["snake_case"].items():
        c.check(naming.snake_case(name) == expected,
                "snake_case(%s) gives %s, expected %s" % (name, naming.snake_case(name), expected))
    for name, expected in c.counts["examples"]["upper_snake_case"].items():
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
    for full_name, expected in c.counts["examples"]["class_interop_types"].items():
        t = m.wrapped.get(full_name)
        if t is not None:
            c.check(t.interop_type == expected, "%s: interop type %s, expected %s" % (full_name, t.interop_type, expected))


def check_kinds(c, m):
    c.check(list(m.kinds) == c.counts["kinds"], "kinds: %s, expected %s" % (list(m.kinds), c.counts["kinds"]))
    fragments = {k.fragment for k in m.kinds.values()}
    for k in m.kinds.values():
        c.count("delegates of a full %s host" % k.name, len(k.delegates), c.counts["full_delegates"].get(k.name, -1))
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
    for kind, h, expected in c.counts["examples"]["generic_interop_types"]:
        if kind in m.kinds:
            got = m.kinds[kind].interop_type(h)
            c.check(got == expected, "interop type of %s %s: %s, expected %s" % (kind, h, got, expected))


def check_elements(c, m):
    c.count("element hashes", len(m.element_list), c.counts["element_hashes"])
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
        fixed = c.counts["fixed_hashes"].get(e.hash)
        if fixed:
            c.check(e.category == fixed, "%s: category %s, expected %s" % (where, e.category, fixed))
        else:
            c.check(e.type_ref is not None, "%s: only the fixed hashes stand for built-in or nested types" % where)
    with_types = {t.hash for t in m.types}
    c.count("element hashes with generic types", len(with_types), c.counts["elements_with_types"])
    without = set(m.elements) - with_types
    c.check(without == set(c.counts["elements_without_types"]), "element hashes without generic types: %s" % sorted(without))
    cats = collections.Counter()
    for h in m.iter_hashes():
        e = m.elements.get(h)
        if e is None:
            continue
        cat = e.category
        cats["class+struct" if cat in ("class", "struct") else cat] += 1
    c.check(dict(cats) == c.counts["iter_categories"], "element categories of the enumerator types: %s" % dict(cats))


def check_types(c, m):
    c.count("generic types", len(m.types), c.counts["generic_types"])
    names = [t.name for t in m.types]
    c.check(len(set(names)) == len(names), "generic types repeat")
    per_kind = collections.Counter(t.kind.name for t in m.types)
    for kind, expected in c.counts["types_per_kind"].items():
        c.count("%s types" % kind, per_kind.get(kind, 0), expected)
    c.count("generic types joining later", sum(1 for t in m.types if not t.joined), c.counts["types_joining_later"])
    for t in m.types:
        c.check(t.hash in m.elements, "%s: unknown element hash" % t.name)
        if t.kind.name != "Iter":
            c.check(m.generic_type("Iter", t.hash) is not None, "%s: no enumerator type for its __iter__" % t.name)
    c.count("types with extra interfaces", len(m.extra_interfaces), c.counts["extra_interface_types"])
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
    c.count("generic hosts", len(m.hosts), sum(c.counts["hosts_per_kind"].values()))
    per_kind = collections.Counter(h.kind.name for h in m.hosts)
    for kind, expected in c.counts["hosts_per_kind"].items():
        c.count("%s hosts" % kind, per_kind.get(kind, 0), expected)
    reduced = collections.Counter()
    iterable_subsets = collections.Counter()
    for host in m.hosts:
        c.check(host.hash in m.elements, "%s: unknown element hash" % host.name)
        order = host.kind.delegates
        c.check(all(d in order for d in host.binds), "%s: binds delegates outside its kind" % host.name)
        c.check([d for d in order if d in host.binds] == host.binds, "%s: delegates not in binding order" % host.name)
        if host.variant == "data":
            c.count("delegates of the data-only host %s" % host.name, len(host.binds), c.counts["data_delegates"].get(host.kind.name, -1))
        if host.variant != "full":
            if host.kind.name == "Iterable":
                iterable_subsets[tuple(host.binds)] += 1
            else:
                reduced[(host.kind.name, host.variant)] += 1
            if host.variant == "subset" and host.kind.name != "Iterable":
                c.check(host.converter_only, "%s: a reduced %s host binds btp_IsAssignable only" % (host.name, host.kind.name))
    for kind, variants in c.counts["reduced_hosts"].items():
        for variant, expected in variants.items():
            c.count("reduced %s hosts (%s)" % (kind, variant), reduced.get((kind, variant), 0), expected)
    for subset in c.counts["iterable_subsets"]:
        key = tuple(subset["binds"])
        c.count("Iterable hosts binding %s" % ", ".join(key), iterable_subsets.get(key, 0), subset["hosts"])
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
    c.count("aggregate host states", len(m.states), sum(c.counts["states_per_kind"].values()))
    per_kind = collections.Counter(s.kind.name for s in m.states)
    for kind, expected in c.counts["states_per_kind"].items():
        c.count("%s states" % kind, per_kind.get(kind, 0), expected)


def check_converters(c, m):
    iterable = m.converters.get("iterable", [])
    c.count("enumerable argument converters", len(iterable), c.counts["iterable_converters"])
    own = {h for h in iterable if m.generic_type("Iterable", h) is not None}
    c.check(own == set(c.counts["iterable_converters_with_own_type"]), "enumerable converters with their own type: %s" % sorted(own))
    for kind_key, kind_name in (("iterable", "Iterable"), ("list", "List"), ("icol", "ICol")):
        for h in m.converters.get(kind_key, []):
            host = m.host(kind_name, h)
            if c.check(host is not None, "%s converter %s: no %s host" % (kind_key, h, kind_name)):
                c.check("btp_IsAssignable" in host.binds, "%s converter %s: its host does not bind btp_IsAssignable"
                        % (kind_key, h))
                c.check(m.state(kind_name, h) is not None, "%s converter %s: no aggregate host state" % (kind_key, h))


def check_callbacks(c, m):
    c.count("generic callback tables", len(m.callback_table), c.counts["callback_entries"])
    per_kind = collections.Counter(kind for kind, _ in m.callback_table)
    for kind, expected in c.counts["callback_kinds"].items():
        c.count("%s callback tables" % kind, per_kind.get(kind, 0), expected)
    c.check(len(set(m.callback_table)) == len(m.callback_table), "a callback table repeats")
    pyiter = m.pyiter_tables()
    c.check([i for i, _ in pyiter] == c.counts["pyiter_positions"], "pyiter positions: %s" % [i for i, _ in pyiter])
    hashes = {h for _, h in pyiter}
    expected = set(m.converters.get("iterable", [])) | set(c.counts["readonly_list_converter_hashes"]) | {c.counts["axis_hash"]}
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


def validate(m, counts):
    c = Checker(counts)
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
        counts = Counts(model_dir)
    except (model_mod.ModelError, KeyError, TypeError) as e:
        return None, ["model: %s" % e]
    try:
        return m, validate(m, counts)
    except model_mod.ModelError as e:
        return m, [str(e)]
    except (KeyError, TypeError, AttributeError) as e:
        return m, ["%s: malformed (%s: %s)" % (model_mod.COUNTS_FILE, type(e).__name__, e)]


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
