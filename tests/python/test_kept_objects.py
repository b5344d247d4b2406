"""Python objects that .NET keeps beyond a call: a collection record of kind 2 comes back as the very
object .NET holds (with a reference of its own, the record's being .NET's), and the stand-in's model
of .NET keeping an object (a reference taken with fn_xinc_ref, the object answered as itself, dropped
with fn_xdec_ref when the owner is released or the slot is kept again), scripted with keep= / kept=."""

import gc
import io
import sys
import weakref

import pytest

from support import LATE, assert_no_leak, exact

PATH = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Abstract_EED2800E"
FEATURE = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Feature_77F1A941"


@pytest.fixture
def access():
    import zorvik.ravlo
    return zorvik.ravlo.FileAccess.Read


@pytest.fixture
def path_keeps_stream(clr):
    """AbstractPath.from_stream keeps its stream on the path it makes; open() answers it."""
    clr.script(PATH, "call_000_FromStream", object_type="Zorvik.Gis.AbstractPath", keep="Stream")
    clr.script(PATH, "call_000_Open", kept="Stream")
    return clr.gis.AbstractPath


def feature(clr):
    return clr.tt.gn_wrap(clr.gis.Feature, clr.new("Zorvik.Gis.Feature"))


# ---- the kind-2 convention of the collection result conversions ----

@pytest.mark.parametrize("conversion", ["btpobj", "absobj", "ifcimpl_wps"])
def test_a_held_object_comes_back_as_itself_with_its_own_reference(clr, conversion):
    held = [1, 2]
    base = sys.getrefcount(held)
    got = clr.tt.result(conversion, clr.tt.TestBase, 0, 2, held)
    assert got is held and sys.getrefcount(held) == base + 1
    del got
    assert sys.getrefcount(held) == base  # nothing wrapped, nothing released as a handle


@pytest.mark.parametrize("with_error", [False, True])
def test_a_stream_result_of_kind_2_through_a_member(clr, path_keeps_stream, access, with_error):
    stream = io.BytesIO(b"abc")
    base = sys.getrefcount(stream)
    p = path_keeps_stream.from_stream(stream)
    assert sys.getrefcount(stream) == base + 1  # .NET's own reference
    if with_error:  # the answer written, then an exception: the held object is dropped, not released
        clr.script(PATH, "call_000_Open", kept="Stream", throw_after=LATE)
        with pytest.raises(RuntimeError, match="late"):
            p.open(access)
    else:
        got = p.open(access)
        assert got is stream and sys.getrefcount(stream) == base + 2
        del got
    assert sys.getrefcount(stream) == base + 1
    del p
    gc.collect()
    assert sys.getrefcount(stream) == base


# ---- .NET keeps what it was given ----

def test_a_kept_stream_lives_on_the_owner_alone(clr, path_keeps_stream, access):
    stream = io.BytesIO(b"abc")
    gone = weakref.ref(stream)
    p = path_keeps_stream.from_stream(stream)
    del stream  # no Python reference left
    gc.collect()
    assert gone() is not None
    got = p.open(access)
    assert got is gone() and got.read() == b"abc"
    del got
    del p  # FreeInstance of the owner drops .NET's reference
    gc.collect()
    assert gone() is None
    assert clr.args("call_000_FromStream") == ["2:py"]


def test_a_path_made_from_another_stream_keeps_its_own(clr, path_keeps_stream, access):
    a, b = io.BytesIO(b"a"), io.BytesIO(b"b")
    p, q = path_keeps_stream.from_stream(a), path_keeps_stream.from_stream(b)
    assert p.open(access) is a and q.open(access) is b
    assert path_keeps_stream.from_stream(None) is not None  # keeps nothing: answers the script
    fresh = clr.tt.gn_wrap(path_keeps_stream, clr.new("Zorvik.Gis.AbstractPath"))
    assert fresh.open(access) is None


