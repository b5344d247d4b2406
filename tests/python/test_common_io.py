"""The binary data reader and writer and the output buffer of zorvik.gis.common.io against the
scripted stand-in: the factories over Python and .NET streams (the stream .NET keeps comes back as
itself and is let go with the reader), the reads at every width, the selection among the writer's
overloads at each integer and float32/double boundary, the output buffer's overloads and byte
views, the byte-order enumeration and the context managers."""

import array
import gc
import io
import struct
import sys
import weakref

import pytest

from support import NO_CONSTRUCTOR, exact, host_prefix, wrapper

MODULE = "zorvik.gis.common.io"
IO = "Zorvik.Gis.Common.IO."
PREFIX = host_prefix("Common", "IO")
READER = PREFIX + "BinaryDa_6A36B528"
WRITER = PREFIX + "BinaryDa_38796D23"
BUFFER = PREFIX + "OutputBu_BFA82FE0"
F32_MAX = struct.unpack("<f", b"\xff\xff\x7f\x7f")[0]


@pytest.fixture
def m(clr):
    import zorvik.gis.common.io as io_module
    return io_module


wrap = wrapper(IO)


def own_calls(clr, host):
    return [c.rsplit(".", 1)[1] for c in clr.standin.call_log() if c.startswith(host + ".")]


def test_marks_of_the_binary_types(clr, m):
    from zorvik.gis._wrpgen._interop import _IDisposableWrapper
    for name in ("BinaryDataReader", "BinaryDataWriter", "OutputBuffer"):
        t = getattr(m, name)
        own = vars(t)
        assert t.__module__ == MODULE and clr.tt.find_registered(IO + name) is t
        assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
        if name == "OutputBuffer":
            assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
        else:
            assert own["_additional_interfaces"] == {_IDisposableWrapper} == own["_implicit_interfaces"]
    assert [(e.name, e.value) for e in m.ByteOrder] == [("LITTLE_ENDIAN", 0), ("BIG_ENDIAN", 1)]
    assert m.ByteOrder(1) is m.ByteOrder.BIG_ENDIAN
    assert vars(m.ByteOrder)["_zorvik_clr_castable_obj"] is Ellipsis


@pytest.mark.parametrize("name", ["BinaryDataReader", "BinaryDataWriter"])
def test_readers_and_writers_come_from_factories_only(m, name):
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        getattr(m, name)()


# ---- factories ----------------------------------------------------------------------------------

@pytest.mark.parametrize("call, delegate, logged", [
    (lambda m, s: m.BinaryDataReader.little_endian(s, False), "call_000_LittleEndian", "2:py, 0"),
    (lambda m, s: m.BinaryDataReader.big_endian(input=s, leave_open=True), "call_000_BigEndian", "2:py, 1"),
    (lambda m, s: m.BinaryDataReader.create(m.ByteOrder.BIG_ENDIAN, s, False), "call_000_Create", "1, 2:py, 0"),
    (lambda m, s: m.BinaryDataReader.create(m.ByteOrder.LITTLE_ENDIAN, None, True), "call_000_Create",
     "0, 0:null, 1"),
])
def test_reader_factories(clr, m, call, delegate, logged):
    assert call(m, io.BytesIO(b"\x01")) is None  # a null result
    clr.script(READER, delegate, object_type=IO + "BinaryDataReader")
    r = call(m, io.BytesIO(b"\x01"))
    assert type(r) is m.BinaryDataReader
    assert clr.args(delegate) == [logged] * 2


@pytest.mark.parametrize("args, message", [
    ((0, None, False), "can't build ByteOrder value from 'int'"),
    ((None, None, False), "can't build ByteOrder value from 'NoneType'"),
    (("BIG_ENDIAN", None, False), "can't build ByteOrder value from 'str'"),
    (("order", b"\x01", False), "can't build Stream from 'bytes'"),
    (("order", bytearray(b"\x01"), False), "can't build Stream from 'bytearray'"),
    (("order", io.StringIO("x"), False), "can't build Stream from '_io.StringIO'"),
    (("order", None, 0), "can't build bool from 'int'"),
])
def test_reader_factory_refusals(clr, m, args, message):
    args = tuple(m.ByteOrder.LITTLE_ENDIAN if a == "order" else a for a in args)
    with pytest.raises(TypeError, match=exact(message)):
        m.BinaryDataReader.create(*args)
    assert own_calls(clr, READER) == []


def test_writer_factories(clr, m):
    clr.script(WRITER, "call_000_BigEndian", object_type=IO + "BinaryDataWriter")
    w = m.BinaryDataWriter.big_endian(output=io.BytesIO(), leave_open=False)
    assert type(w) is m.BinaryDataWriter and m.BinaryDataWriter.little_endian(None, True) is None
    assert clr.args("call_000_BigEndian") == ["2:py, 0"] and clr.args("call_000_LittleEndian") == ["0:null, 1"]
    with pytest.raises(TypeError, match=exact("can't build Stream from 'bytes'")):
        m.BinaryDataWriter.little_endian(b"", True)


