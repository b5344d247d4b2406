"""Faults of the call paths: keyword values that Python code run by the parse drops before the
call, a base type's constructor on an instance of a derived wrapper type, and interrupts raised
while an overload group converts its arguments."""

import pytest

from support import clear, printed


def member_calls(clr):
    """The member delegates (calls, constructors) called since the log was cleared."""
    return [c for c in clr.standin.call_log() if ".call_" in c or ".ctor_" in c]


# ---- keyword values stay referenced for the whole call ----------------------------------------
# In a process of their own: .NET reading freed memory may crash the interpreter.

SRS = "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"


def dropped(run_scenario, case):
    """What scenarios.keyword_dropped_during_parse(case) saw; the process ends with every handle
    released and no ledger fault. Where the parse compares keyword names without running their
    equality, nothing is dropped, and the call must be right all the same."""
    results = printed(run_scenario("keyword_dropped_during_parse", case), "RESULTS")
    assert results.pop("live") == 0 and results.pop("faults") == []
    return results


@pytest.mark.parametrize("case", ["string", "string_init"])
def test_a_string_keyword_dropped_during_the_parse_reaches_net_intact(run_scenario, case):
    r = dropped(run_scenario, case)
    assert r["args"] == ['"%s", 8' % ("n" * 610)]
    assert r["type"] == "FeatureAttribute" and r["handle_type"] == "Zorvik.Gis.FeatureAttribute"


def test_a_wrapper_keyword_dropped_during_the_parse_keeps_its_handle_for_the_call(run_scenario):
    r = dropped(run_scenario, "wrapper")
    assert r["args"] == ["%s, %s" % (SRS, SRS)] and r["result"] is False
    assert r["first_live_after"] is False  # released once the call let it go


def test_a_by_reference_keyword_dropped_during_the_parse_gets_the_output(run_scenario):
    r = dropped(run_scenario, "by_reference")
    assert r["args"] == ["Zorvik.Gis.Projections.Projection, 1, 2, 0, 1"] and r["result"] is True
    assert r["easting"] == [[12.5, True]]  # the dropped list itself, alive through the call, got its output
    assert r["northing"] == [7.25] and r["junk_written"] == []


# ---- a constructor refuses an instance of another type ------------------------------------------

GEOMETRIES = "Zorvik.Gis.Geometries."


def refusal(init, obj, args):
    """The exception type of init(obj, *args), or None."""
    try:
        init(obj, *args)
    except Exception as e:
        return type(e)
    return None


@pytest.mark.parametrize("base, derived, args", [
    ("GeometryCollection", "MultiPoint", []),      # a single constructor
    ("GeometryCollection", "MultiSurface", []),
    ("LineString", "LinearRing", []),              # a group of three
    ("LineString", "LinearRing", [None]),
])
def test_a_base_constructor_refuses_an_instance_of_a_derived_type(clr, base, derived, args):
    base, derived = getattr(clr.gis.geometries, base), getattr(clr.gis.geometries, derived)
    obj = derived()
    handle = clr.tt.handle(obj)
    bare = derived.__new__(derived)  # made without a constructor
    clear(clr)
    refused = [refusal(base.__init__, obj, args), refusal(lambda o, *a: super(derived, o).__init__(*a), obj, args),
               refusal(base.__init__, bare, args)]
    kept = [clr.tt.handle(obj), clr.tt.handle(bare)]
    info = clr.standin.object_info(handle)
    del obj, bare  # nothing of them stays with a failure
    assert refused == [TypeError] * 3
    assert member_calls(clr) == []
    assert kept == [handle, None]
    assert info["type_name"] == GEOMETRIES + derived.__name__


@pytest.mark.parametrize("name, args, delegate", [
    ("MultiPoint", [], "ctor_000_MultiPoint"),
    ("GeometryCollection", [], "ctor_000_GeometryCollection"),
    ("LinearRing", [None], "ctor_001_LinearRing"),
    ("LineString", [None], "ctor_001_LineString"),
])
def test_a_constructor_runs_on_an_instance_of_its_own_type(clr, name, args, delegate):
    t = getattr(clr.gis.geometries, name)
    obj = t(*args)
    first = clr.tt.handle(obj)
    for init in (t.__init__, lambda o, *a: o.__init__(*a)):
        clear(clr)
        init(obj, *args)
        assert [c.split(".")[-1] for c in member_calls(clr)] == [delegate]
        assert clr.standin.object_info(clr.tt.handle(obj))["type_name"] == GEOMETRIES + name
    assert not clr.standin.is_live(first) and clr.standin.live_handles() == 1
    bare = t.__new__(t)
    t.__init__(bare, *args)
    assert clr.standin.object_info(clr.tt.handle(bare))["type_name"] == GEOMETRIES + name