def test_an_object_result_is_the_kept_object_and_a_later_call_replaces_it(clr):
    clr.script(FEATURE, "call_000_SetValue", keep=("Value", 2))
    clr.script(FEATURE, "call_000_GetValue", kept="Value")
    first, second = [1], [2]
    bases = sys.getrefcount(first), sys.getrefcount(second)
    f = feature(clr)
    assert f.get_value("k") is None  # nothing kept yet: the scripted value
    f.set_value("k", first)
    assert f.get_value("k") is first
    f.set_value("k", second)  # replaced: the first one dropped
    assert sys.getrefcount(first) == bases[0]
    got = f.get_value("k")
    assert got is second and sys.getrefcount(second) == bases[1] + 2
    del got
    f.set_value("k", None)  # no Python object: nothing kept
    assert f.get_value("k") is None and sys.getrefcount(second) == bases[1]
    f.set_value("k", second)
    del f
    gc.collect()
    assert sys.getrefcount(second) == bases[1]


def test_a_setter_keeps_the_list_and_its_getter_gives_the_same_list_back(clr):
    import zorvik.gis.formats.kml.styles as styles
    s = styles.KmlListStyle()
    icons = [styles.KmlItemIcon()]
    base = sys.getrefcount(icons)
    s.item_icons = icons
    got = s.item_icons
    assert got is icons
    del got
    assert sys.getrefcount(icons) == base + 1  # .NET's own reference
    s.item_icons = None  # replaced: .NET lets go of the list
    assert s.item_icons is None and sys.getrefcount(icons) == base
    s.item_icons = icons
    del s
    gc.collect()
    assert sys.getrefcount(icons) == base


class Holder:
    __slots__ = ("path", "__weakref__")


def test_a_kept_object_that_refers_back_to_its_owner_forms_a_cycle_the_collector_cannot_see(
        clr, path_keeps_stream, access):
    stream = io.BytesIO(b"abc")
    gone = weakref.ref(stream)
    stream.owner = path_keeps_stream.from_stream(stream)
    del stream
    gc.collect()
    assert gone() is not None and clr.standin.live_handles() == 1  # kept alive through .NET
    del gone().owner  # dropping the back reference frees both
    gc.collect()
    assert gone() is None and clr.standin.live_handles() == 0
    # A wrapper takes no weak reference, but an object of one's own that holds it does: no cycle.
    with pytest.raises(TypeError, match="cannot create weak reference"):
        weakref.ref(path_keeps_stream.from_stream(None))
    holder = Holder()
    stream = io.BytesIO(b"abc")
    gone = weakref.ref(stream)
    holder.path = path_keeps_stream.from_stream(stream)
    stream.owner = weakref.ref(holder)
    assert stream.owner().path.open(access) is stream
    del stream, holder
    gc.collect()
    assert gone() is None and clr.standin.live_handles() == 0


def test_keeping_needs_an_object_to_keep_it_on(clr):
    clr.script(PATH, "call_000_FromStream", keep="Stream")  # answers a null handle: no owner
    assert clr.gis.AbstractPath.from_stream(io.BytesIO()) is None
    assert clr.standin.faults() == [PATH + ".call_000_FromStream: no object to keep a Python object on"]
    clr.standin.clear_faults()


def test_keep_scripts_are_refused_when_malformed(clr):
    with pytest.raises(TypeError, match=exact("keep must be a name or (name, argument position)")):
        clr.script(PATH, "call_000_FromStream", keep=("Stream",))


def test_keeping_and_releasing_leaks_nothing(clr, path_keeps_stream, access):
    stream = io.BytesIO(b"abc")

    def cycle():
        p = path_keeps_stream.from_stream(io.BytesIO(b"x"))
        p.open(access).read()
        q = path_keeps_stream.from_stream(stream)
        assert q.open(access) is stream

    assert_no_leak(cycle, watch=(stream,))
    gc.collect()
    assert clr.standin.live_handles() == 0
