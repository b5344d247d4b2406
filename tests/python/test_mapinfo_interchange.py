"""The module zorvik.gis.common.formats.mapinfo.interchangeformat against the scripted stand-in: its
contents in the order the init adds them with their marks; the token kinds, tokens with their
factories and static fields (reached by getattr, `open` and `close` among them), the tokenizer's
overloads, conversions and disposal; the MIF and MID readers as read-only sequences of their
declared elements and as context managers, their constructor overloads and properties."""

import gc

import pytest

from support import (BOOM, CASTS, check_enumeration_type, check_with_disposes, clear, exact, host_prefix,
                     new_collection, unbound_class_host)

MODULE = "zorvik.gis.common.formats.mapinfo.interchangeformat"
MI = "Zorvik.Gis.Common.Formats.MapInfo."
NS = MI + "InterchangeFormat."
GO = MI + "GraphicalObjects."
PREFIX = host_prefix("Common", "Formats", "MapInfo", "InterchangeFormat")
HOSTS = {"MidReader": "MidReade_D8B988BF", "MifReader": "MifReade_0AD5C560", "MifToken": "MifToken_BC239FFD",
         "MifTokenizer": "MifToken_18785FAD", "MifTokenType": "MifToken_B4E86040"}
LIST_METHODS = ["index", "count", "copy", "contains", "__enter__", "__exit__"]
TOKEN_FIELDS = ["eof", "open", "close", "comma", "newline"]
TOKEN_KINDS = [("NEWLINE", 0), ("OPEN", 1), ("CLOSE", 2), ("COMMA", 3), ("KEYWORD", 4), ("STRING", 5), ("NUMBER", 6),
               ("EOF", 7)]


@pytest.fixture
def ic(clr):
    import zorvik.gis.common.formats.mapinfo.interchangeformat
    return zorvik.gis.common.formats.mapinfo.interchangeformat


def host(name):
    return PREFIX + HOSTS[name]


def host_calls(clr, name):
    mark = host(name) + "."
    return [c[len(mark):] for c in clr.standin.call_log() if c.startswith(mark)]


def path_object(clr):
    import zorvik.gis.common as common
    return clr.tt.gn_wrap(common.AbstractPathInternal, clr.new("Zorvik.Gis.Common.AbstractPathInternal"))


def methods(t):
    return [k for k, v in vars(t).items() if callable(v) and not k.startswith("__") or k in ("__enter__", "__exit__")]


def getsets(t):
    return [k for k, v in vars(t).items() if type(v).__name__ == "getset_descriptor"]


def test_module_contents_marks_and_tables(clr, ic):
    import zorvik.gis._wrpgen._interop as interop
    import zorvik.gis.common.formats.mapinfo as mi
    assert [k for k in vars(ic) if not k.startswith("__")] == ["MifTokenType", "MidReader", "MifReader", "MifToken",
                                                               "MifTokenizer"]
    assert ic.__package__ == "zorvik.gis.common.formats.mapinfo" and not hasattr(ic, "__path__")
    check_enumeration_type(clr, ic.MifTokenType, "MifTokenType", MODULE, TOKEN_KINDS, NS + "MifTokenType")
    disposable = {interop._IDisposableWrapper}
    marks = {"MidReader": {mi.IDataRowsFile, interop._IterableWrapper} | disposable,
             "MifReader": {mi.IGraphcialObjectsFile, interop._IterableWrapper} | disposable,
             "MifToken": None, "MifTokenizer": disposable}
    for name, mark in marks.items():
        t = getattr(ic, name)
        own = vars(t)
        assert clr.tt.find_registered(NS + name) is t and t.__bases__ == (object,)
        assert own["_zorvik_clr_host"] is (Ellipsis if name == "MifToken" else None)
        assert own["_zorvik_clr_castable_obj"] is None
        assert own.get("_additional_interfaces") == mark and own.get("_implicit_interfaces") == mark
    assert methods(ic.MifReader) == methods(ic.MidReader) == LIST_METHODS + CASTS
    assert getsets(ic.MifReader) == ["length", "version", "charset_encoding", "delimiter", "coordinate_system",
                                     "columns", "common_graphical_objects_type"]
    assert getsets(ic.MidReader) == ["length"]
    assert methods(ic.MifToken) == ["number", "string", "keyword", "is_keyword", "equals"] + CASTS
    assert getsets(ic.MifToken) == ["token_type", "text"]
    assert methods(ic.MifTokenizer) == ["__enter__", "__exit__", "read_token", "seek", "read_double", "read_int",
                                        "read_char", "read_string", "read_keyword", "skip_to_new_line",
                                        "peek_token"] + CASTS
    assert getsets(ic.MifTokenizer) == ["line_number", "position", "encoding"]