# ---- the stream .NET keeps ----------------------------------------------------------------------

@pytest.mark.parametrize("kind", ["BinaryDataReader", "BinaryDataWriter"])
def test_the_kept_stream_comes_back_as_itself_and_goes_with_its_owner(clr, m, kind):
    host = READER if kind == "BinaryDataReader" else WRITER
    clr.script(host, "call_000_LittleEndian", object_type=IO + kind, keep="BaseStream")
    clr.script(host, "get_BaseStream", kept="BaseStream")
    stream = io.BytesIO(b"abc")
    base = sys.getrefcount(stream)
    owner = getattr(m, kind).little_endian(stream, True)
    assert sys.getrefcount(stream) == base + 1  # .NET's own reference
    gone = weakref.ref(stream)
    del stream
    gc.collect()
    got = owner.base_stream
    assert got is gone() and got.read() == b"abc" and owner.base_stream is got
    del got
    del owner
    gc.collect()
    assert gone() is None


def test_base_stream_of_net_streams(clr, m):
    from zorvik.gis._wrpgen._interop import _StreamWrapper
    r = wrap(clr, m.BinaryDataReader)
    assert r.base_stream is None
    clr.script(READER, "get_BaseStream", object_type="System.IO.MemoryStream", kind=1)
    a, b = r.base_stream, r.base_stream
    assert type(a) is _StreamWrapper and a is not b and not a.closed


# ---- reads --------------------------------------------------------------------------------------

@pytest.mark.parametrize("method, delegate, answer, expected", [
    ("read_byte", "call_000_ReadByte", 255, 255),
    ("read_s_byte", "call_000_ReadSByte", -128, -128),
    ("read_int16", "call_000_ReadInt16", -32768, -32768),
    ("read_u_int16", "call_000_ReadUInt16", 65535, 65535),
    ("read_int32", "call_000_ReadInt32", -2 ** 31, -2 ** 31),
    ("read_u_int32", "call_000_ReadUInt32", 2 ** 32 - 1, 2 ** 32 - 1),
    ("read_int64", "call_000_ReadInt64", -2 ** 63, -2 ** 63),
    ("read_u_int64", "call_000_ReadUInt64", 2 ** 64 - 1, 2 ** 64 - 1),
    ("read_single", "call_000_ReadSingle", 0.1, struct.unpack("<f", struct.pack("<f", 0.1))[0]),
    ("read_double", "call_000_ReadDouble", 0.1, 0.1),
])
def test_reads_at_their_width(clr, m, method, delegate, answer, expected):
    r = wrap(clr, m.BinaryDataReader)
    clr.script(READER, delegate, answer)
    got = getattr(r, method)()
    assert got == expected and type(got) is type(expected)


def test_reader_properties_and_failures(clr, m):
    r = wrap(clr, m.BinaryDataReader)
    clr.script(READER, "get_IsLittleEndian", True)
    assert r.is_little_endian is True
    clr.script(READER, "call_000_ReadInt32", 0, throw_after=("System.IO.EndOfStreamException", "end"))
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.IO.EndOfStreamException): end")):
        r.read_int32()


# ---- the writer's overloads ---------------------------------------------------------------------

@pytest.mark.parametrize("value, overload, logged", [
    (True, 1, "1"), (False, 1, "0"),
    (5, 0, "5"), (-128, 0, "-128"), (127, 0, "127"),
    (128, 2, "128"), (-129, 2, "-129"), (200, 2, "200"), (32767, 2, "32767"),
    (32768, 3, "32768"), (70000, 3, "70000"), (-2 ** 31, 3, "-2147483648"),
    (2 ** 31, 4, "2147483648"), (2 ** 40, 4, "1099511627776"), (2 ** 63 - 1, 4, "9223372036854775807"),
    (-2 ** 63, 4, "-9223372036854775808"),
    # past int64 the float32 overload comes first and takes the nearest single
    (2 ** 63, 5, "9223372036854775808"), (2 ** 64 - 1, 5, "18446744073709551616"),
    (1.5, 5, "1.5"), (F32_MAX, 5, "3.4028234663852886e+38"), (float("inf"), 5, "inf"),
    # beyond the float32 range the single conversion fails and the double overload is reached
    (1e39, 6, "1e+39"), (-1e39, 6, "-1e+39"), (3.5e38, 6, "3.5e+38"),
])
def test_write_selects_by_declaration_order(clr, m, value, overload, logged):
    w = wrap(clr, m.BinaryDataWriter)
    clr.standin.clear_log()
    clr.standin.clear_arg_log()
    assert w.write(value) is None
    delegate = "call_%03d_Write" % overload
    assert own_calls(clr, WRITER) == [delegate]
    assert clr.args(delegate) == [IO + "BinaryDataWriter, " + logged]


