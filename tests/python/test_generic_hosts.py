"""Generic hosts that cannot bind: the binding message, the chained TypeError of a referenced host,
and states that are computed once and never rebound. Each case runs in a fresh process whose
stand-in lacks the delegates named in ZORVIK_STANDIN_MISSING."""

import json

import pytest

PRELUDE = """
import gc, json
import _zorvik_standin as S
import zorvik.gis
import zorvik.gis._testtypes as tt
g = zorvik.gis._wrpgen._generic
C = "Zorvik.Gis.Common.Coordinate"

def collection(type_name, items=(), element=C, struct=True, assignable=()):
    hs = [S.new_object(element, struct=struct, text=t) for t in items]
    h = tt.gn_new_collection(type_name, list(assignable), hs)
    for e in hs:
        S.release(e)
    return h

def chain(f, *args):
    try:
        f(*args)
    except BaseException as e:
        out = []
        while e is not None:
            out.append([type(e).__name__, str(e), e.__cause__ is not None and e.__cause__ is e.__context__])
            e = e.__cause__
        return out
    return None

results = {}
"""

EPILOGUE = """
gc.collect()
results["live"] = S.live_handles()
results["faults"] = S.faults()
print("RESULTS=" + json.dumps(results))
"""


def message(interop, member, code=-2146233069):
    return ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Gis)' type, an error occurred - "
            "Method '%s' not found (error=%d)" % (interop, member, code))


REFERENCED = "one or more refereced type is not initialized"
ENUMERATOR = "Zorvik.WrpGen.Generic.SiApiEnumerator_62BB5C86"
ENUMERABLE = "Zorvik.WrpGen.Generic.SiApiEnumerable_62BB5C86"
DISPOSABLE = "Zorvik.WrpGen.Interop.SiApiDisposable"


@pytest.fixture
def scenario(run_python):
    def run(missing, body):
        r = run_python(PRELUDE + body + EPILOGUE, env={"ZORVIK_STANDIN_MISSING": missing})
        assert r.returncode == 0, r.stderr
        line = [l for l in r.stdout.splitlines() if l.startswith("RESULTS=")][-1]
        results = json.loads(line[len("RESULTS="):])
        assert results.pop("faults") == []
        assert results.pop("live") == 0
        return results
    return run


def test_missing_move_next(scenario):
    r = scenario(ENUMERATOR + ":MoveNext", """
seq = tt.gn_wrap(g._IterableWrapper_62BB5C86, collection("Standin.C", ["a"]))
before = S.live_handles()
results["first"] = chain(iter, seq)
results["leaked"] = S.live_handles() - before
results["second"] = chain(iter, seq)
S.clear_missing("%s", "MoveNext")
results["after_clearing"] = chain(iter, seq)
results["construct"] = chain(g._IterWrapper_62BB5C86)
del seq
""" % ENUMERATOR)
    expected = [["TypeError", message(ENUMERATOR, "MoveNext"), False]]
    assert r["first"] == r["second"] == r["after_clearing"] == r["construct"] == expected
    assert r["leaked"] == 0  # the enumerator .NET returned was released at once


def test_broken_disposable_host_makes_every_enumerator_unusable(scenario):
    r = scenario(DISPOSABLE + ":btp_IsAssignable", """
seq = tt.gn_wrap(g._IterableWrapper_62BB5C86, collection("Standin.C", ["a"]))
results["iter"] = chain(iter, seq)
results["construct"] = chain(g._IterWrapper_CBE911FC)
results["enumerable_made"] = type(seq).__name__
del seq
""")
    expected = [["TypeError", REFERENCED, True], ["TypeError", message(DISPOSABLE, "btp_IsAssignable"), False]]
    assert r["iter"] == r["construct"] == expected
    assert r["enumerable_made"] == "_IterableWrapper_62BB5C86"


def test_broken_enumerable_host(scenario):
    # The first missing delegate in binding order is named; the List of the same hash chains to it.
    r = scenario("%s:btp_CastAs;%s:btp_CastTo" % (ENUMERABLE, ENUMERABLE), """
results["wrap"] = chain(tt.gn_wrap, g._IterableWrapper_62BB5C86, collection("Standin.C"))
inner = collection("System.Collections.Generic.List`1[%s]" % C)
outer = tt.gn_new_collection("Standin.Outer", [], [inner])
S.release(inner)
it = tt.gn_wrap(g._IterWrapper_9DFEBCC6, outer)
results["list_element"] = chain(next, it)
results["converter_list"] = tt.gn_convert("iterable", "62BB5C86", [1])[0]
coordinate_enumerable = tt.gn_wrap(g._IterWrapper_62BB5C86, collection("Standin.C", ["c"]))
(c,) = list(coordinate_enumerable)
results["converter_object"] = chain(tt.gn_convert, "iterable", "62BB5C86", c)
del it, c, coordinate_enumerable
""")
    own = message(ENUMERABLE, "btp_CastTo")
    assert r["wrap"] == [["TypeError", own, False]]
    assert r["list_element"] == [["TypeError", REFERENCED, True], ["TypeError", own, False]]
    assert r["converter_list"] == 2
    assert r["converter_object"] == [["TypeError", own, False]]


def test_broken_element_type(scenario):
    feature_host = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Feature_77F1A941"
    r = scenario(feature_host + ":btp_TypeOf=-7", """
it = tt.gn_wrap(g._IterWrapper_77F1A941, collection("Standin.F", ["a", "b"], element="Zorvik.Gis.Feature", struct=False))
results["first"] = chain(next, it)
results["second"] = chain(next, it)
results["end"] = chain(next, it)
del it
""")
    expected = [["TypeError", message(feature_host, "btp_TypeOf", -7), False]]
    assert r["first"] == r["second"] == expected
    assert r["end"] == [["StopIteration", "", False]]


@pytest.mark.parametrize("hash_", ["458F1F42", "D47525FD"])
def test_converter_of_a_broken_enumerable_host(scenario, hash_):
    interop = "Zorvik.WrpGen.Generic.SiApiEnumerable_" + hash_
    missing = "btp_IsAssignable" if hash_ == "458F1F42" else "GetEnumerator"
    r = scenario("%s:%s" % (interop, missing), """
seq = tt.gn_wrap(g._IterableWrapper_62BB5C86, collection("Standin.C"))
results["object"] = chain(tt.gn_convert, "iterable", "%s", seq)
results["list"] = tt.gn_convert("iterable", "%s", [1])[0]
results["none"] = tt.gn_convert("iterable", "%s", None)
del seq
""" % (hash_, hash_, hash_))
    assert r["object"] == [["TypeError", message(interop, missing), False]]
    assert r["list"] == 2 and r["none"] == [0, None]
