"""Import-error helpers, type imports, and the error bridge with .NET (the exception callback and
the callback that hands a pending Python error to .NET as text)."""

import functools
import sys
import types
import traceback

import pytest

from support import Unraisable

HELPER_CASES = [
    (("chain_format", "plain text"), ValueError, "plain text"),
    (("chain_or_format", "plain text"), ValueError, "plain text"),
    (("module_py_init", "zorvik.gis", -1006), ImportError,
     "One or more errors occurred while loading the module 'zorvik.gis' (-1006)"),
    (("module_internal", -1003), ImportError, "Module initialization internal error (-1003)"),
    (("module_internal", -1022, "zorvik.gis.x"), ImportError, "Module initialization internal error (-1022) <zorvik.gis.x>"),
    (("module_internal", -1002, "a", "b"), ImportError, "Module initialization internal error (-1002) <a,b>"),
    (("type_internal", -1015, "zorvik.gis.T"), ImportError, "Type initialization internal error (-1015) <zorvik.gis.T>"),
    (("type_internal", -1014, "m", "T"), ImportError, "Type initialization internal error (-1014) <m,T>"),
    (("dependency", "zorvik.quenby"), ImportError,
     "Unable to import module dependencies. Cannot import the zorvik.quenby module. The module not found or errors "
     "occurred while initializing it."),
    (("unable_module", "enum"), ImportError,
     "Unable to import the specified module enum. The module not found or errors occurred while initializing it."),
    (("unable_type", "IntEnum", "enum"), ImportError,
     "Unable to import the specified type IntEnum from the module enum. The type not found or errors occurred while "
     "initializing it."),
    (("nested", "Outer", "Inner"), ImportError, "Outer does not contain nested type Inner"),
    (("capsule", "zorvik.x._C_API"), ImportError, "can't import capsule 'zorvik.x._C_API'"),
]


@pytest.mark.parametrize("args, exc_type, message", HELPER_CASES)
def test_error_helpers_without_pending_error(tt, args, exc_type, message):
    with pytest.raises(exc_type) as info:
        tt.raise_error(*args)
    assert type(info.value) is exc_type
    assert str(info.value) == message
    assert info.value.__cause__ is None


@pytest.mark.parametrize("args, exc_type, message", HELPER_CASES)
def test_error_helpers_chain_onto_a_pending_error(tt, args, exc_type, message):
    def raising():
        raise KeyError("inner")
    try:
        raising()
    except KeyError as e:
        pending = e
    with pytest.raises(exc_type) as info:
        tt.raise_error_pending(pending, *args)
    err = info.value
    assert str(err) == message
    assert err.__cause__ is pending and err.__context__ is pending
    assert err.__suppress_context__
    assert pending.__traceback__ is not None
    text = "".join(traceback.format_exception(type(err), err, err.__traceback__))
    assert text.index("KeyError: 'inner'") < text.index(message)
    assert "The above exception was the direct cause of the following exception" in text


def test_enum_initialization_error(tt):
    with pytest.raises(ImportError) as info:
        tt.raise_error("enum", "the host is broken", "zorvik.gis.SomeEnum")
    err = info.value
    assert str(err) == "enum type 'zorvik.gis.SomeEnum' is not initialized"
    assert type(err.__cause__) is TypeError and str(err.__cause__) == "the host is broken"
    assert err.__context__ is err.__cause__


def test_type_import(tt):
    import enum
    assert tt.import_type("enum", "IntEnum") is enum.IntEnum
    assert tt.import_plain("enum", "unique") is enum.unique
    import decimal
    assert tt.import_type("decimal", "Decimal", "__class__") is type


@pytest.mark.parametrize("call, exc_type, message, cause", [
    (("import_type", "sys", "version"), TypeError, "Attribute must be type object, not 'str'", None),
    (("import_plain", "no_such_module_zv", "X"), ImportError,
     "Unable to import the specified module no_such_module_zv. The module not found or errors occurred while "
     "initializing it.", ModuleNotFoundError),
    (("import_type", "enum", "NoSuchType"), ImportError,
     "Unable to import the specified type NoSuchType from the module enum. The type not found or errors occurred "
     "while initializing it.", AttributeError),
    (("import_type", "enum", "IntEnum", "NoInner"), ImportError, "IntEnum does not contain nested type NoInner",
     AttributeError),
    (("import_type", "enum", "IntEnum", "_member_map_"), TypeError, "Attribute must be type object, not 'dict'", None),
])
def test_type_import_failures(tt, call, exc_type, message, cause):
    fn = getattr(tt, call[0])
    with pytest.raises(exc_type) as info:
        fn(*call[1:])
    assert str(info.value) == message
    if cause is None:
        assert info.value.__cause__ is None
    else:
        assert isinstance(info.value.__cause__, cause)


