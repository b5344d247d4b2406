"""The stream classes and indexed text readers of zorvik.gis.common.io against the scripted stand-in:
the stream classes as Python streams over .NET (closed state, close, with), made from Python, as
stream results of their run-time type and by their casts; the stream a stream class keeps; the
reader built on a BomStream only; characters of one UTF-16 unit; the split names handed over as
themselves (a str refused); the text index's 32- and 64-bit arguments; the two constructors of the
replaced-stream reader."""

import gc
import io
import sys
import weakref

import pytest

from support import exact, host_prefix, wrapper

IO = "Zorvik.Gis.Common.IO."
PREFIX = host_prefix("Common", "IO")
BOM = PREFIX + "BomStrea_44949BE8"
INDEXABLE = PREFIX + "Indexabl_552C56FF"
TEXT_INDEX = PREFIX + "TextInde_6B2BF617"
REPLACED = PREFIX + "XmlRepla_A0462A32"
READER = PREFIX + "BinaryDa_6A36B528"
STREAMS = ["BomStream", "BufferingReadStream", "EventableStream"]
READERS = ["IndexableStreamReader", "TextIndex", "XmlReplacedStreamReader"]
ONE_UNIT = "string must contain one UTF-16 code unit"
CLOSED = "I/O operation on closed stream"


@pytest.fixture
def m(clr):
    import zorvik.gis.common.io as io_module
    return io_module


wrap = wrapper(IO)


def test_module_and_marks(clr, m):
    from zorvik.gis._wrpgen._interop import _IDisposableWrapper, _StreamWrapper
    assert sorted(k for k in vars(m) if not k.startswith("__")) == sorted(
        ["ByteOrder", "BinaryDataReader", "BinaryDataWriter", "OutputBuffer"] + STREAMS + READERS)
    assert m.__package__ == "zorvik.gis.common" and not hasattr(m, "__path__")
    for name in STREAMS + READERS:
        t = getattr(m, name)
        own = vars(t)
        assert clr.tt.find_registered(IO + name) is t
        assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
        if name in STREAMS:
            assert t.__bases__ == (_StreamWrapper,)
            assert own["_additional_interfaces"] == {_IDisposableWrapper} and "_implicit_interfaces" not in own
        else:
            assert t.__bases__ == (object,)
            if name == "TextIndex":
                assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
            else:
                assert own["_additional_interfaces"] == {_IDisposableWrapper} == own["_implicit_interfaces"]


def test_eventable_stream_has_no_constructor(m):
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        m.EventableStream()


# ---- stream classes as Python streams -----------------------------------------------------------

@pytest.mark.parametrize("name", ["BomStream", "BufferingReadStream"])
def test_a_stream_class_closes_once(clr, m, name):
    s = getattr(m, name)(io.BytesIO(b"abc"))
    assert clr.args("ctor_000_" + name) == ["2:py"]
    assert s.closed is False and s.readable() in (True, False)
    assert s.close() is None and s.closed is True
    assert s.close() is None
    for operation in (lambda: s.read(), lambda: s.write(b"x"), lambda: s.seek(0), lambda: s.tell()):
        with pytest.raises(ValueError, match=exact(CLOSED)):
            operation()
    assert len([c for c in clr.standin.call_log() if c.endswith("SiApiStream.Close")]) == 1


@pytest.mark.parametrize("raises", [False, True])
def test_with_on_a_stream_class_disposes_and_closes(clr, m, raises):
    s = m.BufferingReadStream(None)
    h = clr.tt.handle(s)
    try:
        with s as entered:
            assert entered is s and not s.closed
            if raises:
                raise LookupError("inside")
    except LookupError:
        assert raises
    assert s.closed is True and clr.standin.is_disposed(h)


@pytest.mark.parametrize("value, type_name", [(b"abc", "bytes"), (bytearray(), "bytearray"), ("x", "str"),
                                              (io.StringIO(), "_io.StringIO")])
def test_a_stream_class_refuses_what_is_no_stream(clr, m, value, type_name):
    with pytest.raises(TypeError, match=exact("can't build Stream from '%s'" % type_name)):
        m.BomStream(value)
    assert clr.calls("ctor_000_BomStream") == []


