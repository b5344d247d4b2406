"""The WKT types of zorvik.gis.common.formats.wkt against the scripted stand-in: the module and its
marks; the unbounded indexer and the iteration of WktCompositeValue (children typed as WktValue,
negative keys not counted from the end, the 32-bit bounds, slices); the overload orders of
get_composite_value, try_get_composite_value and equals; the by-reference holders; the leaf
kinds; the token value type, the tokenizer, the writer and its options."""

import pytest

from support import BOOM, BOOM_MESSAGE, NOT_A_LIST, NO_CONSTRUCTOR, exact, host_prefix, int32_message, wrapper

MODULE = "zorvik.gis.common.formats.wkt"
NS = "Zorvik.Gis.Common.Formats.Wkt."
PREFIX = host_prefix("Common", "Formats", "Wkt")
VALUE = PREFIX + "WktValue_C3A04634"
COMPOSITE = PREFIX + "WktCompo_F613816D"
TOKEN = PREFIX + "WktToken_03699DD8"
TOKENIZER = PREFIX + "WktToken_B7554E95"
WRITER = PREFIX + "WktWrite_CF87E0B3"
CLASSES = ["WktCompositeValue", "WktDateTime", "WktKeyword", "WktNumber", "WktString", "WktToken", "WktTokenizer",
           "WktValue", "WktWriter", "WktWriterOptions"]
LEAVES = ["WktDateTime", "WktKeyword", "WktNumber", "WktString"]


@pytest.fixture
def m(clr):
    import zorvik.gis.common.formats.wkt as wkt
    return wkt


wrap = wrapper(NS)


def composite(clr, m, *children):
    """A composite parsed by create, whose children are new objects of the given kinds (None: a null
    child), each with its kind as its text."""
    kids = [clr.new(NS + k, text=k) if k else None for k in children]
    clr.script(VALUE, "call_000_Create", object_type=NS + "WktCompositeValue", items=kids)
    for k in kids:
        if k is not None:
            clr.standin.release(k)
    c = m.WktValue.create("X[]")
    clr.standin.clear_script(VALUE, "call_000_Create")
    clr.standin.clear_log()
    clr.standin.clear_arg_log()
    return c


def texts(values):
    return [None if v is None else str(v) for v in values]


# ---- the module ---------------------------------------------------------------------------------

def test_module_types_and_marks(clr, m):
    from zorvik.gis._wrpgen._interop import _IDisposableWrapper, _IterableWrapper
    assert sorted(k for k in vars(m) if not k.startswith("__")) == sorted(CLASSES + ["WktTokenType"])
    assert m.__package__ == "zorvik.gis.common.formats" and not hasattr(m, "__path__")
    marks = {"WktCompositeValue": _IterableWrapper, "WktWriter": _IDisposableWrapper}
    for name in CLASSES:
        t = getattr(m, name)
        own = vars(t)
        assert own["_zorvik_clr_host"] is (Ellipsis if name == "WktToken" else None)
        assert own["_zorvik_clr_castable_obj"] is None
        assert clr.tt.find_registered(NS + name) is t
        if name in marks:
            assert own["_additional_interfaces"] == {marks[name]} == own["_implicit_interfaces"]
        else:
            assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
        assert t.__bases__ == ((m.WktValue,) if name in LEAVES + ["WktCompositeValue"] else (object,))
    assert [(e.name, e.value) for e in m.WktTokenType] == [
        ("INVALID", 0), ("KEYWORD", 1), ("NUMBER", 2), ("STRING", 3), ("DATE_TIME", 4), ("COMMA", 5), ("OPEN", 6),
        ("CLOSE", 7), ("SEMI_COLON", 8), ("EQUALS", 9), ("EOF", 10)]


@pytest.mark.parametrize("name", ["WktValue", "WktCompositeValue", "WktWriter"])
def test_types_without_a_constructor(m, name):
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        getattr(m, name)()


def test_create_is_static_and_reached_on_every_kind(clr, m):
    assert m.WktValue.create("A[]") is None
    clr.script(VALUE, "call_000_Create", object_type=NS + "WktCompositeValue")
    for owner in (m.WktValue, m.WktCompositeValue, m.WktNumber, m.WktNumber(1.0)):
        assert type(owner.create(wkt="B[]")) is m.WktCompositeValue
    assert clr.args("call_000_Create")[-1] == '"B[]"'


# ---- the unbounded indexer and iteration ------------------------------------------------------

