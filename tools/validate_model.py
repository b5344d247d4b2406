#!/usr/bin/python3
"""Checks the type model against the counts and tables it must reproduce (model/counts.json) and
against the naming rules. Run by the build before generating; exits 1 with one line per mismatch."""

import argparse
import collections
import json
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
                c.check(t.kind != "enum", "%s: an enumeration needs a full entry (its members)" % where)
                extra = (model_mod.MEMBER_KEYS - model_mod.MINIMAL_MEMBER_KEYS) & set(t.entry)
                c.check(not extra, "%s: a minimal entry holds %s" % (where, ", ".join(sorted(extra))))
    for full_name in m.duplicate_types:
        c.errors.append("type %s is defined twice" % full_name)
    for full_name, expected in c.counts["examples"]["class_interop_types"].items():
        t = m.wrapped.get(full_name)
        if t is not None:
            c.check(t.interop_type == expected, "%s: interop type %s, expected %s" % (full_name, t.interop_type, expected))


def check_modules(c, m):
    """The namespace module tree: one module per namespace file, each with its own module hash, no
    gaps, and the packages and child orders the counts give."""
    c.count("namespace modules", len(m.namespaces), c.counts["modules"])
    seen = {}
    for ns in m.namespaces:
        where = "%s: module %s" % (ns.file, ns.module)
        if c.check(naming.is_hash(ns.module_hash),
                   "%s: module hash %r is not 8 upper-case hex digits" % (where, ns.module_hash)):
            if ns.module_hash in seen:
                c.errors.append("%s: module hash %s also used by %s" % (where, ns.module_hash, seen[ns.module_hash]))
            seen[ns.module_hash] = ns.module
        c.check(ns.attribute.isidentifier(), "%s: attribute name %r is no identifier" % (where, ns.attribute))
        if ns.parent_name is not None:
            c.check(ns.parent_name in m.namespace_by_name,
                    "%s: parent namespace %s has no file" % (where, ns.parent_name))
    for name in m.duplicate_namespaces:
        c.errors.append("namespace %s is defined twice" % name)
    root = m.root
    if not c.check(root is not None, "root namespace %s has no file" % model_mod.ROOT_NAMESPACE):
        return
    c.check(root.module_hash == c.counts["root_module_hash"],
            "root module hash %s, expected %s" % (root.module_hash, c.counts["root_module_hash"]))
    tree = m.module_tree()
    c.count("modules reached from the root", len(tree), len(m.namespace_by_name))
    packages = [ns.module for ns in tree if m.is_package(ns)]
    c.check(packages == c.counts["package_modules"],
            "package modules: %s, expected %s" % (packages, c.counts["package_modules"]))
    c.count("leaf modules", len(tree) - len(packages), c.counts["leaf_modules"])
    for parent, key in ((root, "root_children"), (m.namespace_by_name.get(model_mod.ROOT_NAMESPACE + ".Formats"),
                                                  "formats_children")):
        got = [ns.attribute for ns in m.children(parent)] if parent is not None else None
        c.check(got == c.counts[key], "%s: %s, expected %s" % (key, got, c.counts[key]))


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
    for kind_key, expected in c.counts["converters_per_kind"].items():
        hashes = m.converters.get(kind_key, [])
        c.count("%s argument converters" % kind_key, len(hashes), expected)
        c.check(len(set(hashes)) == len(hashes), "%s converters: a hash repeats" % kind_key)
    for kind_key, expected in c.counts["converters_with_own_type"].items():
        kind_name = model_mod.CONVERTER_KINDS[kind_key]
        own = {h for h in m.converters.get(kind_key, []) if m.generic_type(kind_name, h) is not None}
        c.check(own == set(expected), "%s converters with their own type: %s, expected %s"
                % (kind_key, sorted(own), sorted(expected)))
    for kind_key, hashes in m.converters.items():
        kind_name = model_mod.CONVERTER_KINDS[kind_key]
        for h in hashes:
            host = m.host(kind_name, h)
            if not c.check(host is not None, "%s converter %s: no %s host" % (kind_key, h, kind_name)):
                continue
            c.check("btp_IsAssignable" in host.binds, "%s converter %s: its host does not bind btp_IsAssignable"
                    % (kind_key, h))
            c.check(m.state(kind_name, h) is not None, "%s converter %s: no aggregate host state" % (kind_key, h))
            if host.variant != "full" and kind_name != "Iterable":
                c.check(host.converter_only, "%s converter %s: a converter without its own type has a host that "
                        "binds btp_IsAssignable only" % (kind_key, h))
    # A host that binds btp_IsAssignable alone serves a converter, or nothing.
    for host in m.hosts:
        if host.kind.name == "Iterable" or not host.converter_only:
            continue
        keys = [k for k, n in model_mod.CONVERTER_KINDS.items() if n == host.kind.name]
        c.check(any(host.hash in m.converters.get(k, []) for k in keys),
                "%s: a reduced host binding btp_IsAssignable serves no converter" % host.name)