def test_a_stream_class_keeps_the_python_stream_it_wraps(clr, m):
    clr.script(BOM, "ctor_000_BomStream", keep="Stream")
    inner = io.BytesIO(b"\xef\xbb\xbfx")
    base = sys.getrefcount(inner)
    gone = weakref.ref(inner)
    s = m.BomStream(inner)
    assert sys.getrefcount(inner) == base + 1
    del inner
    gc.collect()
    assert gone() is not None
    s.close()  # closing keeps the handle and so what .NET keeps
    gc.collect()
    assert gone() is not None
    del s
    gc.collect()
    assert gone() is None


def test_stream_results_take_their_run_time_class(clr, m):
    from zorvik.gis._wrpgen._interop import _StreamWrapper
    r = wrap(clr, m.BinaryDataReader)
    for run_time, expected in ((IO + "BomStream", m.BomStream), (IO + "EventableStream", m.EventableStream),
                               ("System.IO.FileStream", _StreamWrapper)):
        clr.script(READER, "get_BaseStream", object_type=run_time, kind=1)
        a, b = r.base_stream, r.base_stream
        assert type(a) is expected and a is not b and a.closed is False


def test_stream_class_casts_give_open_instances_of_the_class(clr, m):
    other = wrap(clr, m.TextIndex, IO + "BomStream")
    for cast in (m.BomStream._cast_as, m.BomStream._cast_to):
        r = cast(other)
        assert r.status != 0 and type(r.value) is m.BomStream and r.value.closed is False
    assert m.BomStream._is_assignable(other) is True
    r = m.BomStream(None)._cast_from(other)
    assert (r.status, r.value) == (0, None)


def test_bom_offset(clr, m):
    s = m.BomStream(None)
    clr.script(BOM, "get_BomOffset", 3)
    assert s.bom_offset == 3


# ---- IndexableStreamReader ------------------------------------------------------------------------

def test_indexable_reader_takes_a_bom_stream_only(clr, m):
    m.IndexableStreamReader(m.BomStream(io.BytesIO(b"x")))
    m.IndexableStreamReader(stream=None)
    assert clr.args("ctor_000_IndexableStreamReader") == [IO + "BomStream", "null"]
    for value, type_name in ((io.BytesIO(), "_io.BytesIO"), (m.BufferingReadStream(None), IO.lower() + "BufferingReadStream"),
                             (b"", "bytes")):
        with pytest.raises(TypeError, match=exact("can't build BomStream value from '%s'" % type_name)):
            m.IndexableStreamReader(value)


@pytest.mark.parametrize("name", ["IndexableStreamReader", "XmlReplacedStreamReader"])
def test_symbol_to_replace_illegal_is_one_utf16_unit(clr, m, name):
    r = m.IndexableStreamReader(None) if name == "IndexableStreamReader" else m.XmlReplacedStreamReader(None)
    clr.standin.clear_arg_log()
    r.set_symbol_to_replace_illegal("?")
    r.set_symbol_to_replace_illegal(symbol_to_replace_illegal="\uffff")
    assert clr.args("call_000_SetSymbolToReplaceIllegal") == [IO + name + ", 63", IO + name + ", 65535"]
    for value, message in (("ab", ONE_UNIT), ("", ONE_UNIT), ("\U0001F600", ONE_UNIT),
                           (63, "can't build Char from 'int'"), (None, "can't build Char from 'NoneType'")):
        with pytest.raises(TypeError, match=exact(message)):
            r.set_symbol_to_replace_illegal(value)
    assert len(clr.args("call_000_SetSymbolToReplaceIllegal")) == 2


def test_split_settings_hand_the_sequence_over(clr, m):
    import zorvik.gis.common.formats.xml as xml
    r = m.IndexableStreamReader(None)
    clr.standin.clear_arg_log()
    r.set_split_settings([])
    r.set_split_settings((xml.XmlName("a"),))
    r.set_split_settings(words=None)
    assert clr.args("call_000_SetSplitSettings") == [IO + "IndexableStreamReader, " + k
                                                     for k in ("2:py", "3:py", "0:null")]
    for value, type_name in (("ab", "str"), (b"ab", "bytes"), (5, "int")):
        with pytest.raises(TypeError, match=exact("can't build Array value from '%s'" % type_name)):
            r.set_split_settings(value)
    assert len(clr.args("call_000_SetSplitSettings")) == 3


