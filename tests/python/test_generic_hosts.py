"""Generic hosts that cannot bind: the binding message, the chained TypeError of a referenced host,
and states that are computed once and never rebound. Each case runs in a fresh process whose
stand-in lacks the delegates named in ZORVIK_STANDIN_MISSING."""

import pytest

from support import DISPOSABLE, printed

def message(interop, member, code=-2146233069):
    return ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Gis)' type, an error occurred - "
            "Method '%s' not found (error=%d)" % (interop, member, code))


REFERENCED = "one or more refereced type is not initialized"
ENUMERATOR = "Zorvik.WrpGen.Generic.SiApiEnumerator_62BB5C86"
ENUMERABLE = "Zorvik.WrpGen.Generic.SiApiEnumerable_62BB5C86"


@pytest.fixture
def scenario(run_scenario):
    """scenario(missing, name, *args) -> what scenarios.NAME found, run with the delegates
    `missing` missing; it must end with no live handles and no ledger faults."""
    def run(missing, name, *args):
        results = printed(run_scenario(name, *args, env={"ZORVIK_STANDIN_MISSING": missing}), "RESULTS")
        assert results.pop("faults") == []
        assert results.pop("live") == 0
        return results
    return run


def test_missing_move_next(scenario):
    r = scenario(ENUMERATOR + ":MoveNext", "generic_missing_move_next", ENUMERATOR)
    expected = [["TypeError", message(ENUMERATOR, "MoveNext"), False]]
    assert r["first"] == r["second"] == r["after_clearing"] == r["construct"] == expected
    assert r["leaked"] == 0  # the enumerator .NET returned was released at once


def test_broken_disposable_host_makes_every_enumerator_unusable(scenario):
    r = scenario(DISPOSABLE + ":btp_IsAssignable", "generic_broken_disposable_host")
    expected = [["TypeError", REFERENCED, True], ["TypeError", message(DISPOSABLE, "btp_IsAssignable"), False]]
    assert r["iter"] == r["construct"] == expected
    assert r["enumerable_made"] == "_IterableWrapper_62BB5C86"


def test_broken_enumerable_host(scenario):
    # The first missing delegate in binding order is named; the List of the same hash chains to it.
    r = scenario("%s:btp_CastAs;%s:btp_CastTo" % (ENUMERABLE, ENUMERABLE), "generic_broken_enumerable_host")
    own = message(ENUMERABLE, "btp_CastTo")
    assert r["wrap"] == [["TypeError", own, False]]
    assert r["list_element"] == [["TypeError", REFERENCED, True], ["TypeError", own, False]]
    assert r["converter_list"] == 2
    assert r["converter_object"] == [["TypeError", own, False]]


def test_broken_element_type(scenario):
    feature_host = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Feature_77F1A941"
    r = scenario(feature_host + ":btp_TypeOf=-7", "generic_broken_element_type")
    expected = [["TypeError", message(feature_host, "btp_TypeOf", -7), False]]
    assert r["first"] == r["second"] == expected
    assert r["end"] == [["StopIteration", "", False]]


@pytest.mark.parametrize("hash_", ["458F1F42", "D47525FD"])
def test_converter_of_a_broken_enumerable_host(scenario, hash_):
    interop = "Zorvik.WrpGen.Generic.SiApiEnumerable_" + hash_
    missing = "btp_IsAssignable" if hash_ == "458F1F42" else "GetEnumerator"
    r = scenario("%s:%s" % (interop, missing), "generic_converter_of_a_broken_host", hash_)
    assert r["object"] == [["TypeError", message(interop, missing), False]]
    assert r["list"] == 2 and r["none"] == [0, None]