def check_callbacks(c, m):
    c.count("generic callback tables", len(m.callback_table), c.counts["callback_entries"])
    per_kind = collections.Counter(kind for kind, _ in m.callback_table)
    for kind, expected in c.counts["callback_kinds"].items():
        c.count("%s callback tables" % kind, per_kind.get(kind, 0), expected)
    c.check(len(set(m.callback_table)) == len(m.callback_table), "a callback table repeats")
    pyiter = m.pyiter_tables()
    c.check([i for i, _ in pyiter] == c.counts["pyiter_positions"], "pyiter positions: %s" % [i for i, _ in pyiter])
    axis = {c.counts["axis_hash"]}
    conv = {k: set(m.converters.get(k, [])) for k in model_mod.CONVERTER_KINDS}
    # Python-held arguments: iterators for the enumerable and read-only list converters, lists for
    # the List and array converters, sequences for the List, array and read-only list converters.
    derived = {"pyiter": conv["iterable"] | conv["irolist"] | axis, "pylist": conv["list"] | conv["array"] | axis,
               "pyseq": conv["list"] | conv["array"] | conv["irolist"] | axis}
    tables = {"pyiter": pyiter, "pylist": m.list_tables(), "pyseq": m.seq_tables()}
    for kind, rows in tables.items():
        hashes = {h for _, h in rows}
        c.check(hashes == derived[kind], "%s element hashes differ by %s" % (kind, sorted(hashes ^ derived[kind])))
        for _, h in rows:
            check_table_element(c, m, kind, h)
    # The sequence tables close the table, in the order the hashes first appear before them.
    seq = tables["pyseq"]
    first = [row for row in m.callback_table if row[0] != "pyseq"]
    c.check([i for i, _ in seq] == list(range(len(first), len(m.callback_table))),
            "pyseq tables do not close the callback table")
    order = []
    for _, h in first:
        if h not in order:
            order.append(h)
    seq_hashes = [h for _, h in seq]
    c.check(seq_hashes == [h for h in order if h in seq_hashes],
            "pyseq tables not in the hash order of the tables before them")
    position = {row: i for i, row in enumerate(m.callback_table)}
    for _, h in tables["pylist"]:
        if ("pyiter", h) in position:
            iter_first = position[("pyiter", h)] < position[("pylist", h)]
            c.check(iter_first == (h in c.counts["iter_table_before_list_table"]),
                    "callback tables of %s: %s table before the %s table" % (
                        h, *(("pyiter", "pylist") if iter_first else ("pylist", "pyiter"))))


def check_table_element(c, m, kind, h):
    e = m.elements.get(h)
    if not c.check(e is not None, "%s table %s: unknown element hash" % (kind, h)):
        return
    c.check(bool(e.arg_converter), "%s table %s: element %s has no argument converter" % (kind, h, e.display))
    if e.nested:
        kind_key = m.kinds[e.nested["kind"]].fragment
        c.check(e.nested["hash"] in m.converters.get(kind_key, []),
                "%s table %s: the %s converter of %s is not in the model" % (kind, h, kind_key, e.nested["hash"]))


def surface_hosts(m, kind):
    """Hosts that carry the surface functions of their kind: those that bind its data delegates."""
    return [h for h in m.hosts if h.kind is kind and h.variant in ("full", "data")]


