"""Reference leaks on the paths of the common WKT, XML and IO types (the measure of
test_refleaks.py: blocks, the watched objects' counts and, under the debug interpreter, the total):
the unbounded indexer and iteration of a composite, the by-reference holders, sequences handed to
.NET as themselves, Python streams .NET keeps and gives back, stream results of their run-time
class, the overload groups that fail in every overload, and byte views."""

import io

import pytest

from support import assert_no_leak, failing

WKT = "Zorvik.Gis.Common.Formats.Wkt."
IO = "Zorvik.Gis.Common.IO."
WKT_PREFIX = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_Formats.WrpNs_Wkt.WrpCs_"
IO_PREFIX = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_IO.WrpCs_"
VALUE = WKT_PREFIX + "WktValue_C3A04634"
COMPOSITE = WKT_PREFIX + "WktCompo_F613816D"
READER = IO_PREFIX + "BinaryDa_6A36B528"
INDEXABLE = IO_PREFIX + "Indexabl_552C56FF"
INDEX2 = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_Formats.WrpNs_Xml.WrpCs_XmlIndex_D4268266"


@pytest.fixture
def wkt(env):
    import zorvik.gis.common.formats.wkt as m
    kids = [env.new(WKT + "WktNumber"), None, env.new(WKT + "WktString")]
    env.script(VALUE, "call_000_Create", object_type=WKT + "WktCompositeValue", items=kids)
    for k in kids:
        if k is not None:
            env.standin.release(k)
    return m


@pytest.fixture
def cio(env):
    import zorvik.gis.common.io as m
    return m


def test_composite_reads(env, wkt):
    c = wkt.WktValue.create("X[]")
    for op in (lambda: c[0], lambda: c[1], lambda: c[0:3], lambda: c[1:], lambda: list(c),
               failing(IndexError, lambda: c[-1]), failing(OverflowError, lambda: c[2 ** 31]),
               failing(TypeError, lambda: c[1.0]), failing(RuntimeError, lambda: c[0:4])):
        assert_no_leak(op)


def test_composite_holders(env, wkt):
    c = wkt.WktValue.create("X[]")
    env.script(COMPOSITE, "call_000_TryGetCompositeValue", True)
    env.script(COMPOSITE, "call_000_TryGetCompositeValue.out", object_type=WKT + "WktCompositeValue")
    env.script(COMPOSITE, "call_000_TryGetDouble.out", 2.5)
    kept = ["kept"]
    assert_no_leak(lambda: c.try_get_composite_value("UNIT", []))
    assert_no_leak(lambda: c.try_get_composite_value("UNIT", [None, kept]), watch=[kept])
    assert_no_leak(lambda: c.try_get_double(0, [1.0]))
    assert_no_leak(failing(TypeError, lambda: c.try_get_composite_value("UNIT", [5])))
    env.script(COMPOSITE, "call_000_TryGetCompositeValue", True, throw_after=("System.Exception", "late"))
    assert_no_leak(failing(RuntimeError, lambda: c.try_get_composite_value("UNIT", [])))


def test_sequences_handed_over(env, wkt):
    import zorvik.gis.common.formats.xml as xml
    c = wkt.WktValue.create("X[]")
    names = ["UNIT", "ANGLEUNIT"]
    assert_no_leak(lambda: c.get_composite_value(names), watch=[names])
    assert_no_leak(failing(TypeError, lambda: c.get_composite_value("UNIT")))
    x = xml.XmlIndex2(None)
    split = [xml.XmlName("a")]
    assert_no_leak(lambda: x.build(None, split, "?"), watch=[split])
    assert_no_leak(failing(TypeError, lambda: x.build(None, None, "ab")))


def test_kept_streams_and_sequences(env, cio):
    env.script(READER, "call_000_LittleEndian", object_type=IO + "BinaryDataReader", keep="BaseStream")
    env.script(READER, "get_BaseStream", kept="BaseStream")
    stream = io.BytesIO(b"abc")

    def reader_round_trip():
        r = cio.BinaryDataReader.little_endian(stream, True)
        assert r.base_stream is stream

    assert_no_leak(reader_round_trip, watch=[stream])
    env.script(INDEXABLE, "call_000_SetSplitSettings", keep=("Words", 1))
    env.script(INDEXABLE, "get_OffsetsPos", kept="Words")
    words = [1, 2]

    def offsets_round_trip():
        r = cio.IndexableStreamReader(None)
        r.set_split_settings(words)
        assert r.offsets_pos is words

    assert_no_leak(offsets_round_trip, watch=[words])
    import zorvik.gis.common.formats.xml as xml
    env.script(INDEX2, "ctor_000_XmlIndex2", keep="Stream")
    assert_no_leak(lambda: xml.XmlIndex2(stream), watch=[stream])


def test_streams(env, cio):
    r = env.tt.gn_wrap(cio.BinaryDataReader, env.new(IO + "BinaryDataReader"))
    env.script(READER, "get_BaseStream", object_type=IO + "BomStream", kind=1)
    assert_no_leak(lambda: r.base_stream)
    inner = io.BytesIO(b"x")

    def open_and_close():
        s = cio.BomStream(inner)
        s.close()
        s.close()

    assert_no_leak(open_and_close, watch=[inner])
    assert_no_leak(failing(TypeError, lambda: cio.IndexableStreamReader(inner)), watch=[inner])


def test_groups_failing_in_every_overload(env, cio):
    w = env.tt.gn_wrap(cio.BinaryDataWriter, env.new(IO + "BinaryDataWriter"))
    b = cio.OutputBuffer(8)
    data = bytearray(b"abcd")
    for op in (failing(TypeError, w.write, "5"), failing(TypeError, w.write, 2 ** 64), lambda: w.write(1e39),
               lambda: b.set_value_at(0, data), failing(TypeError, b.set_value_at, 0, memoryview(data)[::2])):
        assert_no_leak(op, watch=[data])
