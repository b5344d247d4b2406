"""The XML reader helpers of zorvik.gis.common.formats.xml against the scripted stand-in: the module
and its marks, the types without a constructor, the static classes' stubs, the reader built on a
stream, the XmlName converter, the two overloads of XmlIndex2.build (a null split name, a list
handed over as itself, the group's message list), the read-only list of offsets, and the
context manager."""

import gc
import io
import sys
import weakref

import pytest

from support import NO_CONSTRUCTOR, exact, host_prefix, wrapper

MODULE = "zorvik.gis.common.formats.xml"
NS = "Zorvik.Gis.Common.Formats.Xml."
PREFIX = host_prefix("Common", "Formats", "Xml")
TRACKING = PREFIX + "Tracking_82DAFC27"
INDEX2 = PREFIX + "XmlIndex_D4268266"
NAME = PREFIX + "XmlName_7781FAA9"
QUALIFIED = PREFIX + "XmlQuali_3D17B513"
TYPES = ["PurifyingXmlReader", "TrackingXmlReader", "XmlIndex", "XmlIndex2", "XmlName", "XmlNamespacesBuilder",
         "XmlQualifiedNamespace", "XmlReaderExtensions"]
DISPOSABLE = TYPES[:4]
STATIC = ["XmlNamespacesBuilder", "XmlReaderExtensions"]
ONE_UNIT = "string must contain one UTF-16 code unit"


@pytest.fixture
def m(clr):
    import zorvik.gis.common.formats.xml as xml
    return xml


wrap = wrapper(NS)


def test_module_types_and_marks(clr, m):
    from zorvik.gis._wrpgen._interop import _IDisposableWrapper
    assert sorted(k for k in vars(m) if not k.startswith("__")) == TYPES
    assert m.__package__ == "zorvik.gis.common.formats" and not hasattr(m, "__path__")
    for name in TYPES:
        t = getattr(m, name)
        own = vars(t)
        assert t.__module__ == MODULE and t.__bases__ == (object,)
        assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
        assert clr.tt.find_registered(NS + name) is t
        if name in DISPOSABLE:
            assert own["_additional_interfaces"] == {_IDisposableWrapper} == own["_implicit_interfaces"]
            assert list(own)[:0] == [] and "__enter__" in own and "__exit__" in own
        else:
            assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
            assert "__enter__" not in own


@pytest.mark.parametrize("name", ["PurifyingXmlReader", "XmlIndex"] + STATIC)
def test_types_without_a_constructor(m, name):
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        getattr(m, name)()


@pytest.mark.parametrize("name", STATIC)
def test_static_classes_answer_casts_without_net(clr, m, name):
    t = getattr(m, name)
    name_object = wrap(clr, m.XmlName)
    clr.standin.clear_log()
    for r in (t._cast_to(None), t._cast_to(name_object), t._cast_as(name_object)):
        assert (r.status, r.value) == (0, None)
    assert t._is_assignable(name_object) is False
    with pytest.raises(TypeError, match=exact("cannot convert from  'int' to '%s.%s'" % (MODULE, name))):
        t._reinterpret_obj(5)
    assert clr.standin.call_log() == []
    assert type(t._type_of()).__name__ == "Type"


def test_qualified_namespace_takes_no_arguments(clr, m):
    q = m.XmlQualifiedNamespace()
    assert clr.calls("ctor_000_XmlQualifiedNamespace")
    for args, kw in (((1,), {}), ((), {"prefix": "p"})):
        with pytest.raises(TypeError):
            m.XmlQualifiedNamespace(*args, **kw)
    clr.standin.clear_arg_log()
    q.prefix = "gml"
    q.uri = None
    assert clr.args("set_Prefix") == ['%sXmlQualifiedNamespace, "gml"' % NS]
    assert clr.args("set_Uri") == ["%sXmlQualifiedNamespace, null" % NS]
    assert q.prefix == "gml"
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        q.uri = 5
    for attr in ("prefix", "uri"):
        with pytest.raises((TypeError, AttributeError, ValueError)):
            delattr(q, attr)
    assert len(clr.args("set_Prefix")) == 1 and len(clr.args("set_Uri")) == 1


def test_xml_name_takes_text_or_none(clr, m):
    clr.standin.clear_arg_log()
    n = m.XmlName("Placemark")
    m.XmlName(local_name=None)
    assert clr.args("ctor_000_XmlName") == ['"Placemark"', "null"]
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        m.XmlName(5)
    clr.script(NAME, "call_000_EqualsName", True)
    clr.script(NAME, "get_LocalName", "Placemark")
    assert n.equals_name("Placemark") is True and n.local_name == "Placemark"
    assert clr.args("call_000_EqualsName") == ['%sXmlName, "Placemark"' % NS]


