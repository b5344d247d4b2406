#!/usr/bin/env python3
"""Iterating the features of a vector layer and reading one attribute of each, against the same
loops over a Python list of Python objects with one attribute and over a hand-written C-API
iterator peer of the layer, in the same run; and what the loops allocate.

The .NET side is the benchmark build of the stand-in: VectorLayer.open("bench:<n>", None) gives a
layer of n features from the static pool, whose enumerator, indexer and Count answer from minimal
delegates; every feature is the one static Feature (its release does nothing), so each step still
makes a new Feature wrapper that owns a handle, and feature.get_value("name") gives None. The
Python side is a list of n instances of a class with __slots__ = ("name",), each name None, read
as o.name; "o.get_value(...)" calls a Python method of the same class returning it, the call shape
of the binding's read. The C-API peer (bench_capi_peer.open_layer) holds a bench layer of its own
and iterates it through the same enumerator delegates, each step a new peer Feature wrapper owning
the handle; its loops read f.get_value_o("name") (METH_O, the fastest hand-written form) and
f.get_value("name") (METH_VARARGS | METH_KEYWORDS, the binding's former shape), calling the same
GetValue delegate. Each figure is the median of interleaved rounds, each ratio the median of the
rounds' ratios. Usage:

    python3 bench/bench_layer.py [--build DIR] [--count N] [--rounds R]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build (the testing build under DIR/testing is used)."""

import argparse
import gc
import os
import sys
import tracemalloc

import common


class Obj:
    __slots__ = ("name",)

    def __init__(self):
        self.name = None

    def get_value(self, attribute_name):
        return self.name


def layer_read(layer):
    for f in layer:
        f.get_value("name")


def peer_read_o(layer):
    for f in layer:
        f.get_value_o("name")


def list_read(objs):
    for o in objs:
        o.name


def list_call(objs):
    for o in objs:
        o.get_value("name")


def iterate(seq):
    for _ in seq:
        pass


def layer_index_read(layer, n):
    for i in range(n):
        layer[i].get_value("name")


def list_index_read(objs, n):
    for i in range(n):
        objs[i].name


def index_only(seq, n):
    for i in range(n):
        seq[i]


# name, statement over the layer, statement over the list (or None), the list peer's name
CASES = [
    ("for f in x: f.get_value(...)", "layer_read(layer)", "list_read(objs)", "o.name"),
    ("  the same, Python method", None, "list_call(objs)", "o.get_value(...)"),
    ("for f in x: pass", "iterate(layer)", "iterate(objs)", "pass"),
    ("x[i].get_value(...), i < n", "layer_index_read(layer, n)", "list_index_read(objs, n)", "o.name"),
    ("x[i], i < n", "index_only(layer, n)", "index_only(objs, n)", "x[i]"),
]

# name, statement over the layer, over the C-API peer's layer (the fastest form), over the peer's
# layer with the binding's former call shape (or None); the goal against the fastest peer (or None)
PEER_CASES = [
    ("for f in x: f.get_value(...)", "layer_read(layer)", "peer_read_o(players)", "layer_read(players)", 1.2),
    ("for f in x: pass", "iterate(layer)", "iterate(players)", None, None),
]


def check(ns):
    """Both sides visit n elements and read the same value of each."""
    import zorvik.gis as gis
    layer, objs, n = ns["layer"], ns["objs"], ns["n"]
    assert layer.count == n == len(objs)
    values = [f.get_value("name") for f in layer]
    assert len(values) == n and values == [o.name for o in objs] == [o.get_value("name") for o in objs]
    it = iter(layer)
    first, second = next(it), next(it)
    assert type(first) is type(layer[0]) is gis.Feature and first is not second  # a new wrapper per step
    assert layer[n - 1].get_value("name") is None
    players = ns["players"]
    assert [f.get_value_o("name") for f in players] == [f.get_value("name") for f in players] == values
    try:
        layer[n]
    except IndexError:
        pass
    else:
        raise AssertionError("layer[n] gave a feature")


# ---- allocations ----
# The readers read element and value of each of the first n elements, keeping the elements in
# `keep` (or, `keep` None, dropping them).

def layer_for(layer, n, keep):
    if keep is None:
        for f in layer:
            f.get_value("name")
        return
    i = 0
    for f in layer:
        f.get_value("name")
        keep[i] = f
        i += 1


def list_for(objs, n, keep):
    if keep is None:
        for o in objs:
            o.name
        return
    i = 0
    for o in objs:
        o.name
        keep[i] = o
        i += 1


def layer_index(layer, n, keep):
    if keep is None:
        for i in range(n):
            layer[i].get_value("name")
        return
    for i in range(n):
        f = layer[i]
        f.get_value("name")
        keep[i] = f


def list_index(objs, n, keep):
    if keep is None:
        for i in range(n):
            objs[i].name
        return
    for i in range(n):
        o = objs[i]
        o.name
        keep[i] = o


def kept_blocks(read, seq, n):
    """Memory blocks still allocated per element after reading n elements into a list made
    beforehand: the elements themselves, and anything else a read leaves behind."""
    keep = [None] * n
    gc.collect()
    before = sys.getallocatedblocks()
    read(seq, n, keep)
    after = sys.getallocatedblocks()
    del keep
    return (after - before) / n