def test_add_type_that_cannot_be_readied(tt):
    import types
    module = types.ModuleType("zorvik.gis.scratch")
    with pytest.raises(ImportError) as info:
        tt.add_unready_type(module)
    err = info.value
    assert str(err) == "Type initialization internal error (-1015) <zorvik.gis._testtypes.TestUnready>"
    assert type(err.__cause__) is ValueError and err.__context__ is err.__cause__
    assert str(err.__cause__) == "method cannot be both class and static"
    assert "TestUnready" not in vars(module)


# ---- .NET exceptions arriving in Python --------------------------------------------------------

@pytest.mark.parametrize("type_name, message, expected", [
    ("System.IO.IOException", "disk full", "Proxy error(System.IO.IOException): disk full"),
    ("System.Exception", None, "Proxy error(System.Exception): <unknown>"),
    (None, "only a message", "Proxy error(<unknown>): only a message"),
    (None, None, "Proxy error(<unknown>): <unknown>"),
])
def test_exception_callback(tt, type_name, message, expected):
    with pytest.raises(RuntimeError) as info:
        tt.clr_exception(type_name, message)
    assert type(info.value) is RuntimeError
    assert str(info.value) == expected


# A .NET side that hands objects other than str: each such part reads "<unknown>" (formatting
# them as str used to crash the interpreter), and both references are still taken over.
@pytest.mark.parametrize("parts, expected", [
    ("int name", "Proxy error(<unknown>): no type name"),
    ("bytes message", "Proxy error(System.IO.IOException): <unknown>"),
    ("objects", "Proxy error(<unknown>): <unknown>"),
    ("str subclass", "Proxy error(System.Exception): a str subclass is a str"),
])
def test_exception_callback_given_objects_other_than_str(run_scenario, parts, expected):
    r = run_scenario("exception_parts", parts)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["RuntimeError " + expected, "True"]


def test_exception_callback_takes_over_its_references(tt):
    name, message = "System.Name" + "x" * 3, "message-" + "y" * 3
    before = sys.getrefcount(name), sys.getrefcount(message)
    for _ in range(20):
        with pytest.raises(RuntimeError):
            tt.clr_exception(name, message)
    assert (sys.getrefcount(name), sys.getrefcount(message)) == before


def test_dotnet_exception_from_a_delegate_call(clr):
    h = clr.new("Zorvik.Gis.TestBase")
    obj = clr.tt.wrap(clr.tt.TestBase, h)
    clr.standin.set_throw("Zorvik.WrpGen.Interop.ObjectHost", "GetHashOfObj", "System.InvalidOperationException",
                          "no hash today")
    with pytest.raises(RuntimeError) as info:
        hash(obj)
    assert str(info.value) == "Proxy error(System.InvalidOperationException): no hash today"


# .NET goes on after a callback failed (a string it returns does not decode) and then throws: the
# exception keeps its own texts, and the callback's error is its context.
def test_dotnet_exception_after_a_failed_callback(clr):
    if not hasattr(clr.gis.FeatureAttribute, "name"):
        pytest.skip("FeatureAttribute is not modelled in full")
    attribute = clr.gis.FeatureAttribute("a", clr.gis.AttributeDataType.STRING)
    clr.script("WrpNs_Zorvik.WrpNs_Gis.WrpCs_FeatureA_33BE87A2", "get_Name", "lone \udc00",
               throw_after=("System.InvalidOperationException", "late"))
    with Unraisable() as unraisable:
        for _ in range(2):
            with pytest.raises(RuntimeError) as info:
                attribute.name
            err = info.value
            assert type(err) is RuntimeError
            assert str(err) == "Proxy error(System.InvalidOperationException): late"
            assert type(err.__context__) is UnicodeDecodeError and err.__cause__ is None
            assert err.__context__.__context__ is None
    assert unraisable == []


