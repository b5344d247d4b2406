"""Reference leaks of the common types' paths (the measure of test_refleaks: blocks, and under the
debug interpreter the total reference count): stream classes made, used and closed, streams .NET
keeps and hands back, by-reference holders, failed overload groups, dates and field lists."""

import datetime
import io

import pytest

from support import assert_no_leak, failing, host_prefix

C = "Zorvik.Gis.Common."
PREFIX = host_prefix("Common")
STREAM_HOST = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_Formats.WrpCs_DelayedR_41397169"
DBASE = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_Formats.WrpNs_DBase.WrpCs_DBase_C090C332"
STREAM_NAMES = ["System.IO.Stream", "System.IDisposable"]


@pytest.fixture
def env(clr):
    import zorvik.gis.common
    import zorvik.gis.common.formats
    import zorvik.gis.common.formats.dbase
    import zorvik.ravlo
    clr.standin.set_call_logging(False)
    clr.m, clr.f, clr.db, clr.access = (zorvik.gis.common, zorvik.gis.common.formats,
                                        zorvik.gis.common.formats.dbase, zorvik.ravlo.FileAccess)
    yield clr
    clr.standin.set_call_logging(True)
    del clr.m, clr.f, clr.db, clr.access


def test_stream_class_made_used_and_closed(env):
    env.script(STREAM_HOST, "call_000_Create", object_type=C + "Formats.DelayedReadWriteStream",
               assignable=STREAM_NAMES)
    path = env.m.LocalFilePath("a")

    def op():
        s = env.f.DelayedReadWriteStream.create(path, env.access.ReadWrite)
        s.write(b"ab\ncd")
        s.seek(0)
        list(s)
        with s:
            pass
        try:
            s.read()
        except ValueError:
            pass
    assert_no_leak(op)
    assert_no_leak(failing(TypeError, env.f.DelayedReadWriteStream.create, "a", 1))


def test_kept_stream_given_back(env):
    try:
        env.script(PREFIX + "SingleSt_5B58273E", "ctor_000_SingleStreamPath", keep="Stream")
    except TypeError:
        pytest.skip("the stand-in does not model kept Python objects")
    env.script(PREFIX + "SingleSt_5B58273E", "call_000_Open", kept="Stream")
    stream = io.BytesIO(b"x")

    def op():
        p = env.m.SingleStreamPath(stream)
        assert p.open(env.access.Read) is stream
    assert_no_leak(op, [stream])


def test_by_reference_holders(env):
    ext = PREFIX + "Abstract_284729E0"
    env.script(ext, "call_000_CreateOrOpen", object_type="System.IO.FileStream", assignable=STREAM_NAMES)
    env.script(ext, "call_000_CreateOrOpen.out", True)
    arc = env.m.CircularArc()
    env.script(PREFIX + "Circular_390BB588", "call_000_GetNormalizedAngles.out", 0.5)
    points = []

    def op():
        env.m.AbstractPathInternalExtensions.create_or_open(None, [])
        arc.get_normalized_angles([], [None], [1.5])
        arc.linearize(points, 0.1, True, [3])
    assert_no_leak(op, [points])
    assert_no_leak(failing(TypeError, env.m.AbstractPathInternalExtensions.create_or_open, None, [1]))


def test_failed_groups(env):
    env.script(PREFIX + "BinaryCo_5FCB0FB6", "getsa_LittleEndian", object_type=C + "BinaryConverter")
    little = env.m.BinaryConverter.little_endian
    assert_no_leak(failing(TypeError, little.get_bytes, 2 ** 64))
    assert_no_leak(lambda: little.get_bytes(1e300))
    assert_no_leak(failing(TypeError, env.m.Coordinate, 1.0))
    assert_no_leak(failing(TypeError, env.m.Rectangle, None, None))


def test_dates_and_fields(env):
    d = env.tt.gn_wrap(env.db.DBase, env.new("Zorvik.Gis.Common.Formats.DBase.DBase"))
    env.script(DBASE, "call_000_ReadDate", 630822816000000000 | 1 << 62)
    env.script(DBASE, "get_Fields", object_type="Standin.FieldList")
    when = datetime.datetime(2000, 1, 1)

    def op():
        d.write_date(0, 1, when)
        d.read_date(0, 1, True)
        len(d.fields)
    assert_no_leak(op, [when])