def test_offsets_of_the_indexable_reader(clr, m):
    from zorvik.gis._wrpgen import _generic
    r = m.IndexableStreamReader(None)
    assert r.offsets_pos is None
    clr.script(INDEXABLE, "get_OffsetsPos", object_type="System.Collections.Generic.List`1[System.Int64]")
    assert type(r.offsets_pos) is _generic._IReadOnlyListWrapper_E7C32114
    # a Python sequence .NET was given and keeps comes back as itself
    clr.script(INDEXABLE, "call_000_SetSplitSettings", keep=("Words", 1))
    clr.script(INDEXABLE, "get_OffsetsPos", kept="Words")
    words = [10, 20]
    base = sys.getrefcount(words)
    r.set_split_settings(words)
    assert r.offsets_pos is words
    del r
    gc.collect()
    assert sys.getrefcount(words) == base


# ---- TextIndex ----------------------------------------------------------------------------------

def test_text_index(clr, m):
    t = m.TextIndex(io.BytesIO(b"a\nb\n"), buffer_size=64)
    assert clr.args("ctor_000_TextIndex") == ["2:py, 64"]
    clr.script(TEXT_INDEX, "call_000_ReadLine", "a\U0001F600")
    clr.script(TEXT_INDEX, "get_EndOfStream", False)
    assert t.read_line() == "a\U0001F600" and t.end_of_stream is False
    t.position = 2 ** 63 - 1
    assert t.position == 2 ** 63 - 1
    t.position = -1
    assert clr.args("set_Position") == [IO + "TextIndex, 9223372036854775807", IO + "TextIndex, -1"]


@pytest.mark.parametrize("call, error, pattern", [
    (lambda m, t: m.TextIndex(None, 2 ** 31), OverflowError, exact("value '2147483648' is out of the INT32 range")),
    (lambda m, t: m.TextIndex(b"", 1), TypeError, exact("can't build Stream from 'bytes'")),
    (lambda m, t: setattr(t, "position", 2 ** 63), OverflowError, None),
    (lambda m, t: setattr(t, "position", 1.0), TypeError, exact("integer argument expected, got 'float'")),
    (lambda m, t: setattr(t, "position", True), TypeError, exact("integer argument expected, got 'bool'")),
    (lambda m, t: delattr(t, "position"), ValueError, exact("elements removing not supported")),
])
def test_text_index_refusals(clr, m, call, error, pattern):
    t = m.TextIndex(None, 1)
    with pytest.raises(error, match=pattern):
        call(m, t)
    assert clr.calls("set_Position") == []


# ---- XmlReplacedStreamReader ----------------------------------------------------------------------

def test_replaced_stream_reader_constructors(clr, m):
    m.XmlReplacedStreamReader(io.BytesIO())
    m.XmlReplacedStreamReader(None, "windows-1252", True)
    m.XmlReplacedStreamReader(stream=None, encoding=None, detect_encoding_from_byte_order_marks=False)
    assert clr.args("ctor_000_XmlReplacedStreamReader") == ["2:py"]
    assert clr.args("ctor_001_XmlReplacedStreamReader") == ['0:null, "windows-1252", 1', "0:null, null, 0"]
    with pytest.raises(TypeError) as e:
        m.XmlReplacedStreamReader(None, 5, True)
    assert e.value.args[0] == ["function takes at most 1 argument (3 given)", "can't build String from 'int'"]


@pytest.mark.parametrize("name", ["IndexableStreamReader", "XmlReplacedStreamReader"])
def test_readers_dispose_in_with(clr, m, name):
    r = getattr(m, name)(None)
    h = clr.tt.handle(r)
    with pytest.raises(KeyError):
        with r:
            raise KeyError("inside")
    assert clr.standin.is_disposed(h)
    r.set_symbol_to_replace_illegal("?")  # the handle stays