# ---- tokens ----------------------------------------------------------------------------------------

def test_token_kinds(ic):
    assert ic.MifTokenType.KEYWORD == 4 and ic.MifTokenType(7) is ic.MifTokenType.EOF
    with pytest.raises(ValueError):
        ic.MifTokenType(8)


def test_token_constructor_and_factories(clr, ic):
    clear(clr)
    token = ic.MifToken()
    assert clr.standin.object_info(clr.tt.handle(token))["type_name"] == NS + "MifToken"
    with pytest.raises(TypeError):
        ic.MifToken("x")
    assert host_calls(clr, "MifToken") == ["ctor_000_MifToken"]
    for factory, delegate in (("number", "call_000_Number"), ("string", "call_000_String"),
                              ("keyword", "call_000_Keyword")):
        clr.script(host("MifToken"), delegate, object_type=NS + "MifToken", struct=True)
        made = [getattr(ic.MifToken, factory)("12"), getattr(token, factory)(text=None)]  # class or instance
        assert [type(t) for t in made] == [ic.MifToken] * 2
        assert clr.args(delegate) == ['"12"', "null"]
        with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
            getattr(ic.MifToken, factory)(3)
        clr.script(host("MifToken"), delegate, None)
        assert getattr(ic.MifToken, factory)("x") is None


def test_token_static_fields_make_a_new_token_each_read(clr, ic):
    assert [k for k in vars(ic.MifToken) if k in TOKEN_FIELDS] == TOKEN_FIELDS
    for field in TOKEN_FIELDS:
        delegate = "getsa_" + field.capitalize()
        clr.script(host("MifToken"), delegate, object_type=NS + "MifToken", struct=True)
        first, second = getattr(ic.MifToken, field), getattr(ic.MifToken(), field)
        assert type(first) is type(second) is ic.MifToken and first is not second
        assert len(clr.calls(delegate)) == 2
        with pytest.raises(AttributeError):
            setattr(first, field, None)
        del first, second
        clr.script(host("MifToken"), delegate, None)
        assert getattr(ic.MifToken, field) is None


def test_token_members(clr, ic):
    token = ic.MifToken()
    clr.script(host("MifToken"), "call_000_IsKeyword", True)
    assert token.is_keyword("Pline") is True and token.is_keyword(keyword=None) is True
    assert clr.args("call_000_IsKeyword") == [NS + 'MifToken, "Pline"', NS + "MifToken, null"]
    clr.script(host("MifToken"), "call_000_Equals", True)
    assert token.equals(ic.MifToken()) is True
    tokenizer = ic.MifTokenizer("a.mif")
    for bad, name in ((None, "NoneType"), (tokenizer, MODULE + ".MifTokenizer")):
        with pytest.raises(TypeError, match=exact("can't build MifToken value from '%s'" % name)):
            token.equals(bad)
    clr.script(host("MifToken"), "get_TokenType", 4)
    assert token.token_type is ic.MifTokenType.KEYWORD
    clr.script(host("MifToken"), "get_TokenType", 8)  # no member: the plain int, the token stays readable
    assert type(token.token_type) is int and token.token_type == 8
    clr.script(host("MifToken"), "get_Text", "Region")
    assert token.text == "Region"
    with pytest.raises(AttributeError):
        token.text = "x"


# ---- the tokenizer -------------------------------------------------------------------------------------

def test_tokenizer_constructor_overloads(clr, ic):
    path = path_object(clr)
    clear(clr)
    made = [ic.MifTokenizer("a.mif"), ic.MifTokenizer(None), ic.MifTokenizer(path=path)]
    assert host_calls(clr, "MifTokenizer") == ["ctor_000_MifTokenizer"] * 2 + ["ctor_001_MifTokenizer"]
    assert clr.args("ctor_000_MifTokenizer") == ['"a.mif"', "null"]
    assert clr.args("ctor_001_MifTokenizer") == ["Zorvik.Gis.Common.AbstractPathInternal"]
    with pytest.raises(TypeError) as e:
        ic.MifTokenizer(42)
    assert e.value.args == (["can't build String from 'int'", "can't build AbstractPathInternal value from 'int'"],)
    del made