def test_children_are_read_as_the_declared_value_type(clr, m):
    c = composite(clr, m, "WktNumber", "WktCompositeValue", None)
    first = c[0]
    assert type(first) is m.WktValue and str(first) == "WktNumber" and c[2] is None
    number = m.WktNumber._cast_as(first)
    assert number.status != 0 and type(number.value) is m.WktNumber
    assert type(c[1]) is m.WktValue
    assert [type(x) for x in c] == [m.WktValue, m.WktValue, type(None)]
    assert texts(iter(c)) == ["WktNumber", "WktCompositeValue", None]


@pytest.mark.parametrize("key, passed", [
    (-1, 2147483646),               # not counted from the last child
    (2147483647, 2147483647),
    (-2147483649, -2),              # one below the 32-bit range, adjusted once
    (3, 3),
])
def test_keys_reach_net_as_given_or_adjusted_once(clr, m, key, passed):
    c = composite(clr, m, "WktNumber", "WktString", "WktKeyword")
    with pytest.raises(IndexError, match=exact("list index out of range")):
        c[key]
    assert clr.args("btp_SqGetItem") == [str(passed)]


@pytest.mark.parametrize("key, error, pattern", [
    (2147483648, OverflowError, int32_message(2147483648)),
    (1.0, TypeError, exact("list indices must be integers or slices, not float")),
    ("a", TypeError, exact("list indices must be integers or slices, not str")),
])
def test_keys_refused_before_net(clr, m, key, error, pattern):
    c = composite(clr, m, "WktNumber")
    with pytest.raises(error, match=pattern):
        c[key]
    assert clr.standin.call_log() == []


def test_slices(clr, m):
    c = composite(clr, m, "WktNumber", "WktString", None)
    assert c[0:0] == [] and c[3:1] == []
    assert clr.standin.call_log() == []
    two = c[0:2]
    assert [type(x) for x in two] == [m.WktValue] * 2 and texts(two) == ["WktNumber", "WktString"]
    # an open slice ends where .NET reports the end
    assert texts(c[1:]) == ["WktString", None]
    # a closed slice reads past the last child unchecked: the error ends it, no partial list
    with pytest.raises(RuntimeError, match="ArgumentOutOfRangeException"):
        c[0:5]
    assert clr.args("btp_SqGetItemNoCheck")[-4:] == ["0", "1", "2", "3"]


def test_no_length_assignment_or_deletion(clr, m):
    c = composite(clr, m, "WktNumber")
    with pytest.raises(TypeError):
        len(c)
    with pytest.raises(TypeError):
        c[0] = None
    with pytest.raises(TypeError):
        del c[0]
    assert clr.standin.call_log() == []


# ---- overload orders ----------------------------------------------------------------------------

@pytest.mark.parametrize("args, kw, delegate", [
    (("PRIMEM", "PRIMEMERIDIAN"), {}, "call_000_GetCompositeValue"),
    ((["UNIT", "ANGLEUNIT"],), {}, "call_001_GetCompositeValue"),
    ((("UNIT",),), {}, "call_001_GetCompositeValue"),
    ((None,), {}, "call_001_GetCompositeValue"),
    ((2,), {}, "call_002_GetCompositeValue"),
    ((), {"index": 2}, "call_002_GetCompositeValue"),
    ((2, "UNIT"), {}, "call_003_GetCompositeValue"),
])
def test_get_composite_value_selection(clr, m, args, kw, delegate):
    c = composite(clr, m)
    clr.script(COMPOSITE, delegate, object_type=NS + "WktNumber")
    got = c.get_composite_value(*args, **kw)
    assert type(got) is m.WktCompositeValue
    assert [e.rsplit(".", 1)[1] for e in clr.standin.call_log() if e.startswith(COMPOSITE)] == [delegate]


def test_get_composite_value_refuses_a_single_str_as_names(clr, m):
    c = composite(clr, m)
    with pytest.raises(TypeError) as e:
        c.get_composite_value("UNIT")
    assert e.value.args[0] == ["function missing required argument 'other_name' (pos 2)",
                               "can't build Array value from 'str'", "integer argument expected, got 'str'",
                               "integer argument expected, got 'str'"]
    assert clr.standin.call_log() == []


def test_get_composite_value_hands_the_names_over(clr, m):
    c = composite(clr, m)
    c.get_composite_value(["UNIT"])
    c.get_composite_value(other_names=None)
    assert clr.args("call_001_GetCompositeValue") == [NS + "WktCompositeValue, 2:py",
                                                      NS + "WktCompositeValue, 0:null"]