def left_blocks(read, seq, n, loops=50):
    """Memory blocks left after `loops` whole loops that drop what they read (about 0: nothing
    stays; a block kept per element would leave loops * n)."""
    read(seq, n, None)  # warm up: free lists, caches
    gc.collect()
    before = sys.getallocatedblocks()
    for _ in range(loops):
        read(seq, n, None)
    gc.collect()
    return sys.getallocatedblocks() - before


def peak_bytes(read, seq, n, trials=3):
    """Traced bytes at the peak while reading and dropping n elements and their values, above the
    start (the least of a few trials, so that a one-off allocation of the interpreter does not
    count)."""
    tracemalloc.start()
    try:
        read(seq, n, None)
        peaks = []
        for _ in range(trials):
            tracemalloc.reset_peak()
            base = tracemalloc.get_traced_memory()[0]
            read(seq, n, None)
            peaks.append(tracemalloc.get_traced_memory()[1] - base)
        return min(peaks)
    finally:
        tracemalloc.stop()


def allocations(gis, objs, count):
    small = min(count, 20000)
    layer = gis.VectorLayer.open("bench:%d" % small, None)
    plain = objs[:small]
    print("  allocations (%d elements): blocks kept per element while the elements are kept (1.00: one"
          % small)
    print("  object per element); blocks left after 50 loops that drop them; tracemalloc's peak above the")
    print("  start while reading and dropping every element and its value")
    print("  %-30s %10s %12s" % ("", "layer", "Python list"))
    for name, on_layer, on_list in (("for f in x", layer_for, list_for), ("x[i]", layer_index, list_index)):
        print("  %-30s %10.2f %12.2f" % ("blocks kept, " + name, kept_blocks(on_layer, layer, small),
                                         kept_blocks(on_list, plain, small)))
        print("  %-30s %10d %12d" % ("blocks left, " + name, left_blocks(on_layer, layer, small),
                                     left_blocks(on_list, plain, small)))
        print("  %-30s %10d %12d" % ("peak bytes, " + name, peak_bytes(on_layer, layer, small),
                                     peak_bytes(on_list, plain, small)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--count", type=int, default=1000000)
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    common.import_testtypes(os.path.abspath(args.build))
    import zorvik.gis as gis
    import bench_capi_peer as capi

    n = args.count
    objs = [Obj() for _ in range(n)]
    layer = gis.VectorLayer.open("bench:%d" % n, None)
    players = capi.open_layer("bench:%d" % n)
    ns = dict(globals(), layer=layer, objs=objs, n=n, players=players)
    check(ns)

    statements = {}
    for name, binding, peer, _ in CASES:
        if binding is not None:
            statements[name] = binding
        statements[name + " list"] = peer
    for name, _, fast, varargs, _ in PEER_CASES:
        statements[name + " peer"] = fast
        if varargs is not None:
            statements[name + " peer varargs"] = varargs
    gc.disable()
    try:
        s = common.paired(statements, ns, 1, args.rounds)

        print("%d features of a layer vs a Python list of %d objects of a class with __slots__, median of %d"
              % (n, n, args.rounds))
        print("interleaved rounds (%s)" % sys.executable)
        print("  ratio: layer / list, of the row's loops (the Python method row: the first layer loop / it)")
        print("  %-30s %10s %12s %-18s %8s" % ("loop, ns per element", "layer", "Python list", "  (list side)",
                                               "ratio"))
        reference = CASES[0][0]
        for name, binding, _, peer_name in CASES:
            layer_ns = "%10.1f" % (common.median(s[name]) * 1e9 / n) if binding is not None else "%10s" % ""
            against = name if binding is not None else reference
            print("  %-30s %s %12.1f   %-16s %8.2f"
                  % (name, layer_ns, common.median(s[name + " list"]) * 1e9 / n, peer_name,
                     common.ratio(s, against, name + " list")))
        print("  against the C-API iterator peer (ratio: layer / peer; goal against the fastest form)")
        print("  %-30s %10s %12s %8s %-10s %14s %8s" % ("loop, ns per element", "layer", "peer METH_O", "ratio",
                                                      "goal", "peer VARARGS", "ratio"))
        for name, _, _, varargs, goal in PEER_CASES:
            to_peer = common.ratio(s, name, name + " peer")
            verdict = ("<=%.1f %s" % (goal, "met" if to_peer <= goal else "missed")) if goal is not None else ""
            slow = ("%14.1f %8.2f" % (common.median(s[name + " peer varargs"]) * 1e9 / n,
                                      common.ratio(s, name, name + " peer varargs"))) if varargs is not None else ""
            print("  %-30s %10.1f %12.1f %8.2f %-10s %s"
                  % (name, common.median(s[name]) * 1e9 / n, common.median(s[name + " peer"]) * 1e9 / n, to_peer,
                     verdict, slow))
        allocations(gis, objs, n)
    finally:
        gc.enable()


if __name__ == "__main__":
    main()
