#!/usr/bin/env python3
"""Calls of class wrappers (a method with one str argument, positional and by keyword, a property
read, two positional arguments, a constructor, the last overload of a group of two and of a group
of three, a static method) against hand-written C-API peers and a pybind11 peer calling the same
delegates, in the same run; and the size of a wrapper instance.

The .NET side is the benchmark build of the stand-in: Feature.GetValue gives None, Extent's
constructor gives one static object, XMin reads it, Grow(x, y) widens it, Contains answers from
it and NumericFormat.General gives one static object, each in a few instructions. The peers
(bench_capi_peer, bench_pybind_peer):
  - VARARGS: the binding's former shape, METH_VARARGS | METH_KEYWORDS with "O&" converters (and
    tp_new plus tp_init for a constructor);
  - the fastest hand-written form of each shape: METH_FASTCALL | METH_KEYWORDS (keywords matched
    against interned names, by pointer first), METH_O for one argument, tp_vectorcall for a
    constructor; a group chooses its overload by the argument count and the cheapest type tests;
  - pybind11, with both overloads of Extent.grow, tried in order as the binding's group.
Extent.contains(point) takes the third overload (geometry) after the first (x, y) refused by the
count and the second (extent) by the type of the point, a foreign wrapper, once .NET's
assignability test (Extent's btp_IsAssignable, which the peer asks too) refused it. The two positional
arguments are Extent.grow's (x, y) overload as a method of its own through the binding's
templates (_testtypes.bench_grow_single), called unbound, as the peers' (x, y) functions are.
"group / single" compares Extent.grow(1.0, 2.0), whose first overload (one Extent) does not match,
with that single (x, y) method. Each figure is the median of interleaved rounds, each ratio the
median of the rounds' ratios. Usage:

    python3 bench/bench_calls.py [--build DIR] [--number N] [--rounds R]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build (the testing build under DIR/testing is used).
bench/bench_calls_instr.py counts the instructions of the same statements under callgrind."""

import argparse
import os
import sys

import common

# A row: its name, the binding's statement, the peers' statements by form, the goal against the
# fastest C-API peer (None: no goal). The forms: "varargs" (the binding's former shape), "fastcall",
# "meth_o", "vectorcall" (the fastest hand-written forms), "pybind11".
ROWS = [
    ("get_value(str) positional", "f.get_value('name')",
     {"varargs": "cf.get_value('name')", "fastcall": "cf.get_value_fast('name')", "meth_o": "cf.get_value_o('name')",
      "pybind11": "pf.get_value('name')"}, 1.1),
    ("get_value(attribute_name=)", "f.get_value(attribute_name='name')",
     {"varargs": "cf.get_value(attribute_name='name')", "fastcall": "cf.get_value_fast(attribute_name='name')",
      "pybind11": "pf.get_value(attribute_name='name')"}, 1.3),
    ("e.x_min (property)", "e.x_min", {"varargs": "ce.x_min", "fastcall": "fe.x_min", "pybind11": "pe.x_min"}, None),
    ("two positional arguments", "grow_single(e, 1.0, 2.0)",
     {"varargs": "grow_varargs(ce, 1.0, 2.0)", "fastcall": "grow_xy_fast(fe, 1.0, 2.0)"}, 1.1),
    ("Extent() constructor", "Extent()",
     {"varargs": "CExtent()", "vectorcall": "FastExtent()", "pybind11": "PExtent()"}, 1.2),
    ("group of 2, last overload", "e.grow(1.0, 2.0)",
     {"varargs": "ce.grow(1.0, 2.0)", "fastcall": "fe.grow(1.0, 2.0)", "pybind11": "pe.grow(1.0, 2.0)"}, 1.3),
    ("group of 3, last (foreign first)", "e.contains(pt)", {"fastcall": "fe.contains(pt)"}, 2.0),
    ("static method", "NumericFormat.general(5)",
     {"varargs": "CNumericFormat.general_varargs(5)", "fastcall": "CNumericFormat.general(5)"}, 1.1),
]
FAST_FORMS = ("varargs", "fastcall", "meth_o", "vectorcall")  # the C-API peers: the fastest of these
FORMS = FAST_FORMS + ("pybind11",)
# The former goals: a call against the VARARGS peer and pybind11; a group against its single overload.
GOAL_VARARGS = {"get_value(str) positional": 1.1, "e.x_min (property)": 1.1, "Extent() constructor": 1.1}
GOAL_PYBIND = 0.5
GOAL_GROUP = 1.3
INSTANCE_SIZE = 24  # bytes: object header and handle