@pytest.mark.parametrize("call, delegate", [
    (lambda c, o: c.equals(o), "call_000_Equals"),
    (lambda c, o: c.equals(None), "call_000_Equals"),
    (lambda c, o: c.equals(5), "call_000_Equals"),
    (lambda c, o: c.equals(composite=o), "call_001_Equals"),
    (lambda c, o: c.equals(other=o), "call_002_Equals"),
])
def test_composite_equals_takes_any_object_first(clr, m, call, delegate):
    c = composite(clr, m)
    other = composite(clr, m)
    clr.script(COMPOSITE, delegate, True)
    assert call(c, other) is True
    assert [e.rsplit(".", 1)[1] for e in clr.standin.call_log() if e.startswith(COMPOSITE)] == [delegate]


def test_value_equals_takes_a_value_first(clr, m):
    v = wrap(clr, m.WktValue)
    w = wrap(clr, m.WktValue)
    clr.standin.clear_arg_log()
    v.equals(w)
    v.equals(None)
    v.equals(2.5)
    v.equals(o=w)
    assert clr.args("call_000_Equals") == [NS + "WktValue, " + NS + "WktValue", NS + "WktValue, null"]
    assert clr.args("call_001_Equals") == [NS + "WktValue, 7:2.5", NS + "WktValue, 1:" + NS + "WktValue"]


# ---- by-reference holders -----------------------------------------------------------------------

def test_composite_holder_receives_the_output(clr, m):
    c = composite(clr, m)
    clr.script(COMPOSITE, "call_000_TryGetCompositeValue", True)
    clr.script(COMPOSITE, "call_000_TryGetCompositeValue.out", object_type=NS + "WktCompositeValue")
    empty, none, kept = [], [None], [composite(clr, m), "second"]
    assert c.try_get_composite_value("UNIT", empty) is True
    assert c.try_get_composite_value("UNIT", value=none) is True
    assert c.try_get_composite_value("UNIT", kept) is True
    assert [type(h[0]) for h in (empty, none, kept)] == [m.WktCompositeValue] * 3
    assert len(empty) == 1 and len(none) == 1 and kept[1] == "second"
    assert clr.args("call_000_TryGetCompositeValue") == [NS + 'WktCompositeValue, "UNIT", null'] * 2 + [
        NS + 'WktCompositeValue, "UNIT", ' + NS + "WktCompositeValue"]


def test_composite_holder_after_false_holds_what_net_left(clr, m):
    c = composite(clr, m)
    holder = [composite(clr, m)]
    assert c.try_get_composite_value(1, holder) is False and holder == [None]
    holder = []
    assert c.try_get_composite_value(1, "UNIT", output=holder) is False and holder == [None]
    assert [e.rsplit(".", 1)[1] for e in clr.standin.call_log() if e.startswith(COMPOSITE)] == [
        "call_001_TryGetCompositeValue", "call_002_TryGetCompositeValue"]


def test_composite_holder_untouched_when_net_fails(clr, m):
    c = composite(clr, m)
    clr.script(COMPOSITE, "call_001_TryGetCompositeValue", True, throw_after=BOOM)
    clr.script(COMPOSITE, "call_001_TryGetCompositeValue.out", object_type=NS + "WktCompositeValue")
    live = clr.standin.live_handles()
    for holder in ([], [None, 1]):
        before = list(holder)
        with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
            c.try_get_composite_value(0, holder)
        assert holder == before
        assert clr.standin.live_handles() == live


@pytest.mark.parametrize("args, messages", [
    (("UNIT", ()), [NOT_A_LIST % "tuple", "integer argument expected, got 'str'",
                    "integer argument expected, got 'str'"]),
    (("UNIT", [5]), ["can't build WktCompositeValue value from 'int'", "integer argument expected, got 'str'",
                     "integer argument expected, got 'str'"]),
])
def test_composite_holder_refusals_list_every_overload(clr, m, args, messages):
    c = composite(clr, m)
    with pytest.raises(TypeError) as e:
        c.try_get_composite_value(*args)
    assert e.value.args[0] == messages
    assert clr.standin.call_log() == []


def test_double_holder(clr, m):
    c = composite(clr, m)
    clr.script(COMPOSITE, "call_000_TryGetDouble", True)
    clr.script(COMPOSITE, "call_000_TryGetDouble.out", 2.5)
    empty, given = [], [7, "kept"]
    assert c.try_get_double(1, empty) is True and empty == [2.5]
    assert c.try_get_double(index=2, output=given) is True and given == [2.5, "kept"]
    assert clr.args("call_000_TryGetDouble") == [NS + "WktCompositeValue, 1, 0", NS + "WktCompositeValue, 2, 7"]
    for holder, message in ((["x"], "numeric argument expected, got 'str'"), ((1.0,), NOT_A_LIST % "tuple")):
        with pytest.raises(TypeError, match=exact(message)):
            c.try_get_double(1, holder)


