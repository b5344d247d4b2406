"""The stream class DelayedReadWriteStream of zorvik.gis.common.formats against the stand-in: a
_StreamWrapper subtype with the stream layout, made by its static factory or as the run-time type
of stream results; a Python file object over the .NET stream (write, seek, read, lines, close,
closed, `with`); its own host and casts, and a state that also asks the stream host (fresh
processes)."""

import io

import pytest

from support import REFERENCED, STREAM, binding_chain, exact, unbound_class_host

NS = "Zorvik.Gis.Common.Formats."
DRWS = NS + "DelayedReadWriteStream"
HOST = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_Formats.WrpCs_DelayedR_41397169"
LOCAL = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpCs_LocalFil_36462617"
STREAM_NAMES = ["System.IO.Stream", "System.IDisposable"]
CLOSED = exact("I/O operation on closed stream")
NO_CONSTRUCTOR = exact("type has no available constructor")


@pytest.fixture
def f(clr):
    import zorvik.gis.common.formats
    return zorvik.gis.common.formats


@pytest.fixture
def common(clr):
    import zorvik.gis.common
    return zorvik.gis.common


@pytest.fixture
def access():
    import zorvik.ravlo
    return zorvik.ravlo.FileAccess


def created(clr, f, common, access):
    """A stream from create, over a new (empty) stand-in stream of the type."""
    clr.script(HOST, "call_000_Create", object_type=DRWS, assignable=STREAM_NAMES)
    return f.DelayedReadWriteStream.create(common.LocalFilePath("a.bin"), access.ReadWrite)


def stream_calls(clr, member):
    return [c for c in clr.standin.call_log() if c == STREAM + "." + member]


def test_the_type(clr, f):
    from zorvik.gis._wrpgen._interop import _IDisposableWrapper, _StreamWrapper
    t = f.DelayedReadWriteStream
    own = vars(t)
    assert t.__base__ is _StreamWrapper and t.__module__ == "zorvik.gis.common.formats"
    assert (t.__basicsize__, t.__basicsize__) == (_StreamWrapper.__basicsize__, 32)
    assert clr.tt.find_registered(DRWS) is t
    assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
    assert own["_additional_interfaces"] == {_IDisposableWrapper} and "_implicit_interfaces" not in own
    assert [k for k in own if callable(own[k]) and not k.startswith("__")] == [
        "create", "get_type", "_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable"]
    # the file-object members are the base's
    for name in ("read", "write", "seek", "close", "__enter__", "__exit__", "closed"):
        assert name not in own and hasattr(t, name)
    with pytest.raises(TypeError, match=r"is not an acceptable base type$"):
        type("Derived", (t,), {})


def test_python_cannot_construct_it(clr, f):
    for args in ((), (None,)):
        with pytest.raises(TypeError, match=NO_CONSTRUCTOR):
            f.DelayedReadWriteStream(*args)
    # tp_new alone makes an open instance without a handle, which the I/O members refuse
    s = f.DelayedReadWriteStream.__new__(f.DelayedReadWriteStream)
    assert s.closed is False and clr.tt.handle(s) is None


def test_create_takes_a_path_object_and_an_access_mode(clr, f, common, access):
    s = created(clr, f, common, access)
    assert type(s) is f.DelayedReadWriteStream and s.closed is False
    assert clr.args("call_000_Create") == ["Zorvik.Gis.Common.LocalFilePath, 3"]
    # static: through an instance, by keyword, with a null path
    t = s.create(initial_access=access.Read, path=None)
    assert type(t) is f.DelayedReadWriteStream and clr.args("call_000_Create")[-1] == "null, 1"
    clr.script(HOST, "call_000_Create", None)
    assert f.DelayedReadWriteStream.create(None, access.Write) is None


@pytest.mark.parametrize("args, error, message", [
    (("a.bin", 3), TypeError, "can't build AbstractPathInternal value from 'str'"),
    ((b"a.bin", 3), TypeError, "can't build AbstractPathInternal value from 'bytes'"),
    ((None,), TypeError, "function missing required argument 'initial_access' (pos 2)"),
    ((None, 3, 4), TypeError, "function takes at most 2 arguments (3 given)"),
])
def test_create_refuses(clr, f, args, error, message):
    clr.standin.clear_log()
    with pytest.raises(error, match=exact(message)):
        f.DelayedReadWriteStream.create(*args)
    assert clr.calls("call_000_Create") == []


