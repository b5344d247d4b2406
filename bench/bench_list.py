#!/usr/bin/env python3
"""Reading a generic .NET list (iteration, indexing, slicing) through the module's list wrappers,
against a Python list and a hand-written C-API sequence over the same .NET list, in the same run.

The .NET side is the benchmark build of the stand-in: the lists' reads answer from minimal
delegates (no call log, no handle ledger, no locks); element i of an int32 list is i, every
element of a class-element list is one static handle whose release does nothing, so each read
still makes a new wrapper that owns a handle. The hand-written peer
(zorvik.gis._testtypes.BenchSeq) calls the same delegates and builds the same results, so the
binding/peer ratio is the binding's own overhead. Usage:

    python3 bench/bench_list.py [--build DIR] [--count N] [--repeat R] [--kinds K,...]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build (the testing build under DIR/testing is used);
kinds are int32, VectorLayer and LineString (default int32,VectorLayer)."""

import argparse
import gc
import os
import sys
import time
import tracemalloc

import common

TYPES = {
    "int32": "_ListWrapper_A4A29720",
    "VectorLayer": "_ListWrapper_19CE0548",
    "LineString": "_ListWrapper_D2951F4F",
}


def iterate(seq):
    for _ in seq:
        pass


def index_all(seq):
    for i in range(len(seq)):
        seq[i]


def slice_middle(seq):
    n = len(seq)
    seq[n // 4:3 * n // 4]


def slice_step(seq):
    seq[::2]


# name, loop, elements read of a sequence of n
LOOPS = [
    ("for v in x", iterate, lambda n: n),
    ("x[i], i < len(x)", index_all, lambda n: n),
    ("x[a:b], middle half", slice_middle, lambda n: 3 * n // 4 - n // 4),
    ("x[::2]", slice_step, lambda n: (n + 1) // 2),
]


def best(fn, seqs, repeat):
    """The best time of `fn` on each of `seqs`, the runs interleaved so that drift hits all alike."""
    times = [[] for _ in seqs]
    for _ in range(repeat):
        for k, seq in enumerate(seqs):
            start = time.perf_counter()
            fn(seq)
            times[k].append(time.perf_counter() - start)
    return [min(t) for t in times]


# ---- allocations ----

def kept_blocks(read, seq, n):
    """Memory blocks still allocated per element after reading n elements into a list made
    beforehand: the results themselves, and anything else a read leaves behind."""
    keep = [None] * n
    gc.collect()
    before = sys.getallocatedblocks()
    read(seq, keep)
    after = sys.getallocatedblocks()
    del keep
    return (after - before) / n


def peak_bytes(read, seq, n, trials=3):
    """Traced bytes at the peak while reading and dropping n elements, above the start (the least
    of a few trials, so that a one-off allocation of the interpreter does not count)."""
    tracemalloc.start()
    try:
        read(seq, None)  # warm up: free lists, caches
        peaks = []
        for _ in range(trials):
            tracemalloc.reset_peak()
            base = tracemalloc.get_traced_memory()[0]
            read(seq, None)
            peaks.append(tracemalloc.get_traced_memory()[1] - base)
        return min(peaks)
    finally:
        tracemalloc.stop()


def read_by_index(seq, keep):
    if keep is None:
        for i in range(len(seq)):
            seq[i]
    else:
        for i in range(len(seq)):
            keep[i] = seq[i]


def read_by_iteration(seq, keep):
    if keep is None:
        for _ in seq:
            pass
    else:
        i = 0
        for v in seq:
            keep[i] = v
            i += 1


def run_kind(tt, kind, count, repeat):
    wrapped = tt.bench_list(kind, count)
    peer = tt.bench_seq(kind, count)
    plain = list(range(count)) if kind == "int32" else list(peer)
    assert type(wrapped).__name__ == TYPES[kind]
    assert len(wrapped) == len(peer) == count
    if kind == "int32":
        assert list(wrapped) == list(peer) == plain and wrapped[count // 3::7] == peer[count // 3::7]

    print("%s elements (%s), %d elements, best of %d runs" % (kind, TYPES[kind], count, repeat))
    print("  %-22s %10s %10s %12s %13s %13s" % ("loop, ns per element", "binding", "peer", "Python list",
                                                "binding/peer", "binding/list"))
    for name, loop, elements in LOOPS:
        t_wrapped, t_peer, t_plain = best(loop, [wrapped, peer, plain], repeat)
        per = 1e9 / elements(count)
        print("  %-22s %10.1f %10.1f %12.1f %13.2f %13.2f"
              % (name, t_wrapped * per, t_peer * per, t_plain * per, t_wrapped / t_peer, t_wrapped / t_plain))

    small = min(count, 20000)
    wrapped_small = tt.bench_list(kind, small)
    peer_small = tt.bench_seq(kind, small)
    plain_small = plain[:small]
    print("  allocations per element read (%d elements):" % small)
    print("  %-22s %10s %10s %12s" % ("", "binding", "peer", "Python list"))
    for name, read in (("blocks kept, x[i]", read_by_index), ("blocks kept, for", read_by_iteration)):
        print("  %-22s %10.2f %10.2f %12.2f"
              % (name, kept_blocks(read, wrapped_small, small), kept_blocks(read, peer_small, small),
                 kept_blocks(read, plain_small, small)))
    for name, read in (("peak bytes, x[i]", read_by_index), ("peak bytes, for", read_by_iteration)):
        print("  %-22s %10d %10d %12d"
              % (name, peak_bytes(read, wrapped_small, small), peak_bytes(read, peer_small, small),
                 peak_bytes(read, plain_small, small)))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--count", type=int, default=1000000)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--kinds", default="int32,VectorLayer")
    args = parser.parse_args()
    kinds = [k for k in args.kinds.split(",") if k]
    for k in kinds:
        if k not in TYPES:
            parser.error("unknown kind %r (known: %s)" % (k, ", ".join(TYPES)))
    tt = common.import_testtypes(os.path.abspath(args.build))

    print("%s" % sys.executable)
    print("blocks kept: sys.getallocatedblocks() growth per element while the results are kept (1.00:")
    print("  one object per result); peak bytes: tracemalloc's peak above the start while reading")
    print("  and dropping every element (a result or two, the loop's iterator, and whatever a read")
    print("  allocates for itself)")
    print()
    gc.disable()
    try:
        for kind in kinds:
            run_kind(tt, kind, args.count, args.repeat)
    finally:
        gc.enable()


if __name__ == "__main__":
    main()