def test_typed_accessors(clr, m):
    c = composite(clr, m)
    for delegate, answer in (("call_000_GetString", "s"), ("call_000_GetDouble", 1.5), ("call_000_GetInteger", -3),
                             ("call_000_GetOrDefaultInteger", 9), ("call_000_GetKeyword", "EAST"),
                             ("call_000_GetCompositeValueIndex", 4), ("get_Name", "GEOGCS"), ("get_Count", 2)):
        clr.script(COMPOSITE, delegate, answer)
    got = (c.get_string(0), c.get_double(index=1), c.get_integer(2), c.get_or_default_integer(3, default_value=9),
           c.get_keyword(4), c.get_composite_value_index("UNIT"), c.name, c.count)
    assert got == ("s", 1.5, -3, 9, "EAST", 4, "GEOGCS", 2)
    assert clr.args("call_000_GetOrDefaultInteger") == [NS + "WktCompositeValue, 3, 9"]
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        c.get_string(2 ** 31)


# ---- the leaf kinds -----------------------------------------------------------------------------

@pytest.mark.parametrize("name, value, logged", [
    ("WktNumber", 3, "3"), ("WktNumber", -0.5, "-0.5"), ("WktString", None, "null"),
    ("WktString", "x\U0001F600", '"x\U0001F600"'), ("WktKeyword", "EAST", '"EAST"'),
    ("WktDateTime", "2020-01-01", '"2020-01-01"'),
])
def test_leaf_constructors(clr, m, name, value, logged):
    getattr(m, name)(value)
    assert clr.args("ctor_000_" + name) == [logged]


@pytest.mark.parametrize("name, value, message", [
    ("WktNumber", "3", "numeric argument expected, got 'str'"),
    ("WktNumber", None, "numeric argument expected, got 'NoneType'"),
    ("WktString", 3, "can't build String from 'int'"),
])
def test_leaf_constructor_refusals_are_single_messages(clr, m, name, value, message):
    with pytest.raises(TypeError, match=exact(message)):
        getattr(m, name)(value)
    assert clr.standin.call_log() == []


def test_leaf_members(clr, m):
    n = m.WktNumber(2.0)
    host = PREFIX + "WktNumbe_0BF41649"
    clr.script(host, "get_Value", 2.0)
    clr.script(host, "call_000_ToString", "2")
    clr.script(host, "call_000_GetHashCode", -1)
    assert (n.value, n.to_string(), n.get_hash_code()) == (2.0, "2", -1)
    clr.standin.clear_arg_log()
    n.equals(n)
    n.equals(other=n)
    assert clr.args("call_000_Equals") == [NS + "WktNumber, 1:" + NS + "WktNumber"]
    assert clr.args("call_001_Equals") == [NS + "WktNumber, " + NS + "WktNumber"]
    assert n.parent is None


# ---- tokens and the tokenizer -------------------------------------------------------------------

def test_token_constructor_overloads(clr, m):
    t = m.WktToken()
    m.WktToken(m.WktTokenType.KEYWORD, "GEOGCS", 0)
    m.WktToken(type=m.WktTokenType.EOF, text=None, position=-1)
    assert len(clr.calls("ctor_001_WktToken")) == 1
    assert clr.args("ctor_000_WktToken") == ['1, "GEOGCS", 0', "10, null, -1"]
    with pytest.raises(TypeError) as e:
        m.WktToken(1, "GEOGCS", 0)
    assert e.value.args[0] == ["can't build WktTokenType value from 'int'",
                               "function takes at most 0 arguments (3 given)"]
    assert type(t) is m.WktToken


def test_token_members(clr, m):
    t = m.WktToken()
    clr.script(TOKEN, "get_Type", 6)
    clr.script(TOKEN, "get_Text", "[\U0001F600")
    clr.script(TOKEN, "get_Position", 12)
    clr.script(TOKEN, "call_000_IsKeywordWithText", True)
    assert (t.type, t.text, t.position) == (m.WktTokenType.OPEN, "[\U0001F600", 12)
    assert t.type is m.WktTokenType.OPEN and t.is_keyword_with_text("UNIT") is True
    clr.standin.clear_arg_log()
    assert t.equals(m.WktToken()) is False
    assert clr.args("call_000_Equals") == [NS + "WktToken, 1:" + NS + "WktToken"]
    with pytest.raises(TypeError, match=exact("can't build WktToken value from 'NoneType'")):
        t.equals(None)


