"""The path types of zorvik.gis.common against the scripted stand-in: the path converter (no text,
no foreign path unless .NET assigns it), the keywords that differ between the path classes,
results typed as declared, directory listings, stream results, the by-reference flag of
create_or_open, the stream that a SingleStreamPath is built on, and GlobOptions' character and
flag properties."""

import gc
import io
import sys
import weakref

import pytest

from support import NOT_A_LIST, exact, host_prefix, wrapper

C = "Zorvik.Gis.Common."
PREFIX = host_prefix("Common")
API = PREFIX + "Abstract_D28DD3C5"
LOCAL = PREFIX + "LocalFil_36462617"
SINGLE = PREFIX + "SingleSt_5B58273E"
EXTENSIONS = PREFIX + "Abstract_284729E0"
GLOB = PREFIX + "GlobOpti_DE581EAE"
NO_PATH = "can't build AbstractPathInternal value from '%s'"


@pytest.fixture
def m(clr):
    import zorvik.gis.common
    return zorvik.gis.common


@pytest.fixture
def access():
    import zorvik.ravlo
    return zorvik.ravlo.FileAccess


wrap = wrapper(C)


def paths(clr, m):
    """One object of each path class, with the interop type of its host."""
    return [(wrap(clr, m.AbstractPathInternal), API), (m.LocalFilePath("a"), LOCAL),
            (m.SingleStreamPath(None), SINGLE)]


def test_local_file_path_takes_text(clr, m):
    clr.standin.clear_arg_log()
    m.LocalFilePath("a/b")
    m.LocalFilePath(path=None)
    assert clr.args("ctor_000_LocalFilePath") == ['"a/b"', "null"]
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        m.LocalFilePath(1)


@pytest.mark.parametrize("value, type_name", [
    ("a.dbf", "str"), (b"a.dbf", "bytes"), (("x",), "tuple"), ("coordinate", "zorvik.gis.common.Coordinate"),
])
def test_the_path_converter_takes_no_text(clr, m, value, type_name):
    if value == "coordinate":
        value = m.Coordinate()
    clr.standin.clear_log()
    with pytest.raises(TypeError, match=exact(NO_PATH % type_name)):
        m.AbstractPathInternalExtensions.create_or_open(value, [])
    assert clr.calls("call_000_CreateOrOpen") == []


def test_a_foreign_path_only_when_net_assigns_it(clr, m):
    other = wrap(clr, clr.gis.AbstractPath, "Zorvik.Gis.AbstractPath")
    with pytest.raises(TypeError, match=exact(NO_PATH % "zorvik.gis.AbstractPath")):
        m.AbstractPathInternalExtensions.create_or_open(other, [])
    assignable = wrap(clr, clr.gis.AbstractPath, "Zorvik.Gis.AbstractPath", assignable=[C + "AbstractPathInternal"])
    clr.standin.clear_arg_log()
    m.AbstractPathInternalExtensions.create_or_open(assignable, [])
    assert clr.args("call_000_CreateOrOpen") == ["Zorvik.Gis.AbstractPath, 0"]


@pytest.mark.parametrize("index, member, keyword", [
    (0, "combine", "path"), (1, "combine", "filename"), (2, "combine", "path"),
    (0, "with_location", "path"), (1, "with_location", "new_location"), (2, "with_location", "path"),
    (0, "with_extension", "new_extension"), (1, "with_extension", "new_extension"),
])
def test_keywords_differ_between_the_path_classes(clr, m, index, member, keyword):
    obj, interop = paths(clr, m)[index]
    delegate = "call_000_" + "".join(p.capitalize() for p in member.split("_"))
    clr.script(interop, delegate, object_type=C + "LocalFilePath")
    r = getattr(obj, member)(**{keyword: "x"})
    assert type(r) is m.AbstractPathInternal  # the declared type, whatever the object
    for other in {"path", "filename", "new_location", "new_extension"} - {keyword}:
        with pytest.raises(TypeError):
            getattr(obj, member)(**{other: "x"})


def test_path_results_are_of_the_declared_type(clr, m):
    clr.script(LOCAL, "call_000_Combine", object_type=C + "LocalFilePath")
    r = m.LocalFilePath("a").combine("b")
    assert type(r) is m.AbstractPathInternal
    clr.script(LOCAL, "call_000_WithExtension", None)
    assert m.LocalFilePath("a").with_extension(None) is None


def test_location_and_separator(clr, m):
    for obj, interop in paths(clr, m):
        clr.script(interop, "get_Location", "/data/x")
        clr.script(interop, "get_Separator", ord("/"))
        assert obj.location == "/data/x" and obj.separator == "/"
        clr.script(interop, "get_Location", None)
        assert obj.location is None
        with pytest.raises(AttributeError):
            obj.location = "y"


def test_list_directory_yields_paths_of_the_declared_type(clr, m):
    from zorvik.gis._wrpgen._generic import _IterableWrapper_D28DD3C5
    items = [clr.new(C + "LocalFilePath", text="p%d" % i) for i in range(2)]
    clr.script(LOCAL, "call_000_ListDirectory", object_type="Standin.PathList", items=[items[0], None, items[1]])
    for h in items:
        clr.standin.release(h)
    listing = m.LocalFilePath("d").list_directory()
    assert type(listing) is _IterableWrapper_D28DD3C5
    got = list(listing)
    assert [None if p is None else (type(p), str(p)) for p in got] == [
        (m.AbstractPathInternal, "p0"), None, (m.AbstractPathInternal, "p1")]