def test_write_refusals_list_all_eleven_overloads(clr, m):
    w = wrap(clr, m.BinaryDataWriter)
    clr.standin.clear_log()
    with pytest.raises(TypeError) as e:
        w.write("5")
    integer, numeric = "integer argument expected, got 'str'", "numeric argument expected, got 'str'"
    assert e.value.args[0] == [integer, "can't build bool from 'str'"] + [integer] * 3 + [numeric] * 2 + [integer] * 4
    for value in (2 ** 64, -2 ** 63 - 1, None):
        with pytest.raises(TypeError) as e:
            w.write(value)
        assert len(e.value.args[0]) == 11
    with pytest.raises(TypeError):
        w.write(1, 2)
    assert own_calls(clr, WRITER) == []
    w.write(value=7)
    assert own_calls(clr, WRITER) == ["call_000_Write"]


@pytest.mark.parametrize("kind", ["BinaryDataReader", "BinaryDataWriter"])
@pytest.mark.parametrize("raises", [False, True])
def test_with_disposes_once_and_keeps_the_handle(clr, m, kind, raises):
    obj = wrap(clr, getattr(m, kind))
    h = clr.tt.handle(obj)
    try:
        with obj as entered:
            assert entered is obj
            if raises:
                raise LookupError("inside")
    except LookupError:
        assert raises
    assert clr.standin.is_disposed(h) and clr.tt.handle(obj) == h
    assert len([c for c in clr.standin.call_log() if c.endswith(".Dispose")]) == 1


# ---- the output buffer --------------------------------------------------------------------------

def test_output_buffer_constructor(clr, m):
    b = m.OutputBuffer(initial_size=16)
    assert clr.args("ctor_000_OutputBuffer") == ["16"]
    clr.script(BUFFER, "get_Size", 16)
    assert b.size == 16
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        m.OutputBuffer(2 ** 31)
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'float'")):
        m.OutputBuffer(1.0)


@pytest.mark.parametrize("args, kw, overload, logged", [
    ((0, 7, True), {}, 0, "0, 7, 1"),                       # an int goes to the double overload
    ((1, 2 ** 64 - 1, False), {}, 0, "1, 18446744073709551616, 0"),
    ((2, 0.5, False), {}, 0, "2, 0.5, 0"),
    ((4, b"ab"), {}, 2, "4, bytes[2]:6162"),
    ((4,), {"bytes": None}, 2, "4, null"),
    ((0, bytearray(b"\x00\xff")), {}, 2, "0, bytes[2]:00ff"),
    ((0, memoryview(b"xyz")[1:]), {}, 2, "0, bytes[2]:797a"),
    ((0, array.array("h", [1, -1])), {}, 2, "0, bytes[4]:0100ffff"),
])
def test_set_value_at_selection(clr, m, args, kw, overload, logged):
    b = m.OutputBuffer(8)
    clr.standin.clear_arg_log()
    b.set_value_at(*args, **kw)
    delegate = "call_%03d_SetValueAt" % overload
    assert clr.args(delegate) == [IO + "OutputBuffer, " + logged]
    assert clr.calls("call_001_SetValueAt") == []


def test_set_value_at_refusals(clr, m):
    b = m.OutputBuffer(8)
    with pytest.raises(TypeError) as e:
        b.set_value_at(0, memoryview(b"abcd")[::2])
    assert e.value.args[0] == ["numeric argument expected, got 'memoryview'",
                               "integer argument expected, got 'memoryview'", "can't get internal buffer"]
    with pytest.raises(TypeError) as e:
        b.set_value_at(0, "ab")
    assert e.value.args[0][2] == "can't build byte[] from 'str'"
    assert not any(c.endswith("SetValueAt") for c in clr.standin.call_log())


def test_output_buffer_to_streams(clr, m):
    b = m.OutputBuffer(8)
    clr.standin.clear_arg_log()
    b.write_to_stream(io.BytesIO())
    b.write_to_stream(stream=None)
    b.reset_and_grow()
    b.reset_and_fix_size(size_limit=4)
    assert clr.args("call_000_WriteToStream") == [IO + "OutputBuffer, 2:py", IO + "OutputBuffer, 0:null"]
    assert clr.args("call_000_ResetAndFixSize") == [IO + "OutputBuffer, 4"]
    for bad in (b"x", "x", 5):
        with pytest.raises(TypeError, match=exact("can't build Stream from '%s'" % type(bad).__name__)):
            b.write_to_stream(bad)
