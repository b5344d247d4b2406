"""Cast members of the generic types: _type_of, _cast_to, _cast_as, _is_assignable,
_reinterpret_obj and _cast_from, for an interface kind (the enumerable of Coordinate) and a class
kind (the List of Coordinate)."""

import pytest

from support import COORDINATE

ENUMERABLE = "System.Collections.Generic.IEnumerable`1[Zorvik.Gis.Common.Coordinate]"
LIST = "System.Collections.Generic.List`1[Zorvik.Gis.Common.Coordinate]"
ITERABLE_HOST = "Zorvik.WrpGen.Generic.SiApiEnumerable_62BB5C86"
LIST_HOST = "Zorvik.WrpGen.Generic.SiApiList_62BB5C86"


class Casts:
    def __init__(self, clr):
        self.clr = clr
        g = clr.gis._wrpgen._generic
        self.iterable = g._IterableWrapper_62BB5C86
        # the List type is reached through the elements of an enumerator of List of Coordinate
        (lst,) = self.nested([[]])
        self.list = type(lst)

    def collection(self, type_name, assignable=(), items=(), **kw):
        handles = [self.clr.new(COORDINATE, struct=True, text=t) for t in items]
        h = self.clr.tt.gn_new_collection(type_name, list(assignable), handles)
        for e in handles:
            self.clr.standin.release(e)
        if kw:
            # an object with a hash: its casts answer with that status
            info = self.clr.standin.object_info(h)
            self.clr.standin.release(h)
            h = self.clr.new(info["type_name"], assignable=list(assignable), **kw)
        return h

    def nested(self, lists):
        inner = [self.collection(LIST, items=items) for items in lists]
        outer = self.clr.tt.gn_new_collection("Standin.Outer", [], inner)
        for h in inner:
            self.clr.standin.release(h)
        return list(self.clr.tt.gn_wrap(self.clr.gis._wrpgen._generic._IterWrapper_9DFEBCC6, outer))

    def wrap(self, t, handle):
        return self.clr.tt.gn_wrap(t, handle)

    def coordinate(self):
        seq = self.wrap(self.iterable, self.collection("Standin.C", items=["c"]))
        (c,) = list(seq)
        return c


@pytest.fixture
def casts(clr):
    return Casts(clr)


def test_type_of(casts, clr):
    for t, inst in ((casts.iterable, ENUMERABLE), (casts.list, LIST)):
        result = t._type_of()
        assert type(result).__name__ == "Type"
        assert clr.standin.object_info(result.handle)["text"] == inst
        del result


def test_cast_to_and_cast_as_wrap_as_the_type_itself(casts, clr):
    derived = casts.collection("Standin.DerivedList", assignable=[ENUMERABLE, LIST])
    src = casts.wrap(casts.iterable, derived)
    for t in (casts.iterable, casts.list):
        for member in ("_cast_to", "_cast_as"):
            r = getattr(t, member)(src)
            assert r.status == 1 and type(r.value) is t
    assert [c.split(".")[-1] for c in clr.standin.call_log() if ".btp_Cast" in c] == ["btp_CastTo", "btp_CastAs"] * 2


def test_statuses_pass_through(casts, clr):
    for status in (7, -2):
        src = casts.wrap(casts.iterable, casts.collection("Standin.X", assignable=[ENUMERABLE], hash=status))
        r = casts.iterable._cast_to(src)
        assert r.status == status and type(r.value) is casts.iterable
    refused = casts.wrap(casts.iterable, casts.collection("Standin.Other"))
    r = casts.iterable._cast_to(refused)
    assert (r.status, r.value) == (0, None)


@pytest.mark.parametrize("member", ["_cast_to", "_cast_as"])
def test_failure_status_without_an_error_is_a_system_error(casts, clr, member):
    # -1 is .NET's failure; without an exception to go with it, the handle it gave is released
    src = casts.wrap(casts.iterable, casts.collection("Standin.X", assignable=[ENUMERABLE, LIST], hash=-1))
    clr.standin.clear_log()
    for t in (casts.iterable, casts.list):
        with pytest.raises(SystemError, match=r"^cast delegate reported failure without an error$"):
            getattr(t, member)(src)
    assert len(clr.calls({"_cast_to": "btp_CastTo", "_cast_as": "btp_CastAs"}[member])) == 2


def test_cast_to_none_asks_net(casts, clr):
    clr.standin.clear_log()
    r = casts.iterable._cast_to(None)
    assert (r.status, r.value) == (1, None)
    assert clr.calls("btp_CastTo") == [ITERABLE_HOST + ".btp_CastTo"]


@pytest.mark.parametrize("value", [None, 5, "text", object()])
def test_refused_values_make_no_net_call(casts, clr, value):
    clr.standin.clear_log()
    for t in (casts.iterable, casts.list):
        r = t._cast_as(value)
        assert (r.status, r.value) == (0, None)
        assert t._is_assignable(value) is False
        if value is not None:
            r = t._cast_to(value)
            assert (r.status, r.value) == (0, None)
    assert clr.standin.call_log() == []


def test_value_type_wrappers_reach_interface_kinds_only(casts, clr):
    c = casts.coordinate()
    clr.standin.clear_log()
    assert casts.list._cast_as(c).status == 0 and casts.list._is_assignable(c) is False
    assert clr.standin.call_log() == []
    assert casts.iterable._is_assignable(c) is False
    assert clr.calls("btp_IsAssignable") == [ITERABLE_HOST + ".btp_IsAssignable"]


def test_is_assignable(casts, clr):
    yes = casts.wrap(casts.iterable, casts.collection("Standin.Y", assignable=[ENUMERABLE, LIST]))
    assert casts.iterable._is_assignable(yes) is True and casts.list._is_assignable(yes) is True
    no = casts.wrap(casts.iterable, casts.collection("Standin.N"))
    assert casts.iterable._is_assignable(no) is False


def test_net_failure_of_a_cast(casts, clr):
    src = casts.wrap(casts.iterable, casts.collection("Standin.Y", assignable=[ENUMERABLE]))
    clr.standin.set_throw(ITERABLE_HOST, "btp_CastTo", "System.InvalidCastException", "no")
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.InvalidCastException\): no$"):
        casts.iterable._cast_to(src)


@pytest.mark.parametrize("value", [None, 5, "x"])
def test_reinterpret_obj_of_interface_kinds_always_refuses(casts, value):
    with pytest.raises(TypeError) as e:
        casts.iterable._reinterpret_obj(value)
    assert str(e.value) == "cannot convert from  '%s' to 'zorvik.gis._wrpgen._generic._IterableWrapper_62BB5C86'" \
        % type(value).__name__


def test_reinterpret_obj_of_class_kinds(casts, clr):
    import zorvik.sendor
    h = casts.collection("Standin.Anything")
    r = casts.list._reinterpret_obj(zorvik.sendor.Object.from_handle(h))
    assert type(r) is casts.list
    assert clr.calls("btp_ReInterpretObj") == [LIST_HOST + ".btp_ReInterpretObj"]
    clr.standin.release(h)
    with pytest.raises(TypeError, match=r"^_reinterpret_obj\(\) expects a \.Net Object argument, got a int object$"):
        casts.list._reinterpret_obj(5)


def test_cast_from_is_always_empty(casts):
    it = casts.wrap(casts.iterable, casts.collection("Standin.Y"))
    for value in (None, 5, it):
        r = it._cast_from(value)
        assert (r.status, r.value) == (0, None)
    with pytest.raises(TypeError):
        casts.iterable._cast_from(5)