def check_surfaces(c, m):
    expected = c.counts["surfaces"]
    flags = c.counts["method_flags"]
    by_fragment = m.kinds_by_fragment()
    surfaced = [k for k in m.kinds.values() if k.has_surface]
    c.check([k.name for k in surfaced] == list(expected), "kinds with surfaces: %s, expected %s"
            % ([k.name for k in surfaced], list(expected)))
    for k in surfaced:
        want = expected.get(k.name)
        if want is None:
            continue
        where = "kind %s" % k.name
        c.count("%s method entries" % k.name, c.counts["cast_method_entries"] + len(k.methods),
                c.counts["method_entries"][k.name])
        names = [name for name, _, _ in k.methods]
        c.check(names == want["methods"], "%s: methods %s, expected %s" % (where, names, want["methods"]))
        c.check(list(k.sequence) == want["sequence"], "%s: sequence slots %s, expected %s"
                % (where, list(k.sequence), want["sequence"]))
        c.check(list(k.sequence) == [s for s in model_mod.SEQUENCE_SLOTS if s in k.sequence],
                "%s: sequence slots not in table order" % where)
        mapping = None if k.mapping is None else list(k.mapping)
        c.check(mapping == want["mapping"], "%s: mapping slots %s, expected %s" % (where, mapping, want["mapping"]))
        if mapping:
            c.check(mapping == [s for s in model_mod.MAPPING_SLOTS if s in k.mapping],
                    "%s: mapping slots not in table order" % where)
            c.check(k.mapping.get("mp_length") == k.sequence.get("sq_length"),
                    "%s: the mapping length is not the sequence length function" % where)
        # Every entry names the kind's own functions, except those it takes from a kind of its chain.
        entries = [(n, f) for n, _, f in k.methods] + list(k.sequence.items()) + list((k.mapping or {}).items())
        entries.append(("length", k.length))
        borrowed = {n: f for n, f in entries if f != k.fragment}
        c.check(borrowed == want["borrowed"], "%s: entries of other kinds' functions %s, expected %s"
                % (where, borrowed, want["borrowed"]))
        for n, f in borrowed.items():
            c.check(f in k.chain, "%s: %s takes a %s function, which is not in its chain" % (where, n, f))
        for name, flag, _ in k.methods:
            c.check(flags.get(name) == flag, "%s: method %s has flags %s, expected %s"
                    % (where, name, flag, flags.get(name)))
        functions = {f: len(v) for f, v in k.functions().items()}
        c.check(functions == c.counts["surface_functions"][k.name], "%s: surface functions %s, expected %s"
                % (where, functions, c.counts["surface_functions"][k.name]))
        # Each host carrying the surface needs the borrowed functions of its own hash.
        for host in surface_hosts(m, k):
            for f in sorted(set(borrowed.values())):
                other = m.host(by_fragment[f].name, host.hash) if f in by_fragment else None
                c.check(other is not None and other.variant in ("full", "data"),
                        "%s: takes %s functions, but no %s host binds the data delegates" % (host.name, f, f))
    if "List" in m.kinds:
        members = [f for f in m.kinds["List"].functions().get("list", [])
                   if f not in c.counts["list_indexing_functions"]]
        c.count("List members beside indexing", len(members), c.counts["list_members"])
    for kind_name, want in c.counts["surface_instances"].items():
        hosts = surface_hosts(m, m.kinds[kind_name])
        typed = sum(1 for h in hosts if m.generic_type(kind_name, h.hash) is not None)
        c.count("%s surfaces with a generic type" % kind_name, typed, want["with_type"])
        c.count("%s surfaces without a generic type" % kind_name, len(hosts) - typed, want["without_type"])


def check_exports(c, m):
    want = c.counts["exports"]
    for key in model_mod.EXPORT_KEYS:
        got = m.exports.get(key, [])
        c.check(len(set(got)) == len(got), "exports %s: a hash repeats" % key)
        c.check(set(got) == set(want[key]), "exports %s: %s, expected %s" % (key, sorted(got), sorted(want[key])))
    irolist = set(m.exports.get("irolist", []))
    irocol = set(m.exports.get("irocol", []))
    members = set(m.exports.get("irocol_members", []))
    private = members - irocol
    c.check(private == set(want["irocol_private"]), "read-only collection surfaces kept private: %s" % sorted(private))
    c.check(irocol <= members, "exported read-only collection surfaces outside the members: %s"
            % sorted(irocol - members))
    if "IRoList" not in m.kinds or "IRoCol" not in m.kinds:
        return
    rolist = {h.hash: h for h in surface_hosts(m, m.kinds["IRoList"])}
    rocol = {h.hash: h for h in surface_hosts(m, m.kinds["IRoCol"])}
    for h in sorted(irolist - set(rolist)):
        c.errors.append("exports irolist %s: no IRoList host binds the data delegates" % h)
    for h in sorted(members - set(rocol)):
        c.errors.append("exports irocol_members %s: no IRoCol host binds the data delegates" % h)
    for t in m.types:
        if t.kind.name == "IRoCol":
            c.check(t.hash in members, "%s: its type places the whole surface, but %s is no irocol member"
                    % (t.name, t.hash))
    # A data-only host serves a generic type of another kind, or exported functions.
    borrowers = collections.defaultdict(set)
    for k in m.kinds.values():
        for f in k.functions():
            if f != k.fragment:
                borrowers[f] |= {h.hash for h in surface_hosts(m, k)}
    for host in m.hosts:
        if host.variant != "data" or not host.kind.has_surface:
            continue
        used = host.hash in borrowers[host.kind.fragment]
        if host.kind.name == "IRoList":
            used = used or host.hash in irolist
        if host.kind.name == "IRoCol":
            used = used or host.hash in members
        c.check(used, "%s: a data-only host that no type or export uses" % host.name)


