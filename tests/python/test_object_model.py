"""Wrapper objects: handle ownership, the shared slots (repr, hash, comparison, get_type, the refused
constructor), host states, handle extraction with the host mark, interface marks and result holders."""

import gc
import sys

import pytest

from support import EXCHANGE, OBJECT_HOST, Unraisable

BROKEN_MESSAGE = ("While initializing the host for the 'WrpNs_Zorvik.WrpNs_Gis.TestBrok_7E570006 "
                  "(Assembly=WrpInterop.Zorvik.Gis)' type, an error occurred - Method 'btp_IsAssignable' not found "
                  "(error=-2146233069)")


def wrap(clr, type_name, py_type, **kw):
    h = clr.new(type_name, **kw)
    return h, clr.tt.wrap(py_type, h)


# ---- ownership ------------------------------------------------------------------------------

@pytest.mark.parametrize("type_name, py_type, struct", [
    ("Zorvik.Gis.TestBase", "TestBase", False),
    ("Zorvik.Gis.TestValue", "TestValue", True),
    ("Zorvik.Gis.TestBase", "TestGeneric", False),
])
def test_deallocation_releases_the_handle_once(clr, type_name, py_type, struct):
    h, obj = wrap(clr, type_name, getattr(clr.tt, py_type), struct=struct)
    assert clr.standin.is_live(h)
    clr.standin.clear_log()
    del obj
    assert not clr.standin.is_live(h)
    assert clr.calls("FreeInstance") == [EXCHANGE + ".FreeInstance"]


def test_release_error_during_deallocation_keeps_the_pending_error(clr):
    h, obj = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    clr.standin.set_throw(EXCHANGE, "FreeInstance", "System.Exception", "cannot free")
    with Unraisable() as seen:
        with pytest.raises(KeyError):
            try:
                raise KeyError("pending")
            finally:
                del obj
    clr.standin.clear_throw(EXCHANGE, "FreeInstance")
    assert [str(u.exc_value) for u in seen] == ["Proxy error(System.Exception): cannot free"]
    assert seen[0].object is clr.tt.TestBase
    clr.standin.release(h)  # the failed release left it live


@pytest.mark.parametrize("py_type, message, chained", [
    ("TestBroken", BROKEN_MESSAGE, False),
    ("TestBrokenChild", BROKEN_MESSAGE, True),
])
def test_failed_wrap_releases_the_handle(clr, py_type, message, chained):
    h = clr.new("Zorvik.Gis.TestBase")
    with pytest.raises(TypeError) as info:
        clr.tt.wrap(getattr(clr.tt, py_type), h)
    assert not clr.standin.is_live(h)
    err = info.value
    if chained:
        assert str(err) == "one or more refereced type is not initialized"
        assert type(err.__cause__) is TypeError and str(err.__cause__) == message
        assert err.__context__ is err.__cause__
    else:
        assert str(err) == message and err.__cause__ is None


def test_failed_wrap_keeps_its_error_when_the_release_fails(clr):
    h = clr.new("Zorvik.Gis.TestBase")
    clr.standin.set_throw(EXCHANGE, "FreeInstance", "System.Exception", "cannot free")
    with Unraisable() as seen:
        with pytest.raises(TypeError) as info:
            clr.tt.wrap(clr.tt.TestBroken, h)
    clr.standin.clear_throw(EXCHANGE, "FreeInstance")
    assert str(info.value) == BROKEN_MESSAGE
    assert [str(u.exc_value) for u in seen] == ["Proxy error(System.Exception): cannot free"]
    clr.standin.release(h)


def test_host_state_is_computed_once(clr):
    assert clr.tt.host_state(clr.tt.TestBase) == (False, False, "")
    assert clr.tt.host_state(clr.tt.TestBrokenChild) == (True, True, BROKEN_MESSAGE)
    clr.standin.clear_log()
    for _ in range(3):
        with pytest.raises(TypeError):
            clr.tt.TestBroken()
    assert not [c for c in clr.standin.call_log() if "TestBrok" in c]