def namespace(build):
    """The objects the statements use, in this process: the binding's, the peers' and pybind11's
    (absent when the pybind11 peer is not built)."""
    tt = common.import_testtypes(os.path.abspath(build))
    import zorvik.gis as gis
    import zorvik.gis.geometries as geometries
    import bench_capi_peer as capi
    try:
        import bench_pybind_peer as pyb
    except ImportError:
        pyb = None
    ns = {
        "gis": gis, "f": tt.bench_feature(), "cf": capi.new_feature(),
        "e": gis.Extent(), "ce": capi.Extent(), "fe": capi.FastExtent(),
        "Extent": gis.Extent, "CExtent": capi.Extent, "FastExtent": capi.FastExtent,
        "grow_group": gis.Extent.grow, "grow_single": tt.bench_grow_single(),
        "grow_varargs": capi.Extent.grow, "grow_xy_fast": capi.FastExtent.grow_xy,
        "pt": geometries.Point(), "NumericFormat": gis.NumericFormat, "CNumericFormat": capi.NumericFormat,
    }
    if pyb is not None:
        ns.update({"pf": pyb.new_feature(), "pe": pyb.Extent(), "PExtent": pyb.Extent})
    return ns


def statements(ns):
    """name -> statement of every row and peer (row name, or "row name|form"), the group pair."""
    out = {}
    for name, binding, peers, _ in ROWS:
        out[name] = binding
        for form, stmt in peers.items():
            if form != "pybind11" or "pf" in ns:
                out[name + "|" + form] = stmt
    out["group"] = "grow_group(e, 1.0, 2.0)"
    out["single"] = "grow_single(e, 1.0, 2.0)"
    return out


def check(ns):
    """Every side reaches the same delegates with the same arguments and gives the same result."""
    results = {name: eval(stmt, ns) for name, stmt in statements(ns).items() if "grow" not in stmt}
    for name, _, peers, _ in ROWS:
        if name.startswith("get_value"):
            assert all(results[k] is None for k in results if k.split("|")[0] == name), name
    assert results["group of 3, last (foreign first)"] is True and results["group of 3, last (foreign first)|fastcall"] is True
    assert ns["e"].contains(2e300, 2e300) is False and ns["fe"].contains(2e300, 2e300) is False
    assert ns["fe"].contains(ns["fe"]) is True and ns["fe"].contains(None) is False
    for stmt in statements(ns).values():
        if "grow" in stmt:
            before = ns["e"].x_min
            eval(stmt, ns)
            assert ns["e"].x_min == before - 1.0, stmt  # one static extent behind every side
    assert ns["e"].x_min == ns["ce"].x_min == ns["fe"].x_min
    assert ns["fe"].grow_xy(y=2.0, x=1.0) is None and ns["e"].x_min == ns["fe"].x_min
    assert ns["e"].grow(x=1.0, y=2.0) is None and ns["fe"].grow(x=1.0, y=2.0) is None
    names = {type(eval(s, ns)).__name__ for s in ("Extent()", "CExtent()", "FastExtent()")}
    assert names == {"Extent", "FastExtent"}, names
    assert type(results["static method"]) is ns["NumericFormat"]
    assert type(results["static method|fastcall"]) is type(results["static method|varargs"]) is ns["CNumericFormat"]
    for bad, error in (("fe.contains(1.0)", TypeError), ("cf.get_value_fast(name='x')", TypeError),
                       ("cf.get_value_fast('a', attribute_name='b')", TypeError), ("FastExtent(1)", TypeError),
                       ("CNumericFormat.general(2**40)", OverflowError)):
        try:
            eval(bad, ns)
        except error:
            pass
        else:
            raise AssertionError(bad + " raised nothing")