def test_exception_texts_are_built_while_an_error_is_pending(tt):
    pending = LookupError("the first failure")
    with Unraisable() as unraisable:
        assert tt.with_pending(pending, "unraisable_str") == ("ab", pending)
    assert unraisable == []


# ---- Python errors handed to .NET as text ------------------------------------------------------

def raise_value_error():
    raise ValueError("bad value")


def test_error_text_is_the_formatted_traceback(tt):
    result, text, length, width, borrows, left = tt.catch_and_clear(raise_value_error)
    assert result == 0 and not left
    expected = None
    try:
        raise_value_error()
    except ValueError as e:
        expected = traceback.format_exception(type(e), e, e.__traceback__)
    # The frames of this test's own call differ; everything from raise_value_error on is the same.
    assert text.startswith("Traceback (most recent call last):\n")
    assert text.endswith("".join(expected[-2:]))
    assert text.endswith("ValueError: bad value\n")
    assert (length, width, borrows) == (len(text), 1, True)


def test_error_text_without_traceback_is_the_exception_only_form(tt):
    # An error raised by a C function called from C carries no traceback.
    result, text, length, width, borrows, left = tt.catch_and_clear(functools.partial(int, "x\u20ac"))
    assert result == 0 and not left
    e = ValueError("invalid literal for int() with base 10: 'x\u20ac'")
    assert text == "".join(traceback.format_exception_only(ValueError, e))
    assert (length, width, borrows) == (len(text), 2, True)


def test_no_pending_error_leaves_the_outputs_untouched(tt):
    assert tt.catch_and_clear(lambda: None) == (-1, None, None, None, None, False)


@pytest.fixture
def no_traceback_module(monkeypatch):
    monkeypatch.setitem(sys.modules, "traceback", None)


def test_short_form_when_traceback_cannot_be_imported(tt, no_traceback_module):
    class LocalError(Exception):
        pass

    def raising():
        raise LocalError("what happened")

    with Unraisable() as unraisable:
        result, text, length, width, borrows, left = tt.catch_and_clear(raising)
    assert result == 0 and not left
    assert text == LocalError.__qualname__ + ": what happened"
    assert (length, borrows) == (len(text), True)
    assert len(unraisable) == 1
    assert isinstance(unraisable[0].exc_value, ImportError)
    assert unraisable[0].object == "FormatCallbackException"


def test_short_form_without_a_value_text(tt, no_traceback_module):
    class Unprintable(Exception):
        def __str__(self):
            raise RuntimeError("str failed")

    def raising():
        raise Unprintable()

    with Unraisable() as unraisable:
        result, text, length, width, borrows, left = tt.catch_and_clear(raising)
    # No text: the error of the failed str() is reported, the import problem is dropped.
    assert (result, text, left) == (-1, None, False)
    assert [type(u.exc_value) for u in unraisable] == [RuntimeError]
    assert str(unraisable[0].exc_value) == "str failed"


def test_formatter_failure_falls_back_to_the_short_form(tt, monkeypatch):
    def broken(*args):
        raise OSError("formatter broke")
    monkeypatch.setattr(traceback, "format_exception", broken)
    with Unraisable() as unraisable:
        result, text, _, _, _, left = tt.catch_and_clear(raise_value_error)
    assert (result, text, left) == (0, "ValueError: bad value", False)
    assert [str(u.exc_value) for u in unraisable] == ["formatter broke"]


def test_uncallable_formatter_falls_back_silently(tt, monkeypatch):
    monkeypatch.setattr(traceback, "format_exception", "not callable")
    with Unraisable() as unraisable:
        result, text, _, _, _, left = tt.catch_and_clear(raise_value_error)
    assert (result, text, left) == (0, "ValueError: bad value", False)
    assert unraisable == []


def test_qualname_that_is_not_a_str_uses_str_of_the_type(tt, no_traceback_module):
    class Meta(type):
        def __getattribute__(cls, name):
            if name == "__qualname__":
                return 42
            return super().__getattribute__(name)

    class OddError(Exception, metaclass=Meta):
        pass

    def raising():
        raise OddError("x")

    with Unraisable() as unraisable:
        result, text, _, _, _, _ = tt.catch_and_clear(raising)
    assert result == 0
    assert text == str(OddError) + ": x"
    assert [type(u.exc_value) for u in unraisable] == [ModuleNotFoundError]