@pytest.mark.parametrize("py_type, message", [
    ("TestBase", "type has no available constructor"),
    ("TestValue", "type has no available constructor"),
    ("TestBroken", BROKEN_MESSAGE),
])
def test_calling_a_type_without_constructor(clr, py_type, message):
    clr.standin.clear_log()
    with pytest.raises(TypeError) as info:
        getattr(clr.tt, py_type)()
    assert str(info.value) == message
    # The half-made instance had no handle to release.
    assert clr.calls("FreeInstance") == []


def test_wrapper_types_cannot_be_subclassed(tt):
    for t in (tt.TestBase, tt.TestValue, tt.TestGeneric):
        with pytest.raises(TypeError):
            type("Sub", (t,), {})


def test_pinned_handle(clr):
    h = clr.new("Zorvik.Gis.TestBase")
    assert clr.tt.pin_handle(h, False) is None
    assert not clr.standin.is_live(h)
    h = clr.new("Zorvik.Gis.TestBase")
    obj = clr.tt.pin_handle(h, True)
    assert type(obj) is clr.tt.TestBase and clr.standin.is_live(h)
    del obj
    assert not clr.standin.is_live(h)


@pytest.mark.parametrize("handed, released", [(0, [0, 1, 2]), (1, [1, 2]), (2, [2]), (3, []), (5, [])])
def test_object_holder_releases_what_was_not_handed_over(tt, handed, released):
    items = [object(), object(), object()]
    counts = lambda: [sys.getrefcount(items[i]) for i in range(3)]  # noqa: E731
    before = counts()
    out = tt.obj_stack(*items, handed)
    assert list(out) == items[:min(handed, 3)]
    assert [c - b for c, b in zip(counts(), before)] == [0 if i in released else 1 for i in range(3)]
    del out
    assert counts() == before


# ---- representation, hash, comparison, get_type -----------------------------------------------

def test_representation_is_the_dotnet_string(clr):
    _, obj = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase, text="a feature \u20ac")
    assert repr(obj) == "a feature \u20ac" and str(obj) == repr(obj)
    _, value = wrap(clr, "Zorvik.Gis.TestValue", clr.tt.TestValue, struct=True, text="(1, 2)")
    clr.standin.clear_log()
    assert repr(value) == "(1, 2)"
    assert clr.calls("ToStringOfStc") == [OBJECT_HOST + ".ToStringOfStc"]


@pytest.mark.parametrize("py_type, struct", [("TestBase", False), ("TestValue", True)])
def test_representation_falls_back_when_dotnet_gives_no_text(clr, py_type, struct):
    _, obj = wrap(clr, "Zorvik.Gis.TestNullText", getattr(clr.tt, py_type), struct=struct)
    expected = "<zorvik.gis._testtypes.%s object at 0x%x>" % (py_type, id(obj))
    assert repr(obj) == expected and str(obj) == expected


def test_generic_wrappers_use_the_default_representation(clr):
    _, obj = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestGeneric, text="ignored")
    clr.standin.clear_log()
    assert repr(obj) == "<zorvik.gis._testtypes.TestGeneric object at 0x%x>" % id(obj)
    assert clr.calls("ToStringOfObj") == []


def test_representation_error(clr):
    _, obj = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    clr.standin.set_throw(OBJECT_HOST, "ToStringOfObj", "System.FormatException", "no text")
    with pytest.raises(RuntimeError) as info:
        repr(obj)
    assert str(info.value) == "Proxy error(System.FormatException): no text"


def test_representation_keeps_a_pending_error(clr):
    _, obj = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase, text="shown")
    pending = ValueError("pending")
    assert clr.tt.repr_with_pending(obj, pending) == ("shown", pending)
    clr.standin.set_throw(OBJECT_HOST, "ToStringOfObj", "System.Exception", "fails too")
    with Unraisable() as seen:
        result, after = clr.tt.repr_with_pending(obj, pending)
    assert result is None and after is pending
    assert [str(u.exc_value) for u in seen] == ["Proxy error(System.Exception): fails too"]
    assert seen[0].object == "FormatCallbackException"


@pytest.mark.parametrize("code, expected", [(5, 5), (-1, -2), (-7, -7), (0, 0), (2147483647, 2147483647),
                                            (-2147483648, -2147483648)])