def check_surface_elements(c, m):
    kinds = {k.name for k in m.kinds.values() if k.has_surface}
    hashes = {h.hash for h in m.hosts if h.kind.name in kinds}
    c.count("element hashes of the collection kinds", len(hashes), c.counts["surface_element_hashes"])
    cats = collections.Counter(m.elements[h].category for h in hashes if h in m.elements)
    c.check(dict(cats) == c.counts["surface_element_categories"], "element categories of the collection kinds: %s"
            % dict(sorted(cats.items(), key=str)))
    # A nested element travels through the converter of its inner generic type.
    for h in sorted(hashes):
        e = m.elements.get(h)
        if e is not None and e.nested:
            kind_key = m.kinds[e.nested["kind"]].fragment
            c.check(e.nested["hash"] in m.converters.get(kind_key, []),
                    "element %s: the %s converter of %s is not in the model" % (h, kind_key, e.nested["hash"]))
    for kind_name, want in c.counts["surface_type_categories"].items():
        got = collections.Counter(m.elements[t.hash].category for t in m.types
                                  if t.kind.name == kind_name and t.hash in m.elements)
        c.check(dict(got) == want, "element categories of the %s types: %s, expected %s" % (kind_name, dict(got), want))


# ---- stored defaults --------------------------------------------------------------------------

# What an omitted key means, per entry (the loader in model.py takes these values): an entry that
# stores one only repeats it. The converters' default depends on the kind
# (model.default_converters); a python_name, a binding_order, a state_chain and an iterable are
# refused where they repeat what their rules give. "params" is always stated.
STORED_DEFAULTS = {
    "namespace": {"ready_first": [[]], "property_deletion": [model_mod.DELETION_ERRORS[0]]},
    "type": {"minimal": [False], "base": [None], "marks": [{}, None], "disposable": [False],
             "read_only_list": [None], "read_only_collection": [None], "constructors": [[]], "methods": [[]],
             "properties": [[]], "static_fields": [[]], "indexer": [None], "enum_members": [[]], "flags": [False],
             "underlying": [model_mod.DEFAULT_UNDERLYING]},
    "marks": {"both": [[]], "additional": [[]], "implicit": [[]]},
    "method": {"overloads": [[]], "inherited": [[]], "static_from": [None]},
    "overload": {"result": [None], "static": [False], "shared": [False]},
    "property": {"set": [False]},
    "static field": {"constant": [False]},
    "indexer": {"reads": [False], "assigns": [None], "slots_of": [None]},
}


def _same(value, default):
    """Equal in JSON terms: false is no 0, [] no {}."""
    return value == default and (type(value) is type(default) or isinstance(value, dict) and isinstance(default, dict))


def check_defaults(c, where, entry, level):
    if not isinstance(entry, dict):
        return
    for key, defaults in STORED_DEFAULTS[level].items():
        if key in entry and any(_same(entry[key], d) for d in defaults):
            c.errors.append("%s: %s is the default %s (drop it)" % (where, key, json.dumps(entry[key])))


def check_python_name(c, where, entry, rule):
    """A stored python_name departs from the rule's (an empty one gives the rule's too)."""
    if "python_name" in entry and entry["python_name"] in (rule(entry.get("name", "")), None, ""):
        c.errors.append("%s: python_name %s is the rule's (drop it)" % (where, json.dumps(entry["python_name"])))


def check_stored_defaults(c, m):
    """No entry stores a value that omitting its key gives."""
    for ns in m.namespaces:
        check_defaults(c, ns.file, ns.entry, "namespace")
        for t in ns.types:
            where = "%s: %s" % (ns.file, t.name)
            e = t.entry
            check_defaults(c, where, e, "type")
            check_defaults(c, where + ": marks", e.get("marks"), "marks")
            check_defaults(c, where + ": indexer", e.get("indexer"), "indexer")
            converters = e.get("converters")
            if isinstance(converters, list) and len(set(converters)) == len(converters) and \
                    set(converters) == set(model_mod.default_converters(t.kind)):
                c.errors.append("%s: converters is the default %s of kind %s (drop it)"
                                % (where, json.dumps(converters), t.kind))
            if "binding_order" in e and not t.minimal:
                try:
                    rule = [d.name for d in t.rule_delegates()]
                except model_mod.ModelError:
                    rule = None  # reported with the type
                if e["binding_order"] == rule:
                    c.errors.append("%s: binding_order is the order the rule gives (drop it)" % where)
            for mt in e.get("methods", []):
                mw = "%s: method %s" % (where, mt.get("name"))
                check_defaults(c, mw, mt, "method")
                check_python_name(c, mw, mt, naming.snake_case)
                for i, o in enumerate(mt.get("overloads", [])):
                    check_defaults(c, "%s: overload %03d" % (mw, i), o, "overload")
            for p in e.get("properties", []):
                pw = "%s: property %s" % (where, p.get("name"))
                check_defaults(c, pw, p, "property")
                check_python_name(c, pw, p, naming.snake_case)
            for f in e.get("static_fields", []):
                fw = "%s: static field %s" % (where, f.get("name"))
                check_defaults(c, fw, f, "static field")
                check_python_name(c, fw, f, naming.upper_snake_case if f.get("constant") else naming.snake_case)