def test_tracking_reader_over_a_python_stream(clr, m):
    clr.standin.clear_arg_log()
    r = m.TrackingXmlReader(io.BytesIO(b"<a/>"), True)
    m.TrackingXmlReader(stream=None, dispose_stream=False)
    args = clr.args("ctor_000_TrackingXmlReader")
    assert args[1] == "0:null, 0" and args[0].endswith(", 1")
    for bad, message in ((1, "can't build bool from 'int'"), (None, "can't build bool from 'NoneType'")):
        with pytest.raises(TypeError, match=exact(message)):
            m.TrackingXmlReader(None, bad)
    with pytest.raises(TypeError, match=exact("can't build Stream from 'bytes'")):
        m.TrackingXmlReader(b"<a/>", True)
    clr.script(TRACKING, "call_000_HasLineInfo", True)
    clr.script(TRACKING, "get_FileOffset", 2 ** 40)
    clr.script(TRACKING, "get_LineNumber", 3)
    clr.script(TRACKING, "get_LinePosition", -1)
    assert (r.has_line_info(), r.file_offset, r.line_number, r.line_position) == (True, 2 ** 40, 3, -1)


@pytest.mark.parametrize("raises", [False, True])
def test_with_disposes_the_reader(clr, m, raises):
    r = m.TrackingXmlReader(None, False)
    h = clr.tt.handle(r)
    try:
        with r as entered:
            assert entered is r
            if raises:
                raise KeyError("inside")
    except KeyError:
        assert raises
    assert [c for c in clr.standin.call_log() if c.endswith(".Dispose")]
    if h is not None:
        assert clr.standin.is_disposed(h)
    r.has_line_info()  # the handle stays


def test_build_with_a_null_split_name_takes_the_first_overload(clr, m):
    x = m.XmlIndex2(None)
    root = m.XmlName("r")
    clr.standin.clear_arg_log()
    assert x.build(root, None, "?") is None
    assert x.build(root_name=None, split_name=m.XmlName("s"), symbol_to_replace_illegal="\u00e9") is None
    assert clr.args("call_000_Build") == [NS + "XmlIndex2, %sXmlName, null, 63" % NS,
                                          NS + "XmlIndex2, null, %sXmlName, 233" % NS]
    assert clr.args("call_001_Build") == []


def test_build_with_a_sequence_of_names_hands_it_over(clr, m):
    x = m.XmlIndex2(None)
    names = [m.XmlName("a"), m.XmlName("b")]
    clr.standin.clear_arg_log()
    x.build(None, names, "_")
    x.build(None, tuple(names), "_")
    assert clr.args("call_000_Build") == []
    logged = clr.args("call_001_Build")
    assert [e.split(", ")[2] for e in logged] == ["2:py", "3:py"]
    assert [e.split(", ")[3] for e in logged] == ["95", "95"]


@pytest.mark.parametrize("symbol", ["", "ab", "\U0001F600"])
def test_build_refuses_a_symbol_of_other_than_one_unit_in_both_overloads(clr, m, symbol):
    x = m.XmlIndex2(None)
    clr.standin.clear_log()
    with pytest.raises(TypeError) as e:
        x.build(None, None, symbol)
    assert e.value.args[0] == [ONE_UNIT, ONE_UNIT]
    assert not clr.calls("call_000_Build") and not clr.calls("call_001_Build")


def test_build_refuses_what_is_neither_a_name_nor_an_array(clr, m):
    x = m.XmlIndex2(None)
    with pytest.raises(TypeError) as e:
        x.build(None, 5, "?")
    assert e.value.args[0] == ["can't build XmlName value from 'int'", "can't build Array value from 'int'"]


def test_offsets_as_a_read_only_list_of_int64(clr, m):
    from zorvik.gis._wrpgen import _generic
    x = m.XmlIndex2(None)
    assert x.offsets_pos is None
    clr.script(INDEX2, "get_OffsetsPos", object_type="System.Collections.Generic.List`1[System.Int64]")
    clr.script(INDEX2, "get_Count", 7)
    offsets = x.offsets_pos
    assert type(offsets) is _generic._IReadOnlyListWrapper_E7C32114
    assert x.count == 7


def test_objects_the_index_keeps_come_back_as_themselves(clr, m):
    # .NET keeps the stream it indexes and, here, the list of split names it was given
    clr.script(INDEX2, "ctor_000_XmlIndex2", keep="Stream")
    clr.script(INDEX2, "call_001_Build", keep=("Offsets", 2))
    clr.script(INDEX2, "get_OffsetsPos", kept="Offsets")
    stream, names = io.BytesIO(b"<a/>"), [m.XmlName("a")]
    bases = sys.getrefcount(stream), sys.getrefcount(names)
    x = m.XmlIndex2(stream)
    x.build(None, names, "?")
    assert (sys.getrefcount(stream), sys.getrefcount(names)) == (bases[0] + 1, bases[1] + 1)
    got = x.offsets_pos
    assert got is names and sys.getrefcount(names) == bases[1] + 2
    del got, x
    gc.collect()
    assert (sys.getrefcount(stream), sys.getrefcount(names)) == bases


def test_the_reader_keeps_its_stream_until_it_is_released(clr, m):
    clr.script(TRACKING, "ctor_000_TrackingXmlReader", keep="Stream")
    stream = io.BytesIO(b"<a/>")
    base = sys.getrefcount(stream)
    r = m.TrackingXmlReader(stream, False)
    assert sys.getrefcount(stream) == base + 1
    gone = weakref.ref(stream)
    del stream
    gc.collect()
    with r:  # disposing keeps the handle, and so what .NET keeps
        pass
    assert gone() is not None
    del r
    gc.collect()
    assert gone() is None