@pytest.mark.parametrize("call, delegate, logged", [
    (lambda t, ic: t.read_token(), "call_000_ReadToken", ""),
    (lambda t, ic: t.read_token(ic.MifTokenType.COMMA, "separator"), "call_001_ReadToken", ', 3, "separator"'),
    (lambda t, ic: t.read_token(description=None, expected_type=ic.MifTokenType.EOF), "call_001_ReadToken",
     ", 7, null"),
    (lambda t, ic: t.peek_token(), "call_000_PeekToken", ""),
])
def test_tokenizer_reads_tokens(clr, ic, call, delegate, logged):
    t = ic.MifTokenizer("a.mif")
    clr.script(host("MifTokenizer"), delegate, object_type=NS + "MifToken", struct=True)
    clear(clr)
    assert type(call(t, ic)) is ic.MifToken
    assert clr.args(delegate) == [NS + "MifTokenizer" + logged]


@pytest.mark.parametrize("args, kwargs, messages", [
    ([3, "d"], {}, ["function takes at most 0 arguments (2 given)", "can't build MifTokenType value from 'int'"]),
    ([], {"expected_type": 3}, ["function takes at most 0 keyword arguments (1 given)",
                                "can't build MifTokenType value from 'int'"]),
    ([None, "d"], {}, ["function takes at most 0 arguments (2 given)",
                       "can't build MifTokenType value from 'NoneType'"]),
])
def test_read_token_lists_both_messages(clr, ic, args, kwargs, messages):
    t = ic.MifTokenizer("a.mif")
    clear(clr)
    with pytest.raises(TypeError) as e:
        t.read_token(*args, **kwargs)
    assert e.value.args == (messages,)
    assert host_calls(clr, "MifTokenizer") == []


def test_read_token_missing_description_fails_both(clr, ic):
    t = ic.MifTokenizer("a.mif")
    with pytest.raises(TypeError) as e:
        t.read_token(expected_type=ic.MifTokenType.COMMA)
    assert len(e.value.args[0]) == 2 and "description" in e.value.args[0][1]


def test_tokenizer_scalar_members(clr, ic):
    t = ic.MifTokenizer("a.mif")
    me = NS + "MifTokenizer"
    t.seek(1024, 12)
    t.seek(new_line_number=2, new_position=2 ** 40)
    assert clr.args("call_000_Seek") == [me + ", 1024, 12", me + ", 1099511627776, 2"]
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'float'")):
        t.seek(1.0, 1)
    answers = [("read_double", "call_000_ReadDouble", 2.5, 2.5), ("read_int", "call_000_ReadInt", -2 ** 31, -2 ** 31),
               ("read_char", "call_000_ReadChar", 0x20AC, "\u20ac"),
               ("read_string", "call_000_ReadString", "a b", "a b"),
               ("read_keyword", "call_000_ReadKeyword", "Pline", "Pline")]
    for method, delegate, answer, expected in answers:
        clr.script(host("MifTokenizer"), delegate, answer)
        assert getattr(t, method)("what") == expected and getattr(t, method)(description=None) == expected
        assert clr.args(delegate) == [me + ', "what"', me + ", null"]
        with pytest.raises(TypeError, match=exact("can't build String from 'bytes'")):
            getattr(t, method)(b"x")
    assert t.skip_to_new_line() is None and len(clr.calls("call_000_SkipToNewLine")) == 1
    clr.script(host("MifTokenizer"), "get_LineNumber", 2 ** 40)
    clr.script(host("MifTokenizer"), "get_Position", -1)
    assert (t.line_number, t.position) == (2 ** 40, -1)
    t.encoding = "cp1252"
    t.encoding = None
    assert clr.args("set_Encoding") == [me + ', "cp1252"', me + ", null"]
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        t.encoding = 1
    with pytest.raises(ValueError, match=exact("elements removing not supported")):
        del t.encoding
    with pytest.raises(AttributeError):
        t.position = 1


