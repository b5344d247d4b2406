#!/usr/bin/env python3
"""Calls of class wrappers (a method with one str argument, a property read, a constructor, an
overload group whose second overload is taken) against a hand-written C-API peer and a pybind11
peer of the same signatures, calling the same delegates, in the same run; and the size of a
wrapper instance.

The .NET side is the benchmark build of the stand-in: Feature.GetValue gives None, Extent's
constructor gives one static object, XMin reads it and Grow(x, y) widens it, each in a few
instructions. bench_capi_peer has the binding's shape (METH_VARARGS | METH_KEYWORDS, "O&"
converters, one indirect call into the delegate, the same result builder); bench_pybind_peer is
its pybind11 twin (Extent.grow with both overloads, tried in order, as the binding's group).
"group / single" compares Extent.grow(1.0, 2.0), whose first overload (one Extent) does not
match, with the same (x, y) overload as a method of its own through the same family templates,
both called as unbound methods. Each figure is the median of interleaved rounds, each ratio the
median of the rounds' ratios. Usage:

    python3 bench/bench_calls.py [--build DIR] [--number N] [--rounds R]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build (the testing build under DIR/testing is used)."""

import argparse
import os
import sys

import common

# name, statement of the binding, of the C-API peer, of the pybind11 peer
CASES = [
    ("f.get_value(str)", "f.get_value('name')", "cf.get_value('name')", "pf.get_value('name')"),
    ("e.x_min", "e.x_min", "ce.x_min", "pe.x_min"),
    ("Extent()", "Extent()", "CExtent()", "PExtent()"),
    ("e.grow(1.0, 2.0)", "e.grow(1.0, 2.0)", "ce.grow(1.0, 2.0)", "pe.grow(1.0, 2.0)"),
]
GOAL_PEER = 1.1      # binding / hand-written, at most
GOAL_PYBIND = 0.5    # binding / pybind11, at most
GOAL_GROUP = 1.3     # group / single overload of the same signature, at most


def check(ns):
    """The three sides reach the same delegates with the same arguments."""
    assert ns["f"].get_value("name") is None and ns["cf"].get_value("name") is None
    assert ns["pf"].get_value("name") is None
    for grow in ("e.grow(1.0, 2.0)", "ce.grow(1.0, 2.0)", "pe.grow(1.0, y=2.0)", "grow_single(e, 1.0, 2.0)"):
        before = ns["e"].x_min
        eval(grow, ns)
        assert ns["e"].x_min == before - 1.0, grow  # one static extent behind all three
    assert ns["e"].x_min == ns["ce"].x_min == ns["pe"].x_min
    assert type(ns["Extent"]()).__name__ == type(ns["CExtent"]()).__name__ == type(ns["PExtent"]()).__name__


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--number", type=int, default=200000)
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    tt = common.import_testtypes(os.path.abspath(args.build))
    import zorvik.gis as gis
    import bench_capi_peer as capi
    import bench_pybind_peer as pyb

    ns = {
        "f": tt.bench_feature(), "cf": capi.new_feature(), "pf": pyb.new_feature(),
        "e": gis.Extent(), "ce": capi.Extent(), "pe": pyb.Extent(),
        "Extent": gis.Extent, "CExtent": capi.Extent, "PExtent": pyb.Extent,
        "grow_group": gis.Extent.grow, "grow_single": tt.bench_grow_single(),
    }
    check(ns)

    statements = {}
    for name, binding, peer, pybind in CASES:
        statements[name] = binding
        statements[name + " capi"] = peer
        statements[name + " pybind"] = pybind
    statements["group"] = "grow_group(e, 1.0, 2.0)"
    statements["single"] = "grow_single(e, 1.0, 2.0)"
    s = common.paired(statements, ns, args.number, args.rounds)

    print("class calls, median of %d interleaved rounds of %d calls (%s)" % (args.rounds, args.number, sys.executable))
    print("  %-20s %9s %9s %9s %14s %15s  %s" % ("call, ns", "binding", "C-API", "pybind11", "binding/C-API",
                                                "binding/pybind", "goals"))
    missed = []
    for name, *_ in CASES:
        to_peer = common.ratio(s, name, name + " capi")
        to_pybind = common.ratio(s, name, name + " pybind")
        single = name != "e.grow(1.0, 2.0)"
        if single and (to_peer > GOAL_PEER or to_pybind > GOAL_PYBIND):
            missed.append(name)
        print("  %-20s %9.1f %9.1f %9.1f %14.2f %15.2f  %s"
              % (name, common.median(s[name]) * 1e9, common.median(s[name + " capi"]) * 1e9,
                 common.median(s[name + " pybind"]) * 1e9, to_peer, to_pybind,
                 ("missed" if name in missed else "met") if single else "(group: below)"))
    group = common.ratio(s, "group", "single")
    if group > GOAL_GROUP:
        missed.append("group")
    print("  Extent.grow(e, 1.0, 2.0): the group %.1f ns, its (x, y) overload alone %.1f ns, group / single %.2f  %s"
          % (common.median(s["group"]) * 1e9, common.median(s["single"]) * 1e9, group,
             "missed" if "group" in missed else "met"))
    print("  goals: a single call <= %.1fx the C-API peer and <= %.1fx pybind11; group <= %.1fx the single overload"
          % (GOAL_PEER, GOAL_PYBIND, GOAL_GROUP))
    e, ce, pe = ns["e"], ns["ce"], ns["pe"]
    print("  instance size, sys.getsizeof / __basicsize__: binding %d / %d, C-API %d / %d, pybind11 %d / %d"
          % (sys.getsizeof(e), type(e).__basicsize__, sys.getsizeof(ce), type(ce).__basicsize__,
             sys.getsizeof(pe), type(pe).__basicsize__))


if __name__ == "__main__":
    main()