# ---- full entries of the wrapped types --------------------------------------------------------

def ancestors(m, t):
    """The wrapped base classes of `t`, nearest first (stops at a cycle or a missing base)."""
    out, seen = [], {t.full_name}
    while t.base is not None and t.base in m.wrapped and t.base not in seen:
        t = m.wrapped[t.base]
        seen.add(t.full_name)
        out.append(t)
    return out


def check_member_type(c, m, mt, where, as_param, as_result):
    """A parameter or result type names what exists: a wrapped type of a fitting kind, a generic
    converter (parameters) or generic type (results)."""
    if mt.form in ("nullable", "ref"):
        inner_ok = mt.inner.form == "scalar" or (mt.inner.form == "wrapped" and mt.inner.full_name in m.wrapped)
        if mt.form == "nullable":
            c.check(inner_ok and (mt.inner.form == "scalar" or
                                  m.wrapped[mt.inner.full_name].kind in ("enum", "value_type")),
                    "%s: %s: nullable of a scalar, an enumeration or a value type only" % (where, mt.text))
        check_member_type(c, m, mt.inner, where, as_param, as_result)
        return
    if mt.form == "filled":
        c.check(not as_result, "%s: %s is no result" % (where, mt.text))
        check_member_type(c, m, mt.inner, where, as_param, False)
        return
    if mt.form == "wrapped":
        w = m.wrapped.get(mt.full_name)
        if c.check(w is not None, "%s: type %s is not in the model" % (where, mt.text)):
            c.check(w.kind != "static_class", "%s: %s is a static class" % (where, mt.text))
            if as_param and w.kind in ("class", "value_type", "interface", "enum"):
                c.check(w.has_arg_converter, "%s: %s has no argument converter" % (where, mt.text))
        return
    if mt.form == "generic":
        kind = m.kinds.get(mt.generic_kind)
        if as_param:
            key = kind.fragment if kind is not None else None
            c.check(key is not None and mt.hash in m.converters.get(key, []),
                    "%s: %s: no %s argument converter of %s" % (where, mt.text, key, mt.hash))
        if as_result:
            c.check(m.generic_type(mt.generic_kind, mt.hash) is not None,
                    "%s: %s: no generic type %s" % (where, mt.text,
                                                   kind.type_name(mt.hash) if kind else mt.generic_kind))
        return
    if mt.form == "capsule":
        direction = model_mod.CAPSULES[mt.capsule]
        c.check(not as_result or direction in ("out", "both"), "%s: %s is no result" % (where, mt.text))
        c.check(not as_param or direction in ("in", "both"), "%s: %s is no parameter" % (where, mt.text))
    if mt.form == "record" and mt.text not in model_mod.RECORD_FORMS:
        c.errors.append("%s: %s has no delegate form yet" % (where, mt.text))


def check_marks(c, m, ns, t, where):
    own = {x.full_name for x in ns.types}
    for key, names in (("additional", t.additional), ("implicit", t.implicit)):
        c.check(len(set(names)) == len(names), "%s: %s marks repeat a type" % (where, key))
        for name in names:
            w = m.wrapped.get(name)
            interface_like = name in m.common_types or m.type_by_name(name) is not None or \
                (w is not None and w.kind == "interface")
            if not c.check(interface_like, "%s: %s mark %s is no interface wrapper type" % (where, key, name)):
                continue
            if name not in own:
                c.check(name in ns.ready_first, "%s: %s mark %s is foreign but not in %s's ready_first"
                        % (where, key, name, ns.file))


def check_chain(c, m, t, where):
    """The state chain of a minimal or full entry: known queries, each once, never the type itself,
    and every link the rule requires (model.WrappedType.required_links); a stored chain only where
    it departs from the rule's (an order or a link the rule does not give)."""
    chain = t.state_chain
    c.check(len(set(chain)) == len(chain), "%s: state chain repeats a link" % where)
    for link in chain:
        c.check(m.chain_query(link) is not None, "%s: state chain link %s has no validity query" % (where, link))
        c.check(link != t.full_name, "%s: state chain names the type itself" % where)
    required = t.required_links()
    for link in required:
        c.check(link in chain, "%s: state chain lacks %s (%s)" % (where, link, link_reason(m, t, link)))
    c.check(t.stored_chain != required, "%s: state_chain is the chain the rule gives (drop it)" % where)