def test_tokenizer_is_a_context_manager(clr, ic):
    t = ic.MifTokenizer("a.mif")
    check_with_disposes(clr, t)


def test_net_failure_in_a_delegate(clr, ic):
    clr.script(host("MifTokenizer"), "ctor_000_MifTokenizer", object_type=NS + "MifTokenizer", throw_after=BOOM)
    clear(clr)
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): boom")):
        ic.MifTokenizer("a.mif")
    assert host_calls(clr, "MifTokenizer") == ["ctor_000_MifTokenizer"]
    clr.script(host("MifToken"), "getsa_Open", object_type=NS + "MifToken", struct=True, throw_after=BOOM)
    with pytest.raises(RuntimeError, match="boom"):
        getattr(ic.MifToken, "open")
    gc.collect()
    assert clr.standin.live_handles() == 0


# ---- the readers -------------------------------------------------------------------------------------

def objects_reader(clr, ic, kinds):
    handles = [None if k is None else clr.new(GO + k, assignable=[GO + "GraphicalObject"]) for k in kinds]
    clr.script(host("MifReader"), "ctor_000_MifReader", object_type=NS + "MifReader", items=handles)
    for h in handles:
        if h is not None:
            clr.standin.release(h)
    return ic.MifReader("a.mif")


def test_mif_reader_is_a_read_only_sequence_of_graphical_objects(clr, ic):
    import zorvik.gis.common.formats.mapinfo.graphicalobjects as go
    r = objects_reader(clr, ic, ["Arc", None, "Line", "Region"])
    assert len(r) == r.length == 4
    assert [type(x) for x in r] == [go.GraphicalObject, type(None), go.GraphicalObject, go.GraphicalObject]
    assert str(r[-1]) == GO + "Region" and r[0] is not r[0]
    with pytest.raises(IndexError, match=exact("list index out of range")):
        r[4]
    with pytest.raises(OverflowError):
        r[2 ** 31]
    with pytest.raises(TypeError, match=exact("list indices must be integers or slices, not str")):
        r["a"]
    assert [str(x) for x in r[2:4]] == [GO + "Line", GO + "Region"] and type(r[1:3]) is list
    assert len(r + [1]) == 5 and r * -1 == [] and len(r.copy()) == 4
    with pytest.raises(TypeError, match=exact("can't build GraphicalObject value from 'int'")):
        5 in r
    with pytest.raises(TypeError):
        r[0] = None


def test_readers_are_context_managers(clr, ic):
    r = objects_reader(clr, ic, ["Arc"])
    handle = clr.tt.handle(r)
    with pytest.raises(KeyError):
        with r as bound:
            assert bound is r
            raise KeyError
    assert clr.standin.is_disposed(handle) and len(r) == 1


def test_mid_reader_rows_are_typed_by_the_registry(clr, ic):
    import zorvik.gis.common.formats.mapinfo as mi
    rows = [clr.new(MI + "IDataRow", text="r0"), clr.new(MI + "Elsewhere.Row", text="r1")]
    clr.script(host("MidReader"), "ctor_000_MidReader", object_type=NS + "MidReader", items=rows)
    for h in rows:
        clr.standin.release(h)
    r = ic.MidReader("a.mid", ",", "utf-8")
    assert [type(x) for x in r] == [mi.IDataRow, mi.IDataRow] and [str(x) for x in r] == ["r0", "r1"]
    assert len(r) == r.length == 2


def test_mif_reader_constructor_overloads(clr, ic):
    path = path_object(clr)
    clear(clr)
    made = [ic.MifReader("a.mif"), ic.MifReader(None), ic.MifReader(path)]
    assert host_calls(clr, "MifReader") == ["ctor_000_MifReader"] * 2 + ["ctor_001_MifReader"]
    assert clr.args("ctor_000_MifReader") == ['"a.mif"', "null"]
    with pytest.raises(TypeError) as e:
        ic.MifReader(1.5)
    assert e.value.args == (["can't build String from 'float'",
                             "can't build AbstractPathInternal value from 'float'"],)
    del made