@pytest.mark.parametrize("py_type, struct", [("TestBase", False), ("TestValue", True)])
def test_hash_is_the_dotnet_hash_code(clr, py_type, struct, code, expected):
    _, obj = wrap(clr, "Zorvik.Gis." + py_type, getattr(clr.tt, py_type), struct=struct, hash=code)
    assert hash(obj) == expected


def test_hash_error(clr):
    _, obj = wrap(clr, "Zorvik.Gis.TestValue", clr.tt.TestValue, struct=True)
    clr.standin.set_throw(OBJECT_HOST, "GetHashOfStc", "System.Exception", "no hash")
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.Exception\): no hash$"):
        hash(obj)


def test_comparison_with_itself_does_not_ask_dotnet(clr):
    _, obj = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    clr.standin.clear_log()
    assert (obj == obj) is True and (obj != obj) is False
    assert clr.calls("IsEqualsOfObj") == []


@pytest.mark.parametrize("other", [5, "text", 1.5, object(), [1]])
def test_comparison_with_a_non_wrapper_is_not_implemented(clr, other):
    _, obj = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    clr.standin.clear_log()
    assert obj.__eq__(other) is NotImplemented
    assert (obj == other) is False and (obj != other) is True and (other == obj) is False
    assert clr.calls("IsEqualsOfObj") == []


def test_ordering_is_not_supported(clr):
    _, a = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    _, b = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    assert a.__lt__(b) is NotImplemented
    with pytest.raises(TypeError):
        a < b


def test_equality_is_decided_by_dotnet(clr):
    tt = clr.tt
    _, a = wrap(clr, "Zorvik.Gis.TestBase", tt.TestBase, text="same", value=1)
    _, b = wrap(clr, "Zorvik.Gis.TestBase", tt.TestDerived, text="same", value=1)
    _, c = wrap(clr, "Zorvik.Gis.TestBase", tt.TestBase, text="other", value=1)
    clr.standin.clear_log()
    assert a is not b and a == b and not (a != b) and b == a
    assert a != c and not (a == c)
    assert (a == None) is False and (a != None) is True  # noqa: E711 (None asks .NET)
    assert len(clr.calls("IsEqualsOfObj")) == 7


def test_value_type_equality(clr):
    _, a = wrap(clr, "Zorvik.Gis.TestValue", clr.tt.TestValue, struct=True, text="v")
    _, b = wrap(clr, "Zorvik.Gis.TestValue", clr.tt.TestValue, struct=True, text="v")
    _, r = wrap(clr, "Zorvik.Gis.TestValue", clr.tt.TestBase, text="v")
    clr.standin.clear_log()
    assert a == b
    assert a == r  # a reference-type wrapper of an equal object, passed as kind 0
    assert clr.calls("IsEqualsOfStc") == [OBJECT_HOST + ".IsEqualsOfStc"] * 2


def test_comparison_error(clr):
    _, a = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    _, b = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    clr.standin.set_throw(OBJECT_HOST, "IsEqualsOfObj", "System.Exception", "cannot compare")
    with pytest.raises(RuntimeError, match="cannot compare"):
        a == b


@pytest.mark.parametrize("py_type, struct, member", [("TestBase", False, "GetObjType"),
                                                     ("TestValue", True, "GetStcType")])
def test_get_type_returns_the_dotnet_type(clr, py_type, struct, member):
    import zorvik.sendor
    _, obj = wrap(clr, "Zorvik.Gis." + py_type, getattr(clr.tt, py_type), struct=struct)
    clr.standin.clear_log()
    t = obj.get_type()
    assert type(t) is zorvik.sendor.Type
    assert t.name == "System.Type"
    assert clr.calls(member) == [OBJECT_HOST + "." + member]
    del t


def test_get_type_error(clr):
    _, obj = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    clr.standin.set_throw(OBJECT_HOST, "GetObjType", "System.Exception", "no type")
    with pytest.raises(RuntimeError, match="no type"):
        obj.get_type()


# ---- handle extraction and the host mark ------------------------------------------------------

class FakeWrapper:
    """A Python class that carries the host mark; its instances hold no handle."""
    _zorvik_clr_host = None


class FakeValueWrapper:
    __slots__ = ("a", "b")
    _zorvik_clr_host = Ellipsis