# ---- interrupts raised while an overload group converts its arguments -------------------------

RAISING = {"exc": None, "count": 0}


class RaisingMeta(type):
    """The instance check that the integer and float converters run on an int subclass (is its
    type an enumeration?) reads this metaclass's __class__: it raises RAISING["exc"]."""

    @property
    def __class__(cls):
        RAISING["count"] += 1
        if RAISING["exc"] is not None:
            raise RAISING["exc"]
        return type(cls)


class Num(int, metaclass=RaisingMeta):
    pass


def line_string(clr):
    return clr.tt.gn_wrap(clr.gis.geometries.LineString, clr.new(GEOMETRIES + "LineString"))


def extent(clr):
    return clr.tt.gn_wrap(clr.gis.Extent, clr.new("Zorvik.Gis.Extent"))


# call(clr, n), the group's TypeError when the conversion of n raises LookupError("ordinary")
RAISING_CALLS = {
    "method_keywords": (lambda clr, n: line_string(clr).add_point(x=n, y=2), [
        "function takes at most 1 keyword argument (2 given)", "ordinary", "ordinary", "ordinary"]),
    "method_positional_refused_ones_asked_again": (lambda clr, n: line_string(clr).add_point(n, 2, 3), [
        "function takes at most 1 argument (3 given)", "function takes at most 2 arguments (3 given)",
        "ordinary", "ordinary"]),
    "method_first_of_three": (lambda clr, n: extent(clr).contains(n, 2), [
        "ordinary", "function takes at most 1 argument (2 given)", "function takes at most 1 argument (2 given)"]),
    "method_last": (lambda clr, n: extent(clr).grow(1, n), [
        "function takes at most 1 argument (2 given)", "ordinary"]),
    "static_group": (lambda clr, n: clr.gis.GeoConvert.as_point_text(
        latitude=n, longitude=2, format=clr.gis.PointFormats.UTM), [
        "ordinary", "function takes at most 2 keyword arguments (3 given)"]),
    "constructor_keywords": (lambda clr, n: clr.gis.geometries.Point(x=n, y=2), [
        "function takes at most 0 keyword arguments (2 given)", "ordinary", "ordinary", "ordinary",
        "function takes at most 1 keyword argument (2 given)"]),
    "constructor_positional": (lambda clr, n: clr.gis.geometries.Point(n, 2, 3), [
        "function takes at most 0 arguments (3 given)", "function takes at most 2 arguments (3 given)",
        "ordinary", "ordinary", "function takes at most 1 argument (3 given)"]),
    "constructor_last": (lambda clr, n: clr.gis.Extent(n, 2, 3, 4, None), [
        "function takes at most 0 arguments (5 given)", "function takes at most 1 argument (5 given)",
        "ordinary"]),
}


class Halt(BaseException):
    pass


@pytest.fixture
def raising():
    """raising(exc): the conversion of a Num raises `exc` from now on; RAISING["count"] counts
    the conversions."""
    def arm(exc):
        RAISING.update(exc=exc, count=0)
    yield arm
    RAISING.update(exc=None, count=0)


INTERRUPTS = [KeyboardInterrupt, SystemExit, MemoryError, Halt]


@pytest.mark.parametrize("call", list(RAISING_CALLS))
@pytest.mark.parametrize("interrupt", INTERRUPTS, ids=lambda t: t.__name__)
def test_an_interrupt_in_a_converter_ends_the_group_at_once(clr, raising, call, interrupt):
    run, _ = RAISING_CALLS[call]
    n = Num(1)
    exc = interrupt("while converting")
    raising(exc)
    clear(clr)
    with pytest.raises(BaseException) as info:
        run(clr, n)
    assert info.value is exc and exc.__context__ is None
    assert RAISING["count"] == 1  # no other overload converted the argument again
    assert member_calls(clr) == []


@pytest.mark.parametrize("call", list(RAISING_CALLS))
def test_an_ordinary_error_in_a_converter_is_listed_by_the_group(clr, raising, call):
    run, messages = RAISING_CALLS[call]
    n = Num(1)
    raising(LookupError("ordinary"))
    clear(clr)
    with pytest.raises(TypeError) as info:
        run(clr, n)
    assert type(info.value) is TypeError and info.value.args == (messages,)
    assert member_calls(clr) == []


@pytest.mark.parametrize("error", [KeyboardInterrupt, LookupError])
def test_a_single_method_raises_the_converter_error_as_is(clr, raising, error):
    e = extent(clr)
    exc = error("while converting")
    raising(exc)
    clear(clr)
    with pytest.raises(BaseException) as info:
        e.grow_x(Num(1))
    assert info.value is exc and member_calls(clr) == []