@pytest.mark.parametrize("separator, first", [
    ("ab", "string must contain one UTF-16 code unit"),
    ("", "string must contain one UTF-16 code unit"),
    ("\U0001f600", "string must contain one UTF-16 code unit"),
    (44, "can't build Char from 'int'"),
    (None, "can't build Char from 'NoneType'"),
])
def test_mid_reader_separator_is_one_code_unit(clr, ic, separator, first):
    clear(clr)
    with pytest.raises(TypeError) as e:
        ic.MidReader("a.mid", separator, "utf-8")
    assert e.value.args == ([first, "can't build AbstractPathInternal value from 'str'"],)
    assert host_calls(clr, "MidReader") == []


def test_mid_reader_constructor_overloads(clr, ic):
    path = path_object(clr)
    clear(clr)
    made = [ic.MidReader("a.mid", ",", "utf-8"), ic.MidReader(None, "\t", None),
            ic.MidReader(encoding=None, separator="\u20ac", path=path)]
    assert clr.args("ctor_000_MidReader") == ['"a.mid", 44, "utf-8"', "null, 9, null"]
    assert clr.args("ctor_001_MidReader") == ["Zorvik.Gis.Common.AbstractPathInternal, 8364, null"]
    del made


def test_mif_reader_properties(clr, ic):
    import zorvik.gis.common.formats.mapinfo as mi
    import zorvik.gis.common.formats.mapinfo.graphicalobjects as go
    r = ic.MifReader("a.mif")
    h = host("MifReader")
    clr.script(h, "get_Version", 450)
    clr.script(h, "get_CharsetEncoding", "WindowsLatin1")
    clr.script(h, "get_Delimiter", ord(";"))
    assert (r.version, r.charset_encoding, r.delimiter) == (450, "WindowsLatin1", ";")
    clr.script(h, "get_CoordinateSystem", object_type=MI + "CoordinateSystem.Derived")
    assert type(r.coordinate_system) is mi.CoordinateSystem
    clr.script(h, "get_CoordinateSystem", None)
    assert r.coordinate_system is None
    clr.script(h, "get_CommonGraphicalObjectsType", None)
    assert r.common_graphical_objects_type is None
    clr.script(h, "get_CommonGraphicalObjectsType", 5)
    assert r.common_graphical_objects_type is go.GraphicalObjectType.REGION
    clr.script(h, "get_Columns", None)
    assert r.columns is None
    columns = new_collection(clr, [clr.new(MI + "Column", struct=True)], "Standin.ColumnList")
    clr.script(h, "get_Columns", object_type="Standin.ColumnList", items=[])
    clr.standin.release(columns)
    got = r.columns
    assert type(got).__name__ == "_IReadOnlyListWrapper_049D6E78" and len(got) == 0
    for prop in ("version", "delimiter", "columns", "coordinate_system"):
        with pytest.raises(AttributeError):
            setattr(r, prop, None)


def test_reader_that_cannot_bind_its_list_host(run_scenario, tmp_path):
    from support import binding_chain
    roll = "Zorvik.WrpGen.Generic.SiApiCntReadOnlyCollection_A7B36481"
    r = unbound_class_host(run_scenario, tmp_path, roll, "SqLength", [
        ["mif", "static", "common.formats.mapinfo.interchangeformat.MifReader", "_cast_to", [None]],
        ["mid", "static", "common.formats.mapinfo.interchangeformat.MidReader", "_cast_to", [None]],
    ])
    assert r["mif"] == binding_chain(roll, "SqLength", referenced=True)
    assert r["mid"][0] != "TypeError"


def test_token_that_cannot_bind_refuses_its_static_members(run_scenario, tmp_path):
    from support import binding_chain
    ic = "common.formats.mapinfo.interchangeformat."
    r = unbound_class_host(run_scenario, tmp_path, host("MifToken"), "getsa_Comma", [
        ["number", "static", ic + "MifToken", "number", ["1"]],
        ["cast", "static", ic + "MifToken", "_cast_to", [None]],
        ["tokenizer", "construct", ic + "MifTokenizer", ["a.mif"]],
        ["read", "call", "tokenizer", "read_char", ["d"]],
    ])
    own = binding_chain(host("MifToken"), "getsa_Comma")
    assert r["number"] == r["cast"] == own
    assert r["tokenizer"] is None and r["read"] == ["str", "\x00", None]