def test_token_equality_and_hash_are_the_values(clr, m):
    a = wrap(clr, m.WktToken, struct=True, hash=7, value=1)
    b = wrap(clr, m.WktToken, struct=True, hash=7, value=1)
    c = wrap(clr, m.WktToken, struct=True, hash=-1, value=2)
    assert a == b and not (a != b) and a != c
    assert hash(a) == hash(b) == 7 and hash(c) == -2


def test_tokenizer(clr, m):
    t = m.WktTokenizer("POINT (1 2)")
    assert clr.args("ctor_000_WktTokenizer") == ['"POINT (1 2)"']
    assert t.extract_next_token() is None and t.current_token is None
    clr.script(TOKENIZER, "get_CurrentToken", object_type=NS + "WktToken", struct=True)
    first, second = t.current_token, t.current_token
    assert type(first) is m.WktToken and first is not second
    with pytest.raises(TypeError, match=exact("can't build String from 'bytes'")):
        m.WktTokenizer(b"POINT")


# ---- the writer and its options -----------------------------------------------------------------

def new_writer(clr, m):
    w = wrap(clr, m.WktWriter)
    clr.standin.clear_arg_log()
    return w


@pytest.mark.parametrize("value, delegate, logged", [
    (5, "call_000_WriteNumber", "5"),
    (2 ** 40, "call_000_WriteNumber", "1099511627776"),
    (0.25, "call_000_WriteNumber", "0.25"),
])
def test_write_number_takes_the_double_overload(clr, m, value, delegate, logged):
    writer = new_writer(clr, m)
    assert writer.write_number(value) is None
    assert clr.args(delegate) == [NS + "WktWriter, " + logged]
    assert clr.args("call_001_WriteNumber") == []


@pytest.mark.parametrize("value, type_name", [(True, "bool"), ("5", "str"), (None, "NoneType")])
def test_write_number_refusals_list_both_overloads(clr, m, value, type_name):
    writer = new_writer(clr, m)
    with pytest.raises(TypeError) as e:
        writer.write_number(value)
    assert e.value.args[0] == ["numeric argument expected, got '%s'" % type_name,
                               "integer argument expected, got '%s'" % type_name]


def test_write_text_members(clr, m):
    writer = new_writer(clr, m)
    writer.write_composite_start("GEOGCS")
    writer.write_keyword(keyword="EAST")
    writer.write_string("\u00e9\U0001F600")
    writer.write_string(None)
    writer.write_composite_end()
    assert clr.args("call_000_WriteCompositeStart") == [NS + 'WktWriter, "GEOGCS"']
    assert clr.args("call_000_WriteKeyword") == [NS + 'WktWriter, "EAST"']
    assert clr.args("call_000_WriteString") == [NS + 'WktWriter, "\u00e9\U0001F600"', NS + "WktWriter, null"]
    assert clr.args("call_000_WriteCompositeEnd") == [NS + "WktWriter"]


@pytest.mark.parametrize("raises", [False, True])
def test_with_disposes_the_writer(clr, m, raises):
    writer = new_writer(clr, m)
    h = clr.tt.handle(writer)
    with pytest.raises(KeyError) if raises else _nothing():
        with writer as entered:
            assert entered is writer
            if raises:
                raise KeyError("inside")
    assert clr.standin.is_disposed(h)
    writer.write_composite_end()  # the handle stays


class _nothing:
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False


def test_writer_options(clr, m):
    writer = new_writer(clr, m)
    assert writer.options is None
    clr.script(WRITER, "get_Options", object_type=NS + "WktWriterOptions")
    assert type(writer.options) is m.WktWriterOptions
    o = m.WktWriterOptions()
    for prop in ("use_square_brackets", "force_uppercase_keywords", "dispose_writer"):
        setattr(o, prop, True)
        assert getattr(o, prop) is True
        with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
            setattr(o, prop, 1)
        with pytest.raises((TypeError, AttributeError, ValueError)):
            delattr(o, prop)
        assert getattr(o, prop) is True


def test_outputs_net_leaves_unset_read_as_zero_or_none(clr, m):
    # the out slots start zeroed, whatever the holder gave as input
    c = composite(clr, m)
    given, held = [7.5], [composite(clr, m), "kept"]
    assert c.try_get_double(0, given) is False and given == [0.0]
    assert c.try_get_composite_value(0, held) is False and held == [None, "kept"]
    assert clr.args("call_000_TryGetDouble") == [NS + "WktCompositeValue, 0, 7.5"]


def test_token_kind_without_a_member_reads_as_its_int(clr, m):
    t = m.WktToken()
    clr.script(TOKEN, "get_Type", 42)
    kind = t.type
    assert kind == 42 and type(kind) is int
    clr.script(TOKEN, "get_Type", 10)
    assert t.type is m.WktTokenType.EOF