def fastest(samples, name):
    """The form of the fastest C-API peer of a row (the least median)."""
    forms = [f for f in FAST_FORMS if name + "|" + f in samples]
    return min(forms, key=lambda f: common.median(samples[name + "|" + f]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--number", type=int, default=200000)
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    ns = namespace(args.build)
    check(ns)
    s = common.paired(statements(ns), ns, args.number, args.rounds)

    def ns_of(key):
        return "%7.1f" % (common.median(s[key]) * 1e9) if key in s else "%7s" % "-"

    def ratio_of(name, key):
        return "%6.2f" % common.ratio(s, name, key) if key in s else "%6s" % "-"

    print("class calls, median of %d interleaved rounds of %d calls (%s)" % (args.rounds, args.number, sys.executable))
    print("  ns per call; x: binding / peer (median of the rounds' ratios); the goal is against the fastest C-API peer")
    print("  %-33s %7s | %-10s %7s %6s %-6s %-6s| %7s %6s | %7s %6s | %7s %7s %7s"
          % ("case", "binding", "fastest", "ns", "x", "goal", "", "VARARGS", "x", "pybind", "x",
             "fastcall", "meth_o", "vector"))
    missed = []
    for name, _, _, goal in ROWS:
        best = fastest(s, name)
        to_best = common.ratio(s, name, name + "|" + best)
        verdict = ""
        if goal is not None:
            verdict = "met" if to_best <= goal else "missed"
            if verdict == "missed":
                missed.append(name)
        print("  %-33s %s | %-10s %s %6.2f %-6s %-6s| %s %s | %s %s | %s %s %s"
              % (name, ns_of(name), best, ns_of(name + "|" + best), to_best,
                 "<=%.1f" % goal if goal is not None else "", verdict,
                 ns_of(name + "|varargs"), ratio_of(name, name + "|varargs"),
                 ns_of(name + "|pybind11"), ratio_of(name, name + "|pybind11"),
                 ns_of(name + "|fastcall"), ns_of(name + "|meth_o"), ns_of(name + "|vectorcall")))
    e = ns["e"]
    size = sys.getsizeof(e)
    print("  %-33s %5d B | goal %d B: %s" % ("instance size (sys.getsizeof)", size, INSTANCE_SIZE,
                                            "met" if size <= INSTANCE_SIZE else "missed"))
    sizes = ["binding %d / %d" % (sys.getsizeof(e), type(e).__basicsize__)]
    for label, key in (("C-API", "ce"), ("FastExtent", "fe"), ("pybind11", "pe")):
        if key in ns:
            sizes.append("%s %d / %d" % (label, sys.getsizeof(ns[key]), type(ns[key]).__basicsize__))
    print("    sys.getsizeof / __basicsize__: " + ", ".join(sizes))

    group = common.ratio(s, "group", "single")
    print("  Extent.grow(e, 1.0, 2.0): the group %.1f ns, its (x, y) overload alone %.1f ns, group / single %.2f"
          " (former goal <= %.1f: %s)" % (common.median(s["group"]) * 1e9, common.median(s["single"]) * 1e9, group,
                                          GOAL_GROUP, "met" if group <= GOAL_GROUP else "missed"))
    former = []
    for name, limit in GOAL_VARARGS.items():
        to_peer = common.ratio(s, name, name + "|varargs")
        ok = to_peer <= limit
        if name + "|pybind11" in s:
            ok = ok and common.ratio(s, name, name + "|pybind11") <= GOAL_PYBIND
        former.append("%s %s" % (name, "met" if ok else "missed"))
    print("  former goals (<= %.1fx the VARARGS peer and <= %.1fx pybind11): %s"
          % (1.1, GOAL_PYBIND, "; ".join(former)))
    print("  goals against the fastest peer: %s" % ("all met" if not missed else "missed: " + ", ".join(missed)))


if __name__ == "__main__":
    main()
