"""Cast sets of the namespace kinds, on two types of _testtypes: ConvCasts, the class set over
the stand-in's List of Coordinate host declared as that List, whose result converter wraps out
handles as the IEnumerable of Coordinate wrapper (and counts its calls), and StaticCasts, the
static-class set over a host the stand-in cannot bind."""

import pytest

from support import binding_chain

ENUMERABLE = "System.Collections.Generic.IEnumerable`1[Zorvik.Gis.Common.Coordinate]"
LIST = "System.Collections.Generic.List`1[Zorvik.Gis.Common.Coordinate]"
UNBOUND = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Testing.WrpCs_TestEnum_00000000"


def wrapped(clr, assignable, **kw):
    """A wrapper of a stand-in collection that .NET reports assignable to `assignable`; `kw` (a
    hash) chooses the status of its casts."""
    h = clr.tt.gn_new_collection("Standin.X", list(assignable), [])
    if kw:
        info = clr.standin.object_info(h)
        clr.standin.release(h)
        h = clr.new(info["type_name"], assignable=list(assignable), **kw)
    return clr.tt.gn_wrap(clr.gis._wrpgen._generic._IterableWrapper_62BB5C86, h)


@pytest.mark.parametrize("member", ["_cast_to", "_cast_as"])
def test_class_casts_wrap_through_the_result_converter(tt, clr, member):
    before = tt.conv_casts_wrapped()
    r = getattr(tt.ConvCasts, member)(wrapped(clr, [ENUMERABLE, LIST]))
    assert r.status == 1 and type(r.value) is clr.gis._wrpgen._generic._IterableWrapper_62BB5C86
    assert tt.conv_casts_wrapped() == before + 1


def test_class_reinterpret_obj_wraps_through_the_result_converter(tt, clr):
    import zorvik.sendor
    h = clr.tt.gn_new_collection("Standin.Anything", [], [])
    before = tt.conv_casts_wrapped()
    r = tt.ConvCasts._reinterpret_obj(zorvik.sendor.Object.from_handle(h))
    clr.standin.release(h)
    assert type(r) is clr.gis._wrpgen._generic._IterableWrapper_62BB5C86
    assert tt.conv_casts_wrapped() == before + 1


def test_class_casts_without_a_cast_call_no_converter(tt, clr):
    before = tt.conv_casts_wrapped()
    r = tt.ConvCasts._cast_as(wrapped(clr, []))       # .NET: no cast
    assert (r.status, r.value) == (0, None)
    r = tt.ConvCasts._cast_to(5)                      # not a wrapped object: no .NET
    assert (r.status, r.value) == (0, None)
    with pytest.raises(SystemError, match="^cast delegate reported failure without an error$"):
        tt.ConvCasts._cast_to(wrapped(clr, [LIST], hash=-1))
    assert tt.conv_casts_wrapped() == before


@pytest.mark.parametrize("value", [None, 5, "x"])
def test_static_class_casts_ask_nothing(tt, clr, value):
    clr.standin.clear_log()
    t = tt.StaticCasts
    for member in ("_cast_to", "_cast_as"):
        r = getattr(t, member)(value)
        assert (r.status, r.value) == (0, None)
    assert t._is_assignable(value) is False
    with pytest.raises(TypeError) as e:
        t._reinterpret_obj(value)
    assert str(e.value) == "cannot convert from  '%s' to 'zorvik.gis._testtypes.StaticCasts'" % type(value).__name__
    assert clr.standin.call_log() == []


def test_static_class_type_of_checks_the_host(tt):
    with pytest.raises(TypeError) as e:
        tt.StaticCasts._type_of()
    assert [[type(e.value).__name__, str(e.value), False]] == binding_chain(UNBOUND, "btp_TypeOf")