def link_reason(m, t, link):
    """Why the rule requires `link` in the chain of `t`, for the message."""
    if link == t.base:
        return "its base"
    if any(decl == link for mt in t.methods for decl, _ in mt.inherited):
        return "the declaring type of inherited overloads"
    head, _, h = link.partition(":")
    if h and h == t.surface_hash() and head in model_mod.READ_ONLY_HOSTS[t.surface_kind()]:
        return "the hosts of its read-only list"
    if head == "Iterable" and h == t.iterable:
        return "the host of its __iter__"
    if link == model_mod.DISPOSABLE_LINK:
        return "a context manager" if t.disposable else "its %s mark" % model_mod.DISPOSABLE_MARK
    if link == model_mod.STREAM_LINK:
        return "a stream class"
    if t.indexer is not None and link == t.indexer.slots_of:
        return "the type whose indexer slots it reuses"
    return "the declaring interface of members it carries"


def check_methods(c, m, t, where):
    seen_single = False
    for mt in t.methods:
        mw = "%s: method %s" % (where, mt.name)
        if mt.is_mixed:
            pass  # placed by the extra type init
        elif mt.is_group:
            c.check(not seen_single, "%s: a group after a single method" % mw)
        else:
            seen_single = True
        if t.kind == "static_class":
            c.check(mt.is_static and not mt.inherited, "%s: a static class has static methods only" % mw)
        c.check(not mt.inherited or t.kind != "static_class", "%s: inherited overloads of a static class" % mw)
        for o in mt.overloads:
            ow = "%s: overload %03d" % (mw, o.index)
            c.check(len(set(o.keywords)) == len(o.keywords), "%s: a keyword repeats" % ow)
            c.check(not (o.shared and o.static and mt.is_mixed),
                    "%s: a shared overload of a mixed method is an instance overload" % ow)
            for p in o.params:
                check_member_type(c, m, p.type, "%s: %s" % (ow, p.keyword), True, False)
            if o.result is not None:
                check_member_type(c, m, o.result, ow + ": result", False, True)
        lineage = [t] + ancestors(m, t)
        for decl, index in mt.inherited:
            target = m.wrapped.get(decl)
            if not c.check(target in lineage, "%s: inherited %s is not an ancestor" % (mw, decl)):
                continue
            base_method = next((x for x in target.methods if x.name == mt.name), None)
            shared = base_method.shared_overload(index) if base_method is not None else None
            if c.check(shared is not None, "%s: %s has no shared overload %03d of %s" % (mw, decl, index, mt.name)):
                # A static group takes static shared overloads (called without an instance), any other
                # group (a mixed method's instance half included) instance ones.
                c.check(shared.static == mt.is_static, "%s: inherited shared overload %03d of %s is %s" % (
                    mw, index, decl, "an instance overload in a static group" if mt.is_static else "static"))
        c.check(len(set(mt.inherited)) == len(mt.inherited), "%s: an inherited overload repeats" % mw)
        if mt.static_from is not None:
            c.check(mt.static_from in {a.full_name for a in ancestors(m, t)},
                    "%s: static_from %s is not an ancestor" % (mw, mt.static_from))
            c.check(mt.overloads and not any(o.static for o in mt.overloads),
                    "%s: a method with static_from has instance overloads only" % mw)
            owner = m.wrapped.get(mt.static_from)
            half = next((x for x in owner.methods if x.name == mt.name), None) if owner is not None else None
            c.check(half is not None and half.is_mixed and half.static_from is None,
                    "%s: %s has no static half of %s of its own" % (mw, mt.static_from, mt.name))


def check_python_names(c, t, where):
    """Every name of the type's dict once: the method table, the getset table, the static fields."""
    names = t.method_table_names() + [mt.python_name for mt in t.methods if mt.is_mixed]
    names += t.getset_names() + [f.python_name for f in t.static_fields]
    repeated = sorted({n for n in names if names.count(n) > 1})
    c.check(not repeated, "%s: Python names repeat: %s" % (where, ", ".join(repeated)))
    for n in names:
        c.check(n.isidentifier(), "%s: Python name %r is no identifier" % (where, n))


def check_enum(c, t, where):
    c.check(bool(t.enum_members), "%s: an enumeration without members" % where)
    names = [n for n, _ in t.enum_members]
    c.check(len(set(names)) == len(names), "%s: enum member names repeat" % where)
    _, low, high = model_mod.UNDERLYING[t.underlying]
    for n, v in t.enum_members:
        c.check(low <= v <= high, "%s: member %s = %d does not fit %s" % (where, n, v, t.underlying))
        c.check(n.isidentifier(), "%s: member name %r is no identifier" % (where, n))
    for key in ("base", "marks", "state_chain", "constructors", "methods", "properties", "static_fields", "indexer",
                "iterable", "disposable"):
        c.check(key not in t.entry, "%s: an enumeration holds %s" % (where, key))