def test_open_gives_the_stream_of_its_run_time_type(clr, m, access):
    from zorvik.gis._wrpgen._interop import _StreamWrapper
    p = m.LocalFilePath("a")
    clr.script(LOCAL, "call_000_Open", object_type="System.IO.FileStream", assignable=["System.IO.Stream"])
    s = p.open(access.Write)
    assert type(s) is _StreamWrapper and s.closed is False
    assert clr.args("call_000_Open") == [C + "LocalFilePath, 2"]
    clr.script(LOCAL, "call_000_Open", None)
    assert p.open(access=access.Read) is None
    with pytest.raises(TypeError):
        p.open()


# create_or_open: the flag through its holder, the stream as the result
@pytest.mark.parametrize("holder, given, after", [
    ([], 0, [True]),
    ([None], 0, [True]),
    ([False], 0, [True]),
    ([True, "kept"], 1, [True, "kept"]),
])
def test_create_or_open_writes_the_flag_back(clr, m, holder, given, after):
    clr.script(EXTENSIONS, "call_000_CreateOrOpen", object_type="System.IO.FileStream", assignable=["System.IO.Stream"])
    clr.script(EXTENSIONS, "call_000_CreateOrOpen.out", True)
    clr.standin.clear_arg_log()
    s = m.AbstractPathInternalExtensions.create_or_open(m.LocalFilePath("a"), holder)
    assert s.closed is False and holder == after
    assert clr.args("call_000_CreateOrOpen") == [C + "LocalFilePath, %d" % given]


@pytest.mark.parametrize("holder, message", [
    ([1], "can't build bool from 'int'"),
    ((), NOT_A_LIST % "tuple"),
    (None, NOT_A_LIST % "NoneType"),
])
def test_create_or_open_refuses_holders(clr, m, holder, message):
    clr.standin.clear_log()
    with pytest.raises(TypeError, match=exact(message)):
        m.AbstractPathInternalExtensions.create_or_open(None, holder)
    assert clr.calls("call_000_CreateOrOpen") == []


def test_create_or_open_failure_keeps_the_holder(clr, m):
    holder = [False]
    clr.script(EXTENSIONS, "call_000_CreateOrOpen", object_type="System.IO.FileStream",
               throw_after=("System.IO.IOException", "locked"))
    clr.script(EXTENSIONS, "call_000_CreateOrOpen.out", True)
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.IO.IOException): locked")):
        m.AbstractPathInternalExtensions.create_or_open(None, holder)
    assert holder == [False]
    assert clr.args("call_000_CreateOrOpen") == ["null, 0"]


def test_single_stream_path_hands_python_streams_over(clr, m):
    clr.standin.clear_arg_log()
    m.SingleStreamPath(io.BytesIO(b"abc"))
    m.SingleStreamPath(stream=None)
    assert clr.args("ctor_000_SingleStreamPath") == ["2:py", "0:null"]
    for value, name in (("a.bin", "str"), (b"x", "bytes")):
        with pytest.raises(TypeError, match=exact("can't build Stream from '%s'" % name)):
            m.SingleStreamPath(value)


def test_single_stream_path_keeps_its_python_stream(clr, m, access):
    # .NET keeps the stream the path is made from and hands that very object back from open
    try:
        clr.script(SINGLE, "ctor_000_SingleStreamPath", keep="Stream")
    except TypeError:
        pytest.skip("the stand-in does not model kept Python objects")
    clr.script(SINGLE, "call_000_Open", kept="Stream")
    stream = io.BytesIO(b"payload")
    alone = sys.getrefcount(stream)
    p = m.SingleStreamPath(stream)
    assert sys.getrefcount(stream) == alone + 1
    gone = weakref.ref(stream)
    del stream
    got = p.open(access.Read)
    assert got is gone() and got.read() == b"payload"
    assert sys.getrefcount(got) == alone + 1
    del got
    assert gone() is not None   # still .NET's
    del p
    gc.collect()
    assert gone() is None


# ---- GlobOptions ----

def test_glob_options_characters_and_flag(clr, m):
    g = m.GlobOptions()
    g.wild_card = "*"
    g.escape_char = "\\"
    g.match_case = True
    assert (g.wild_card, g.escape_char, g.match_case) == ("*", "\\", True)
    assert clr.args("set_WildCard") == [C + "GlobOptions, 42"]
    for value in ("ab", "", "\U0001F600"):
        with pytest.raises(TypeError, match=exact("string must contain one UTF-16 code unit")):
            g.single_char = value
    with pytest.raises(TypeError, match=exact("can't build Char from 'int'")):
        g.single_char = 63
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        g.match_case = 1
    clr.standin.clear_log()
    with pytest.raises((TypeError, ValueError)):
        del g.wild_card
    assert clr.calls("set_WildCard") == [] and g.wild_card == "*"
    for args, kwargs in (((1,), {}), ((), {"wild_card": "*"})):
        with pytest.raises(TypeError):
            m.GlobOptions(*args, **kwargs)