NOT_A_WRAPPER = {"ref": None, "gen": None, "gen_kind": None, "own_kind": None, "mark_kind": None,
                 "refobj_marked": False, "untouched": True, "own_object": False}


def test_extraction_from_wrappers(clr):
    hb, base = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    hv, value = wrap(clr, "Zorvik.Gis.TestValue", clr.tt.TestValue, struct=True)
    e = clr.tt.extract(base)
    assert e == {"ref": hb, "gen": hb, "gen_kind": 0, "any": hb, "any_kind": 0, "own_kind": 0, "mark_kind": 0,
                 "refobj_marked": True, "untouched": False, "own_object": True}
    e = clr.tt.extract(value)
    assert e == {"ref": None, "gen": hv, "gen_kind": 1, "any": hv, "any_kind": 1, "own_kind": 1, "mark_kind": 1,
                 "refobj_marked": False, "untouched": False, "own_object": False}


def test_extraction_of_none(tt):
    e = tt.extract(None)
    assert (e["any"], e["any_kind"]) == (0, 0)
    assert {k: e[k] for k in NOT_A_WRAPPER} == NOT_A_WRAPPER


@pytest.mark.parametrize("make", [
    lambda tt: FakeWrapper(),
    lambda tt: FakeValueWrapper(),
    lambda tt: type("Dyn", (), {"_zorvik_clr_host": None})(),
    lambda tt: tt.TestTinyMarked(),
    lambda tt: 12345,
    lambda tt: tt.TestMarks,
])
def test_host_mark_is_trusted_only_on_types_that_can_hold_a_handle(tt, make):
    e = tt.extract(make(tt))
    assert e.pop("any") is None and e.pop("any_kind") is None
    assert e == NOT_A_WRAPPER


def test_marked_python_class_is_not_compared_as_a_wrapper(clr):
    _, obj = wrap(clr, "Zorvik.Gis.TestBase", clr.tt.TestBase)
    fake = FakeWrapper()
    clr.standin.clear_log()
    assert obj.__eq__(fake) is NotImplemented
    assert (obj == fake) is False and (obj != fake) is True
    assert clr.calls("IsEqualsOfObj") == []


def test_type_dictionaries_hold_the_marks(tt):
    assert vars(tt.TestBase)["_zorvik_clr_host"] is None
    assert vars(tt.TestValue)["_zorvik_clr_host"] is Ellipsis
    assert vars(tt.TestBase)["_zorvik_clr_castable_obj"] is None
    assert vars(tt.TestDerived)["_implicit_interfaces"] == {tt.ITestIfc}
    assert vars(tt.TestDerived)["_additional_interfaces"] == {tt.ITestIfc}
    # Marks are read from the type's own dictionary: the base's are not inherited.
    assert "_zorvik_clr_host" not in vars(tt.TestDerived) or vars(tt.TestDerived)["_zorvik_clr_host"] is None


def test_interface_marks(tt):
    assert tt.contains_ifc("implicit", tt.TestDerived, tt.ITestIfc)
    assert tt.contains_ifc("additional", tt.TestDerived, tt.ITestIfc)
    assert not tt.contains_ifc("implicit", tt.TestBase, tt.ITestIfc)
    assert not tt.contains_ifc("implicit", tt.TestDerived, tt.TestBase)
    assert not tt.contains_ifc("implicit", int, tt.ITestIfc)
    tt.set_ifcs("implicit")
    assert vars(tt.TestMarks)["_implicit_interfaces"] == set()
    assert not tt.contains_ifc("implicit", tt.TestMarks, tt.ITestIfc)
    tt.set_ifcs("additional", tt.ITestIfc, tt.TestBase)
    assert vars(tt.TestMarks)["_additional_interfaces"] == {tt.ITestIfc, tt.TestBase}
    assert tt.contains_ifc("additional", tt.TestMarks, tt.TestBase)


def test_interface_mark_setter_failure_keeps_nothing(tt):
    tt.set_ifcs("implicit", tt.ITestIfc)
    with pytest.raises(TypeError):
        tt.set_ifcs("implicit", tt.TestBase, [])  # an unhashable item
    assert vars(tt.TestMarks)["_implicit_interfaces"] == {tt.ITestIfc}