def check_wrapper(c, m, t, where):
    for key in ("enum_members", "flags", "underlying"):
        c.check(key not in t.entry, "%s: only an enumeration holds %s" % (where, key))
    if t.base is not None and t.base != model_mod.STREAM_BASE:
        b = m.wrapped.get(t.base)
        if c.check(b is not None, "%s: base %s is not in the model" % (where, t.base)):
            c.check(b.kind == t.kind == "class", "%s: base %s of a %s is a %s" % (where, t.base, t.kind, b.kind))
            c.check(t.full_name not in {a.full_name for a in ancestors(m, t)}, "%s: its bases form a cycle" % where)
    elif t.base == model_mod.STREAM_BASE:
        c.check(t.kind == "class", "%s: a %s based on %s" % (where, t.kind, t.base))
        c.check(not t.disposable, "%s: a stream class takes __enter__ and __exit__ from %s" % (where, t.base))
    if t.kind == "static_class":
        c.check(not t.converters, "%s: a static class has no converters" % where)
        for key in ("constructors", "properties", "indexer", "iterable", "disposable", "base"):
            c.check(key not in t.entry, "%s: a static class holds %s" % (where, key))
    if t.kind == "interface":
        for key in ("constructors", "base"):
            c.check(key not in t.entry, "%s: an interface holds %s" % (where, key))
        for p in t.properties:
            c.check(not p.settable, "%s: interface property %s has a setter" % (where, p.name))
        for mt in t.methods:
            c.check(not mt.inherited and not mt.is_static and mt.static_from is None and
                    not any(o.shared for o in mt.overloads),
                    "%s: interface method %s is a plain instance method" % (where, mt.name))
    if t.read_only_list is not None:
        h = t.read_only_list
        c.check(h in m.exports["irolist"] and m.host("IRoList", h) is not None,
                "%s: read-only list %s has no exported read-only list functions" % (where, h))
        c.check(t.iterable == h, "%s: a read-only list of %s iterates %s" % (where, h, t.iterable))
        c.check(t.entry.get("iterable") != h, "%s: iterable repeats the read-only list's hash (drop it)" % where)
    if t.read_only_collection is not None:
        h = t.read_only_collection
        c.check(h in m.exports["irocol"] and m.host("IRoCol", h) is not None,
                "%s: read-only collection %s has no exported read-only collection functions" % (where, h))
        c.check(t.iterable == h, "%s: a read-only collection of %s iterates %s" % (where, h, t.iterable))
        c.check(t.entry.get("iterable") != h,
                "%s: iterable repeats the read-only collection's hash (drop it)" % where)
        c.check(t.indexer is None, "%s: a read-only collection has no indexer" % where)
    c.check(len(set(t.converters)) == len(t.converters), "%s: a converter repeats" % where)
    if t.disposable:
        c.check("_IDisposableWrapper" in t.additional, "%s: a context manager without the _IDisposableWrapper mark"
                % where)
    if t.iterable is not None:
        c.check(naming.is_hash(t.iterable) and m.generic_type("Iter", t.iterable) is not None
                and m.host("Iterable", t.iterable) is not None
                and "GetEnumerator" in m.host("Iterable", t.iterable).binds,
                "%s: iterable %s has no enumerable __iter__" % (where, t.iterable))
    check_chain(c, m, t, where)
    for o in t.constructors:
        c.check(len(set(o.keywords)) == len(o.keywords), "%s: constructor %03d: a keyword repeats" % (where, o.index))
        for p in o.params:
            check_member_type(c, m, p.type, "%s: constructor %03d: %s" % (where, o.index, p.keyword), True, False)
    check_methods(c, m, t, where)
    for p in t.properties:
        check_member_type(c, m, p.type, "%s: property %s" % (where, p.name), p.settable, True)
    for f in t.static_fields:
        check_member_type(c, m, f.type, "%s: static field %s" % (where, f.name), False, True)
    ix = t.indexer
    if ix is not None and ix.slots_of is not None:
        owner = m.wrapped.get(ix.slots_of)
        # A class takes the slots of an ancestor; an interface those of an interface of its list.
        lineage = ancestors(m, t) if t.kind != "interface" else t.interface_owners()[1:]
        if c.check(owner in lineage, "%s: indexer slots of %s, which is no ancestor" % (where, ix.slots_of)):
            c.check(owner.indexer is not None and owner.indexer.slots_of is None,
                    "%s: %s has no indexer slots of its own" % (where, ix.slots_of))
            sizable = owner.indexer is not None and owner.indexer.assigns == "sizable"
            c.check(sizable == (t.read_only_list is not None),
                    "%s: the slots of a sizable indexer go with a read-only list" % where)
    elif ix is not None:
        e = ix.element
        w = e.wrapped(m)
        c.check(e.text == "double" or (w is not None and w.kind in ("class", "interface")),
                "%s: indexer element %s is no class, interface or double" % (where, e.text))
        if w is not None and ix.assigns is not None:
            c.check(w.has_arg_converter, "%s: indexer element %s has no argument converter" % (where, e.text))
        if ix.assigns == "sizable":
            c.check(t.read_only_list is not None and not ix.reads and w is not None and w.kind == "interface",
                    "%s: a sizable indexer assigns interface elements of a read-only list" % where)
    check_python_names(c, t, where)