def test_it_is_a_python_stream_over_net(clr, f, common, access):
    s = created(clr, f, common, access)
    assert (s.readable(), s.writable(), s.seekable(), s.isatty()) == (True, True, True, False)
    assert s.write(b"ab\ncd\n") == 6 and s.tell() == 6
    s.writelines([b"ef", bytearray(b"\n")])
    assert s.seek(0) == 0 and s.read(2) == b"ab"
    assert s.readline() == b"\n" and s.readlines() == [b"cd\n", b"ef\n"]
    s.seek(3)
    assert list(s) == [b"cd\n", b"ef\n"]
    buffer = bytearray(4)
    s.seek(-3, io.SEEK_END)
    assert s.readinto(buffer) == 3 and buffer == bytearray(b"ef\n\x00")
    s.truncate(2)
    s.seek(0)
    assert s.read() == b"ab"
    with pytest.raises(ValueError, match=exact("fileno method is not supported")):
        s.fileno()
    del s


def test_close_once_then_closed(clr, f, common, access):
    s = created(clr, f, common, access)
    s.close()
    assert s.closed is True and len(stream_calls(clr, "Close")) == 1
    for op in (s.read, s.readline, lambda: s.write(b"x"), s.tell, lambda: s.seek(0), s.flush, lambda: next(s)):
        with pytest.raises(ValueError, match=CLOSED):
            op()
    s.close()
    assert len(stream_calls(clr, "Close")) == 1


def test_with_disposes_and_closes(clr, f, common, access):
    s = created(clr, f, common, access)
    with s as entered:
        assert entered is s
        s.write(b"x")
    assert s.closed is True and clr.standin.is_disposed(clr.tt.handle(s))
    t = created(clr, f, common, access)
    with pytest.raises(KeyError):
        with t:
            raise KeyError("body")
    assert t.closed is True and clr.standin.is_disposed(clr.tt.handle(t))


def test_stream_arguments_take_it_by_handle(clr, f, common, access):
    s = created(clr, f, common, access)
    common.SingleStreamPath(s)
    assert clr.args("ctor_000_SingleStreamPath") == ["0:" + DRWS]


def test_stream_results_of_its_run_time_type(clr, f, common, access):
    from zorvik.gis._wrpgen._interop import _StreamWrapper
    p = common.LocalFilePath("a")
    clr.script(LOCAL, "call_000_Open", object_type=DRWS,
               assignable=STREAM_NAMES)
    s = p.open(access.Read)
    assert type(s) is f.DelayedReadWriteStream and s.closed is False
    clr.script(LOCAL, "call_000_Open",
               object_type="Some.OtherStream", assignable=STREAM_NAMES)
    assert type(p.open(access.Read)) is _StreamWrapper


def test_own_type_and_casts(clr, f, common, access):
    s = created(clr, f, common, access)
    clr.standin.clear_log()
    t = f.DelayedReadWriteStream._type_of()
    assert clr.standin.call_log() == [HOST + ".btp_TypeOf"] and t is not None
    behind = clr.tt.gn_wrap(common.GlobOptions, clr.new(DRWS, assignable=STREAM_NAMES))
    for cast in ("_cast_to", "_cast_as"):
        r = getattr(f.DelayedReadWriteStream, cast)(behind)
        assert r.status != 0 and type(r.value) is f.DelayedReadWriteStream and r.value.closed is False
    assert f.DelayedReadWriteStream._is_assignable(s) is True
    r = s._cast_from(s)
    assert (r.status, r.value) == (0, None)


# ---- hosts that cannot bind (fresh processes) -------------------------------------------------

STEPS = [
    ["wrap", "wrap", "common.formats.DelayedReadWriteStream", DRWS, STREAM_NAMES],
    ["create", "static", "common.formats.DelayedReadWriteStream", "create", [None, 1]],
    ["new", "create", "common.formats.DelayedReadWriteStream"],
    ["type_of", "static", "common.formats.DelayedReadWriteStream", "_type_of", []],
    ["cast_to", "static", "common.formats.DelayedReadWriteStream", "_cast_to", [None]],
]


def test_own_host_that_cannot_bind(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, HOST, "btp_CastTo", STEPS)
    own = binding_chain(HOST, "btp_CastTo")
    assert r["wrap"] == r["create"] == r["new"] == r["type_of"] == r["cast_to"] == own


def test_stream_host_that_cannot_bind(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, STREAM, "Seek", STEPS)
    chained = binding_chain(STREAM, "Seek", referenced=True)
    assert chained[0][1] == REFERENCED
    assert r["wrap"] == r["create"] == r["new"] == r["type_of"] == r["cast_to"] == chained