def check_wrapped_types(c, m):
    # The generic sources convert their elements with the converters their types and tables use.
    for e in m.element_list:
        w = e.wrapped
        if w is not None and not w.minimal:
            for key in sorted(m.element_converters(e.hash) - set(w.converters)):
                c.errors.append("element %s: %s, an element of generic types, lacks its %s converter"
                                % (e.hash, w.full_name, key))
    for ns in m.namespaces:
        for x in ns.ready_first:
            c.check(m.type_object_of(x) is not None, "%s: ready_first %s is no type of the model" % (ns.file, x))
            c.check(x not in {t.full_name for t in ns.types}, "%s: ready_first %s is an own type" % (ns.file, x))
        c.check(len(set(ns.ready_first)) == len(ns.ready_first), "%s: ready_first repeats a type" % ns.file)
        for t in ns.types:
            where = "%s: %s" % (ns.file, t.name)
            check_marks(c, m, ns, t, where)
            if t.minimal:
                if t.base is not None and t.base != model_mod.STREAM_BASE:
                    b = m.wrapped.get(t.base)
                    if c.check(b is not None, "%s: base %s is not in the model" % (where, t.base)):
                        c.check(b.kind == t.kind == "class", "%s: base %s of a %s is a %s"
                                % (where, t.base, t.kind, b.kind))
                if t.kind in model_mod.WRAPPER_KINDS:
                    check_chain(c, m, t, where)
                continue
            if t.kind == "enum":
                check_enum(c, t, where)
            elif t.kind in model_mod.WRAPPER_KINDS:
                check_wrapper(c, m, t, where)
            try:
                names = [d.name for d in t.delegates()]
            except model_mod.ModelError as e:
                c.errors.append("%s: %s" % (where, e))
                continue
            c.check(len(set(names)) == len(names), "%s: a delegate repeats" % where)


def check_binding_examples(c, m):
    """The fixed binding orders of counts.json, for the types modelled in full."""
    examples = c.counts["examples"]
    for full_name in examples["binding_orders"]:
        c.check(full_name not in examples["binding_lists"],
                "%s: binding_orders counts what binding_lists gives (drop it)" % full_name)
    for full_name, expected in examples["binding_orders"].items():
        t = m.wrapped.get(full_name)
        if t is None or t.minimal:
            continue
        try:
            c.count("%s binding order" % full_name, len(t.binding_order()), expected)
        except model_mod.ModelError:
            pass  # reported with the type
    for full_name, expected in examples["binding_lists"].items():
        t = m.wrapped.get(full_name)
        if t is None or t.minimal:
            continue
        try:
            got = t.binding_order()
        except model_mod.ModelError:
            continue
        c.check(got == expected, "%s: binding order %s, expected %s" % (full_name, got, expected))
    # The stated sizes of the method and getset tables (read-only list entries, carried
    # interface members, get_type and the casts included).
    for full_name, (methods, props) in examples.get("table_counts", {}).items():
        t = m.wrapped.get(full_name)
        if t is None or t.minimal:
            continue
        c.count("%s method table" % full_name, len(t.method_table_names()), methods)
        c.count("%s getset table" % full_name, len(t.getset_names()), props)


def validate(m, counts):
    c = Checker(counts)
    check_naming(c)
    check_namespaces(c, m)
    check_modules(c, m)
    check_kinds(c, m)
    check_elements(c, m)
    check_types(c, m)
    check_hosts(c, m)
    check_states(c, m)
    check_converters(c, m)
    check_callbacks(c, m)
    check_surfaces(c, m)
    check_exports(c, m)
    check_surface_elements(c, m)
    check_wrapped_types(c, m)
    check_binding_examples(c, m)
    check_stored_defaults(c, m)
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
